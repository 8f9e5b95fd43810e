#!/usr/bin/env bash
# Drives the desktop window system under its own Xvfb: the test program opens a window and logs
# the messages it gets; xdotool types, clicks, drags and scrolls; x11_capture compares the window
# with the pictures the program says it shows. Exit 77 (skipped) when Xvfb or xdotool is missing.
# Usage: host_window_e2e.sh <test program> <x11_capture> <work folder>
set -uo pipefail
app=$1
tool=$2
work=$3
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
e2e_begin "$work"
start_xvfb

"$app" "$work" >events.log 2>app.err &
app_pid=$!
wait_for READY || { echo "FAIL: the window never painted"; cat app.err; exit 1; }
wid=$(timeout 10 xdotool search --sync --name '^Lumivor E2E$' | head -1)
[[ -n "$wid" ]] || { echo "FAIL: window not found"; exit 1; }
x windowfocus --sync "$wid"

# The presented pattern, pixel for pixel (alpha in the program's pixels must not show).
if timeout 20 "$tool" capture "$wid" actual1.png expected1.png; then pass; else fail "first capture differs"; fi

x mousemove --window "$wid" 30 40 click 1
x mousemove --window "$wid" 100 100 mousedown 1
for px in 150 200 250 300 350 400; do x mousemove --window "$wid" "$px" 120; done
x mouseup 1  # released outside the 320-pixel-wide window: the grab keeps it ours
x mousemove --window "$wid" 60 70 click 3
x click 2
x click 4
x click 5
x key a
x key shift+b
x key Return
x key ctrl+a
x key F5
x key alt+x
# xdotool types a character missing from the keymap by remapping a spare keycode; at its default
# pace GDK can still read the old mapping for the next one and see no key at all.
x type --delay 100 'é€'
x key x
wait_for "CHANGED ok" || fail "the program did not change its picture"

# The changed rectangle must be on screen promptly: poll the capture for at most one second.
changed=1
for _ in $(seq 20); do
  if timeout 20 "$tool" capture "$wid" actual2.png expected2.png >capture2.log; then changed=0; break; fi
  sleep 0.05
done
if [[ $changed -eq 0 ]]; then pass; else fail "the change never reached the screen: $(cat capture2.log)"; fi

timeout 10 "$tool" close "$wid" || fail "close request"
for _ in $(seq 200); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
if wait "$app_pid"; then pass; else fail "the program's exit status was not 0"; fi
app_pid=""

check "CLIPTEXT ok"
check "CLIPIMAGE ok"
check "ACTIVATE 1"
check_order '(L|R|M)BUTTON(DOWN|UP) .*' "LBUTTONDOWN 30 40 0x1" "LBUTTONUP 30 40 0x0" "LBUTTONDOWN 100 100 0x1" \
  "LBUTTONUP 400 120 0x0" "RBUTTONDOWN 60 70" "MBUTTONDOWN 60 70"
check "MOUSEMOVE 400 120 0x1"
check_order 'WHEEL .*' "WHEEL 120 60 70" "WHEEL -120 60 70"
check_order '(SYS)?KEYDOWN .*|CHAR .*' "KEYDOWN 0x41" "CHAR 0x0061" "KEYDOWN 0x10" "KEYDOWN 0x42" "CHAR 0x0042" \
  "KEYDOWN 0x0d" "CHAR 0x000d" "KEYDOWN 0x11" "KEYDOWN 0x41" "CHAR 0x0001" "KEYDOWN 0x74" \
  "SYSKEYDOWN 0x12" "SYSKEYDOWN 0x58"
# Characters without a key of their own come as the packet key, then the whole UTF-16 unit.
check_order 'KEYDOWN 0xe7|CHAR .*' "KEYDOWN 0xe7" "CHAR 0x00e9" "KEYDOWN 0xe7" "CHAR 0x20ac"
check "KEYUP 0x41"
check_order 'CLOSE|DESTROY' "CLOSE" "DESTROY"
if [[ $(grep -c '^CHAR 0x000d$' events.log) -eq 1 ]]; then pass; else fail "Return typed more than one character"; fi
ticks=$(sed -n 's/^TICKS //p' events.log)
if [[ -n "$ticks" && "$ticks" -gt 10 ]]; then pass; else fail "too few ticks from the other thread: '$ticks'"; fi
check_sanitizers

e2e_end host_window_e2e
