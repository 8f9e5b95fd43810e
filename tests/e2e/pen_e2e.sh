#!/usr/bin/env bash
# A scripted pen through a real X server: Xorg with the dummy video driver and our scripted-pen
# input driver (scripted_pen_drv.c), two tools (stylus and eraser) fed through FIFOs.
# The test program runs a stroke loop on the pen's press; every sample it reads must carry the
# position, pressure and tilt that were sent, and the eraser's must be inverted.
# Exit 77 (skipped) without Xorg, its dummy driver, xdotool, or root.
# Usage: pen_e2e.sh <pen_e2e_app> <x11_capture> <scriptedpen_drv.so> <work folder>
set -uo pipefail
app=$1
capture=$2
driver=$3
work=$4
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"

for program in Xorg xdotool xdpyinfo pkg-config; do
  command -v "$program" >/dev/null || { echo "SKIP: $program is not installed"; exit 77; }
done
module_dir=$(pkg-config --variable=moduledir xorg-server 2>/dev/null)
[[ -n "$module_dir" && -e "$module_dir/drivers/dummy_drv.so" ]] || { echo "SKIP: no Xorg dummy driver"; exit 77; }
[[ $(id -u) -eq 0 ]] || { echo "SKIP: Xorg with a configuration of its own needs root"; exit 77; }
rm -rf "$work" && mkdir -p "$work/mods/input" && cd "$work" || exit 1

cp "$driver" mods/input/scriptedpen_drv.so || exit 1
mkfifo stylus.fifo eraser.fifo

cat >xorg.conf <<EOF
Section "Files"
  ModulePath "$work/mods,$module_dir"
EndSection
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "ServerLayout"
  Identifier "layout"
  Screen "screen"
  InputDevice "Scripted Pen stylus" "CorePointer"
  InputDevice "Scripted Pen eraser" "SendCoreEvents"
EndSection
Section "InputDevice"
  Identifier "Scripted Pen stylus"
  Driver "scriptedpen"
  Option "Device" "$work/stylus.fifo"
EndSection
Section "InputDevice"
  Identifier "Scripted Pen eraser"
  Driver "scriptedpen"
  Option "Device" "$work/eraser.fifo"
EndSection
Section "Device"
  Identifier "card"
  Driver "dummy"
  VideoRam 64000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "1280x1024" 108.00 1280 1328 1440 1688 1024 1025 1028 1066
EndSection
Section "Screen"
  Identifier "screen"
  Device "card"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1280x1024"
  EndSubSection
EndSection
EOF

