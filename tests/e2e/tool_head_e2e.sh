#!/usr/bin/env bash
# The tool head over the canvas in the program as shipped, under its own Xvfb, in a temporary HOME:
# hovering with the start tool draws its outline around the pointer (an 80-pixel box there differs
# from the same box with the pointer far away), moving the pointer without a click moves it, and
# leaving the window erases it; the move tool shows its cursor image instead. Exit 77 (skipped)
# when Xvfb, xdotool or ImageMagick is missing.
# Usage: tool_head_e2e.sh <lumivor> <x11_capture> <work folder>
set -uo pipefail
program=$1
capture=$2
work=$3
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
e2e_begin "$work"
command -v convert >/dev/null || { echo "SKIP: ImageMagick is not installed"; exit 77; }
start_xvfb 1280x1024
program_home "$work"

start_program
window_named "Lumivor Studio" 20 >/dev/null && gone "Lumivor Studio" 15
wid=$(window_named "Untitled - Lumivor Studio" 20) || { echo "FAIL: the main window never showed"; cat app.err; exit 1; }
focus "$wid"
eval "$(xdotool getwindowgeometry --shell "$wid")"  # X, Y, WIDTH, HEIGHT

# The pointer outside the window, then at a point of the canvas, each picture once it has settled.
away() { pointer_away "$wid"; sleep 0.3; }
hover() { x mousemove --window "$wid" "$1" "$2"; sleep 0.3; }
# The 80-pixel box around (x, y) of a capture.
box() { convert "$1" -crop "80x80+$(($2 - 40))+$(($3 - 40))" +repage "$4"; }
differs() { [[ "$(compare -metric AE "$1" "$2" null: 2>&1)" != "0" ]]; }

cx=$((WIDTH / 2 - 60)) cy=$((HEIGHT / 2))
away
settled_capture "$wid" far.png || fail "no steady picture with the pointer away"
hover "$cx" "$cy"
settled_capture "$wid" hover.png || fail "no steady picture with the pointer over the canvas"
box far.png "$cx" "$cy" far_box.png && box hover.png "$cx" "$cy" hover_box.png
if differs far_box.png hover_box.png; then pass; else fail "no outline around the pointer"; fi
# Nothing changes away from the pointer.
box far.png $((cx + 200)) "$cy" far_side.png && box hover.png $((cx + 200)) "$cy" hover_side.png
if differs far_side.png hover_side.png; then fail "the hover changed the picture away from the pointer"; else pass; fi

# A move without a click takes the outline along.
hover $((cx + 200)) "$cy"
settled_capture "$wid" moved.png || fail "no steady picture after the move"
box moved.png "$cx" "$cy" moved_old.png && box moved.png $((cx + 200)) "$cy" moved_new.png
if differs far_box.png moved_old.png; then fail "the outline stayed where the pointer was"; else pass; fi
if differs far_side.png moved_new.png; then pass; else fail "the outline did not follow the pointer"; fi

# Leaving the window erases it.
away
settled_capture "$wid" left.png || fail "no steady picture after leaving"
box left.png $((cx + 200)) "$cy" left_box.png
if differs far_side.png left_box.png; then fail "the outline stayed after the pointer left"; else pass; fi

# The move tool ('m') shows its cursor image at the pointer and no outline: what changes lies
# within the image's 24 pixels around the hot spot.
focus "$wid"
x key m
sleep 0.3
hover "$cx" "$cy"
hover $((cx + 2)) "$cy"
settled_capture "$wid" move_tool.png || fail "no steady picture with the move tool"
# (The panes show the new tool: only the area around the pointer is compared.)
convert far.png -crop "120x120+$((cx + 2 - 60))+$((cy - 60))" +repage far_wide.png
convert move_tool.png -crop "120x120+$((cx + 2 - 60))+$((cy - 60))" +repage move_wide.png
box=$(changed_box far_wide.png move_wide.png)
if [[ -n "$box" ]]; then
  read -r bw bh bx by <<<"${box//[x+]/ }"
  if ((bx >= 60 - 14 && by >= 60 - 14 && bx + bw <= 60 + 14 && by + bh <= 60 + 14)); then
    pass
  else
    fail "the move tool changed more than its cursor image: $box"
  fi
else
  fail "no cursor image under the pointer with the move tool"
fi

x key ctrl+q
ended 20 || fail "Ctrl+Q did not end the program"
check_sanitizers
e2e_end tool_head_e2e
