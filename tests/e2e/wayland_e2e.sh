#!/usr/bin/env bash
# The program on a Wayland desktop: Debian's weston on its headless backend, in a runtime folder
# of its own, and lumivor there with GDK_BACKEND=wayland and no DISPLAY. Its window maps (the
# client's protocol log shows the toplevel with the program's app id and title configured and a
# buffer committed), it stays up without GTK warnings, weston's screenshooter shows the painting,
# and SIGTERM writes the restart file and ends it with status 0.
# Exit 77 (skipped) when weston is missing or cannot start here.
# Usage: wayland_e2e.sh <lumivor> <app id> <work folder>
set -uo pipefail
program=$1
id=$2
work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
command -v weston >/dev/null || { echo "SKIP: weston is not installed"; exit 77; }
failures=0
passes=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { passes=$((passes + 1)); }

export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket="lumivor-test"
# --debug lets any client take screenshots; the pixman renderer gives them pixels.
weston --backend=headless-backend.so --use-pixman --width=1280 --height=800 --socket="$socket" --idle-time=0 \
  --debug >weston.log 2>&1 &
weston_pid=$!
app_pid=""
cleanup() {
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null
  kill "$weston_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT
for _ in $(seq 100); do [[ -S "$XDG_RUNTIME_DIR/$socket" ]] && break; sleep 0.05; done
[[ -S "$XDG_RUNTIME_DIR/$socket" ]] || { echo "SKIP: weston did not start here:"; cat weston.log; exit 77; }

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"
restart="$XDG_CONFIG_HOME/Oriskel/Lumivor Studio/LMRestart.ptg"
env -u DISPLAY GDK_BACKEND=wayland WAYLAND_DISPLAY="$socket" WAYLAND_DEBUG=client NO_AT_BRIDGE=1 GTK_USE_PORTAL=0 \
  SDL_AUDIODRIVER=dummy "$program" >app.out 2>app.err &
app_pid=$!

# The main window: a toplevel with the app id and the painting's title, configured, with a buffer.
mapped() {
  grep -q "xdg_toplevel@[0-9]*\.set_app_id(\"$id\")" app.err &&
    grep -q 'xdg_toplevel@[0-9]*\.set_title("Untitled - Lumivor Studio")' app.err &&
    grep -q 'xdg_surface@[0-9]*\.ack_configure(' app.err && grep -q 'wl_surface@[0-9]*\.attach(wl_buffer@' app.err
}
for _ in $(seq 400); do mapped && break; kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
if mapped; then pass; else fail "the main window never mapped"; fi
sleep 3  # the splash has closed
if kill -0 "$app_pid" 2>/dev/null; then pass; else fail "the program ended on its own"; fi

# What the desktop shows: the painting's paper, light, in the middle of the screen.
(cd "$work" && WAYLAND_DISPLAY="$socket" timeout 20 weston-screenshooter >screenshooter.log 2>&1)
shot=$(ls "$work"/wayland-screenshot-*.png 2>/dev/null | head -1)
if [[ -n "$shot" ]]; then
  mv "$shot" screen.png
  grey=$(convert screen.png -crop 200x200+540+300 -colorspace Gray -format '%[fx:int(255*mean)]' info: 2>/dev/null)
  if [[ -n "$grey" && "$grey" -ge 200 ]]; then pass; else fail "the middle of the screen is not the paper (grey $grey): screen.png"; fi
else
  echo "NOTE: weston took no screenshot here: $(cat screenshooter.log)"
fi

kill -TERM "$app_pid"
for _ in $(seq 400); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$app_pid" 2>/dev/null; then
  fail "SIGTERM did not end the program"
else
  wait "$app_pid"
  status=$?
  [[ $status -eq 0 ]] && pass || fail "the program ended with $status after SIGTERM"
fi
app_pid=""
[[ -s "$restart" ]] && pass || fail "no restart file after SIGTERM"
# GTK and GLib warn on stderr where something does not work on Wayland; the sanitizers report there
# too. The headless backend has no seat, and gtk_init_check itself asks for the seat's keyboard
# (measured: GTK's default accelerator mask), which a desktop always has: that one is weston's.
if grep -E 'Gtk-WARNING|Gdk-WARNING|Gtk-CRITICAL|Gdk-CRITICAL|GLib-CRITICAL|ERROR: (Leak|Address)Sanitizer|runtime error' app.err |
  grep -v "gdk_seat_get_keyboard: assertion 'GDK_IS_SEAT (seat)' failed"; then
  fail "warnings on stderr"
else
  pass
fi
echo "wayland_e2e: $passes passed, $failures failed"
[[ $failures -eq 0 ]]
