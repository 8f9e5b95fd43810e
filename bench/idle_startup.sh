#!/usr/bin/env bash
# Start-up and rest of the real program under its own Xvfb, with a fresh HOME and a clean
# environment: the time from start until the main window is on the screen and until it shows
# more than black (a screenshot of one pixel, so that figure is coarser), the resident memory
# 3 s later, the CPU of the whole process over 30 s at rest, and the wakeups per second of each
# of its threads (context switches from /proc). Lumivor's own timeline of its start follows (the
# stages it notes on stderr under LM_STARTUP_TIMELINE, from the moment the script started it).
# MyPaint, when installed, runs the same way in the same run as the anchor. A GTK client runs and
# quits on the server first, so that neither program pays the server's first-client cost. Run by
# hand; it reports and never fails on a figure. Each start reports the machine's load average as it
# began: figures from a loaded machine are only comparable within one run, alternated.
# Usage: bench/idle_startup.sh [lumivor binary] (default: build/release/bin/lumivor)
#   REST_SECONDS=30 sets the length of the rest; RUNS=n starts each program n times in turn
#   (the rest and the memory are measured on the last run only).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$root/build/release/bin/lumivor}
rest=${REST_SECONDS:-30}
runs=${RUNS:-1}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "idle_startup: $tool is not installed (scripts/setup-deps)"; exit 1; }
done
[[ -x "$program" ]] || { echo "idle_startup: no program at $program (build it: bash scripts/run)"; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 400); do [[ -s "$work/display" ]] && break; sleep 0.01; done
display=":$(head -n 1 "$work/display")"
[[ "$display" != ":" ]] || { echo "idle_startup: Xvfb did not start"; exit 1; }
export DISPLAY=$display  # for xdotool

# The warm-up client: the server compiles its keymap and the like for the first client that asks.
warm_up() {
  env -i HOME="$work" PATH=/usr/bin:/bin DISPLAY="$display" LANG=C.UTF-8 /usr/bin/python3 -c '
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk
window = Gtk.Window(title="warm-up")
window.show_all()
GLib.timeout_add(300, Gtk.main_quit)
Gtk.main()' >/dev/null 2>&1 || xdpyinfo >/dev/null 2>&1
}
warm_up

now_ns() { date +%s%N; }
# User and system time of the whole process, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null; }
# "tid name switches" for each thread: voluntary and involuntary context switches, each a wake.
thread_switches() {
  local task
  for task in /proc/"$1"/task/*; do
    local tid=${task##*/} name switches
    name=$(tr ' ' '_' <"$task/comm" 2>/dev/null) || continue
    switches=$(awk '/ctxt_switches/ {s += $2} END {print s}' "$task/status" 2>/dev/null) || continue
    echo "$tid $name $switches"
  done
}

# The stages a program noted on stderr ("lumivor-startup <wall-clock ns> <stage>"), in ms from $2.
print_timeline() {
  local out=$1 start=$2
  grep -q '^lumivor-startup ' "$out" || return 0
  echo "  timeline of the start (ms from start, ms since the stage before):"
  awk -v start="$start" '$1 == "lumivor-startup" {
      t = ($2 - start) / 1e6; stage = $0; sub(/^[^ ]+ [^ ]+ /, "", stage)
      printf "    %7.1f  %+7.1f  %s\n", t, t - last, stage; last = t }' "$out"
}

# Runs one program: $1 its label, $2 the window-name pattern, $3 1 to measure the rest after the
# start, the rest its command line.
measure() {
  local label=$1 pattern=$2 measure_rest=$3
  shift 3
  local home="$work/home-$label"
  rm -rf "$home"
  mkdir -p "$home/run" && chmod 700 "$home/run"
  local start load
  load=$(cut -d ' ' -f 1-3 /proc/loadavg)
  start=$(now_ns)
  env -i HOME="$home" PATH=/usr/bin:/bin DISPLAY="$display" LANG=C.UTF-8 XDG_RUNTIME_DIR="$home/run" \
    LM_STARTUP_TIMELINE=1 "$@" >"$work/$label.out" 2>&1 &
  app_pid=$!
  local wid="" shown="" drawn=""
  for _ in $(seq 3000); do
    wid=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -1)
    if [[ -n "$wid" ]]; then shown=$(now_ns); break; fi
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.002
  done
  while [[ -n "$shown" ]] && command -v import >/dev/null; do
    if ! import -window "$wid" -crop 1x1+40+40 -depth 8 txt:- 2>/dev/null | tail -1 | grep -q '#000000'; then
      drawn=$(now_ns)
      break
    fi
    (( ($(now_ns) - shown) / 1000000 < 10000 )) || break
  done
  if [[ -z "$shown" ]]; then
    echo "$label: no window within 10 s"
    sed 's/^/  /' "$work/$label.out" | head -20
    kill "$app_pid" 2>/dev/null
    app_pid=""
    return
  fi
  if [[ "$measure_rest" != 1 ]]; then
    echo "$label: window on screen $(((shown - start) / 1000000)) ms, drawn ${drawn:+$(((drawn - start) / 1000000)) ms} (load $load)"
    sleep 1  # its own start settles before it goes
    print_timeline "$work/$label.out" "$start"
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    app_pid=""
    return
  fi
  sleep 3
  local rss
  rss=$(awk '/^VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$app_pid/status")
  sleep 2  # whatever the start left to do settles
  local cpu_before cpu_after
  cpu_before=$(cpu_ticks "$app_pid")
  thread_switches "$app_pid" >"$work/$label.before"
  sleep "$rest"
  cpu_after=$(cpu_ticks "$app_pid")
  thread_switches "$app_pid" >"$work/$label.after"
  local hz
  hz=$(getconf CLK_TCK)
  echo "$label"
  echo "  load average at the start: $load"
  echo "  start to window on screen: $(((shown - start) / 1000000)) ms"
  if [[ -n "$drawn" ]]; then
    echo "  start to window drawn: $(((drawn - start) / 1000000)) ms"
  else
    echo "  start to window drawn: not seen (no ImageMagick, or still black after 10 s)"
  fi
  print_timeline "$work/$label.out" "$start"
  echo "  resident memory 3 s after: $rss MiB"
  awk -v t="$((cpu_after - cpu_before))" -v hz="$hz" -v s="$rest" \
    'BEGIN {printf "  CPU at rest: %.2f%% of one core over %d s\n", 100 * t / hz / s, s}'
  awk -v s="$rest" 'NR == FNR {before[$1] = $3; next}
    ($1 in before) {w = ($3 - before[$1]) / s; total += w; printf "    thread %-16s %7.2f wakeups/s\n", $2, w}
    END {printf "  wakeups at rest, all threads: %.2f per second\n", total}' \
    "$work/$label.before" "$work/$label.after"
  kill "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
  app_pid=""
}

# The main window is "Lumivor" until the first painting names it; the splash is "Lumivor Studio".
for run in $(seq "$runs"); do
  last=$((run == runs ? 1 : 0))
  measure lumivor '^Lumivor$| - Lumivor Studio$' "$last" "$program"
  if command -v mypaint >/dev/null; then
    measure mypaint 'MyPaint' "$last" mypaint
  elif ((last)); then
    echo "mypaint: not installed, no anchor (apt-get install mypaint)"
  fi
done
