#!/usr/bin/env bash
# The pane gallery end to end under its own Xvfb: the tab slides the gallery pane down and back; a
# click on the glow button opens the fixture menu, whose sub-menu opens on hover and whose rows
# choose by mouse or by Down Down Return; Escape and a press outside cancel; the check box changes;
# a dial, a toggle and a selector take values by mouse;
# the opaque button shows the modal pop-up, which Return closes. The click positions come from
# pane_frames, the same gallery headless; each step's picture changes only where it should, and the
# resting, slid, ticked and pop-up pictures equal the headless gallery's screen in that state pixel
# for pixel. Exit 77 (skipped) when Xvfb, xdotool or ImageMagick is missing.
# Usage: panes_e2e.sh <panes_e2e_app> <pane_frames> <headless_screen> <x11_capture> <work folder>
set -uo pipefail
program=$1
frames=$2
screen_tool=$3
capture=$4
work=$5
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
e2e_begin "$work"
command -v convert >/dev/null || { echo "SKIP: ImageMagick is not installed"; exit 77; }
start_xvfb 1024x768
program_home "$work"

"$program" >events.log 2>app.err &
app_pid=$!
wait_for_prefix() {  # a line starting with $1 in the event log, up to 10 s
  for _ in $(seq 200); do grep -q -- "^$1" events.log 2>/dev/null && return 0; sleep 0.05; done
  return 1
}
wait_for_prefix "READY " || { echo "FAIL: the gallery never started"; cat events.log app.err; exit 1; }
read -r _ width height <<<"$(grep '^READY ' events.log)"
wid=$(window_named "Untitled - Lumivor Studio" 20) || { echo "FAIL: no gallery window"; cat app.err; exit 1; }
# The splash goes after two seconds.
gone "Lumivor Studio" 15 || fail "the splash did not close"
focus "$wid"

# Every frame the script needs, at the gallery's size. Each headless run starts as a first start
# in a folder of its own: the preferences one run leaves make the next choose the program's string
# table, which the fixture does not have.
frames() {
  local home
  home=$(mktemp -d "$work/frames_home.XXXXXX")
  HOME="$home" XDG_CONFIG_HOME="$home/.config" "$frames" "$@"
}
frames "$width" "$height" 700 701 720 721 730 740 710 770 771 772 >frames.txt 2>frames.err ||
  { echo "FAIL: pane_frames failed"; cat frames.err; exit 1; }
# The headless gallery's screen in state $1 as expected-$1.png.
for state in rest slid checked popup; do
  mkdir -p "headless-$state"
  LM_HEADLESS_SCREEN_DIR="$PWD/headless-$state" frames --state "$state" "$width" "$height" >/dev/null 2>>frames.err &&
    "$screen_tool" "headless-$state/Untitled - Lumivor Studio.ppm" "expected-$state.png" >>screen.log 2>&1 ||
    fail "no headless screen in state $state: $(cat frames.err screen.log)"
done
# The window shows the headless screen of state $1 (within a few seconds).
same_as_headless() {
  [[ -f "expected-$1.png" ]] || return
  for _ in $(seq 40); do
    timeout 20 "$capture" capture "$wid" "actual-$1.png" "expected-$1.png" >"compare-$1.log" 2>&1 && { pass; return; }
    sleep 0.1
  done
  fail "the window differs from the headless gallery ($1): $(cat "compare-$1.log")"
}
centre() { awk -v id="$1" '$1 == id { print int(($2 + $4) / 2), int(($3 + $5) / 2) }' frames.txt; }
click_at() {  # a click at the centre of widget $1, plus $2 pixels down
  local cx cy
  read -r cx cy <<<"$(centre "$1")"
  x mousemove --window "$wid" "$cx" $((cy + ${2:-0}))
  sleep 0.15
  x click 1
}
# The box of the changes between two pictures lies within left top right bottom.
changed_within() {
  local box bw bh bx by
  box=$(changed_box "$1" "$2")
  [[ -n "$box" ]] || { fail "$3: nothing changed"; return; }
  read -r bw bh bx by <<<"$(echo "$box" | sed 's/[x+]/ /g')"
  if ((bx >= $4 && by >= $5 && bx + bw <= $6 && by + bh <= $7)); then pass; else fail "$3: changed $box"; fi
}
park() { x mousemove --window "$wid" 900 700; sleep 0.3; }

