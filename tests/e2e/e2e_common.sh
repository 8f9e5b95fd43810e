# Shared by the end-to-end scripts (sourced, not run): skipping without the X tools, the check
# helpers over events.log, and a private Xvfb that ends with the script.

# Skips (exit 77) without Xvfb or xdotool; starts afresh in the work folder $1.
e2e_begin() {
  local program
  for program in Xvfb xdotool xdpyinfo; do
    command -v "$program" >/dev/null || { echo "SKIP: $program is not installed"; exit 77; }
  done
  rm -rf "$1" && mkdir -p "$1" && cd "$1" || exit 1
}

failures=0
passes=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { passes=$((passes + 1)); }
check() { if grep -qx -- "$1" events.log; then pass; else fail "no line '$1' in the event log"; fi; }
# Lines matching $1 must come in the order given by the following arguments.
check_order() {
  local got want
  got=$(grep -x -E -- "$1" events.log | tr '\n' '|')
  shift
  want=$(printf '%s|' "$@")
  if [[ "$got" == *"$want"* ]]; then pass; else fail "expected the sequence '$want' in '$got'"; fi
}
wait_for() {  # a line in the event log, up to 10 s
  for _ in $(seq 200); do grep -qx -- "$1" events.log 2>/dev/null && return 0; sleep 0.05; done
  return 1
}
x() { timeout 10 xdotool "$@" || fail "xdotool $*"; }
# The program's own reports from the sanitizers.
check_sanitizers() {
  if grep -q 'ERROR: LeakSanitizer\|ERROR: AddressSanitizer\|runtime error' app.err; then
    fail "sanitizer report:"
    cat app.err
  else
    pass
  fi
}

# Starts Xvfb on a display nobody uses, with a screen of $1 (1280x1024 when not given), and exports
# DISPLAY; Xvfb and the program ($app_pid, when set) are killed when the script ends. Xvfb picks
# the display itself (-displayfd): scripts that run at the same time would otherwise race for the
# first free number.
app_pid=""
start_xvfb() {
  : >display.txt
  Xvfb -displayfd 3 -screen 0 "${1:-1280x1024}x24" -nolisten tcp -noreset 3>display.txt >xvfb.log 2>&1 &
  xvfb_pid=$!
  trap e2e_cleanup EXIT
  for _ in $(seq 200); do [[ -s display.txt ]] && break; sleep 0.05; done
  local display
  display=$(head -n 1 display.txt)
  [[ -n "$display" ]] || { echo "FAIL: Xvfb did not start"; cat xvfb.log; exit 1; }
  export DISPLAY=":$display"
  for _ in $(seq 200); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
  xdpyinfo >/dev/null 2>&1 || { echo "FAIL: Xvfb did not start"; cat xvfb.log; exit 1; }
}
e2e_cleanup() {
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}

# The summary line and the script's status.
e2e_end() {
  echo "$1: $passes passed, $failures failed"
  [[ $failures -eq 0 ]]
}
