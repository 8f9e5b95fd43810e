#!/usr/bin/env bash
# The new-canvas dialog in the real program under its own Xvfb, in a temporary HOME. Ctrl+N shows
# the dialog over a softened copy of the window; Shift+Tab, Tab, "640", Tab, "480", Return, Return
# make a 640 x 480 painting in the middle of the window. Ctrl+N then Escape (twice: the first
# leaves the focused field) changes nothing on screen, and nothing new lies beside the program.
# Exit 77 (skipped) when Xvfb, xdotool or ImageMagick is missing.
# Usage: new_canvas_e2e.sh <lumivor> <x11_capture> <work folder>
set -uo pipefail
program=$1
capture=$2
work=$3
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
e2e_begin "$work"
command -v convert >/dev/null || { echo "SKIP: ImageMagick is not installed"; exit 77; }
start_xvfb 1280x1024
program_home "$work"
program_folder=$(dirname "$program")
ls -A "$program_folder" >beside_before.txt

: >app.err
start_program
window_named "Lumivor Studio" 20 >/dev/null && gone "Lumivor Studio" 15 || fail "the splash did not come and go"
wid=$(window_named "Untitled - Lumivor Studio" 20) || { echo "FAIL: the main window never showed"; cat app.err; exit 1; }
await_ready "$wid" 20 || fail "the window never settled"
eval "$(xdotool getwindowgeometry --shell "$wid")"  # WIDTH, HEIGHT
settled_capture "$wid" before.png || fail "no steady picture of the first painting"

# ---- Ctrl+N: the dialog covers the window with a blurred copy of it.
x key ctrl+n
await_redrawn "$wid" before.png 10 || fail "no steady picture of the dialog"
cp redrawn.png dialog.png
if [[ -n "$(changed_box before.png dialog.png)" ]]; then pass; else fail "Ctrl+N changed nothing on screen"; fi
# The corners show the softened window: no sharp edge survives there, and it is not one flat colour.
corner_sd=$(convert dialog.png -crop 200x120+0+0 -colorspace gray -format '%[fx:standard_deviation]' info:)
if awk -v s="$corner_sd" 'BEGIN { exit !(s < 0.2) }'; then pass; else fail "the corner is not softened ($corner_sd)"; fi

# ---- Shift+Tab, Tab, 640, Tab, 480, Return, Return: a 640 x 480 painting.
# Shift is held until the program has seen the Tab: the dialog reads the live Shift state, which a
# quick shift+Tab under load has already released.
x keydown shift
sleep 0.2
x key Tab
sleep 0.5
x keyup shift
sleep 0.2
x key Tab
sleep 0.2
x type --delay 80 "640"
x key Tab
sleep 0.2
x type --delay 80 "480"
sleep 0.2
x key Return
sleep 0.4
x key Return
await_redrawn "$wid" dialog.png 10 || fail "no steady picture after Create"
cp redrawn.png created.png
# The painting (near white) in the middle of the window, 640 x 480: the largest white patch, as
# the panes at the sides hold white previews of their own.
box=$(convert created.png -fuzz 6% -fill black +opaque '#FFFFFA' -fill white -opaque '#FFFFFA' -threshold 50% \
  -define connected-components:verbose=true -define connected-components:area-threshold=2000 \
  -connected-components 8 null: | awk '/srgba\(255,255,255/ && $4 > best { best = $4; box = $2 } END { print box }')
read -r bw bh bx by <<<"$(echo "$box" | sed 's/[x+]/ /g')"
if ((bw >= 630 && bw <= 650 && bh >= 470 && bh <= 490)); then pass; else fail "the painting is $box, not 640x480"; fi
cx=$((bx + bw / 2))
cy=$((by + bh / 2))
if ((cx > WIDTH / 2 - 40 && cx < WIDTH / 2 + 40 && cy > HEIGHT / 2 - 40 && cy < HEIGHT / 2 + 40)); then
  pass
else
  fail "the painting is not in the middle: $box in ${WIDTH}x$HEIGHT"
fi

# ---- Ctrl+N, Escape, Escape: nothing changes.
x mousemove --window "$wid" 5 5
settled_capture "$wid" kept.png || fail "no steady picture of the new painting"
x key ctrl+n
await_redrawn "$wid" kept.png 10 || fail "the dialog did not show again"
x key Escape
sleep 0.3
x key Escape
await_redrawn "$wid" redrawn.png 10 || fail "no steady picture after Escape"
if [[ -z "$(changed_box kept.png redrawn.png)" ]]; then pass; else fail "Escape changed the picture: $(changed_box kept.png redrawn.png)"; fi

x key ctrl+q
ended 40 || fail "the program did not end on Ctrl+Q"
ls -A "$program_folder" >beside_after.txt
if cmp -s beside_before.txt beside_after.txt; then pass; else fail "new files beside the program: $(diff beside_before.txt beside_after.txt)"; fi
check_sanitizers
e2e_end new_canvas_e2e
