#!/usr/bin/env bash
# Painting with each tool in the program as shipped, under its own Xvfb in a temporary HOME. No
# key or picker chooses most tools yet: painting_with_tool writes a painting whose current tool it
# is, and lumivor opens it. The pencil, pen, chalk and crayon each lay a band on one painting (each
# band changes pixels only around its path; the four differ from each other and from an oil band in
# mean colour or covered share) and the eraser, dragged across them, brings the crossed pixels back
# near the paper. On fresh paper the airbrush held still with the button down darkens its spot
# between captures at 0.3 s and 1.2 s; a stroke of the airbrush, glitter gun, roller and tube each
# changes pixels only along its path; across the tube's rope one side is lit and the other shaded.
# The captures stay in the work folder to be looked at. Exit 77 (skipped) without Xvfb or xdotool.
# Usage: painting_with_tool_e2e.sh <lumivor> <x11_capture> <painting_with_tool> <work folder>
set -uo pipefail
program=$1
capture=$2
helper=$3
work=$4
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
e2e_begin "$work"
command -v convert >/dev/null || { echo "SKIP: ImageMagick is not installed"; exit 77; }
start_xvfb
pane_mask 1280 1024  # the menu bar (its undo button lights after a stroke) and the brush indicator
program_home "$work"
: >app.err

ink=203060  # one dark blue for every band, so that the bands differ by their tool alone

# Opens $1.ptg in the program; its window id in $wid and a steady capture in $1_before.png.
open_painting() {
  start_program "$work/$1.ptg"
  window_named "Lumivor Studio" 20 >/dev/null && gone "Lumivor Studio" 15
  wid=$(window_named "$1 - Lumivor Studio" 30) || { fail "the painting $1 did not open"; return 1; }
  focus "$wid"
  pointer_away "$wid"
  settled_capture "$wid" "$1_before.png" || fail "no steady picture of $1"
}
# Saves the painting to its own file (Ctrl+S) and ends the program (Ctrl+Q).
save_and_quit() {
  local before
  before=$(stat -c %Y "$work/$1.ptg")
  focus "$wid"
  x key ctrl+s
  for _ in $(seq 100); do [[ $(stat -c %Y "$work/$1.ptg") != "$before" ]] && break; sleep 0.1; done
  sleep 0.5
  x key ctrl+q
  if ended 20 && [[ $status -eq 0 ]]; then pass; else fail "$1: Ctrl+Q did not end the program"; kill "$app_pid" 2>/dev/null; fi
}
# The part of the window the strokes stay in: the painting clear of the menu bar (whose undo
# button changes with a stroke) and of the panes beside the painting.
area=760x560+300+140
area_x=300 area_y=140
# The box "W H X Y" (window coordinates) of what changed inside the area between two captures;
# empty when nothing did.
box_of() {
  local bw bh bx by
  convert "$1" -crop "$area" +repage area_a.png
  convert "$2" -crop "$area" +repage area_b.png
  read -r bw bh bx by <<<"$(changed_box area_a.png area_b.png | sed 's/[x+]/ /g')"
  [[ -n "$bw" ]] && echo "$bw $bh $((bx + area_x)) $((by + area_y))"
}
# The changes between $2 and $3 (name $1) lie within $8 pixels of the path ($4,$5)-($6,$7).
check_near_path() {
  local box bw bh bx by
  box=$(box_of "$2" "$3")
  [[ -n "$box" ]] || { fail "$1 changed nothing"; return; }
  read -r bw bh bx by <<<"$box"
  local lo_x=$(($4 < $6 ? $4 : $6)) hi_x=$(($4 > $6 ? $4 : $6)) lo_y=$(($5 < $7 ? $5 : $7)) hi_y=$(($5 > $7 ? $5 : $7))
  if ((bx >= lo_x - $8 && by >= lo_y - $8 && bx + bw <= hi_x + $8 && by + bh <= hi_y + $8)); then pass; else
    fail "$1 changed pixels away from its path: ${bw}x${bh}+${bx}+${by}"
  fi
}
# Mean grey (0..1) of the region WxH+X+Y of a capture.
mean_grey() { convert "$1" -crop "$2" +repage -colorspace Gray -format '%[fx:mean]' info:; }
# Of the region $3, between the captures $1 and $2: the mean red, green and blue of the pixels that
# changed, the share that changed and the spread (standard deviation) of the grey of those pixels.
band_stats() {
  local share
  convert "$1" -crop "$3" +repage crop_a.png
  convert "$2" -crop "$3" +repage crop_b.png
  convert crop_a.png crop_b.png -compose difference -composite -threshold 0 -colorspace Gray mask.png
  share=$(convert mask.png -format '%[fx:mean]' info:)
  convert crop_b.png mask.png -compose multiply -composite masked.png
  local k="max($share,1e-6)" grey g2
  grey=$(convert masked.png -colorspace Gray -format "%[fx:mean/$k]" info:)
  g2=$(convert masked.png -colorspace Gray masked.png -colorspace Gray -compose multiply -composite -format "%[fx:mean/$k]" info:)
  echo "$(convert masked.png -format "%[fx:mean.r/$k] %[fx:mean.g/$k] %[fx:mean.b/$k]" info:) $share" \
    "$(awk "BEGIN { v = $g2 - $grey * $grey; print (v > 0 ? sqrt(v) : 0) }")"
}
# The normalised root-mean-square difference of the region $3 between two captures.
region_rmse() {
  convert "$1" -crop "$3" +repage crop_a.png
  convert "$2" -crop "$3" +repage crop_b.png
  compare -metric RMSE crop_a.png crop_b.png null: 2>&1 | sed 's/.*(\(.*\))/\1/'
}

