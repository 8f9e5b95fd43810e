#!/usr/bin/env bash
# The menu bar of the program as shipped, under its own Xvfb in a temporary HOME: File opens under
# its title and Escape closes it, leaving the picture as it was; Painting > Tools > Pencil picked
# with a quick click (move, press and release at once) closes the menu, and the next drag paints a
# pencil line, far thinner than the oil brush's stroke before it. Exit 77 (skipped) when Xvfb,
# xdotool or ImageMagick is missing.
# Usage: menu_bar_e2e.sh <lumivor> <x11_capture> <work folder>
set -uo pipefail
program=$1
capture=$2
work=$3
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
e2e_begin "$work"
command -v convert >/dev/null || { echo "SKIP: ImageMagick is not installed"; exit 77; }
start_xvfb 1280x1024
export NO_AT_BRIDGE=1 GTK_USE_PORTAL=0 SDL_AUDIODRIVER=dummy
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"
: >app.err

# Places in the window at 1280x1024, from the bar's layout: it is centred at the top, its titles
# 66 px apart from x = 344 (File), 24 px high from y = 4; a menu opens 5 px under its title, its
# rows 24 px high after a 10 px margin, a sub-menu beside its row 10 px higher.
title_y=15
file_x=375
painting_x=507
tools_y=79
submenu_x=648
pencil_y=103

changed_pixels() { compare -metric AE "$1" "$2" null: 2>&1; }

start_program
window_named "Lumivor Studio" 20 >/dev/null && gone "Lumivor Studio" 15
wid=$(window_named "Untitled - Lumivor Studio" 30) || { echo "FAIL: the main window never showed"; cat app.err; exit 1; }
await_ready "$wid" 20 || fail "the main window never settled"
settled_capture "$wid" blank.png || fail "no steady picture of the new painting"

# ---- File opens under its title; Escape closes it and leaves the picture as it was.
x mousemove --window "$wid" "$file_x" "$title_y"
sleep 0.3
x click 1
if await_redrawn "$wid" blank.png 5; then pass; else fail "File did not open"; fi
settled_capture "$wid" file_menu.png
box=$(changed_box blank.png file_menu.png)
read -r _ _ bx by <<<"$(echo "${box:-0x0+0+0}" | sed 's/[x+]/ /g')"
if [[ -n "$box" ]] && ((bx >= file_x - 48 && bx <= file_x && by <= 40)); then pass; else fail "File's menu is not under its title: '$box'"; fi
x key Escape
settled_capture "$wid" closed.png
# The title's hover glow may still be fading: compare below the bar.
convert blank.png -crop 1280x960+0+64 +repage blank_below.png
convert closed.png -crop 1280x960+0+64 +repage closed_below.png
if [[ "$(changed_pixels blank_below.png closed_below.png)" == "0" ]]; then pass; else fail "Escape left the menu on screen"; fi

# ---- An oil stroke for comparison, then Painting > Tools > Pencil by a quick click.
stroke "$wid" 500 400 760 520
settled_capture "$wid" oil.png || fail "no steady picture after the oil stroke"
oil=$(changed_pixels closed.png oil.png)
x mousemove --window "$wid" "$painting_x" "$title_y"
sleep 0.3
x click 1
sleep 0.5
x mousemove --window "$wid" "$painting_x" "$tools_y"
sleep 0.8
x mousemove --window "$wid" $((submenu_x - 48)) "$tools_y"
sleep 0.3
x mousemove --window "$wid" "$submenu_x" "$pencil_y" click 1
sleep 0.5
settled_capture "$wid" picked.png
if [[ "$(changed_pixels oil.png picked.png)" == "0" ]]; then pass; else fail "the menu stayed open after the pick"; fi
stroke "$wid" 500 600 760 720
settled_capture "$wid" pencil.png || fail "no steady picture after the pencil stroke"
pencil=$(changed_pixels picked.png pencil.png)
if ((pencil > 0 && pencil * 4 < oil)); then
  pass
else
  fail "the drag after picking the pencil changed $pencil pixels (the oil stroke $oil)"
fi

# The painting has changed: Ctrl+Q raises the save prompt and n ends without saving.
x key ctrl+q
sleep 0.6
x key n
if ended 20 && [[ $status -eq 0 ]]; then pass; else fail "n in the save prompt did not end the program with 0"; fi
check_sanitizers
e2e_end "menu_bar_e2e"
