#!/usr/bin/env bash
# The program as shipped, end to end under its own Xvfb, in a temporary HOME: the splash shows and
# closes and the main window shows a new painting; a stroke dragged with the mouse changes the
# picture only around it; Ctrl+S saves to a typed path and Ctrl+Q ends the program; started with
# the file, it shows the same picture pixel for pixel. A stroke and SIGTERM leave the restart file,
# which "-rm" opens with the stroke; a stroke and Ctrl+Q raise the save prompt inside the window:
# Escape keeps the program, y on the untitled painting asks where (cancelled, the next Ctrl+Q asks
# again), n ends it with nothing written. Exit 77 (skipped) when Xvfb or xdotool is missing.
# Usage: lumivor_app_e2e.sh <lumivor> <x11_capture> <work folder>
set -uo pipefail
program=$1
capture=$2
work=$3
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
e2e_begin "$work"
command -v convert >/dev/null || { echo "SKIP: ImageMagick is not installed"; exit 77; }
start_xvfb
program_home "$work"
restart="$XDG_CONFIG_HOME/Oriskel/Lumivor Studio/LMRestart.ptg"
painting="$work/Harbour.ptg"

: >app.err
# The splash shows, then goes: until then it covers the middle of the main window.
splash_comes_and_goes() { window_named "Lumivor Studio" 20 >/dev/null && gone "Lumivor Studio" 15; }

# ---- Start: the splash, then the new painting.
start_program
if window_named "Lumivor Studio" 20 >/dev/null; then pass; else fail "the splash never showed"; fi
if gone "Lumivor Studio" 15; then pass; else fail "the splash did not close"; fi
wid=$(window_named "Untitled - Lumivor Studio" 20) || { echo "FAIL: the main window never showed"; cat app.err; exit 1; }
focus "$wid"
settled_capture "$wid" blank.png || fail "no steady picture of the new painting"
# The layer stack on the right edge shows the painting in its thumbnails: 60 px high, as wide as
# the window's shape gives (60 to 400 px), and the pane 81 px wider.
read -r window_w window_h <<<"$(identify -format '%w %h' blank.png)"
thumb_w=$(((window_w * 60 + window_h / 2) / window_h))
thumb_w=$((thumb_w < 60 ? 60 : thumb_w > 400 ? 400 : thumb_w))
E2E_PANE_MASK="$((thumb_w + 81))x$window_h+$((window_w - thumb_w - 81))+0"
# The menu bar along the top follows the history (Undo and Redo grey and light up), and the tool
# pane's preview at the bottom left differs after a painting is opened: both left out.
E2E_PANE_MASK+=" ${window_w}x40+0+0 140x140+156+$((window_h - 302))"
# The brush indicator at the bottom (it slides up for a tool that needs cleaning) too.
pane_mask "$window_w" "$window_h"

# ---- A stroke changes the picture around it and nowhere else.
stroke "$wid" 500 400 760 520
settled_capture "$wid" stroked.png || fail "no steady picture after the stroke"
box=$(changed_box blank.png stroked.png)
if [[ -n "$box" ]]; then
  read -r bw bh bx by <<<"$(echo "$box" | sed 's/[x+]/ /g')"
  # The brush is at most 120 pixels across: nothing changes farther than that from the path.
  if ((bx >= 500 - 120 && by >= 400 - 120 && bx + bw <= 760 + 120 && by + bh <= 520 + 120)); then
    pass
  else
    fail "the stroke changed pixels away from its path: $box"
  fi
else
  fail "the stroke did not change the picture"
fi

# ---- Ctrl+S asks where (the painting has no file yet); the typed path is saved.
focus "$wid"
x key ctrl+s
if dialog=$(window_named "Save As" 15); then
  focus "$dialog"
  sleep 0.3
  x key ctrl+a
  x type --delay 60 "$painting"
  sleep 0.3
  x key Return
  for _ in $(seq 200); do [[ -s "$painting" ]] && break; sleep 0.05; done
  if [[ -s "$painting" ]]; then pass; else fail "Ctrl+S wrote no file at $painting"; fi
  if window_named "Harbour - Lumivor Studio" 10 >/dev/null; then pass; else fail "the title did not follow the saved name"; fi
else
  fail "Ctrl+S showed no save dialog"
fi
focus "$wid"
x key ctrl+q
if ended 20 && [[ $status -eq 0 ]]; then pass; else fail "Ctrl+Q did not end the program with status 0"; fi

