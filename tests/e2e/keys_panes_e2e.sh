#!/usr/bin/env bash
# The main window's pane keys and its prompts in the program as shipped, under its own Xvfb, in a
# temporary HOME: Tab and 'i' slide the panes away and a second press brings them back; a stroke
# that runs onto a pane hides that pane while the button is held and shows it at the release; F1
# hands the help page to the desktop's opener (a stub first on PATH that only logs) and nothing
# else is run or shown; the save prompt's keys: Escape keeps the changed painting open, Return
# answers yes, which asks for a file, saves it there and ends with 0; French chosen in the Help
# menu writes the language file, and the next start has a French window title and menu bar.
# Exit 77 (skipped) when Xvfb, xdotool or ImageMagick is missing.
# Usage: keys_panes_e2e.sh <lumivor> <x11_capture> <work folder>
set -uo pipefail
program=$1
capture=$2
work=$3
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/e2e_common.sh"
e2e_begin "$work"
command -v convert >/dev/null || { echo "SKIP: ImageMagick is not installed"; exit 77; }
start_xvfb 1280x1024
export NO_AT_BRIDGE=1 GTK_USE_PORTAL=0 SDL_AUDIODRIVER=dummy
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export PATH="$here/stubs:$PATH" LM_XDG_OPEN_LOG="$work/xdg-open.log"
mkdir -p "$HOME"
language_file="$XDG_CONFIG_HOME/Oriskel/Lumivor Studio/Language.txt"
painting="$work/Lighthouse.ptg"
: >app.err

# Places in the window at 1280x1024: the layer stack's pane on the right edge (its header row at
# 1150..1270 x 632..648), the Help title of the bar (the fourth, 66 px apart from File at 375).
layer_header="120x16+1150+632"
help_x=573
title_y=15

same_as() { [[ -z "$(changed_box "$1" "$2")" ]]; }
# The mean brightness (0..1) of the rectangle "WxH+X+Y" of a picture.
brightness() { convert "$1" -crop "$2" +repage -colorspace Gray -format '%[fx:mean]' info:; }
# A pane's dark skin (about #2b2b2e) against the light paper.
is_dark() { awk -v b="$1" 'BEGIN { exit !(b < 0.35) }'; }
key_then_capture() {  # the key $1, then the steady picture into $2
  focus "$wid"
  x key "$1"
  await_redrawn "$wid" "$3" 5 || true
  settled_capture "$wid" "$2" || fail "no steady picture after $1"
}
# A start shows the main window titled $1 once the splash has gone.
started() { wid=$(window_named "$1 - Lumivor Studio" 30) && gone "Lumivor Studio" 15 && await_ready "$wid" 20; }

start_program
started Untitled || { echo "FAIL: the main window never showed"; cat app.err; exit 1; }
pointer_away "$wid"
settled_capture "$wid" blank.png || fail "no steady picture of the new painting"
read -r window_w window_h <<<"$(identify -format '%w %h' blank.png)"
pane_mask "$window_w" "$window_h"

# ---- Tab and 'i' slide the panes away; the same key again brings them back. The pointer rests on
# the layer stack's tab at the right edge, which glows as the tab comes back under it.
mask_before_tab=$E2E_PANE_MASK
E2E_PANE_MASK="$E2E_PANE_MASK 10x100+1270+630"
for key in Tab i; do
  key_then_capture "$key" slid.png blank.png
  if same_as blank.png slid.png; then fail "'$key' did not slide the panes"; else pass; fi
  key_then_capture "$key" back.png slid.png
  if same_as blank.png back.png; then pass; else fail "'$key' twice did not bring the panes back: $(changed_box blank.png back.png)"; fi
done
E2E_PANE_MASK=$mask_before_tab

# ---- A stroke that runs onto the layer stack hides it while held; the release shows it again.
if is_dark "$(brightness blank.png "$layer_header")"; then pass; else fail "no layer stack pane at $layer_header"; fi
x mousemove --window "$wid" 900 640
sleep 0.1
x mousedown 1
for i in $(seq 1 20); do
  x mousemove --window "$wid" $((900 + 13 * i)) 640
  sleep 0.03
