#!/usr/bin/env bash
# The program's backdrop under a real X server against a headless run of the same program: the
# headless window system writes the last screen of each window (LM_HEADLESS_SCREEN_DIR), the
# program then runs under its own Xvfb, and x11_capture compares its window with that screen pixel
# for pixel. Pixels of the top and bottom rows are also checked against the colours authored for
# the main backdrop's background gradient in the manifest. The same comparison then checks moves
# of window pixels (screen_move_e2e_app). Exit 77 (skipped) without Xvfb or xdotool.
# Usage: backdrop_e2e.sh <lumivor> <screen_move_e2e_app> <headless_screen> <x11_capture> <manifest.json>
#        <work folder>
set -uo pipefail
program=$1
mover=$2
screen_tool=$3
capture=$4
manifest=$5
work=$6
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
e2e_begin "$work"

# The top and bottom rows of a backdrop drawn by a plain, opaque top-to-bottom gradient take its
# first and last colours; nothing is checked for another kind of background.
checks=$(/usr/bin/python3 - "$manifest" <<'PY'
import json, sys
records = json.load(open(sys.argv[1]))["records"]
main = next(r for r in records if r["type"] == "bkdp" and r.get("name") == "Lumivor")
chunks = {tag: value for tag, value in main["chunks"]}
plain = chunks.get("grop", 200) == 255 and chunks.get("gran", 0.0) == 0.0 and chunks.get("grac", 0) == 0
grad = next((r for r in records if r["type"] == "grad" and r.get("name") == chunks.get("grad")), None)
if plain and grad and "imag" not in chunks:
    points = sorted(grad["points"], key=lambda p: p[1])
    if points[0][1] == 0.0 and points[-1][1] == 1.0 and all(p[0][2:4].upper() == "FF" for p in points):
        width, height = int(chunks["xsiz"]), int(chunks["ysiz"])
        top, bottom = points[0][0][4:], points[-1][0][4:]
        print(f"{width // 2},0={top} {width - 1},0={top} 0,{height - 1}={bottom} {width // 2},{height - 1}={bottom}")
PY
) || { echo "FAIL: the manifest's main backdrop cannot be read"; exit 1; }

mkdir -p headless
LM_HEADLESS_SCREEN_DIR="$PWD/headless" "$program" --headless >headless.log 2>&1 || fail "the headless run failed"
[[ -f headless/Lumivor.ppm ]] || { echo "FAIL: the headless run left no screen of its window"; cat headless.log; exit 1; }
# shellcheck disable=SC2086  # one argument per pixel
if "$screen_tool" headless/Lumivor.ppm expected.png $checks >screen.log; then pass; else
  fail "the headless screen does not show the authored colours: $(cat screen.log)"
fi
[[ -n "$checks" ]] && echo "CHECKED $checks"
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

start_xvfb
"$program" >events.log 2>app.err &
app_pid=$!
compare_and_close Lumivor expected.png

"$mover" >events.log 2>app.err &
app_pid=$!
wait_for READY || fail "the moves were never drawn"
compare_and_close "Lumivor Move E2E" moved.png

e2e_end backdrop_e2e
