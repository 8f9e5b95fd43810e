#!/usr/bin/env bash
# The tool keys of the main window in the program as shipped, under its own Xvfb, in a temporary
# HOME: each key picks its tool and the drag that follows acts as that tool does, where the drag
# went. The oil brush (1), pencil (2), chalk (5), pen (0) and crayon (-) paint a band each and
# nothing outside it; the palette knife (3) and the eraser (=) change a painted band where they
# cross it; the sampler (9) takes the paper's colour, which the colour picker then shows and the
# next oil stroke lays over a painted band; the move (M), rotate (R) and zoom (Z) tools move, turn
# and zoom the whole view. Exit 77 (skipped) when Xvfb, xdotool or ImageMagick is missing.
# Usage: tool_keys_e2e.sh <lumivor> <x11_capture> <work folder>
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

# The colour picker's swatch at 1280x1024 (bottom right), and the panes that follow the painting:
# the layer stack's thumbnail and the colour picker.
swatch="60x16+1160+800"
left=400
right=900

# The mean brightness (0..1) of the rectangle "WxH+X+Y" of a picture.
brightness() { convert "$1" -crop "$2" +repage -colorspace Gray -format '%[fx:mean]' info:; }
brighter() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(b > a + 0.05) }'; }
capture_after() {  # the steady picture into $1, once it differs from $2
  await_redrawn "$wid" "$2" 5 || true
  settled_capture "$wid" "$1" || fail "no steady picture for $1"
}
pick() {  # the tool key $1
  focus "$wid"
  x key "$1"
  sleep 0.3
}
# The changed box $1 ("WxH+X+Y") lies within the rows $2..$3 and the columns $4..$5.
inside() {
  local w h bx by
  read -r w h bx by <<<"${1//[x+]/ }"
  ((by >= $2 && by + h <= $3 && bx >= $4 && bx + w <= $5))
}
# The key $1, a drag along the row $2, and the band the drag changed, which must stay near it.
paints_band() {
  local before=$3 after=$4 box
  pick "$1"
  stroke "$wid" "$left" "$2" "$right" "$2"
  capture_after "$after" "$before"
  box=$(changed_box "$before" "$after")
  if [[ -n "$box" ]] && inside "$box" $(($2 - 50)) $(($2 + 50)) $((left - 60)) $((right + 60)); then
    pass
  else
    fail "'$1' then a drag along y $2 changed '${box:-nothing}'"
  fi
}
# The key $1, a drag down across the band at $2 at x $3: a change about the crossing only.
changes_crossing() {
  local before=$4 after=$5 box
  pick "$1"
  stroke "$wid" "$3" $(($2 - 30)) "$3" $(($2 + 30))
  capture_after "$after" "$before"
  box=$(changed_box "$before" "$after")
  if [[ -n "$box" ]] && inside "$box" $(($2 - 80)) $(($2 + 80)) $(($3 - 80)) $(($3 + 80)); then
    pass
  else
    fail "'$1' then a drag across the band at y $2 changed '${box:-nothing}'"
  fi
}
# The key $1 then a drag from ($2, $3) to ($4, $5) changes the view well beyond the drag's path.
changes_view() {
  local before=$6 after=$7 box w h
  pick "$1"
  stroke "$wid" "$2" "$3" "$4" "$5"
  capture_after "$after" "$before"
  box=$(changed_box "$before" "$after")
  read -r w h _ _ <<<"${box//[x+]/ } 0 0 0 0"
  if ((w > 500 && h > 400)); then pass; else fail "'$1' then a drag changed only '${box:-nothing}'"; fi
}

start_program
wid=$(window_named "Untitled - Lumivor Studio" 30) || { echo "FAIL: the main window never showed"; cat app.err; exit 1; }
gone "Lumivor Studio" 15 || fail "the splash did not close"
await_ready "$wid" 20 || fail "the window never settled"
# The paint cursor for every tool (in place of the head outline), the pointer on the layer stack.
focus "$wid"
x key c
pointer_away "$wid"
settled_capture "$wid" blank.png || fail "no steady picture of the new painting"
read -r window_w window_h <<<"$(identify -format '%w %h' blank.png)"
pane_mask "$window_w" "$window_h"
tool_pane_mask "$window_w" "$window_h"
E2E_PANE_MASK="$E2E_PANE_MASK 160x140+1120+610 220x240+1060+784"

# ---- The painting tools, a band each.
paints_band 1 130 blank.png oil.png
paints_band 2 210 oil.png pencil.png
paints_band 5 290 pencil.png chalk.png
paints_band 0 370 chalk.png pen.png
paints_band minus 450 pen.png crayon.png

# ---- The knife and the eraser act on paint already there.
changes_crossing 3 130 500 crayon.png knifed.png
changes_crossing equal 290 600 knifed.png erased.png

# ---- The sampler takes the paper's colour; the next oil stroke lays it over the pen's band.
pick 9
stroke "$wid" 700 600 700 604
capture_after sampled.png erased.png
if brighter "$(brightness erased.png "$swatch")" "$(brightness sampled.png "$swatch")"; then
  pass
else
  fail "the sampler did not take the paper's colour into the picker"
fi
pick 1
stroke "$wid" 800 330 800 410
capture_after covered.png sampled.png
if brighter "$(brightness sampled.png 10x10+795+365)" "$(brightness covered.png 10x10+795+365)"; then
  pass
else
  fail "the oil stroke after sampling the paper did not lighten the pen's band"
fi

# ---- The view tools: the whole picture moves, turns and zooms.
changes_view m 600 500 700 560 covered.png moved.png
changes_view r 800 300 900 500 moved.png turned.png
changes_view z 500 500 700 500 turned.png zoomed.png

focus "$wid"
x key ctrl+q
await_redrawn "$wid" zoomed.png 10 || fail "no save prompt on Ctrl+Q"
x key n
if ended 20 && [[ $status -eq 0 ]]; then pass; else fail "the program did not end with 0"; fi
check_sanitizers
e2e_end tool_keys_e2e
