#!/usr/bin/env bash
# The stencil picker in the program as shipped, under its own Xvfb, in a temporary HOME whose
# stencil folder holds a collection of a picture and a text file. F shows the picker on the
# default collection; a click on the ruler lays it on the canvas; a drag carries the circle there
# while the panes step aside and come back; the canvas view lists both, and its Hide and Show
# buttons take the circle off the canvas and back; a stroke across the circle leaves the part it
# covered unpainted; the user's collection shows its one picture, and a click lays it; F hides the
# picker. Exit 77 (skipped) when Xvfb, xdotool or ImageMagick is missing.
# Places come from the pane record: at 1280 x 800 the picker (560 x 420) is centred; the views'
# rows sit at (134, 57 + 29 i) in it, the collections' at (140, 125 + 29 i), the stencils at
# (266 + 104 i, 95), and in the canvas view a stencil's Hide button at (333, 67 + 84 i).
# Usage: stencil_picker_e2e.sh <lumivor> <x11_capture> <work folder>
set -uo pipefail
program=$1
capture=$2
work=$3
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
e2e_begin "$work"
command -v convert >/dev/null || { echo "SKIP: ImageMagick is not installed"; exit 77; }
start_xvfb 1280x800
export NO_AT_BRIDGE=1 GTK_USE_PORTAL=0 SDL_AUDIODRIVER=dummy
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
shapes="$XDG_CONFIG_HOME/Oriskel/Lumivor Studio/Stencils/Shapes"
mkdir -p "$shapes"
convert -size 120x120 xc:none -fill '#30a050' -draw 'polygon 60,4 116,116 4,116' "$shapes/triangle.png"
echo "not a picture" >"$shapes/notes.txt"
: >app.err

px=360
py=190
at() { echo $((px + $1)) $((py + $2)); }
click_at() {
  x mousemove --window "$wid" "$1" "$2"
  sleep 0.2
  x click 1
}
# The key $1, then the steady picture into $2 (the pointer parked first).
key_then_capture() {
  focus "$wid"
  pointer_away "$wid"
  settled_capture "$wid" before_key.png
  x key "$1"
  await_redrawn "$wid" before_key.png 5
  cp redrawn.png "$2"
}
click_then_capture() {  # a click at ($1, $2), then the steady picture (pointer parked) into $3
  pointer_away "$wid"
  settled_capture "$wid" before_click.png
  click_at "$1" "$2"
  pointer_away "$wid"
  await_redrawn "$wid" before_click.png 5
  cp redrawn.png "$3"
}
crop() { convert "$1" -crop "$2" +repage "$3"; }
same_in() {  # two pictures alike over the rectangle $3
  crop "$1" "$3" same_a.png && crop "$2" "$3" same_b.png && [[ "$(compare -metric AE same_a.png same_b.png null: 2>&1)" == "0" ]]
}
# The spread of grey levels over a rectangle: near 0 where one colour fills it.
spread() { convert "$1" -crop "$2" +repage -colorspace Gray -format '%[fx:standard_deviation]' info:; }
below() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }
box_of() { sed 's/[x+]/ /g' <<<"$1"; }  # "W H X Y"

start_program
window_named "Lumivor Studio" 20 >/dev/null && gone "Lumivor Studio" 15
wid=$(window_named "Untitled - Lumivor Studio" 30) || { echo "FAIL: the main window never showed"; cat app.err; exit 1; }
await_ready "$wid" 20 || fail "the window never settled"
pointer_away "$wid"
settled_capture "$wid" blank.png || fail "no steady picture of the new painting"
picker_box="560x420+$px+$py"
# The stencil list's inside and the picker's title (where no stencil comes in this run).
list_box="312x300+$((px + 220))+$((py + 50))"
title_box="200x30+$px+$py"

# ---- F shows the picker on the default collection: the ruler and three pictures.
key_then_capture f picker.png
box=$(changed_box blank.png picker.png)
read -r bw bh bx by <<<"$(box_of "$box")"
if [[ -n "$box" ]] && ((bx >= px - 20 && by >= py - 20 && bx + bw <= px + 580 && by + bh <= py + 440)); then
  pass
else
  fail "F did not show the picker in the middle (changed '$box')"
fi
read -r sx sy <<<"$(at 220 60)"
if below 0.05 "$(spread picker.png "312x80+$sx+$sy")" && below 0.05 "$(spread picker.png "104x80+$sx+$((sy + 104))")"; then
  pass
else
  fail "the default collection shows no thumbnails in its first two lines"
fi

# ---- A click on the ruler lays it at the default place.
read -r rx ry <<<"$(at 266 95)"
click_then_capture "$rx" "$ry" ruler_clicked.png
key_then_capture f ruler.png
if same_in blank.png ruler.png "$title_box"; then pass; else fail "F did not hide the picker"; fi
E2E_PANE_MASK=""
pane_mask 1280 800
tool_pane_mask 1280 800
# The layer stack and the colour picker on the right, where the parked pointer is.
E2E_PANE_MASK+=" 212x410+1068+390"
ruler_box=$(changed_box blank.png ruler.png)
if [[ -n "$ruler_box" ]]; then pass; else fail "a click on the ruler laid nothing on the canvas"; fi