# The server, the program and the FIFO writers end with the script.
xorg_pid=""
cleanup() {
  exec 3>&- 4>&- 2>/dev/null
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null
  [[ -n "$xorg_pid" ]] && kill "$xorg_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT
# The server picks a free display itself and writes its number once it accepts clients.
timeout 150 Xorg -displayfd 5 -config "$work/xorg.conf" -noreset -nolisten tcp -novtswitch -sharevts \
  -logfile "$work/xorg.log" >xorg.out 2>&1 5>display.txt &
xorg_pid=$!
for _ in $(seq 200); do [[ -s display.txt ]] && break; sleep 0.05; done
display=$(tr -dc '0-9' <display.txt)
# A machine whose kernel or sandbox keeps Xorg from starting at all skips; one that starts it
# must pass.
[[ -n "$display" ]] || { echo "SKIP: Xorg does not start here"; tail -20 xorg.log; exit 77; }
export DISPLAY=":$display"
timeout 5 xdpyinfo >/dev/null 2>&1 || { echo "FAIL: Xorg does not answer on $DISPLAY"; tail -20 xorg.log; exit 1; }

exec 3<>stylus.fifo 4<>eraser.fifo
timeout 120 "$app" >events.log 2>app.err &
app_pid=$!
wait_for READY || { echo "FAIL: the program never started"; cat app.err; exit 1; }
wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^Lumivor Pen E2E$' | head -1)
[[ -n "$wid" ]] || { echo "FAIL: window not found"; exit 1; }
x windowfocus --sync "$wid"
sleep 0.2

# Lines of the log matching $1.
count() { grep -c -- "$1" events.log; }
# Waits until the log has $2 lines matching $1 (up to 5 s).
wait_count() {
  for _ in $(seq 500); do [[ $(count "$1") -ge $2 ]] && return 0; sleep 0.01; done
  return 1
}

# One stroke with the tool on file descriptor $1: a touch at the first point, then every point
# one at a time (the program has read each before the next is sent), then the lift. Each point
# is "X Y P TX TY"; the expected samples go to expected.txt with the stroke's inverted flag $2.
stroke() {
  local fd=$1 inverted=$2
  shift 2
  local first=($1) strokes samples
  strokes=$(count '^STROKE BEGIN')
  samples=$(count '^SAMPLE')
  echo "i ${first[0]} ${first[1]}" >&"$fd"
  echo "d $1" >&"$fd"
  wait_count '^STROKE BEGIN' $((strokes + 1)) || { fail "the touch did not start a stroke"; return; }
  shift
  local point
  for point in "$@"; do
    echo "m $point" >&"$fd"
    samples=$((samples + 1))
    wait_count '^SAMPLE' "$samples" || { fail "no sample for 'm $point'"; return; }
    echo "$point $inverted" >>expected.txt
  done
  local last=($point)
  echo "u ${last[0]} ${last[1]} 0 0 0" >&"$fd"
  echo "o ${last[0]} ${last[1]}" >&"$fd"
  wait_count '^STROKE END' $((strokes + 1)) || { fail "the lift did not end the stroke"; return; }
  # The stroke's samples, one for each point; the lift's own motion may give one more before the
  # loop sees the pen up, without pressure.
  awk -v n=$((strokes + 1)) '/^STROKE BEGIN/ { s++ } s == n && /^SAMPLE/ { print }' events.log >stroke.txt
  local sent=$# got
  got=$(wc -l <stroke.txt)
  if [[ $got -eq $sent ]] || [[ $got -eq $((sent + 1)) && $(tail -1 stroke.txt | awk '{print $5}') == 0.0000 ]]; then
    pass
  else
    fail "$got samples for $sent points: $(cat stroke.txt)"
  fi
  head -n "$sent" stroke.txt >>samples.txt
}

: >expected.txt
: >samples.txt
points=()
for i in $(seq 0 24); do
  points+=("$((500 + 12 * i)) $((400 + 5 * i)) $((40 * i + 8)) $((i * 5 - 60)) $((32 - i * 3))")
done
stroke 3 0 "${points[@]}"
stroke 4 1 "620 450 512 0 0" "630 452 700 16 -16" "640 455 1024 -64 64" "650 460 256 64 0"
stroke 3 0 "700 500 300 0 32" "701 501 301 0 -32"

# Every sample against what was sent: client position, pressure (the response passes it at the
# default tool pressure), altitude and azimuth from the tilt, tablet data, the inverted flag.
origin=$(sed -n 's/^STROKE BEGIN \([0-9-]*\) \([0-9-]*\) 1$/\1 \2/p' events.log | head -1)
if [[ -n "$origin" ]]; then pass; else fail "no stroke had the tablet: $(grep '^STROKE BEGIN' events.log)"; fi
mismatches=$(paste -d' ' expected.txt samples.txt | awk -v origin="$origin" '
  BEGIN { split(origin, o, " "); pi = atan2(0, -1) }
  function off(a, b, e) { return (a - b > e || b - a > e) }
  {
    X = $1; Y = $2; P = $3; TX = $4 / 64; TY = $5 / 64; inv = $6
    lean = sqrt(TX * TX + TY * TY); tilt = 1 - (lean < 1 ? lean : 1)
    angle = 0; if (lean > 0) { angle = atan2(TX, -TY) / (2 * pi); if (angle < 0) angle += 1 }
    if ($8 != 0 || off($9, X - o[1], 0.001) || off($10, Y - o[2], 0.001) || off($11, P / 1024, 0.0005) ||
        off($12, tilt, 0.0005) || (lean > 0 && off($13, angle, 0.0005)) || $14 != 1 || $15 != inv)
      { print "sent " $1, $2, $3, $4, $5, "inverted " inv, "got " $8, $9, $10, $11, $12, $13, $14, $15; bad++ }
  }
  END { exit bad > 0 }')
if [[ $? -eq 0 ]]; then pass; else fail "samples differ from what was sent:"; echo "$mismatches"; fi

# A fast stroke: once the stroke runs, 350 motions in one write. The loop keeps up with the
# newest only, but with GDK's motion compression off every one must reach the program as a packet.
for i in $(seq 1 350); do echo "m $((460 + i)) $((380 + i / 2)) 500 0 0"; done >burst.txt
strokes=$(count '^STROKE BEGIN')
printf 'i 460 380\nd 460 380 500 0 0\n' >&3
if wait_count '^STROKE BEGIN' $((strokes + 1)); then
  cat burst.txt >&3
  sleep 0.5
  printf 'u 810 555 0 0 0\no 810 555\n' >&3
  if wait_count '^STROKE END' $((strokes + 1)); then
    packets=$(grep '^STROKE END' events.log | tail -1 | awk '{print $4}')
    if [[ -n "$packets" && $packets -ge 350 ]]; then pass; else fail "only $packets packets of 350 motions reached the program"; fi
  else
    fail "the fast stroke never ended"
  fi
else
  fail "the fast stroke never started"
fi

timeout 10 "$capture" close "$wid" || fail "close request"
for _ in $(seq 200); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
if wait "$app_pid"; then pass; else fail "the program's exit status was not 0"; fi
app_pid=""
check_sanitizers
e2e_end pen_e2e
