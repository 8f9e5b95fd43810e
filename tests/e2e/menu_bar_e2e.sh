#!/usr/bin/env bash
# The menu bar of the program as shipped, under its own Xvfb in a temporary HOME: File opens under
# its title and Escape closes it, leaving the picture as it was; after a stroke, Edit > Undo chosen
# by the arrow keys and Return restores the picture and the redo button brings the stroke back;
# Painting > Tools > Pencil picked with a quick click (move, press and release at once) closes the
# menu, and the next drag paints a pencil line, far thinner than the oil brush's stroke; 200 typed
# into the zoom display zooms in; File > Save as saves to a typed path and File > Open recent
# reopens it (the later stroke discarded at the save prompt); the close button on the changed
# painting raises the save prompt and n ends the program with 0. Exit 77 (skipped) when Xvfb,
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
program_home "$work"
: >app.err

# Places in the window at 1280x1024, from the bar's layout: it is centred at the top, its titles
# 66 px apart from x = 344 (File), 24 px high from y = 4; a menu opens 5 px under its title, its
# rows 24 px high after a 10 px margin, a sub-menu beside its row 10 px higher.
title_y=15
file_x=375
edit_x=441
painting_x=507
tools_y=79
submenu_x=648
pencil_y=103
# The right half: the zoom display, the redo and close buttons, 4 to 28 high.
button_y=16
zoom_x=750
redo_x=830
close_x=924
painting="$work/Harbour.ptg"

changed_pixels() { compare -metric AE "$1" "$2" null: 2>&1; }
# The two pictures alike over the middle of the canvas, where the menus open and the strokes go:
# the panes around it follow the tool, the colour and the journal.
canvas_pixels() {
  convert "$1" -crop 760x886+300+64 +repage canvas_a.png
  convert "$2" -crop 760x886+300+64 +repage canvas_b.png
  changed_pixels canvas_a.png canvas_b.png
}
same_canvas() { [[ "$(canvas_pixels "$1" "$2")" == "0" ]]; }
# Opens the menu under the title at x = $1 and presses the keys that follow.
menu_keys() {
  x mousemove --window "$wid" "$1" "$title_y"
  sleep 0.3
  x click 1
  sleep 0.5
  shift
  local key
  for key in "$@"; do
    x key "$key"
    sleep 0.2
  done
}

start_program
window_named "Lumivor Studio" 20 >/dev/null && gone "Lumivor Studio" 15
wid=$(window_named "Untitled - Lumivor Studio" 30) || { echo "FAIL: the main window never showed"; cat app.err; exit 1; }
await_ready "$wid" 20 || fail "the main window never settled"
pointer_away "$wid"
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
if same_canvas blank.png closed.png; then pass; else fail "Escape left the menu on screen"; fi

# ---- An oil stroke; Edit > Undo by the keys takes it back, the redo button brings it again.
stroke "$wid" 500 400 760 520
settled_capture "$wid" oil.png || fail "no steady picture after the oil stroke"
oil=$(canvas_pixels closed.png oil.png)
menu_keys "$edit_x" Down Return
settled_capture "$wid" undone.png
if same_canvas closed.png undone.png; then pass; else fail "Edit > Undo did not restore the picture"; fi
x mousemove --window "$wid" "$redo_x" "$button_y"
sleep 0.3
x click 1
sleep 0.5
pointer_away "$wid"
settled_capture "$wid" redone.png
if same_canvas oil.png redone.png; then pass; else fail "the redo button did not bring the stroke back"; fi

# ---- Painting > Tools > Pencil by a quick click.
x mousemove --window "$wid" "$painting_x" "$title_y"
sleep 0.3
x click 1
sleep 0.5
x mousemove --window "$wid" "$painting_x" "$tools_y"
# The sub-menu opens after a hover delay (longer on a loaded machine): up to 10 s for it to show.
convert redone.png -crop "16x16+$submenu_x+$pencil_y" +repage spot_before.png
for _ in $(seq 50); do
  sleep 0.2
  timeout 20 "$capture" capture "$wid" sub.png >/dev/null 2>&1 || continue
  convert sub.png -crop "16x16+$submenu_x+$pencil_y" +repage spot.png
  [[ "$(changed_pixels spot_before.png spot.png)" != "0" ]] && break
done
x mousemove --window "$wid" $((submenu_x - 48)) "$tools_y"
sleep 0.3
x mousemove --window "$wid" "$submenu_x" "$pencil_y" click 1
sleep 0.5
pointer_away "$wid"
settled_capture "$wid" picked.png
if same_canvas redone.png picked.png; then pass; else fail "the menu stayed open after the pick"; fi
stroke "$wid" 500 600 760 720
settled_capture "$wid" pencil.png || fail "no steady picture after the pencil stroke"
pencil=$(canvas_pixels picked.png pencil.png)
if ((pencil > 0 && pencil * 4 < oil)); then
  pass
else
  fail "the drag after picking the pencil changed $pencil pixels (the oil stroke $oil)"
fi

# ---- 200 typed into the zoom display zooms in.
x mousemove --window "$wid" "$zoom_x" "$button_y"
sleep 0.3
x click 1
sleep 0.5
x type --delay 60 200
x key Return
pointer_away "$wid"
sleep 0.5
settled_capture "$wid" zoomed.png
if ! same_canvas pencil.png zoomed.png; then pass; else fail "200 in the zoom display did not zoom"; fi
# Back to 100 % for the rest.
menu_keys "$painting_x" Down Down Down Down Return

# ---- File > Save as to a typed path; a stroke; File > Open recent reopens the saved painting.
menu_keys "$file_x" Down Down Down Down Down Return
if dialog=$(window_named "Save As" 15); then
  focus "$dialog"
  sleep 0.3
  x key ctrl+a
  x type --delay 60 "$painting"
  sleep 0.3
  x key Return
  gone "Save As" 15
  for _ in $(seq 100); do [[ -s "$painting" ]] && break; sleep 0.1; done
  if [[ -s "$painting" ]]; then pass; else fail "Save as wrote no painting"; fi
else
  fail "File > Save as asked for no file"
fi
wid=$(window_named "Harbour - Lumivor Studio" 20) || { echo "FAIL: the saved painting's window title never showed"; exit 1; }
focus "$wid"
pointer_away "$wid"
settled_capture "$wid" saved.png
stroke "$wid" 300 800 500 900
settled_capture "$wid" stroked_again.png
menu_keys "$file_x" Down Down Down Right Down Return
# The later stroke: the save prompt asks first, n discards it.
await_redrawn "$wid" stroked_again.png 5
x key n
pointer_away "$wid"
# The canvas is black while the painting loads: up to 30 s for it to come back.
reopened=0
for _ in $(seq 30); do
  sleep 1
  settled_capture "$wid" reopened.png
  if same_canvas saved.png reopened.png; then reopened=1; break; fi
done
if ((reopened)); then pass; else fail "File > Open recent did not reopen the saved painting"; fi

# ---- The close button on a changed painting raises the save prompt; n ends with 0.
stroke "$wid" 300 800 500 900
settled_capture "$wid" before_close.png
x mousemove --window "$wid" "$close_x" "$button_y"
sleep 0.3
x click 1
await_redrawn "$wid" before_close.png 5
x key n
if ended 20 && [[ $status -eq 0 ]]; then pass; else fail "n in the save prompt after the close button did not end the program with 0"; fi
check_sanitizers
e2e_end "menu_bar_e2e"
