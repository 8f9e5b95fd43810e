#!/usr/bin/env bash
# The program end to end under its own Xvfb: lumivor opens its main window with the test
# backdrop, xdotool clicks, drags, scrolls and types, x11_capture compares the window with the
# pictures it must show, and the window's close request ends the program with status 0.
# Exit 77 (skipped) when Xvfb or xdotool is missing.
# Usage: lumivor_e2e.sh <lumivor_e2e> <x11_capture> <lumivor_e2e_expected> <work folder>
set -uo pipefail
program=$1
capture=$2
expected=$3
work=$4
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
e2e_begin "$work"

# The window must show the picture within a second (a change reaches the screen within a frame).
shows() {
  for _ in $(seq 20); do
    timeout 20 "$capture" capture "$wid" "$1" "$2" >"$1.log" && return 0
    sleep 0.05
  done
  return 1
}
# Under load the window can still lack the focus when a key is sent, and a key can be lost on
# its way: the keys wait for the focus, each waits (at most 5 s) for its own line in the log
# before the next goes, and one whose line never came is sent once more. A program that never
# logs the key still fails, after the second try.
has_focus() { [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$wid" ]]; }
wait_for_focus() {
  for _ in $(seq 100); do has_focus && return 0; xdotool windowfocus "$wid" 2>/dev/null; sleep 0.05; done
  fail "the window never had the focus"
}
# The first line equal to $1 after line $2 of the log, up to 5 s.
logged_after() {
  for _ in $(seq 100); do tail -n +"$(($2 + 1))" events.log | grep -qx -- "$1" && return 0; sleep 0.05; done
  return 1
}
# Sends xdotool ${@:2} until the log shows the line $1.
key_shows() {
  local want=$1 try lines
  shift
  for try in 1 2; do
    wait_for_focus
    lines=$(wc -l <events.log)
    x "$@"
    logged_after "$want" "$lines" && return 0
    echo "RETRY: no line '$want' after xdotool $*"
  done
  fail "no line '$want' after xdotool $*, sent twice"
}
# User and system time of a process in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

"$expected" "$work" || { echo "FAIL: cannot write the expected pictures"; exit 1; }

start_xvfb

"$program" --e2e-test-backdrop >events.log 2>app.err &
app_pid=$!
wait_for "READY 320 240" || { echo "FAIL: the program never started its window"; cat events.log app.err; exit 1; }
# GDK also names a hidden leader window after the program: only the mapped one is ours.
wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^Lumivor$' | head -1)
[[ -n "$wid" ]] || { echo "FAIL: window not found"; exit 1; }
x windowfocus --sync "$wid"

if shows actual1.png expected1.png; then pass; else fail "the window does not show the backdrop: $(cat actual1.png.log)"; fi

# An idle program rests in its loop: with no timed work nothing wakes it, not even the ticks.
sleep 0.5
before=$(cpu_ticks "$app_pid")
sleep 3
after=$(cpu_ticks "$app_pid")
echo "IDLE_CPU $(( (after - before) * 100 / $(getconf CLK_TCK) / 3 ))% of one core over 3 s"

x mousemove --window "$wid" 30 40 click 1
x mousemove --window "$wid" 100 100 mousedown 1
for px in 150 200 250 300 350 400; do x mousemove --window "$wid" "$px" 120; done
x mouseup 1  # released outside the 320-pixel-wide window: still ours
x mousemove --window "$wid" 60 70 click 3
x click 2
x click 4
x click 5
key_shows "KEY -256" key Left
key_shows "KEY 127" key Delete
key_shows "KEY 61" key ctrl+equal
key_shows "KEY -244" key F5
key_shows "KEY 13" key Return
# xdotool types a character missing from the keymap by remapping a spare keycode, which it
# restores when it ends: one character at a time, each read before the next remaps.
key_shows "KEY 233" type --delay 100 'é'
key_shows "KEY 8364" type --delay 100 '€'
key_shows "KEY 120" key x
wait_for "CHANGED" || fail "the program did not change its picture"
if shows actual2.png expected2.png; then pass; else fail "the change never reached the screen: $(cat actual2.png.log)"; fi

timeout 10 "$capture" close "$wid" || fail "close request"
for _ in $(seq 200); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$app_pid" 2>/dev/null; then
  fail "the program did not end after its window was closed"
  kill "$app_pid"
fi
if wait "$app_pid"; then pass; else fail "the program's exit status was not 0"; fi
app_pid=""

check_order '(L|R|M)(DOWN|UP) .*' "LDOWN 30 40" "LUP 30 40 MOVED 30 40" "LDOWN 100 100" "LUP 400 120 MOVED 400 120" \
  "RDOWN 60 70" "MDOWN 60 70"
check_order 'WHEEL .*' "WHEEL 120 60 70" "WHEEL -120 60 70"
check_order 'KEY .*' "KEY -256" "KEY 127" "KEY 61" "KEY -244" "KEY 13" "KEY 233" "KEY 8364" "KEY 120"
check "KEYUP 37"
beats=$(sed -n 's/^HEARTBEATS \([0-9]*\) MS \([0-9]*\)$/\1 \2/p' events.log)
read -r count span <<<"$beats"
if [[ -n "$count" && "$span" -gt 0 ]]; then
  rate=$((count * 1000 / span))
  echo "HEARTBEAT_RATE $rate per second ($count in $span ms)"
  # Never faster than one tick per 3 ms; the span holds the seconds at rest, which have none.
  if [[ $count -gt 0 && $rate -le 340 ]]; then pass; else fail "heartbeat rate $rate per second"; fi
else
  fail "no heartbeat count: '$beats'"
fi
check_sanitizers

e2e_end lumivor_e2e
