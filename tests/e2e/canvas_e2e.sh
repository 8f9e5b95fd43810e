#!/usr/bin/env bash
# The canvas under its own Xvfb: a press and a drag along a line paint with the oil brush, a right
# drag moves the picture. x11_capture takes the window before and after; canvas_e2e_check compares
# the captures: pixels along the path changed, pixels far from it did not, and after the right
# drag the painted rows lie where the drag took them. Exit 77 (skipped) without Xvfb or xdotool.
# Usage: canvas_e2e.sh <canvas_e2e_app> <x11_capture> <canvas_e2e_check> <work folder>
set -uo pipefail
app=$1
capture=$2
check_tool=$3
work=$4
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
e2e_begin "$work"
start_xvfb

"$app" >events.log 2>app.err &
app_pid=$!
wait_for "READY 100 75 500 375" || { echo "FAIL: the program never showed its painting"; cat events.log app.err; exit 1; }
wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^Lumivor Canvas E2E$' | head -1)
[[ -n "$wid" ]] || { echo "FAIL: window not found"; exit 1; }
x windowfocus --sync "$wid"
sleep 0.3
timeout 20 "$capture" capture "$wid" before.png || fail "first capture"

# "DIFFER n OF total" for two captures over a rectangle, with an optional shift of the second.
differ() { timeout 20 "$check_tool" "$@" | awk '{print $2}'; }

# One stroke across the picture, steps about 20 ms apart.
x mousemove --window "$wid" 150 200
x mousedown 1
sleep 0.3
for px in $(seq 160 10 450); do x mousemove --window "$wid" "$px" 200; sleep 0.02; done
sleep 0.3
x mouseup 1
wait_for "STROKES 1" || fail "the press never reached the canvas"
sleep 0.3
timeout 20 "$capture" capture "$wid" painted.png || fail "second capture"

along=$(differ before.png painted.png 180 198 420 203)
far=$(differ before.png painted.png 110 85 490 120)
outside=$(differ before.png painted.png 0 0 90 450)
echo "along the path: $along of 1200 changed; far from it: $far; beside the picture: $outside"
if [[ -n "$along" && "$along" -ge 1000 ]]; then pass; else fail "the stroke did not reach the screen ($along)"; fi
if [[ "$far" == "0" ]]; then pass; else fail "pixels far from the stroke changed ($far)"; fi
if [[ "$outside" == "0" ]]; then pass; else fail "pixels beside the picture changed ($outside)"; fi

# A right drag moves the picture by the drag.
x mousemove --window "$wid" 300 300
x mousedown 3
# The drag starts from where the pointer is once its loop runs: let it start before moving.
sleep 0.5
for step in $(seq 1 8); do x mousemove --window "$wid" $((300 + 5 * step)) $((300 + 3 * step)); sleep 0.02; done
sleep 0.3
x mouseup 3
wait_for "VIEW 140 99" || fail "the view did not move by the drag: $(grep '^VIEW' events.log | tail -1)"
sleep 0.3
timeout 20 "$capture" capture "$wid" moved.png || fail "third capture"
shifted=$(differ painted.png moved.png 180 150 420 250 40 24)
echo "the painted rows, 40 right and 24 down: $shifted of 24000 differ"
if [[ "$shifted" == "0" ]]; then pass; else fail "the moved picture differs from the painted one ($shifted)"; fi

timeout 10 "$capture" close "$wid" || fail "close request"
for _ in $(seq 200); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
if wait "$app_pid"; then pass; else fail "the program's exit status was not 0"; fi
app_pid=""
check_sanitizers

e2e_end canvas_e2e