# ---- The dry media and the oil, one band each on one painting (left to right: 330..880).
"$helper" 4900 0.15 "$ink" "$work/bands.ptg" || { echo "FAIL: painting_with_tool"; exit 1; }
bands=(4900:oil:0.15:170 4901:pencil:0.3:250 4904:pen:0.3:330 4903:chalk:0.2:410 4902:crayon:0.2:490)
declare -A stats
first=""
for entry in "${bands[@]}"; do
  IFS=: read -r id name size y <<<"$entry"
  "$helper" "$id" "$size" "$ink" "$work/bands.ptg" "$work/bands.ptg" || fail "painting_with_tool $name"
  open_painting bands || continue
  [[ -z "$first" ]] && { first=1; cp bands_before.png paper.png; }
  stroke "$wid" 330 "$y" 880 "$y"
  settled_capture "$wid" "$name.png" || fail "no steady picture after the $name"
  check_near_path "$name" bands_before.png "$name.png" 330 "$y" 880 "$y" 60
  stats[$name]=$(band_stats bands_before.png "$name.png" "500x36+355+$((y - 18))")
  save_and_quit bands
done
# Every pair of bands differs in the mean colour of its marks (by 0.03 in a channel), its covered
# share (by 0.05) or the spread of its marks' grey (by 0.03).
names=(oil pencil pen chalk crayon)
for ((i = 0; i < ${#names[@]}; ++i)); do
  for ((j = i + 1; j < ${#names[@]}; ++j)); do
    a=${stats[${names[$i]}]:-} b=${stats[${names[$j]}]:-}
    [[ -n "$a" && -n "$b" ]] || continue
    if awk -v a="$a" -v b="$b" 'BEGIN { split(a, p); split(b, q); d = 0;
        for (k = 1; k <= 3; ++k) if (p[k] - q[k] > 0.03 || q[k] - p[k] > 0.03) d = 1;
        if (p[4] - q[4] > 0.05 || q[4] - p[4] > 0.05) d = 1;
        if (p[5] - q[5] > 0.03 || q[5] - p[5] > 0.03) d = 1; exit !d }'; then pass; else
      fail "the ${names[$i]} and ${names[$j]} bands look alike: $a / $b"
    fi
  done
done
echo "bands (mean r g b of the marks, covered share, grey spread): $(for n in "${names[@]}"; do echo -n "$n ${stats[$n]:-}; "; done)"

# ---- The eraser across the four media bands (not the oil's): the crossed pixels come back near
# the paper.
"$helper" 4906 0.25 "$ink" "$work/bands.ptg" "$work/bands.ptg" || fail "painting_with_tool eraser"
if open_painting bands; then
  for pass_x in 590 600 610; do stroke "$wid" "$pass_x" 225 "$pass_x" 520; done
  settled_capture "$wid" eraser.png || fail "no steady picture after the eraser"
  # The eraser's middle, over the four bands, against the same place on the paper.
  far=$(region_rmse eraser.png paper.png 12x260+594+240)
  near=$(region_rmse bands_before.png paper.png 12x260+594+240)
  echo "eraser: $far from the paper where it crossed, the bands were $near"
  if awk "BEGIN { exit !($far < 0.05 && $far < $near / 3) }"; then pass; else
    fail "the eraser left the crossed pixels $far from the paper (the bands were $near)"
  fi
  x key ctrl+q
  sleep 1
  window_named "Save changes" 1 >/dev/null
  x key n
  ended 20 || { fail "the eraser's session did not end"; kill "$app_pid" 2>/dev/null; }
fi

# ---- The airbrush held still: its spot darkens while the button stays down.
# A size whose spot reaches past the paint cursor that covers the pointer while the button is down.
"$helper" 4914 0.3 "$ink" "$work/spray.ptg" || fail "painting_with_tool airbrush"
if open_painting spray; then
  x mousemove --window "$wid" 400 200
  sleep 0.1
  x mousedown 1
  sleep 0.3
  timeout 20 "$capture" capture "$wid" hold_0.3.png >/dev/null 2>&1 || fail "no capture at 0.3 s"
  sleep 0.9
  timeout 20 "$capture" capture "$wid" hold_1.2.png >/dev/null 2>&1 || fail "no capture at 1.2 s"
  x mouseup 1
  pointer_away "$wid"
  early=$(mean_grey hold_0.3.png 30x30+385+185) late=$(mean_grey hold_1.2.png 30x30+385+185)
  paper=$(mean_grey spray_before.png 30x30+385+185)
  echo "airbrush held: grey $paper on the paper, $early at 0.3 s, $late at 1.2 s"
  if awk "BEGIN { exit !($late < $early - 0.03 && $early < $paper) }"; then pass; else
    fail "the resting airbrush did not darken its spot ($paper, $early, $late)"
  fi
  settled_capture "$wid" held.png || fail "no steady picture after the resting airbrush"
  stroke "$wid" 330 300 880 300
  settled_capture "$wid" airbrush.png || fail "no steady picture after the airbrush stroke"
  check_near_path airbrush held.png airbrush.png 330 300 880 300 60
  save_and_quit spray
fi

# ---- The glitter gun, the roller and the tube on the same painting.
for entry in 4913:glitter:0.15:400 4915:roller:0.05:500 4908:tube:0.3:600; do
  IFS=: read -r id name size y <<<"$entry"
  "$helper" "$id" "$size" "$ink" "$work/spray.ptg" "$work/spray.ptg" || fail "painting_with_tool $name"
  open_painting spray || continue
  stroke "$wid" 330 "$y" 880 "$y"
  settled_capture "$wid" "$name.png" || fail "no steady picture after the $name"
  check_near_path "$name" spray_before.png "$name.png" 330 "$y" 880 "$y" 60
  if [[ $name == tube ]]; then
    # Across the rope: the rows just above and below its middle, lit one side and shaded the other.
    box=$(box_of spray_before.png tube.png)
    read -r bw bh bx by <<<"$box"
    mid=$((by + bh / 2)) quarter=$((bh / 4 > 2 ? bh / 4 : 2))
    upper=$(mean_grey tube.png "300x3+450+$((mid - quarter))") lower=$(mean_grey tube.png "300x3+450+$((mid + quarter))")
    echo "tube: rope ${bh} px high, grey $upper above its middle and $lower below"
    if awk "BEGIN { d = $upper - $lower; exit !(d > 0.04 || d < -0.04) }"; then pass; else
      fail "the tube's rope shows no lit and shaded side ($upper, $lower)"
    fi
  fi
  save_and_quit spray
done

check_sanitizers
e2e_end painting_with_tool_e2e
