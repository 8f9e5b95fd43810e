#!/usr/bin/env bash
# The installed program: `cmake --install` into a temporary prefix gives the tree the desktop reads
# (desktop entry, metainfo, file type and icons, each checked by the desktop's own tools) and the
# program folder with every folder the build tree has beside the binary; the program starts from
# the read-only tree and writes nothing but under its HOME. Then, under Xvfb, with the prefix in
# the desktop's search path: the windows carry the icon and the entry's window class, a saved
# painting is of the painting type whatever its name, and opening it the way a file manager does
# (xdg-open, gio launch of the entry with two files) shows that painting.
# Exit 77 (skipped) before the desktop part when Xvfb, xdotool, xprop, xdg-utils or gio is missing.
# Usage: installed_test.sh <build folder> <app id> <x11_capture> <work folder>
set -uo pipefail
build=$1
id=$2
capture=$3
work=$4
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/e2e_common.sh"
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
prefix="$work/prefix"
share="$prefix/share"

cmake --install "$build" --prefix "$prefix" >install.log || { echo "FAIL: cmake --install"; cat install.log; exit 1; }
checked() { if "$@" >check.log 2>&1; then pass; else fail "$*: $(cat check.log)"; fi; }

# ---- The tree.
checked test -x "$prefix/bin/lumivor"
for folder in "$build"/bin/*/; do
  name=$(basename "$folder")
  checked diff -r "$folder" "$share/lumivor/$name"
done
checked desktop-file-validate "$share/applications/$id.desktop"
checked appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml"
checked xmllint --noout "$share/mime/packages/$id.xml"
for size in 16 24 32 48 64 128 256; do
  checked grep -q "PNG image data, $size x $size," <(file "$share/icons/hicolor/${size}x$size/apps/$id.png")
done
checked xmllint --noout "$share/icons/hicolor/scalable/apps/$id.svg"
entry() { sed -n "s/^$1=//p" "$share/applications/$id.desktop"; }
[[ "$(entry Icon)" == "$id" && "$(entry StartupWMClass)" == "$id" && "$(entry Exec)" == "lumivor %F" ]] && pass ||
  fail "the entry's Icon, StartupWMClass or Exec: $(entry Icon) $(entry StartupWMClass) $(entry Exec)"
# What Debian's triggers do on installation.
export XDG_DATA_DIRS="$share:/usr/share"
checked update-mime-database "$share/mime"
checked update-desktop-database "$share/applications"

# ---- From the read-only tree (as root the modes stop nothing: the listing shows what changed).
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$TMPDIR" "$work/cwd"
chmod -R a-w "$prefix"
listing() { find "$prefix" "$work/cwd" -printf '%p %s %T@ %m\n' | sort; }
listing >before.txt
if (cd "$work/cwd" && "$prefix/bin/lumivor" --headless >../headless.log 2>&1); then pass; else
  fail "lumivor --headless from the installed tree: $(cat headless.log)"
fi
listing >after.txt
checked diff before.txt after.txt

# ---- On the desktop.
for program in Xvfb xdotool xprop xdg-mime xdg-open gio; do
  command -v "$program" >/dev/null || { echo "SKIP: $program is not installed"; e2e_end installed_e2e || exit 1; exit 77; }
done
export PATH="$prefix/bin:$PATH" XDG_CURRENT_DESKTOP=GNOME NO_AT_BRIDGE=1 GTK_USE_PORTAL=0 SDL_AUDIODRIVER=dummy
start_xvfb
window_named() {  # the visible window titled $1 exactly, within $2 seconds
  local found
  found=$(timeout "$2" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
  [[ -n "$found" ]] && echo "$found"
}
# The window carries the program's icon and the entry's window class.
looks_installed() {
  local icon class
  icon=$(xprop -id "$1" _NET_WM_ICON 2>/dev/null | head -c 200)
  class=$(xprop -id "$1" WM_CLASS 2>/dev/null)
  [[ "$icon" == *"Icon (128 x 128)"* ]] && pass || fail "$2 has no 128 x 128 icon: $icon"
  [[ "$class" == "WM_CLASS(STRING) = \"$id\", \"$id\"" ]] && pass || fail "$2's window class: $class"
}
ended() {  # the process $1 ends within $2 seconds
  for _ in $(seq $(($2 * 20))); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.05; done
  return 1
}
# The program a desktop tool started: its window closes the way a window manager asks.
close_program() {
  local pid
  pid=$(xdotool getwindowpid "$1")
  timeout 10 "$capture" close "$1"
  ended "$pid" 20 && pass || { fail "the program did not end after its window closed"; kill "$pid"; }
}

lumivor >app.out 2>app.err &
app_pid=$!
if splash=$(window_named "Lumivor Studio" 20); then looks_installed "$splash" "the splash"; else fail "no splash"; fi
if main=$(window_named "Untitled - Lumivor Studio" 20); then looks_installed "$main" "the main window"; else
  fail "the main window never showed: $(cat app.err)"
fi
# The session's end leaves the painting in the restart file: a painting as the program saves it.
kill -TERM "$app_pid"
ended "$app_pid" 20 && pass || fail "SIGTERM did not end the program"
app_pid=""
restart="$XDG_CONFIG_HOME/Oriskel/Lumivor Studio/LMRestart.ptg"
[[ -s "$restart" ]] || { fail "no restart file"; e2e_end installed_e2e; exit 1; }
cp "$restart" Harbour.ptg
cp "$restart" "Harbour copy.data"
cp "$restart" Harbour
cp "$restart" Second.ptg
for file in Harbour.ptg "Harbour copy.data" Harbour; do
  type=$(xdg-mime query filetype "$file")
  [[ "$type" == application/x-lumivor-painting ]] && pass || fail "xdg-mime query filetype '$file': $type"
done
default=$(xdg-mime query default application/x-lumivor-painting)
[[ "$default" == "$id.desktop" ]] && pass || fail "the default program for paintings: $default"

# Opened as a file manager opens it; the entry with two files opens the first and says nothing.
xdg-open "$work/Harbour.ptg" >open.log 2>&1
if main=$(window_named "Harbour - Lumivor Studio" 30); then pass; close_program "$main"; else
  fail "xdg-open of a painting did not show it: $(cat open.log)"
fi
gio launch "$share/applications/$id.desktop" "$work/Harbour.ptg" "$work/Second.ptg" >launch.log 2>&1
if main=$(window_named "Harbour - Lumivor Studio" 30); then
  pass
  sleep 3  # past the splash: the main window is all there is
  others=$(xdotool search --onlyvisible --name '.' 2>/dev/null | grep -vx "$main" | wc -l)
  [[ "$others" -eq 0 ]] && pass || fail "$others more windows beside the painting opened from two files"
  close_program "$main"
else
  fail "gio launch of the entry with two paintings did not show the first: $(cat launch.log)"
fi
check_sanitizers
e2e_end installed_e2e
