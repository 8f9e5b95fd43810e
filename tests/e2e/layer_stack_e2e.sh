#!/usr/bin/env bash
# The layer stack pane in the real program under its own Xvfb: the current layer's amber mark
# shows at the right edge; a stroke on the canvas shows in the current row's thumbnail; the layer
# menu's first row (a right click under the thumbnail, Down, Return) adds a layer whose row comes
# on top and becomes current; the eye turns; a right press on the thumbnail opens the properties
# pane, where typing a name and Return renames the row; the picture follows a drag of the painted
# layer's opacity bar while the button is held.
# Exit 77 (skipped) when Xvfb, xdotool or ImageMagick is missing.
# Usage: layer_stack_e2e.sh <lumivor> <x11_capture> <work folder>
set -uo pipefail
program=$1
capture=$2
work=$3
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
e2e_begin "$work"
command -v convert >/dev/null || { echo "SKIP: ImageMagick is not installed"; exit 77; }
start_xvfb 1280x800
program_home "$work"

# "x top bottom" of the current layer's mark (a column of amber at a row's left edge) in the
# capture $1, nothing when none shows. The colour picker's wheel has amber too, but never a
# whole column of it.
current_mark() {
  local w
  w=$(identify -format '%w' "$1")
  convert "$1" -crop "420x100000+$((w - 420))+0" +repage -depth 8 txt:- |
    awk -F'[,:() ]+' -v off=$((w - 420)) 'NR > 1 {
        r = $3; g = $4; b = $5
        if (r > 225 && g > 145 && g < 180 && b > 35 && b < 80) {
          n[$1]++
          if (!($1 in top) || $2 < top[$1]) top[$1] = $2
          if ($2 > bottom[$1]) bottom[$1] = $2
        }
      }
      END {
        for (x in n) if (n[x] >= 40 && n[x] >= bottom[x] - top[x] - 2 && (best == "" || x + 0 < best + 0)) best = x
        if (best != "") print best + off, top[best], bottom[best]
      }'
}
# "top bottom" of the amber run in column $2 of the capture $1 (the mark, once its column is known).
mark_in_column() {
  convert "$1" -crop "1x100000+$2+0" +repage -depth 8 txt:- |
    awk -F'[,:() ]+' 'NR > 1 && $3 > 225 && $4 > 145 && $4 < 180 && $5 > 35 && $5 < 80 {
        if (top == "") top = $2
        bottom = $2
      }
      END { if (top != "") print top, bottom }'
}
# Captures the window $1 into $2 until the mark in column $3 starts above y $4 (up to 15 s).
await_mark_above() {
  local _ t b
  for _ in $(seq 30); do
    if settled_capture "$1" "$2"; then
      read -r t b <<<"$(mark_in_column "$2" "$3")"
      [[ -n "${t:-}" ]] && ((t < $4)) && { echo "$t $b"; return 0; }
    fi
    sleep 0.3
  done
  return 1
}
# Whether the area "WxH+X+Y" differs between the captures $2 and $3.
area_differs() {
  convert "$2" -crop "$1" +repage a.png && convert "$3" -crop "$1" +repage b.png || return 1
  [[ "$(compare -metric AE a.png b.png null: 2>&1)" != "0" ]]
}
# Captures the window $1 into $2 until the area $3 differs from the capture $4 (up to 10 s).
await_area_change() {
  local _
  for _ in $(seq 25); do
    settled_capture "$1" "$2" && area_differs "$3" "$4" "$2" && return 0
    sleep 0.2
  done
  return 1
}
hover_click() {  # a click of button $4 at ($2, $3) in the window $1, after the pointer rests there
  x mousemove --window "$1" "$2" "$3"
  sleep 0.3
  x click "$4"
}

start_program
wid=$(window_named "Untitled - Lumivor Studio" 30) || { echo "FAIL: the main window never showed"; cat app.err; exit 1; }
await_ready "$wid" 10 || fail "the main window never settled"
eval "$(xdotool getwindowgeometry --shell "$wid")"  # WIDTH, HEIGHT
x mousemove --window "$wid" $((WIDTH / 3)) $((HEIGHT / 2))
settled_capture "$wid" start.png || fail "no steady picture of the new painting"
read -r mx top bottom <<<"$(current_mark start.png)"
if [[ -z "${mx:-}" ]] || ((mx < WIDTH - 300)); then
  fail "no current-layer mark at the right edge"
  e2e_end layer_stack_e2e
  exit
fi
pass
thumbnail="50x40+$((mx + 40))+$((top + 12))"