# ---- Started with the file: the same picture, pixel for pixel.
start_program "$painting"
splash_comes_and_goes || fail "the splash did not come and go (second start)"
if wid=$(window_named "Harbour - Lumivor Studio" 20); then
  focus "$wid"
  settled_capture "$wid" reopened.png || fail "no steady picture of the reopened painting"
  if [[ -z "$(changed_box stroked.png reopened.png)" ]]; then pass; else
    fail "the reopened painting differs from the saved one: $(changed_box stroked.png reopened.png)"
  fi
  # ---- A stroke, then the session ends (SIGTERM): the restart file keeps it.
  stroke "$wid" 300 600 600 640
  settled_capture "$wid" before_term.png || fail "no steady picture before SIGTERM"
  kill -TERM "$app_pid"
  if ended 20; then pass; else fail "SIGTERM did not end the program"; fi
  if [[ -s "$restart" ]]; then pass; else fail "no restart file after SIGTERM"; fi
else
  fail "the painting given on the command line did not open"
fi

# ---- "-rm" opens the restart file: the stroke is there, the painting is modified and untitled.
start_program -rm
splash_comes_and_goes || fail "the splash did not come and go (restart)"
if wid=$(window_named "Untitled - Lumivor Studio" 20); then
  focus "$wid"
  settled_capture "$wid" restarted.png || fail "no steady picture of the restart file"
  if [[ -z "$(changed_box before_term.png restarted.png)" ]]; then pass; else
    fail "the restart file does not show the painting as it was: $(changed_box before_term.png restarted.png)"
  fi
  # ---- Quitting a changed painting asks inside the window; Escape keeps it, n ends without writing.
  stroke "$wid" 300 200 500 260
  settled_capture "$wid" changed.png || fail "no steady picture of the changed painting"
  before=$(stat -c %Y "$painting" 2>/dev/null)
  x key ctrl+q
  if window_named "Save changes" 2 >/dev/null; then fail "Ctrl+Q opened a second window"; else pass; fi
  sleep 0.5
  settled_capture "$wid" asking.png || fail "no steady picture of the save prompt"
  box=$(changed_box changed.png asking.png)
  read -r ww wh <<<"$(identify -format '%w %h' changed.png)"
  # The prompt (596 x 200, centred) with its shadow: nothing else changes.
  left=$(((ww - 596) / 2 - 16)) top=$(((wh - 200) / 2 - 16))
  if [[ -n "$box" ]]; then
    read -r bw bh bx by <<<"$(echo "$box" | sed 's/[x+]/ /g')"
    if ((bx >= left && by >= top && bx + bw <= left + 628 && by + bh <= top + 232)); then pass; else
      fail "the save prompt changed pixels outside its place: $box"
    fi
  else
    fail "Ctrl+Q on a changed painting showed no save prompt"
  fi
  x key Escape
  sleep 0.6
  if kill -0 "$app_pid" 2>/dev/null; then pass; else fail "Escape in the save prompt ended the program"; fi
  settled_capture "$wid" kept.png || fail "no steady picture after Escape"
  if [[ -z "$(changed_box changed.png kept.png)" ]]; then pass; else
    fail "after Escape the window is not the painting again: $(changed_box changed.png kept.png)"
  fi
  focus "$wid"
  x key ctrl+q
  sleep 0.6
  x key n
  if ended 20 && [[ $status -eq 0 ]]; then pass; else fail "n in the save prompt did not end the program with 0"; fi
  if [[ "$(stat -c %Y "$painting" 2>/dev/null)" == "$before" ]]; then pass; else fail "No wrote the painting"; fi
else
  fail "\"-rm\" showed no painting"
fi

# ---- Ctrl+N, y on a changed untitled painting: saving first asks where.
start_program
splash_comes_and_goes || fail "the splash did not come and go (last start)"
if wid=$(window_named "Untitled - Lumivor Studio" 20); then
  focus "$wid"
  stroke "$wid" 300 200 500 260
  x key ctrl+n
  sleep 0.6
  x key y
  if dialog=$(window_named "Save As" 15); then
    pass
    # Cancelling the dialog keeps the painting; the next Ctrl+Q asks again and n ends the program.
    await_ready "$dialog" 15 || fail "the save dialog took no focus"
    x key Escape
    if gone "Save As" 15; then pass; else fail "Escape did not close the save dialog"; fi
    if kill -0 "$app_pid" 2>/dev/null; then pass; else fail "cancelling the save dialog ended the program"; fi
    await_ready "$wid" 15 || fail "the painting took no focus after the dialog"
    cp ready.png kept_after_dialog.png
    x key ctrl+q
    await_redrawn "$wid" kept_after_dialog.png 10 || fail "no steady picture of the second save prompt"
    x key n
    if ended 20 && [[ $status -eq 0 ]]; then pass; else
      fail "after a cancelled save, n in the save prompt did not end the program with 0"
    fi
  else
    fail "y in the save prompt of an untitled painting showed no save dialog"
  fi
else
  fail "the last start showed no painting"
fi

[[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null
app_pid=""
check_sanitizers
e2e_end lumivor_app_e2e
