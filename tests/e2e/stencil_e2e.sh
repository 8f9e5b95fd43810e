#!/usr/bin/env bash
# A ruler stencil in the real program under its own Xvfb (lumivor_e2e --e2e-stencil puts one in
# the middle of the window). The capture shows it with its ticks, numbers and shadow; an oil
# stroke pulled down across it stops at its top edge; Space-drag moves it and no paint lies where
# it was; Ctrl-drag turns it; Alt+Shift right-drag deletes it.
# Exit 77 (skipped) when Xvfb, xdotool or ImageMagick is missing.
# Usage: stencil_e2e.sh <lumivor_e2e> <x11_capture> <work folder>
set -uo pipefail
program=$1
capture=$2
work=$3
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
e2e_begin "$work"
command -v convert >/dev/null || { echo "SKIP: ImageMagick is not installed"; exit 77; }
start_xvfb
program_home "$work"

# The mean of a channel expression over a rectangle "WxH+X+Y" of a picture (0..1).
mean() { convert "$1" -crop "$2" +repage -colorspace Gray -format '%[fx:mean]' info:; }
# Pixels darker than mid grey in the rectangle.
dark_pixels() { convert "$1" -crop "$2" +repage -colorspace Gray -threshold 50% -negate -format '%[fx:mean*w*h]' info:; }
below() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

start_program --e2e-stencil
wid=$(window_named "Untitled - Lumivor Studio" 30) || { echo "FAIL: the main window never showed"; cat app.err; exit 1; }
await_ready "$wid" 20 || fail "the window did not settle"
# The plain paint cursor instead of the tool head: these pictures are of the stencils alone.
x key c
eval "$(xdotool getwindowgeometry --shell "$wid")"  # WIDTH, HEIGHT
cx=$((WIDTH / 2))
cy=$((HEIGHT / 2))
pointer_away "$wid"
settled_capture "$wid" ruler.png || fail "no steady picture of the ruler"

# ---- The ruler: ticks along its top edge, numbers under them, a shadow below its bottom edge.
ticks=$(dark_pixels ruler.png "300x4+$((cx - 150))+$((cy - 30))")
numbers=$(dark_pixels ruler.png "300x10+$((cx - 150))+$((cy - 22))")
if below 20 "$ticks" && below 30 "$numbers"; then pass; else fail "no ticks ($ticks) or numbers ($numbers) on the ruler"; fi
shadow=$(mean ruler.png "300x2+$((cx - 150))+$((cy + 34))")
paper=$(mean ruler.png "300x2+$((cx - 150))+$((cy + 50))")
if below "$shadow" "$paper"; then pass; else fail "no shadow under the ruler ($shadow against $paper)"; fi

# ---- An oil stroke pulled down across the ruler stops at its top edge.
stroke "$wid" "$cx" $((cy - 120)) "$cx" $((cy + 120))
settled_capture "$wid" stroked.png || fail "no steady picture after the stroke"
above=$(mean stroked.png "20x40+$((cx - 10))+$((cy - 90))")
paper_above=$(mean ruler.png "20x40+$((cx - 10))+$((cy - 90))")
if below "$above" "$(awk -v p="$paper_above" 'BEGIN { print p - 0.05 }')"; then pass; else fail "the stroke left no paint above the ruler"; fi
after=$(mean stroked.png "20x40+$((cx - 10))+$((cy + 70))")
if below "$(awk -v p="$paper" 'BEGIN { print p - 0.05 }')" "$after"; then pass; else fail "the stroke crossed the ruler ($after)"; fi

# ---- Space-drag moves the ruler; where it lay the paper is clean.
x mousemove --window "$wid" $((cx + 100)) "$cy"
sleep 0.2
x keydown space
sleep 0.2
x mousedown 1
for i in $(seq 1 10); do x mousemove --window "$wid" $((cx + 100)) $((cy + 20 * i)); sleep 0.03; done
x mouseup 1
sleep 0.2
x keyup space
pointer_away "$wid"
settled_capture "$wid" moved.png || fail "no steady picture after the move"
under=$(mean moved.png "20x40+$((cx - 10))+$((cy - 20))")
if below "$(awk -v p="$paper" 'BEGIN { print p - 0.05 }')" "$under"; then pass; else fail "paint lies where the ruler was ($under)"; fi
moved_ticks=$(dark_pixels moved.png "300x4+$((cx - 150))+$((cy + 170))")
if below 20 "$moved_ticks"; then pass; else fail "the ruler did not move 200 pixels down"; fi

# ---- Ctrl-drag turns it: its picture then spans more than its thickness.
ry=$((cy + 200))
x mousemove --window "$wid" $((cx + 150)) "$ry"
sleep 0.2
x keydown ctrl
sleep 0.2
x mousedown 1
for i in $(seq 1 10); do x mousemove --window "$wid" $((cx + 150)) $((ry + 10 * i)); sleep 0.03; done
x mouseup 1
sleep 0.2
x keyup ctrl
pointer_away "$wid"
settled_capture "$wid" turned.png || fail "no steady picture after the turn"
box=$(changed_box moved.png turned.png)
read -r bw bh _ _ <<<"$(echo "${box:-0x0+0+0}" | sed 's/[x+]/ /g')"
if ((bh > 100)); then pass; else fail "Ctrl-drag did not turn the ruler (changed $box)"; fi

# ---- Alt+Shift with the right button deletes it.
x mousemove --window "$wid" "$cx" "$ry"
sleep 0.2
x keydown shift+alt
sleep 0.2
x mousedown 3
for i in $(seq 1 5); do x mousemove --window "$wid" $((cx + 4 * i)) $((ry + 4 * i)); sleep 0.05; done
x mouseup 3
sleep 0.2
x keyup shift+alt
pointer_away "$wid"
settled_capture "$wid" deleted.png || fail "no steady picture after the deletion"
left=$(dark_pixels deleted.png "400x200+$((cx - 200))+$((ry - 100))")
if below "$left" 5; then pass; else fail "the ruler is still there ($left dark pixels)"; fi

# Errors the sanitizers found while the program ran (its leaks are the other scripts' concern).
if grep -q 'ERROR: AddressSanitizer\|runtime error' app.err; then fail "sanitizer report:"; cat app.err; else pass; fi
e2e_end stencil_e2e