# ---- A stroke shows in the current row's thumbnail.
stroke "$wid" $((WIDTH / 4)) $((HEIGHT / 3)) $((WIDTH / 2)) $((HEIGHT * 2 / 3))
x mousemove --window "$wid" $((WIDTH / 3)) $((HEIGHT / 2))
if await_area_change "$wid" stroked.png "$thumbnail" start.png; then pass; else fail "the thumbnail did not follow the stroke"; fi

# ---- The layer menu's first row adds a layer on top, current.
hover_click "$wid" $((mx + 60)) $((bottom - 4)) 3
sleep 0.8
x key Down
sleep 0.2
x key Return
x mousemove --window "$wid" $((WIDTH / 3)) $((HEIGHT / 2))
if read -r top2 bottom2 <<<"$(await_mark_above "$wid" added.png "$mx" $((top - 40)))" && [[ -n "${top2:-}" ]]; then
  pass
else
  fail "the new layer's row did not come on top, current"
  top2=$top
  bottom2=$bottom
fi
# The stroke stays in the lower row's thumbnail.
# The stack grows upwards: the painted row stays where it was, its thumbnail with it.
if area_differs "$thumbnail" stroked.png added.png; then fail "the painted row's thumbnail changed"; else pass; fi

# ---- The eye turns, and back.
eye="20x20+$((mx + 4))+$((top2 + 6))"
hover_click "$wid" $((mx + 14)) $((top2 + 16)) 1
x mousemove --window "$wid" $((WIDTH / 3)) $((HEIGHT / 2))
await_redrawn "$wid" added.png 5 && mv redrawn.png hidden.png || fail "no steady picture after the eye"
if area_differs "$eye" added.png hidden.png; then pass; else fail "the eye did not turn"; fi
hover_click "$wid" $((mx + 14)) $((top2 + 16)) 1
x mousemove --window "$wid" $((WIDTH / 3)) $((HEIGHT / 2))
shown=""
for _ in $(seq 25); do
  settled_capture "$wid" shown.png && ! area_differs "$eye" added.png shown.png && { shown=1; break; }
  sleep 0.2
done
if [[ -n "$shown" ]]; then pass; else fail "the eye did not turn back"; fi

# ---- A right press on the thumbnail opens the properties pane; a new name and Return rename.
hover_click "$wid" $((mx + 60)) $((top2 + 36)) 3
await_redrawn "$wid" shown.png 5 && mv redrawn.png properties.png || fail "no steady picture of the properties pane"
if area_differs "100x60+$((mx - 140))+$((top2 + 6))" shown.png properties.png; then pass; else
  fail "the properties pane did not open beside the row"
fi
x type --delay 60 Sky
x key Return
x mousemove --window "$wid" $((WIDTH / 3)) $((HEIGHT / 2))
name="80x14+$((mx + 30))+$((bottom2 - 15))"
if await_area_change "$wid" renamed.png "$name" shown.png; then pass; else fail "the row's name did not change"; fi
if area_differs "100x60+$((mx - 140))+$((top2 + 6))" shown.png renamed.png; then fail "the properties pane stayed open"; else pass; fi

# ---- The painted layer's opacity dragged on its properties pane: the picture follows each move
# while the button is held. The pane's right edge is at the thumbnail's centre (some 80 px right
# of the mark), its opacity bar (140 px wide, 12 px in from that edge) level with it: the drag
# runs from about two thirds of the bar to a tenth.
hover_click "$wid" $((mx + 80)) $((top + 36)) 3
await_redrawn "$wid" renamed.png 5 && mv redrawn.png opacity.png || fail "no steady picture of the painted layer's pane"
bar_y=$((top + 36))
picture="160x120+$((WIDTH * 3 / 8 - 80))+$((HEIGHT / 2 - 60))"
x mousemove --window "$wid" $((mx + 30)) "$bar_y"
sleep 0.3
x mousedown 1
sleep 0.3
followed=1
previous=opacity.png
for step in 1 2 3 4; do
  x mousemove --window "$wid" $((mx + 30 - 20 * step)) "$bar_y"
  if await_area_change "$wid" "drag$step.png" "$picture" "$previous"; then previous="drag$step.png"; else followed=""; fi
done
x mouseup 1
if [[ -n "$followed" ]]; then pass; else fail "the picture did not follow each move of the opacity drag"; fi

kill "$app_pid" 2>/dev/null
wait "$app_pid" 2>/dev/null
app_pid=""
check_sanitizers
e2e_end layer_stack_e2e