park
settled_capture "$wid" gallery.png || fail "no steady picture of the gallery"
same_as_headless rest

# ---- The tab slides the pane 300 pixels down, and back.
click_at 701
if wait_for "SLID 1"; then pass; else fail "the tab did not open the pane"; fi
park
settled_capture "$wid" slid.png || fail "no steady picture of the open pane"
same_as_headless slid
changed_within gallery.png slid.png "the slide" 100 100 560 600
read -r cx cy <<<"$(centre 701)"
x mousemove --window "$wid" "$cx" $((cy + 300))
sleep 0.15
x click 1
if wait_for "SLID 0"; then pass; else fail "the tab did not close the pane"; fi
park
settled_capture "$wid" back.png || fail "no steady picture of the closed pane"
if [[ -z "$(changed_box gallery.png back.png)" ]]; then pass; else fail "the pane did not come back: $(changed_box gallery.png back.png)"; fi

# ---- The menu: opened by the glow button below itself; Down Down Return chooses the second row.
# Its rows, from 10 below its top, 24 high: Save, Quit, a separator (9), More (the sub-menu),
# Disabled, Checked.
open_menu() {  # clicks the glow button; the menu's frame in ml mt mr mb
  local before
  before=$(grep -c '^OPENED ' events.log)
  click_at 720
  for _ in $(seq 200); do (($(grep -c '^OPENED ' events.log) > before)) && break; sleep 0.05; done
  read -r _ ml mt mr mb <<<"$(grep '^OPENED ' events.log | tail -1)"
  sleep 0.3
}
menu_ends() {  # the $2-th "MENU $1" line arrives within 10 s
  for _ in $(seq 200); do (($(grep -cx -- "MENU $1" events.log) >= $2)) && return 0; sleep 0.05; done
  return 1
}
open_menu
if [[ -n "${ml:-}" ]]; then pass; else fail "the glow button opened no menu"; ml=0 mt=0 mr=0 mb=0; fi
park
settled_capture "$wid" menu.png || fail "no steady picture of the menu"
# The shadow reaches a few pixels past the frame.
changed_within gallery.png menu.png "the menu" $((ml - 16)) $((mt - 16)) $((mr + 16)) $((mb + 16))
x key Down Down Return
if menu_ends 7502 1; then pass; else fail "Down Down Return chose no second row"; fi
park
settled_capture "$wid" after_menu.png || fail "no steady picture after the menu"
if [[ -z "$(changed_box gallery.png after_menu.png)" ]]; then pass; else
  fail "the menu left pixels behind: $(changed_box gallery.png after_menu.png)"
fi

# ---- Escape cancels; a press outside cancels.
open_menu
x key Escape
if menu_ends -1 1; then pass; else fail "Escape did not cancel the menu"; fi
open_menu
x mousemove --window "$wid" 900 600
sleep 0.2
x click 1
if menu_ends -1 2; then pass; else fail "a press outside did not cancel the menu"; fi

# ---- The sub-menu opens on hover beside "More"; its second row is chosen with the mouse.
open_menu
more_y=$((mt + 10 + 24 + 24 + 9 + 12))
x mousemove --window "$wid" $((ml + 40)) "$more_y"
sleep 0.8
# The sub-menu's first row lies level with "More", 5 pixels right of the menu.
x mousemove --window "$wid" $((mr + 30)) "$more_y"
sleep 0.3
x mousemove --window "$wid" $((mr + 30)) $((more_y + 24))
sleep 0.8
settled_capture "$wid" submenu.png || fail "no steady picture of the sub-menu"
x click 1
if menu_ends 7512 1; then pass; else fail "a click on the sub-menu's row chose nothing"; fi

