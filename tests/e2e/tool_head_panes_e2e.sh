#!/usr/bin/env bash
# The tool head where panes lie over the canvas and after a stencil goes, in the program under its
# own Xvfb (lumivor_e2e --e2e-stencil puts a ruler in the middle of the window), the window made
# smaller than the screen so that the pointer can leave it: no outline shows while the pointer is
# over the menu bar's empty middle or the toolbox's corner, though the canvas below hears those
# moves; after an Alt+Shift right-drag deletes the ruler the outline follows the pointer to where
# the drag ended and goes when the pointer leaves the window. Exit 77 (skipped) when Xvfb, xdotool
# or ImageMagick is missing.
# Usage: tool_head_panes_e2e.sh <lumivor_e2e> <x11_capture> <work folder>
set -uo pipefail
program=$1
capture=$2
work=$3
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
e2e_begin "$work"
command -v convert >/dev/null || { echo "SKIP: ImageMagick is not installed"; exit 77; }
start_xvfb 1280x1024
program_home "$work"

start_program --e2e-stencil
wid=$(window_named "Untitled - Lumivor Studio" 30) || { echo "FAIL: the main window never showed"; cat app.err; exit 1; }
await_ready "$wid" 20 || fail "the window did not settle"
x windowsize --sync "$wid" 1000 800
eval "$(xdotool getwindowgeometry --shell "$wid")"  # X, Y, WIDTH, HEIGHT
((WIDTH == 1000 && HEIGHT == 800)) || fail "the window is ${WIDTH}x$HEIGHT, not 1000x800"
cx=$((WIDTH / 2))
cy=$((HEIGHT / 2))

# Off the window, over a point of it, each picture once it has settled.
leave() { x mousemove $((X + WIDTH + 100)) $((Y + HEIGHT + 100)); sleep 0.4; }
hover() { x mousemove --window "$wid" "$1" "$2"; sleep 0.4; }
# The box "WxH+X+Y" of two captures is the same.
same_box() {
  convert "$1" -crop "$3" +repage first_box.png && convert "$2" -crop "$3" +repage second_box.png &&
    [[ "$(compare -metric AE first_box.png second_box.png null: 2>&1)" == "0" ]]
}
leave
settled_capture "$wid" far.png || fail "no steady picture with the pointer away"

# ---- Over a pane no outline: the menu bar's empty middle (the bar is 34 high, an outline there
# would reach below it) and the toolbox's top-left corner (the canvas lies left of and above it).
hover $((cx - 10)) 24
settled_capture "$wid" bar.png || fail "no steady picture over the menu bar"
if same_box far.png bar.png "80x30+$((cx - 50))+34"; then pass; else fail "an outline under the menu bar's middle"; fi
hover $((cx - 138)) $((HEIGHT - 48))
settled_capture "$wid" toolbox.png || fail "no steady picture over the toolbox"
if same_box far.png toolbox.png "40x60+$((cx - 178))+$((HEIGHT - 88))" &&
  same_box far.png toolbox.png "80x16+$((cx - 178))+$((HEIGHT - 72))"; then
  pass
else
  fail "an outline beside the toolbox's corner"
fi
leave

# ---- Alt+Shift with the right button deletes the ruler, dragged from its lower part down onto
# the bare canvas; the outline then shows at the pointer and goes with it.
hover "$cx" $((cy + 20))
x keydown shift+alt
sleep 0.2
x mousedown 3
for i in $(seq 1 5); do x mousemove --window "$wid" $((cx + 4 * i)) $((cy + 20 + 12 * i)); sleep 0.05; done
x mouseup 3
sleep 0.2
x keyup shift+alt
sleep 0.4
ex=$((cx + 20)) ey=$((cy + 80))
end_box="60x60+$((ex - 30))+$((ey - 30))"
settled_capture "$wid" ended.png || fail "no steady picture after the deletion"
if same_box far.png ended.png "$end_box"; then fail "no outline where the drag ended"; else pass; fi
leave
settled_capture "$wid" left.png || fail "no steady picture after leaving"
if same_box far.png left.png "$end_box"; then pass; else fail "the outline stayed where the drag ended"; fi
# The ruler is gone.
if same_box far.png left.png "200x40+$((cx - 100))+$((cy - 20))"; then fail "the ruler is still there"; else pass; fi

# Errors the sanitizers found while the program ran (its leaks are the other scripts' concern).
if grep -q 'ERROR: AddressSanitizer\|runtime error' app.err; then fail "sanitizer report:"; cat app.err; else pass; fi
e2e_end tool_head_panes_e2e
