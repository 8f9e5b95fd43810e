#!/usr/bin/env bash
# The colour picker in the real program under its own Xvfb. A drag on the wheel that ends beyond
# its bottom-left corner picks hue 0 at full saturation with the core's lightness: the large swatch
# shows exactly that colour and the next oil stroke paints with it. "Red and green" from the mode
# menu redraws the wheel as that mode's picture (red along the angle, green along the radius).
# Alt+click on the stroke samples it: the large swatch shows the colour under the pointer.
# Exit 77 (skipped) when Xvfb, xdotool or ImageMagick is missing.
# Usage: colour_picker_e2e.sh <lumivor> <x11_capture> <work folder>
set -uo pipefail
program=$1
capture=$2
work=$3
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
e2e_begin "$work"
command -v convert >/dev/null || { echo "SKIP: ImageMagick is not installed"; exit 77; }
start_xvfb 1280x800
program_home "$work"

# "R G B" of the picture's pixel at (x, y).
pixel() { /usr/bin/python3 -c "from PIL import Image; print(*Image.open('$1').convert('RGB').getpixel(($2, $3)))"; }
# Each channel of "R G B" $1 within $3 of $2.
near() {
  local a b
  read -r -a a <<<"$1"
  read -r -a b <<<"$2"
  for k in 0 1 2; do (( ${a[k]} - ${b[k]} <= $3 && ${b[k]} - ${a[k]} <= $3 )) || return 1; done
}

: >app.err
"$program" >>app.out 2>>app.err &
app_pid=$!
window_named "Lumivor Studio" 20 >/dev/null && gone "Lumivor Studio" 15 || fail "the splash did not come and go"
wid=$(window_named "Untitled - Lumivor Studio" 20) || { echo "FAIL: the main window never showed"; cat app.err; exit 1; }
x windowfocus --sync "$wid"
eval "$(xdotool getwindowgeometry --shell "$wid")"  # WIDTH, HEIGHT
# The picker's record: 216 x 240, 3 pixels beyond the bottom-right corner; the wheel (168 square)
# at (8, 64) in it, the large swatch at (88, 8) 80 x 24, the mode button at (184, 8) 24 x 24.
px=$((WIDTH + 3 - 216))
py=$((HEIGHT + 3 - 240))
wx=$((px + 8))
wy=$((py + 64))
swatch_x=$((px + 128))
swatch_y=$((py + 20))
x mousemove --window "$wid" $((WIDTH / 2)) $((HEIGHT / 3))
settled_capture "$wid" start.png || fail "no steady picture at the start"

# ---- A drag on the wheel, clamped to its bottom row's far end: hue 0, saturation 1 (mode 1 keeps
# the lightness of the core's 0xFF6060FF), so 0xFF6060.
x mousemove --window "$wid" $((wx + 100)) $((wy + 160))
sleep 0.2
x mousedown 1
for step in 1 2 3 4 5 6; do
  x mousemove --window "$wid" $((wx + 100 - step * 22)) $((wy + 160 + step * 2))
  sleep 0.05
done
x mouseup 1
sleep 0.3
settled_capture "$wid" picked.png || fail "no steady picture after the drag"
got=$(pixel picked.png "$swatch_x" "$swatch_y")
if [[ "$got" == "255 96 96" ]]; then pass; else fail "the large swatch shows $got after the drag, not 255 96 96"; fi

# ---- The next oil stroke paints with it.
stroke "$wid" $((WIDTH / 2 - 150)) $((HEIGHT / 2)) $((WIDTH / 2 + 150)) $((HEIGHT / 2))
settled_capture "$wid" stroke.png || fail "no steady picture after the stroke"
painted=$(pixel stroke.png $((WIDTH / 2)) $((HEIGHT / 2)))
read -r r g b <<<"$painted"
if ((r > 150 && r - g > 60 && r - b > 60)); then pass; else fail "the stroke painted $painted, not the picked red"; fi

# ---- "Red and green" from the mode menu; the menu opens up and to the left of the button's
# top-right corner, its row 104 pixels above it.
x mousemove --window "$wid" $((px + 196)) $((py + 20))
sleep 0.2
x click 1
sleep 0.5
settled_capture "$wid" menu.png || fail "no steady picture of the mode menu"
x mousemove --window "$wid" $((px + 208 - 100)) $((py + 8 - 104))
sleep 0.3
x click 1
sleep 0.5
x mousemove --window "$wid" $((WIDTH / 2)) $((HEIGHT / 3))
settled_capture "$wid" mode3.png || fail "no steady picture in the new mode"
# The wheel's pixels inside the rim against the mode's picture, off the marker (at the right edge).
mismatch=$(/usr/bin/python3 - "$wx" "$wy" <<'PY'
import math, sys
from PIL import Image
wx, wy = int(sys.argv[1]), int(sys.argv[2])
img = Image.open('mode3.png').convert('RGB')
n, bad = 168, 0
for i in range(0, n, 7):
    for j in range(0, 120, 7):
        x, y = n - 1 - j, n - 1 - i
        if x * x + y * y > 150 * 150:
            continue
        a = math.atan2(y, x) / math.pi * 2
        t = max((math.sqrt(x * x + y * y) - 24) / (n - 24), 0.0)
        want = (round(a * 255), round(t * 255), 0)
        got = img.getpixel((wx + j, wy + i))
        if any(abs(g - w) > 1 for g, w in zip(got, want)):
            bad += 1
print(bad)
PY
)
if [[ "$mismatch" == "0" ]]; then pass; else fail "$mismatch wheel pixels differ from the red and green picture"; fi
got=$(pixel mode3.png "$swatch_x" "$swatch_y")
if [[ "$got" == "255 96 96" ]]; then pass; else fail "the mode change changed the colour to $got"; fi

# ---- Alt+click on the stroke: the swatch takes the colour there.
spot_x=$((WIDTH / 2 + 40))
spot_y=$((HEIGHT / 2))
shown=$(pixel mode3.png "$spot_x" "$spot_y")
x mousemove --window "$wid" "$spot_x" "$spot_y"
sleep 0.2
x keydown alt
sleep 0.1
x click 1
sleep 0.2
x keyup alt
x mousemove --window "$wid" $((WIDTH / 2)) $((HEIGHT / 3))
settled_capture "$wid" sampled.png || fail "no steady picture after the sample"
got=$(pixel sampled.png "$swatch_x" "$swatch_y")
if near "$got" "$shown" 24; then pass; else fail "the swatch shows $got after sampling $shown"; fi

kill "$app_pid" 2>/dev/null
wait "$app_pid" 2>/dev/null
app_pid=""
check_sanitizers
e2e_end colour_picker_e2e