done
# The pane steps aside as the pen reaches it: up to 5 s for the picture to show the paper there.
hidden=0
for _ in $(seq 25); do
  timeout 20 "$capture" capture "$wid" held.png >/dev/null 2>&1 || continue
  if ! is_dark "$(brightness held.png "$layer_header")"; then hidden=1; break; fi
  sleep 0.2
done
if ((hidden)); then pass; else fail "the layer stack stayed under the stroke"; fi
x mouseup 1
pointer_away "$wid"
await_redrawn "$wid" held.png 5
settled_capture "$wid" released.png || fail "no steady picture after the release"
if is_dark "$(brightness released.png "$layer_header")"; then pass; else fail "the layer stack did not come back at the release"; fi

# ---- F1 gives the help page to the desktop's opener, and nothing else is run or shown.
settled_capture "$wid" before_help.png
focus "$wid"
x key F1
for _ in $(seq 100); do [[ -s xdg-open.log ]] && break; sleep 0.1; done
if [[ "$(wc -l <xdg-open.log 2>/dev/null)" == "1" ]]; then pass; else fail "F1 opened '$(cat xdg-open.log 2>/dev/null)'"; fi
help_page=$(head -n 1 xdg-open.log 2>/dev/null)
if [[ "$help_page" == */Help/lumivor.html && -s "$help_page" ]]; then pass; else fail "F1 opened '$help_page', not the help page"; fi
settled_capture "$wid" after_help.png
if same_as before_help.png after_help.png; then pass; else fail "F1 changed the window: $(changed_box before_help.png after_help.png)"; fi
if window_named "Message" 2 >/dev/null; then fail "F1 raised a message box"; else pass; fi

# ---- The save prompt: Escape keeps the painting open; Return saves it, then the program ends.
settled_capture "$wid" stroked.png
focus "$wid"
x key ctrl+q
if await_redrawn "$wid" stroked.png 10; then pass; else fail "no save prompt on Ctrl+Q"; fi
settled_capture "$wid" prompt.png
key_then_capture Escape kept.png prompt.png
if same_as stroked.png kept.png && kill -0 "$app_pid" 2>/dev/null; then pass; else fail "Escape in the save prompt did not keep the painting open"; fi
focus "$wid"
x key ctrl+q
await_redrawn "$wid" kept.png 10 || fail "no save prompt on the second Ctrl+Q"
x key Return
if dialog=$(window_named "Save As" 15); then
  pass
  focus "$dialog"
  x key ctrl+a
  x type --delay 40 "$painting"
  x key Return
else
  fail "Return in the save prompt asked for no file"
fi
if ended 30 && [[ $status -eq 0 ]]; then pass; else fail "saving from the prompt did not end the program with 0"; fi
if [[ -s "$painting" ]]; then pass; else fail "the prompt's save wrote no painting"; fi

# ---- French from the Help menu: the language file now, French menus and title at the next start.
start_program
started Untitled || fail "the second start showed no window"
settled_capture "$wid" english.png
x mousemove --window "$wid" "$help_x" "$title_y"
sleep 0.3
x click 1
await_redrawn "$wid" english.png 5
# Help, About, Updates, the manual, then the languages: English, French.
for key in Down Down Down Down Down Right Down Down Return; do
  x key "$key"
  sleep 0.2
done
if message=$(window_named "Message" 10); then
  pass
  x windowfocus --sync "$message"
  x key Return
  gone "Message" 10 || fail "the language notice did not close"
else
  fail "choosing French told nothing"
fi
if [[ "$(od -An -tx1 "$language_file" 2>/dev/null | tr -d ' \n' | head -c 4)" == "fffe" ]]; then
  pass
else
  fail "no language file at $language_file"
fi
focus "$wid"
x key ctrl+q
if ended 20 && [[ $status -eq 0 ]]; then pass; else fail "Ctrl+Q after the language choice did not end with 0"; fi
start_program
if started "Sans titre"; then pass; else fail "the start after choosing French has no French title"; fi
settled_capture "$wid" french.png
bar="640x40+320+0"
convert english.png -crop "$bar" +repage bar_en.png
convert french.png -crop "$bar" +repage bar_fr.png
if [[ "$(compare -metric AE bar_en.png bar_fr.png null: 2>&1)" != "0" ]]; then pass; else fail "the menu bar reads as in English"; fi
focus "$wid"
x key ctrl+q
ended 20 || fail "the French start did not end"

check_sanitizers
e2e_end keys_panes_e2e
