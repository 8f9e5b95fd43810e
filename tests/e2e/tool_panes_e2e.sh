#!/usr/bin/env bash
# The tool picker, the tool settings pane and the toolbox in the real program under its own Xvfb.
# A click on the palette knife changes the sample and fills the settings pane; a 20-pixel drag
# across the sample in 1-pixel steps changes the size text and makes the next stroke wider; the
# toolbox's move button empties the settings pane, which hides.
# Places come from the pane records: the picker (300 x 308) sits 3 pixels past the bottom-left
# corner, its sample at (164, 10) 128 x 128, its size text at (192, 144) 72 x 24, the buttons 56 px.
# Exit 77 (skipped) when Xvfb, xdotool or ImageMagick is missing.
# Usage: tool_panes_e2e.sh <lumivor> <x11_capture> <work folder>
set -uo pipefail
program=$1
capture=$2
work=$3
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
e2e_begin "$work"
command -v convert >/dev/null || { echo "SKIP: ImageMagick is not installed"; exit 77; }
start_xvfb 1280x800
program_home "$work"

: >app.err
"$program" >>app.out 2>>app.err &
app_pid=$!
window_named "Lumivor Studio" 20 >/dev/null && gone "Lumivor Studio" 15 || fail "the splash did not come and go"
wid=$(window_named "Untitled - Lumivor Studio" 20) || { echo "FAIL: the main window never showed"; cat app.err; exit 1; }
await_ready "$wid" 10 || fail "the window never settled"
eval "$(xdotool getwindowgeometry --shell "$wid")"  # WIDTH, HEIGHT
left=-3
top=$((HEIGHT + 3 - 308))
button() {  # the centre of tool button $1 (0..11): two rows of two beside the sample, two of four below
  local i=$1 bx by
  if ((i < 4)); then bx=$((12 + (i % 2) * 72)); by=$((12 + (i / 2) * 64)); else bx=$((12 + ((i - 4) % 4) * 72)); by=$((180 + ((i - 4) / 4) * 64)); fi
  echo $((left + bx + 28)) $((top + by + 28))
}
click_at() {
  x mousemove --window "$wid" "$1" "$2"
  sleep 0.2
  x click 1
}
# The box "W H X Y" of what changed between two captures; empty when nothing did.
changed() { changed_box "$1" "$2" | sed 's/[x+]/ /g'; }
inside() {  # the box $1 lies in the rectangle x0 y0 x1 y1
  local bw bh bx by
  read -r bw bh bx by <<<"$1"
  [[ -n "$bw" ]] && ((bx >= $2 && by >= $3 && bx + bw <= $4 && by + bh <= $5))
}
settled_capture "$wid" start.png || fail "no steady picture at the start"

# ---- The knife: its sample and its settings.
read -r kx ky <<<"$(button 2)"
click_at "$kx" "$ky"
await_redrawn "$wid" start.png 5
cp redrawn.png knife.png
sample=$(changed_box start.png knife.png)
if [[ -n "$sample" ]]; then pass; else fail "choosing the knife changed nothing"; fi
# The settings pane on the left edge, above the picker, changed too (three settings: the pressure,
# the knife's mode and the reset button).
convert knife.png -crop "100x$((top - 8))+0+0" +repage settings_knife.png
convert start.png -crop "100x$((top - 8))+0+0" +repage settings_start.png
if [[ -n "$(changed_box settings_start.png settings_knife.png)" ]]; then pass; else fail "the settings pane did not change for the knife"; fi

# ---- The oil brush's stroke, then 20 pixels of drag across the sample, then the same stroke.
read -r ox oy <<<"$(button 0)"
click_at "$ox" "$oy"
await_redrawn "$wid" knife.png 5
cp redrawn.png oil.png
stroke "$wid" 500 200 900 200
# The pointer waits where the size drag starts, so that no hover elsewhere changes the picture.
sx=$((left + 164 + 64))
sy=$((top + 10 + 64))
x mousemove --window "$wid" "$sx" "$sy"
sleep 0.3
settled_capture "$wid" stroke1.png || fail "no steady picture after the first stroke"
# The strokes are measured in a band of the canvas clear of the panes: the first stroke also
# enables the menu bar's undo button and redraws the layer's thumbnail.
band() { convert "$1" -crop "600x440+400+100" +repage "$2"; }
band oil.png oil_band.png
band stroke1.png stroke1_band.png
read -r _ h1 _ _ <<<"$(changed oil_band.png stroke1_band.png)"
x mousedown 1
for i in $(seq 1 20); do
  x mousemove --window "$wid" $((sx + i)) "$sy"
  sleep 0.03
done
x mouseup 1
await_redrawn "$wid" stroke1.png 5
cp redrawn.png sized.png
size_box=$(changed stroke1.png sized.png)
if inside "$size_box" 0 "$top" 300 "$HEIGHT"; then pass; else fail "the drag changed '$size_box', not the picker"; fi
convert stroke1.png -crop "72x24+$((left + 192))+$((top + 144))" +repage size_before.png
convert sized.png -crop "72x24+$((left + 192))+$((top + 144))" +repage size_after.png
if [[ -n "$(changed_box size_before.png size_after.png)" ]]; then pass; else fail "the size text did not change"; fi
stroke "$wid" 500 420 900 420
settled_capture "$wid" stroke2.png || fail "no steady picture after the second stroke"
band sized.png sized_band.png
band stroke2.png stroke2_band.png
read -r _ h2 _ _ <<<"$(changed sized_band.png stroke2_band.png)"
if [[ -n "${h1:-}" && -n "${h2:-}" ]] && ((h2 > h1)); then pass; else fail "the stroke after the drag is not wider (${h1:-none} then ${h2:-none})"; fi

# ---- The toolbox's move button: the view tool has no settings, so the settings pane goes.
tx=$((WIDTH / 2 - 294 / 2 + 5 + 24))
ty=$((HEIGHT + 3 - 76 + 40))
click_at "$tx" "$ty"
await_redrawn "$wid" stroke2.png 5
cp redrawn.png move.png
convert move.png -crop "100x$((top - 8))+0+0" +repage settings_move.png
convert stroke2.png -crop "100x$((top - 8))+0+0" +repage settings_oil.png
if [[ -n "$(changed_box settings_oil.png settings_move.png)" ]]; then pass; else fail "the settings pane stayed for the move tool"; fi

kill "$app_pid" 2>/dev/null
wait "$app_pid" 2>/dev/null
app_pid=""
e2e_end tool_panes_e2e
