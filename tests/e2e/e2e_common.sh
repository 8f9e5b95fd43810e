# Shared by the end-to-end scripts (sourced, not run): skipping without the X tools, the check
# helpers over events.log, a private Xvfb that ends with the script, and the program's windows:
# finding them, steady captures, the box of what changed, strokes and the end of the program.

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

# ---- The program's windows. start_program runs $program with the arguments, its output appended
# to app.out and app.err; settled_capture uses the capture tool in $capture.
start_program() {
  "$program" "$@" >>app.out 2>>app.err &
  app_pid=$!
}
# The visible window whose title is $1 exactly, within $2 seconds.
window_named() {
  local found
  found=$(timeout "$2" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
  [[ -n "$found" ]] && echo "$found"
}
gone() {  # no visible window titled $1 within $2 seconds
  for _ in $(seq $(($2 * 20))); do
    [[ -z "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null)" ]] && return 0
    sleep 0.05
  done
  return 1
}
# The window's picture once it has stopped changing.
settled_capture() {
  local previous=""
  for i in $(seq 40); do
    timeout 20 "$capture" capture "$1" "$2" >/dev/null 2>&1 || { sleep 0.1; continue; }
    if [[ -n "$previous" ]] && cmp -s "$2" "$previous"; then rm -f "$previous"; return 0; fi
    [[ -n "$previous" ]] && rm -f "$previous"
    previous="$2.$i.png"
    cp "$2" "$previous"
    sleep 0.15
  done
  rm -f "$previous"
  return 1
}
# The program's menu bar (its undo buttons follow strokes) and brush-clean indicator in a window $1
# wide and $2 high, added to E2E_PANE_MASK.
pane_mask() {
  E2E_PANE_MASK="${E2E_PANE_MASK:-} 640x48+$(($1 / 2 - 320))+0 96x96+$(($1 / 2 - 48))+$(($2 - 96))"
}
# Adds the left edge, where the tool picker and the tool settings follow the current tool.
tool_pane_mask() { E2E_PANE_MASK="${E2E_PANE_MASK:-} 300x$2+0+0"; }
# The rectangle "WxH+X+Y" of the pixels that differ between two pictures; empty when none do.
# The rectangles ("WxH+X+Y", space-separated) in E2E_PANE_MASK are left out: panes there follow
# the painting (the layer stack's thumbnails), so both pictures are blanked there first.
changed_box() {
  local box first=$1 second=$2 draw="" area w h x y
  for area in ${E2E_PANE_MASK:-}; do
    read -r w h x y <<<"${area//[x+]/ }"
    draw+=" rectangle $x,$y $((x + w - 1)),$((y + h - 1))"
  done
  if [[ -n "$draw" ]]; then
    first="$1.masked.png"
    second="$2.masked.png"
    convert "$1" -fill black -draw "$draw" "$first" && convert "$2" -fill black -draw "$draw" "$second" || return 0
  fi
  box=$(convert "$first" "$second" -compose difference -composite -threshold 0 -format '%@' info: 2>/dev/null)
  [[ "$box" == 0x0* || -z "$box" ]] && return 0
  # A picture without differences trims to its whole size in some versions: count pixels too.
  if [[ "$(compare -metric AE "$first" "$second" null: 2>&1)" == "0" ]]; then return 0; fi
  echo "$box"
}
# A stroke from (x1, y1) to (x2, y2) in window coordinates, in small steps.
stroke() {
  local wid=$1 x1=$2 y1=$3 x2=$4 y2=$5 i
  x mousemove --window "$wid" "$x1" "$y1"
  sleep 0.1
  x mousedown 1
  for i in $(seq 1 24); do
    x mousemove --window "$wid" $((x1 + (x2 - x1) * i / 24)) $((y1 + (y2 - y1) * i / 24))
    sleep 0.02
  done
  x mouseup 1
  pointer_away "$wid"
  sleep 0.3
}
# The program's surroundings for a run: no accessibility bus, portal or sound device, and a HOME
# of its own with its configuration and data folders under the work folder $1.
program_home() {
  export NO_AT_BRIDGE=1 GTK_USE_PORTAL=0 SDL_AUDIODRIVER=dummy
  export HOME="$1/home" XDG_CONFIG_HOME="$1/home/.config" XDG_DATA_HOME="$1/home/.local/share"
  mkdir -p "$HOME"
}
# The pointer off the canvas, so that captures hold no tool-head outline or cursor image: just
# outside the window (right of it, else below), or, when the window fills the screen, on the
# layer stack's pane at the right edge, two thirds down.
pointer_away() {
  local X Y WIDTH HEIGHT SCREEN WINDOW sw sh
  eval "$(xdotool getwindowgeometry --shell "$1")"
  read -r sw sh <<<"$(xdotool getdisplaygeometry)"
  if ((X + WIDTH + 10 < sw)); then
    x mousemove "$((X + WIDTH + 10))" "$((Y + HEIGHT / 2))"
  elif ((Y + HEIGHT + 10 < sh)); then
    x mousemove "$((X + WIDTH / 2))" "$((Y + HEIGHT + 10))"
  else
    x mousemove "$((X + WIDTH - 4))" "$((Y + HEIGHT * 2 / 3))"
  fi
}
ended() {  # the program ends within $1 seconds; its status in $status
  for _ in $(seq $(($1 * 20))); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$app_pid" 2>/dev/null; then return 1; fi
  wait "$app_pid"
  status=$?
  app_pid=""
  return 0
}
focus() { x windowfocus --sync "$1"; }
# The summary line and the script's status.
e2e_end() {
  echo "$1: $passes passed, $failures failed"
  [[ $failures -eq 0 ]]
}
# Types the path $3 into the file dialog titled $1 after the key $2 (ctrl+l opens the location
# bar, ctrl+a selects the name field's text) and accepts it; Return again when the location
# bar's completion took the first one.
choose_file() {
  local dialog
  dialog=$(window_named "$1" 30) || return 1
  focus "$dialog"
  await_ready "$dialog" 20 || fail "the dialog '$1' never took the focus"
  cp ready.png typed_before.png
  x key "$2"
  x type --delay 60 "$3"
  await_redrawn "$dialog" typed_before.png 10 || fail "the dialog '$1' did not settle after typing"
  x key Return
  gone "$1" 5 || x key Return
  gone "$1" 20
}
# ---- Waits for the state the next key or click needs, in place of fixed pauses (a loaded machine
# makes any pause too short).
# The window $1 holds the keyboard focus (asked for again while it does not) and its picture has
# stopped changing, within $2 seconds: the toolkit has mapped and drawn it and takes keys.
await_ready() {
  local _
  for _ in $(seq $(($2 * 10))); do
    [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$1" ]] && break
    xdotool windowfocus "$1" 2>/dev/null
    sleep 0.1
  done
  [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$1" ]] && settled_capture "$1" ready.png
}
# The window $1's picture differs from the capture $2 (up to $3 seconds: an input may leave it as
# it was), then has stopped changing: the toolkit has taken the input made since $2.
await_redrawn() {
  local _
  for _ in $(seq $(($3 * 5))); do
    timeout 20 "$capture" capture "$1" redrawn.png >/dev/null 2>&1 && ! cmp -s "$2" redrawn.png && break
    sleep 0.2
  done
  settled_capture "$1" redrawn.png
}