# ---- The check box.
click_at 730
if wait_for "CHECK 1"; then pass; else fail "the check box did not tick"; fi
park
settled_capture "$wid" checked.png || fail "no steady picture of the ticked box"
same_as_headless checked
read -r _ l t r b <<<"$(grep '^730 ' frames.txt)"
changed_within gallery.png checked.png "the tick" "$l" "$t" "$r" "$b"
click_at 730
if wait_for "CHECK 0"; then pass; else fail "the check box did not clear"; fi

# ---- The text button reports its click.
click_at 740
if wait_for "CLICK 740"; then pass; else fail "the text button reported no click"; fi

# ---- The modal pop-up: shown by the opaque button, closed by Return.
click_at 721
if wait_for "POPUP SHOWN"; then pass; else fail "the pop-up did not show"; fi
park
settled_capture "$wid" popup.png || fail "no steady picture of the pop-up"
same_as_headless popup
read -r _ l t r b <<<"$(grep '^710 ' frames.txt)"
changed_within gallery.png popup.png "the pop-up" $((l - 30)) $((t - 30)) $((r + 30)) $((b + 30))
x key Return
if wait_for "POPUP HIDDEN 0"; then pass; else fail "Return did not close the pop-up"; fi
park
settled_capture "$wid" popup_closed.png || fail "no steady picture after the pop-up"
if [[ -z "$(changed_box gallery.png popup_closed.png)" ]]; then pass; else
  fail "the pop-up left pixels behind: $(changed_box gallery.png popup_closed.png)"
fi

# ---- The value controls: the dial follows a drag round its pie, the toggle turns on, a click on
# the selector's other half picks its second segment. Each changes only its own frame.
value_of() {  # the last value widget $1 reported
  grep "^VALUE $1 " events.log | tail -1 | awk '{ print $3 }'
}
pie_at() {  # the point of widget $1's pie at radius 15, turned $2 degrees clockwise from the top
  awk -v id="$1" -v a="$2" '$1 == id {
    cx = ($2 + $4) / 2; cy = $3 + 14 + 25; r = a * 3.14159265 / 180
    print int(cx + 15 * sin(r) + 0.5), int(cy - 15 * cos(r) + 0.5) }' frames.txt
}
park
settled_capture "$wid" values_before.png || fail "no steady picture before the value controls"
read -r px py <<<"$(pie_at 770 45)"
x mousemove --window "$wid" "$px" "$py"
sleep 0.15
x mousedown 1
for angle in 90 135 180; do
  read -r px py <<<"$(pie_at 770 "$angle")"
  x mousemove --window "$wid" "$px" "$py"
  sleep 0.1
done
x mouseup 1
if wait_for_prefix "VALUE 770 "; then pass; else fail "dragging the dial reported no value"; fi
if awk -v v="$(value_of 770)" 'BEGIN { exit !(v > 0.25 && v < 0.75) }'; then pass; else
  fail "the dial dragged to its half took $(value_of 770)"
fi
click_at 771 9
if wait_for "VALUE 771 1.000"; then pass; else fail "the toggle did not turn on"; fi
read -r px py <<<"$(pie_at 772 270)"
x mousemove --window "$wid" "$px" "$py"
sleep 0.15
x click 1
if wait_for "VALUE 772 1.000"; then pass; else fail "the selector did not take its second segment"; fi
park
settled_capture "$wid" values_after.png || fail "no steady picture after the value controls"
read -r _ l t _ _ <<<"$(grep '^770 ' frames.txt)"
read -r _ _ _ r b <<<"$(grep '^772 ' frames.txt)"
read -r _ _ _ _ tb <<<"$(grep '^771 ' frames.txt)"
changed_within values_before.png values_after.png "the value controls" "$l" "$t" "$r" "$((tb > b ? tb : b))"

timeout 10 "$capture" close "$wid" || fail "close request"
for _ in $(seq 200); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$app_pid" 2>/dev/null; then fail "closing the window did not end the gallery"; else
  wait "$app_pid"
  status=$?
  app_pid=""
  if [[ $status -eq 0 ]]; then pass; else fail "the gallery ended with $status"; fi
fi
check_sanitizers
e2e_end panes_e2e
