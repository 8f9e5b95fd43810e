#!/usr/bin/env bash
# The tracing picture in the program as shipped, under its own Xvfb, in a temporary HOME: Ctrl+T
# loads a picture through the file dialog and shows it over the canvas; T hides it and shows it
# again; the toolbox's tracing menu opens the tracing controls while the other panes step aside;
# the fit mode menu's Stretch fills the canvas with it; in Placed mode a drag with the move button
# moves it; the opacity dial changes how strongly it shows; Escape and Return close the controls
# and the panes come back. Exit 77 (skipped) when Xvfb, xdotool or ImageMagick is missing.
# Places in the window filling the 1280 x 1024 screen: the toolbox's tracing button pressed at
# (742, 982), on its icon's left stroke both where it rests and where it rises to under the pointer
# (elsewhere the press falls through to the pane), its menu's "Tracing controls" row at (830, 930); for a 4:3 picture the controls' pane at the top middle with its fit mode
# button at (637, 51), the dial at (730, 72) and the move button at (779, 56); the fit mode
# menu's rows from (740, 21), 24 pixels apart.
# Usage: tracing_pane_e2e.sh <lumivor> <x11_capture> <work folder>
set -uo pipefail
program=$1
capture=$2
work=$3
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
e2e_begin "$work"
command -v convert >/dev/null || { echo "SKIP: ImageMagick is not installed"; exit 77; }
# The file dialog is taller than 800 pixels, and a window cut by the screen's edge cannot be captured.
start_xvfb 1280x1024
export NO_AT_BRIDGE=1 GTK_USE_PORTAL=0 SDL_AUDIODRIVER=dummy
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
# The file dialog's caret does not blink, so that its pictures settle.
mkdir -p "$XDG_CONFIG_HOME/gtk-3.0"
printf '[Settings]\ngtk-cursor-blink = false\n' >"$XDG_CONFIG_HOME/gtk-3.0/settings.ini"
# Blue to red from top to bottom, a black square near the top left corner.
convert -size 400x300 gradient:'#2040c0-#c04020' -fill black -draw 'rectangle 50,50 150,150' "$work/trace.png"
: >app.err

click_at() {
  x mousemove --window "$wid" "$1" "$2"
  sleep 0.2
  x click 1
}
# The key $1, then the steady picture (the pointer parked) into $2; a click at ($1, $2), then the
# same into $3.
key_then_capture() {
  focus "$wid"
  pointer_away "$wid"
  settled_capture "$wid" before_key.png
  x key "$1"
  pointer_away "$wid"
  await_redrawn "$wid" before_key.png 5
  cp redrawn.png "$2"
}
click_then_capture() {
  pointer_away "$wid"
  settled_capture "$wid" before_click.png
  click_at "$1" "$2"
  pointer_away "$wid"
  await_redrawn "$wid" before_click.png 5
  cp redrawn.png "$3"
}
same_in() {  # two pictures alike over the rectangle $3
  convert "$1" -crop "$3" +repage same_a.png && convert "$2" -crop "$3" +repage same_b.png &&
    [[ "$(compare -metric AE same_a.png same_b.png null: 2>&1)" == "0" ]]
}
# The mean of the blue channel less the red one over a rectangle (-1..1): the picture's gradient
# shows above the paper as blue at the top and red at the bottom.
blueness() { convert "$1" -crop "$2" +repage -format '%[fx:mean.b - mean.r]' info:; }
below() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }
# Where the canvas shows and no pane lies (top and bottom of the middle), and where the panes
# lie: the tool settings, the tool picker, the toolbox.
top_band="300x60+500+160"
bottom_band="300x60+500+800"
panes="80x380+5+325 290x290+0+730 290x50+495+972"
# The pane areas alike in the two pictures, but for the tracing picture showing faintly through
# the panes' edges and shadows.
panes_like() {
  local area
  for area in $panes; do
    convert "$1" -crop "$area" +repage same_a.png && convert "$2" -crop "$area" +repage same_b.png &&
      [[ "$(compare -metric AE -fuzz 6% same_a.png same_b.png null: 2>&1)" == "0" ]] || return 1
  done
}
panes_gone() {  # every pane area differs between the two pictures
  local area
  for area in $panes; do ! same_in "$1" "$2" "$area" || return 1; done
}
open_controls() {  # the toolbox's tracing menu, then its "Tracing controls" row; the picture into $1
  click_then_capture 742 982 tracing_menu.png
  click_then_capture 830 930 "$1"
}

start_program
window_named "Lumivor Studio" 20 >/dev/null && gone "Lumivor Studio" 15
wid=$(window_named "Untitled - Lumivor Studio" 30) || { echo "FAIL: the main window never showed"; cat app.err; exit 1; }
await_ready "$wid" 20 || fail "the window never settled"
pointer_away "$wid"
settled_capture "$wid" blank.png || fail "no steady picture of the new painting"

