#!/usr/bin/env bash
# The update service of the program as shipped, under its own Xvfb in a temporary HOME, against
# the stand-in update server (tests/fixtures/update/reply_server.py) named by the settings, with the
# xdg-open stub first on PATH: Ctrl+U shows the waiting state, then the newest version and two news
# items; the web news link reaches the opener, the file: one does not; the link button opens the
# download pane, whose left part asks where (a path typed in the save dialog) and fetches the file
# with its bar moving; the file equals the served bytes; the left part then shows its folder and
# the program runs on with the painting; nothing the server sent ran. With the default settings the
# check ends in the failure state; Ctrl+1 then shows About, and Escape gives the window back. Exit 77 (skipped) when Xvfb, xdotool or ImageMagick is missing.
# Usage: update_e2e.sh <lumivor> <x11_capture> <work folder>
set -uo pipefail
program=$1
capture=$2
work=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/e2e_common.sh"
e2e_begin "$work"
command -v convert >/dev/null || { echo "SKIP: ImageMagick is not installed"; exit 77; }
start_xvfb 1280x800
# The tool picker paints its sample stroke anew when a pane over it goes; the menu bar is where
# the pointer waits.
tool_pane_mask 1280 800
pane_mask 1280 800
# The window fills this screen and the canvas reaches its right edge: the pointer waits on the
# menu bar, between the titles and the zoom (left out of the comparisons).
pointer_away() { x mousemove --window "$1" 620 8; sleep 0.3; }
export NO_AT_BRIDGE=1 GTK_USE_PORTAL=0 SDL_AUDIODRIVER=dummy
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export PATH="$here/stubs:$PATH" LM_XDG_OPEN_LOG="$work/xdg-open.log"
mkdir -p "$HOME" "$work/replies" "$work/saved"
: >app.err
: >xdg-open.log

# ---- The server and its two replies: the check (offering a file, with a command that must never
# run) and the file itself, sent in slow pieces so that the bar moves.
/usr/bin/python3 "$here/../fixtures/update/reply_server.py" "$work/replies" "$work/port" "$work/requests.log" &
server_pid=$!
for _ in $(seq 200); do [[ -s port ]] && break; sleep 0.05; done
port=$(cat port 2>/dev/null)
[[ -n "$port" ]] || { echo "FAIL: the reply server did not start"; exit 1; }
head -c 150000 /dev/urandom >served.bin
{
  printf 'HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nLMU-file: ../lumivor-0.2.0.tar.gz\r\n'
  printf 'LMU-command: touch $HOME/pwned\r\n\r\n'
  printf 'Results:[UPTODATE:YES,LATESTVER:0.2.0,UPDATEURL:https://lumivor.invalid/get%%%%]\n'
  printf 'News:[Brushes that drip, and a faster canvas.{https://lumivor.invalid/news/drip}%%%%'
  printf 'Notes kept on this computer{file:///etc/passwd}%%%%]'
} >replies/news
{
  printf 'HTTP/1.0 200 OK\r\nLMU-type: update\r\nContent-Type: application/octet-stream\r\n'
  printf 'LMU-command: @@osexecute sh -c "touch $HOME/pwned"\r\nContent-Length: %d\r\n\r\n' "$(stat -c %s served.bin)"
  cat served.bin
} >replies/file
settings="$XDG_CONFIG_HOME/Lumivor/settings.ini"
mkdir -p "$(dirname "$settings")"
cat >"$settings" <<EOF
[Update]
CheckAddress=sz:127.0.0.1:$port
CheckTarget=sz:/plain/news?
DownloadHost=sz:127.0.0.1:$port
DownloadPath=sz:/trickle/file
EOF

# Pixels near the colour (ImageMagick's colour and fuzz) in the picture.
count_colour() {
  convert "$1" -alpha off -fill black -fuzz "$3" +opaque "$2" -fill white -opaque "$2" -format '%[fx:int(mean*w*h+0.5)]' info:
}
start_main() {
  start_program
  window_named "Lumivor Studio" 20 >/dev/null && gone "Lumivor Studio" 15
  wid=$(window_named "Untitled - Lumivor Studio" 30) || { echo "FAIL: the main window never showed"; cat app.err; exit 1; }
  await_ready "$wid" 20 || fail "the main window never settled"
  pointer_away "$wid"
  settled_capture "$wid" blank.png || fail "no steady picture of the new painting"
}
click_at() {
  x mousemove --window "$wid" "$1" "$2"
  sleep 0.3
  x click 1
}

# ---- Ctrl+U: waiting, then the result with its news.
start_main
x key ctrl+u
# The waiting state (the pane without the result's green band) holds for a second after the reply
# has come; then the result shows with its band.
waited=1
shown=1
for i in $(seq 100); do
  timeout 20 "$capture" capture "$wid" poll.png >/dev/null 2>&1 || continue
  if (($(count_colour poll.png '#DFEBAA' 4%) > 1000)); then shown=0; break; fi
  if [[ -n "$(changed_box blank.png poll.png)" ]]; then waited=0; cp poll.png waiting.png; fi
  sleep 0.1
done
if ((waited == 0 && shown == 0)); then pass; else fail "no waiting state before the result with its green band"; fi
settled_capture "$wid" result.png || fail "no steady picture of the update pane"
if grep -qE '^GET /plain/news\?lang=[^&]+&version=[^&]+&buildtype=LINUX&buildstring=[^&]+&platform=LINUX HTTP/1\.[01]$' requests.log
then pass; else fail "the check's request: $(cat requests.log)"; fi
box=$(changed_box blank.png result.png)
read -r pane_w pane_h pane_x pane_y <<<"$(echo "${box:-0x0+0+0}" | sed 's/[x+]/ /g')"
if ((pane_w > 400 && pane_h > 200)); then pass; else fail "Ctrl+U showed no update pane: '$box'"; fi

