#!/usr/bin/env bash
# The widget inspector in the real program under its own Xvfb. Holding Control, Shift and Alt
# through a click on the canvas opens the 600 x 450 panel centred over the window and changes
# nothing else on screen. Searching for an id that no widget has raises a box titled "Message";
# searching for the canvas's id raises none. Escape closes the panel and leaves the window exactly
# as it was.
# Exit 77 (skipped) when Xvfb, xdotool or ImageMagick is missing.
# Usage: widget_tree_e2e.sh <lumivor> <x11_capture> <work folder>
set -uo pipefail
program=$1
capture=$2
work=$3
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
e2e_begin "$work"
command -v convert >/dev/null || { echo "SKIP: ImageMagick is not installed"; exit 77; }
start_xvfb
program_home "$work"

click_at() {  # a click at ($2, $3) in the window $1
  x mousemove --window "$1" "$2" "$3"
  sleep 0.15
  x click 1
  sleep 0.2
}

: >app.err
"$program" >>app.out 2>>app.err &
app_pid=$!
window_named "Lumivor Studio" 20 >/dev/null && gone "Lumivor Studio" 15 || fail "the splash did not come and go"
wid=$(window_named "Untitled - Lumivor Studio" 20) || { echo "FAIL: the main window never showed"; cat app.err; exit 1; }
x windowfocus --sync "$wid"
eval "$(xdotool getwindowgeometry --shell "$wid")"  # WIDTH, HEIGHT
# The panel's place: centred in the window.
px=$(((WIDTH - 600) / 2))
py=$(((HEIGHT - 450) / 2))

# ---- The gesture on the canvas, away from the panes.
x mousemove --window "$wid" $((WIDTH / 2)) $((HEIGHT / 2))
sleep 0.4
settled_capture "$wid" before.png || fail "no steady picture of the new painting"
x keydown ctrl+shift+alt
sleep 0.2
x mousedown 1
sleep 0.8
x mouseup 1
sleep 0.2
x keyup ctrl+shift+alt
settled_capture "$wid" open.png || fail "no steady picture with the inspector"
box=$(changed_box before.png open.png)
if [[ -z "$box" ]]; then
  fail "the gesture opened nothing"
else
  read -r bw bh bx by <<<"$(echo "$box" | sed 's/[x+]/ /g')"
  # The panel and its soft shadow, cast 5 pixels down and right.
  if ((bx >= px - 12 && by >= py - 12 && bx + bw <= px + 624 && by + bh <= py + 474 && bw >= 600 && bh >= 450)); then
    pass
  else
    fail "the inspector changed $box, not the panel at ${px},${py}"
  fi
fi

# ---- An id nobody has: the search row says so in a box of its own.
click_at "$wid" $((px + 300)) $((py + 37))
x type --delay 40 999999
sleep 0.2
click_at "$wid" $((px + 425)) $((py + 37))
if message=$(window_named "Message" 10); then
  pass
  settled_capture "$message" message.png || true
  x windowfocus --sync "$message"
  sleep 0.2
  x key Return
  gone "Message" 10 || fail "the message box did not close"
else
  fail "searching for 999999 told nothing"
fi

# ---- An id the tree has (the canvas is 5): found and shown, no box.
click_at "$wid" $((px + 300)) $((py + 37))
x key End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
x type --delay 40 5
sleep 0.2
click_at "$wid" $((px + 425)) $((py + 37))
if window_named "Message" 3 >/dev/null; then fail "searching for 5 told a miss"; else pass; fi
settled_capture "$wid" found.png || fail "no steady picture after the search for 5"

# ---- Escape closes the panel: the window is as before.
x windowfocus --sync "$wid"
x mousemove --window "$wid" $((WIDTH / 2)) $((HEIGHT / 2))
sleep 0.2
x key Escape
settled_capture "$wid" closed.png || fail "no steady picture after Escape"
if [[ -z "$(changed_box before.png closed.png)" ]]; then pass; else
  fail "the window differs after the inspector closed: $(changed_box before.png closed.png)"
fi

kill "$app_pid" 2>/dev/null
wait "$app_pid" 2>/dev/null
app_pid=""
check_sanitizers
e2e_end widget_tree_e2e
