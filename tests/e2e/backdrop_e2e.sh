#!/usr/bin/env bash
# The program's backdrop under a real X server against a headless run of the same program: the
# headless window system writes the last screen of each window (LM_HEADLESS_SCREEN_DIR), the
# program then runs under its own Xvfb, whose screen is the headless monitor's work area so that
# its maximised window has the same size, and x11_capture compares its window with that screen
# pixel for pixel. The same comparison then checks moves of window pixels (screen_move_e2e_app).
# Exit 77 (skipped) without Xvfb or xdotool.
# Usage: backdrop_e2e.sh <lumivor> <screen_move_e2e_app> <headless_screen> <x11_capture> <work folder>
set -uo pipefail
program=$1
mover=$2
screen_tool=$3
capture=$4
work=$5
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
e2e_begin "$work"

mkdir -p headless
LM_HEADLESS_SCREEN_DIR="$PWD/headless" "$program" --headless >headless.log 2>&1 || fail "the headless run failed"
# The program's main window, titled by its new painting.
title="Untitled - Lumivor Studio"
[[ -f "headless/$title.ppm" ]] || { echo "FAIL: the headless run left no screen of its window"; cat headless.log; exit 1; }
if "$screen_tool" "headless/$title.ppm" expected.png >screen.log; then pass; else
  fail "the headless screen cannot be read: $(cat screen.log)"
fi
LM_HEADLESS_SCREEN_DIR="$PWD/headless" "$mover" --headless >>headless.log 2>&1 || fail "the headless moves failed"
"$screen_tool" "headless/Lumivor Move E2E.ppm" moved.png >>screen.log || { echo "FAIL: no headless moves"; exit 1; }

# The window named $1 must come to show the picture $2 (within a few seconds: a change reaches the
# screen within a frame); then it is closed, and its program must end.
compare_and_close() {
  local wid shown=1
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -1)
  [[ -n "$wid" ]] || { fail "window '$1' not found: $(cat app.err)"; return; }
  for _ in $(seq 40); do
    timeout 20 "$capture" capture "$wid" "actual-$2" "$2" >capture.log && { shown=0; break; }
    sleep 0.1
  done
  # The tool picker's sample stroke is painted anew in each run: it alone may differ.
  if [[ $shown != 0 && -n "${3:-}" && -f "actual-$2" ]]; then
    E2E_PANE_MASK=$3
    [[ -z "$(changed_box "actual-$2" "$2")" ]] && shown=0
    E2E_PANE_MASK=""
  fi
  if [[ $shown == 0 ]]; then pass; else fail "window '$1' differs from its headless screen: $(cat capture.log)"; fi
  timeout 10 "$capture" close "$wid" || fail "close request"
  for _ in $(seq 200); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$app_pid" 2>/dev/null; then
    fail "'$1' did not end after its window was closed"
    kill "$app_pid"
  fi
  wait "$app_pid" 2>/dev/null
  app_pid=""
  check_sanitizers
}

# The headless monitor's work area: the program's maximised window has the same size on both.
start_xvfb 1920x1040
"$program" >events.log 2>app.err &
app_pid=$!
compare_and_close "$title" expected.png "140x140+150+$(($(identify -format %h expected.png) - 300))"

"$mover" >events.log 2>app.err &
app_pid=$!
wait_for READY || fail "the moves were never drawn"
compare_and_close "Lumivor Move E2E" moved.png

e2e_end backdrop_e2e