# ---- A drag carries the circle to (990, 145): the panes step aside while it runs and come back.
key_then_capture f picker_again.png
if same_in picker.png picker_again.png "$list_box"; then pass; else fail "the picker did not reopen on the default collection"; fi
read -r cx cy <<<"$(at 370 95)"
x mousemove --window "$wid" "$cx" "$cy"
sleep 0.2
x mousedown 1
for i in $(seq 1 20); do
  x mousemove --window "$wid" $((cx + (990 - cx) * i / 20)) $((cy + (145 - cy) * i / 20))
  sleep 0.03
done
aside=0
for _ in $(seq 50); do
  timeout 20 "$capture" capture "$wid" dragging.png >/dev/null 2>&1 || continue
  if ! same_in picker_again.png dragging.png "640x34+320+0" && ! same_in picker_again.png dragging.png "200x80+$px+$((py + 30))"; then
    aside=1
    break
  fi
  sleep 0.1
done
if ((aside)); then pass; else fail "the menu bar and the picker did not step aside during the drag"; fi
x mouseup 1
pointer_away "$wid"
await_redrawn "$wid" dragging.png 5
cp redrawn.png dropped.png
# The menu bar left of x 850: the dropped circle's top edge can reach the bar's right end.
if same_in picker_again.png dropped.png "$list_box" && same_in picker_again.png dropped.png "530x34+320+0"; then
  pass
else
  fail "the panes did not come back as they were after the drag"
fi
key_then_capture f circle.png
circle_box=$(changed_box ruler.png circle.png)
read -r cw ch cbx cby <<<"$(box_of "$circle_box")"
if [[ -n "$circle_box" ]] && ((cbx < 990 && cbx + cw > 990 && cby < 145 && cby + ch > 145)); then
  pass
else
  fail "the drag did not lay the circle at the drop point (changed '$circle_box')"
fi

# ---- The canvas view lists both stencils; Hide takes the circle off the canvas, Show brings it back.
key_then_capture f picker_circle.png
read -r vx vy <<<"$(at 134 57)"
click_then_capture "$vx" "$vy" canvas_view.png
read -r lx ly <<<"$(at 220 50)"
if ! below "$(spread canvas_view.png "200x70+$lx+$ly")" 0.05 && ! below "$(spread canvas_view.png "200x70+$lx+$((ly + 84))")" 0.05 &&
  below "$(spread canvas_view.png "200x70+$lx+$((ly + 168))")" 0.02; then
  pass
else
  fail "the canvas view does not list two stencils"
fi
# The circle's part above the picker and its shadow.
above="${cw}x$((py - 20 - cby))+$cbx+$cby"
read -r hx hy <<<"$(at 333 151)"
click_then_capture "$hx" "$hy" circle_hidden.png
if same_in blank.png circle_hidden.png "$above"; then pass; else fail "Hide left the circle on the canvas"; fi
click_then_capture "$hx" "$hy" circle_shown.png
# Its left part as before (the handle in its middle marks the stencil in hand, which Hide let go).
if same_in picker_circle.png circle_shown.png "$((cw / 3))x$((py - 20 - cby))+$cbx+$cby"; then pass; else fail "Show did not bring the circle back"; fi

# ---- A stroke across the circle leaves the part it covers unpainted.
key_then_capture f before_stroke.png
mid_y=$((cby + ch / 2))
stroke "$wid" $((cbx - 100)) "$mid_y" $((cbx + cw + 100)) "$mid_y"
key_then_capture f picker_stroked.png
click_then_capture "$vx" "$vy" canvas_view_again.png
click_then_capture "$hx" "$hy" circle_hidden_again.png
key_then_capture f stroked.png
if ! same_in blank.png stroked.png "40x20+$((cbx - 70))+$((mid_y - 10))"; then pass; else fail "the stroke left no paint beside the circle"; fi
if same_in blank.png stroked.png "40x20+$((cbx + cw / 2 - 20))+$((mid_y - 10))"; then
  pass
else
  fail "the stroke painted where the circle lay"
fi

# ---- The user's collection shows its picture alone; a click lays it.
key_then_capture f picker_user.png
read -r ux uy <<<"$(at 140 183)"
click_then_capture "$ux" "$uy" shapes.png
if ! below "$(spread shapes.png "104x80+$sx+$sy")" 0.05 && below "$(spread shapes.png "208x80+$((sx + 104))+$sy")" 0.02 &&
  below "$(spread shapes.png "312x80+$sx+$((sy + 104))")" 0.02; then
  pass
else
  fail "the user's collection does not show its one picture"
fi
click_then_capture "$rx" "$ry" triangle_clicked.png
key_then_capture f triangle.png
# Its default place may lie under the panes on the right: the whole window is compared.
if [[ -n "$(E2E_PANE_MASK="" changed_box stroked.png triangle.png)" ]]; then pass; else fail "a click on the user's picture laid nothing"; fi
if same_in blank.png triangle.png "$title_box"; then pass; else fail "F left the picker on screen"; fi

focus "$wid"
x key ctrl+q
await_redrawn "$wid" triangle.png 30 || fail "no save prompt on Ctrl+Q"
x key n
if ended 20 && [[ $status -eq 0 ]]; then pass; else fail "Ctrl+Q did not end the program with status 0"; fi
check_sanitizers
e2e_end stencil_picker_e2e