# ---- Ctrl+T loads the picture through the file dialog; it shows over the canvas.
focus "$wid"
x key ctrl+t
if choose_file "Open" ctrl+l "$work/trace.png"; then pass; else fail "Ctrl+T showed no file dialog that took the path"; fi
await_ready "$wid" 20 || fail "the window did not settle after the dialog"
pointer_away "$wid"
await_redrawn "$wid" blank.png 10
cp redrawn.png traced.png
paper_top=$(blueness blank.png "$top_band")
top=$(blueness traced.png "$top_band")
bottom=$(blueness traced.png "$bottom_band")
if below "$paper_top" "$top" && below "$bottom" "$paper_top"; then
  pass
else
  fail "the tracing picture does not show (blue less red: $top at the top, $bottom at the bottom, paper $paper_top)"
fi

# ---- T hides it and shows it again.
key_then_capture t untraced.png
if same_in blank.png untraced.png "$top_band" && same_in blank.png untraced.png "$bottom_band"; then pass; else fail "T did not hide the tracing picture"; fi
key_then_capture t retraced.png
if same_in traced.png retraced.png "$top_band"; then pass; else fail "T again did not show the tracing picture"; fi

# ---- The toolbox's tracing menu opens the controls; the other panes step aside.
open_controls controls.png
if panes_gone traced.png controls.png; then pass; else fail "the panes did not step aside for the tracing controls"; fi
if ! same_in traced.png controls.png "340x100+470+20"; then pass; else fail "the tracing controls did not show at the top"; fi

# ---- Stretch fills the canvas: the picture then reaches the left edge, past its fitted place.
edge="60x200+20+200"
click_then_capture 637 51 fit_menu.png
click_then_capture 740 21 stretched.png
if ! same_in controls.png stretched.png "$edge"; then pass; else fail "Stretch did not spread the picture to the canvas's edges"; fi

# ---- Placed: the move button, then a drag on the canvas moves the picture.
click_then_capture 637 51 fit_menu2.png
click_then_capture 740 93 placed.png
click_then_capture 779 56 move_chosen.png
x mousemove --window "$wid" 600 400
sleep 0.2
x mousedown 1
for i in $(seq 1 20); do
  x mousemove --window "$wid" $((600 + 6 * i)) $((400 + 4 * i))
  sleep 0.03
done
x mouseup 1
pointer_away "$wid"
await_redrawn "$wid" move_chosen.png 5
cp redrawn.png moved.png
box=$(changed_box move_chosen.png moved.png)
read -r _ bh _ by <<<"$(sed 's/[x+]/ /g' <<<"${box:-0x0+0+0}")"
if [[ -n "$box" ]] && ((by + bh > 200)); then pass; else fail "the drag in Placed mode did not move the picture (changed '$box')"; fi

# ---- The opacity dial: turned, the picture shows less strongly.
x mousemove --window "$wid" 730 72
sleep 0.2
x mousedown 1
for i in $(seq 1 15); do
  x mousemove --window "$wid" $((730 + 3 * i)) $((72 - 3 * i))
  sleep 0.03
done
x mouseup 1
pointer_away "$wid"
await_redrawn "$wid" moved.png 5
cp redrawn.png faded.png
if ! same_in moved.png faded.png "40x16+710+98"; then pass; else fail "the dial's value did not change"; fi
if [[ -n "$(changed_box moved.png faded.png)" ]] && ! same_in moved.png faded.png "1280x600+0+200"; then
  pass
else
  fail "the opacity dial did not change the picture"
fi

# ---- Escape closes the controls and the panes come back; Return does the same.
key_then_capture Escape closed.png
if panes_like traced.png closed.png; then pass; else fail "the panes did not come back after Escape"; fi
if ! same_in faded.png closed.png "340x100+470+40"; then pass; else fail "Escape left the tracing controls on screen"; fi
open_controls reopened.png
if panes_gone traced.png reopened.png; then pass; else fail "the panes did not step aside the second time"; fi
key_then_capture Return closed_again.png
if panes_like traced.png closed_again.png; then pass; else fail "the panes did not come back after Return"; fi

focus "$wid"
settled_capture "$wid" before_quit.png
x key ctrl+q
# A changed painting asks first: n ends without saving.
if ! ended 5; then
  await_redrawn "$wid" before_quit.png 30
  x key n
  ended 20 || status=1
fi
if [[ $status -eq 0 ]]; then pass; else fail "Ctrl+Q did not end the program with status 0"; fi
check_sanitizers
e2e_end tracing_pane_e2e