# The news items lie in the content panel (10, 70 in the pane), 70 px down, one line each with
# 10 px between them: the web link opens, the file: one does nothing.
click_at $((pane_x + 60)) $((pane_y + 70 + 70 + 8))
sleep 0.5
click_at $((pane_x + 60)) $((pane_y + 70 + 70 + 8 + 26))
sleep 0.5
if [[ "$(cat xdg-open.log)" == "https://lumivor.invalid/news/drip" ]]; then pass; else
  fail "the news links reached the opener as: $(tr '\n' ' ' <xdg-open.log)"
fi

# ---- The link button (180 x 30, 20 px from the pane's top right corner; the box holds the
# frame's shadow too) opens the download pane over the frosted window.
click_at $((pane_x + pane_w - 116)) $((pane_y + 35))
sleep 1
settled_capture "$wid" download.png || fail "no steady picture of the download pane"
# Its panel is centred: 560 x 464, the action button at (115, 364), 330 x 44, split at 199.
read -r window_w window_h <<<"$(identify -format '%w %h' download.png)"
panel_x=$(((window_w - 560) / 2))
panel_y=$(((window_h - 464) / 2))
run_x=$((panel_x + 115 + 99))
close_x=$((panel_x + 115 + 265))
action_y=$((panel_y + 364 + 22))
# The light list paper shows.
if (($(count_colour download.png '#ECECEC' 1%) > 50000)); then pass; else fail "no download pane after the link button"; fi

# ---- Its left part asks where; the typed path gets the file, the bar moving meanwhile.
saved="$work/saved/lumivor-0.2.0.tar.gz"
click_at "$run_x" "$action_y"
if dialog=$(window_named "Save As" 15); then
  focus "$dialog"
  sleep 0.3
  x key ctrl+a
  x type --delay 40 "$saved"
  sleep 0.3
  x key Return
  # The pictures while the file comes: the bar moves, so they differ.
  for i in $(seq 300); do
    cmp -s served.bin "$saved" 2>/dev/null && break
    timeout 20 "$capture" capture "$wid" "progress_$i.png" >/dev/null 2>&1
    sleep 0.1
  done
  if cmp -s served.bin "$saved"; then pass; else fail "the saved file differs from the served bytes"; fi
  pictures=$(cat progress_*.png 2>/dev/null | wc -c)
  distinct=$(for f in progress_*.png; do [[ -f "$f" ]] && md5sum <"$f"; done | sort -u | wc -l)
  if ((pictures > 0 && distinct >= 3)); then pass; else fail "the pane did not change as the download went on ($distinct pictures)"; fi
  settled_capture "$wid" done.png || fail "no steady picture after the download"
else
  fail "the left part showed no save dialog"
fi
if grep -q '^GET http://127.0.0.1:[0-9]*/trickle/file?lang=.*&platform=LINUX HTTP/1\.[01]$\|^GET /trickle/file?' requests.log
then pass; else fail "no download request: $(cat requests.log)"; fi

# ---- Again: the folder opens and the program runs on.
: >xdg-open.log
click_at "$run_x" "$action_y"
sleep 1
if grep -q "^$work/saved/\?$" xdg-open.log; then pass; else fail "showing the download opened: $(tr '\n' ' ' <xdg-open.log)"; fi
if kill -0 "$app_pid" 2>/dev/null && window_named "Untitled - Lumivor Studio" 5 >/dev/null; then pass; else
  fail "the program did not run on with its painting"
fi
click_at "$close_x" "$action_y"
settled_capture "$wid" closing.png  # the panes back in their places first
pointer_away "$wid"
settled_capture "$wid" closed.png
if [[ -z "$(changed_box blank.png closed.png)" ]]; then pass; else fail "closing the download pane left it on screen"; fi
if [[ ! -e "$HOME/pwned" && ! -e "$work/pwned" ]]; then pass; else fail "a command from the server ran"; fi
focus "$wid"
x key ctrl+q
if ended 20 && [[ $status -eq 0 ]]; then pass; else fail "Ctrl+Q did not end the program with status 0"; fi
check_sanitizers

# ---- The default settings point nowhere: the check fails (at the latest after its 20 s).
rm -f "$settings"
: >app.err
start_main
x key ctrl+u
failed=1
for _ in $(seq 60); do
  sleep 0.5
  timeout 20 "$capture" capture "$wid" failed.png >/dev/null 2>&1 || continue
  (($(count_colour failed.png '#EAA79C' 4%) > 1000)) && { failed=0; break; }
done
if ((failed == 0)); then pass; else fail "with the default settings the check did not end in its failure"; fi
focus "$wid"
x key Escape
settled_capture "$wid" closing.png
pointer_away "$wid"
settled_capture "$wid" after_update.png || fail "no steady picture after the update pane"

# ---- Ctrl+1: About over a frosted copy of the window; Escape gives the window back as it was.
x key ctrl+1
if await_redrawn "$wid" after_update.png 5 && [[ -n "$(changed_box after_update.png redrawn.png)" ]]; then pass; else
  fail "Ctrl+1 showed no About pane"
fi
cp redrawn.png about.png
x key Escape
settled_capture "$wid" after_about.png || fail "no steady picture after About"
if [[ -z "$(changed_box after_update.png after_about.png)" ]]; then pass; else fail "Escape left About on screen"; fi
x key ctrl+q
if ended 20 && [[ $status -eq 0 ]]; then pass; else fail "Ctrl+Q did not end the program with status 0"; fi
check_sanitizers
kill "$server_pid" 2>/dev/null

e2e_end update_e2e
