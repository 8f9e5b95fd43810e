#!/usr/bin/env bash
# The splash and the file dialogs under Xvfb: the splash shows centred, undecorated, and closes
# without ending the program; a real GTK file chooser opens and is cancelled with Escape, then
# picks a typed path; the save dialog's typed name gets the preselected type's extension.
# Exit 77 (skipped) when Xvfb or xdotool is missing.
# Usage: shell_e2e.sh <shell_e2e_app> <x11_capture> <work folder>
set -uo pipefail
app=$1
capture=$2
work=$3
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
e2e_begin "$work"
start_xvfb
export NO_AT_BRIDGE=1 GTK_USE_PORTAL=0

echo text >"$work/pick.txt"
timeout 120 "$app" "$work/" >events.log 2>app.err &
app_pid=$!
wait_for READY || { echo "FAIL: the program never started"; cat events.log app.err; exit 1; }

# The splash: made, centred on the 1280x1024 screen, on screen without a frame.
if grep -qx 'SPLASH 1 520 432 240 160' events.log; then pass; else fail "splash placement: $(grep '^SPLASH' events.log)"; fi
splash=$(timeout 10 xdotool search --sync --onlyvisible --name '^Lumivor Splash$' | head -1)
if [[ -n "$splash" ]]; then pass; else fail "the splash is not on screen"; fi
wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^Lumivor Shell E2E$' | head -1)
[[ -n "$wid" ]] || { echo "FAIL: main window not found"; exit 1; }
x windowfocus --sync "$wid"
x key c
wait_for "SPLASH CLOSED" || fail "the splash did not close"
sleep 0.3
if [[ -z "$(timeout 5 xdotool search --onlyvisible --name '^Lumivor Splash$')" ]]; then pass; else fail "the splash is still on screen"; fi
if kill -0 "$app_pid" 2>/dev/null; then pass; else fail "closing the splash ended the program"; fi

# The open dialog, cancelled.
dialog_up() {
  local found
  found=$(timeout 15 xdotool search --sync --onlyvisible --name "^$1\$" | head -1)
  [[ -n "$found" ]] && echo "$found"
}
x windowfocus --sync "$wid"
x key o
if dialog=$(dialog_up Open); then
  pass
  x windowfocus --sync "$dialog"
  sleep 0.3
  x key Escape
  wait_for "OPEN 2 - 8" || fail "Escape did not cancel the open dialog: $(grep '^OPEN' events.log)"
else
  fail "the open dialog did not show"
fi

# The open dialog again, picking a typed path (slowly: the location bar completes as it goes).
x windowfocus --sync "$wid"
x key o
if dialog=$(dialog_up Open); then
  x windowfocus --sync "$dialog"
  sleep 0.3
  x key ctrl+l
  x type --delay 80 "$work/pick.txt"
  sleep 0.3
  x key Return
  wait_for "OPEN 0 $work/pick.txt 8" || fail "the open dialog did not answer the typed path: $(grep '^OPEN' events.log)"
else
  fail "the open dialog did not show again"
fi

# The save dialog: a name without an extension gets the preselected Photoshop type's.
x windowfocus --sync "$wid"
x key s
if dialog=$(dialog_up "Save As"); then
  x windowfocus --sync "$dialog"
  sleep 0.3
  x key ctrl+a
  x type --delay 80 "saved"
  sleep 0.3
  x key Return
  wait_for "SAVE 0 $work/saved.psd 0x38425053" || fail "the save dialog's answer: $(grep '^SAVE' events.log)"
else
  fail "the save dialog did not show"
fi

timeout 10 "$capture" close "$wid" || fail "close request"
for _ in $(seq 200); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
if wait "$app_pid"; then pass; else fail "the program's exit status was not 0"; fi
app_pid=""
check_sanitizers
e2e_end shell_e2e
