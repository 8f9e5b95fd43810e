#!/usr/bin/env bash
# The main window's keys in the program as shipped, under its own Xvfb, in a temporary HOME: a
# tool key then a stroke paints; Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y against captures around it; Page
# Up and Page Down zoom and come back; '/' turns the view half a turn and back; H held mirrors
# until released; Return hides the panes with the notice and Escape brings them back; Ctrl+K
# stamps a trail within 4 s and a key clears it; F7, F8, F11 and F12 keep the window's size;
# letters that act only with Ctrl change nothing alone; Ctrl+Q ends with status 0 and leaves the
# preferences file, which the next start reads; with a German language file '-' zooms out, '='
# does nothing, 'ß' picks the crayon and the apostrophe the eraser; a damaged preferences file
# does not stop the start. Exit 77 (skipped) when Xvfb or xdotool is missing.
# Usage: keys_e2e.sh <lumivor> <x11_capture> <work folder>
set -uo pipefail
program=$1
capture=$2
work=$3
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
e2e_begin "$work"
command -v convert >/dev/null || { echo "SKIP: ImageMagick is not installed"; exit 77; }
start_xvfb
program_home "$work"
preferences="$XDG_CONFIG_HOME/Oriskel/Lumivor Studio/Lumivor.prs"
: >app.err

# Two captures alike pixel for pixel.
same_as() { [[ -z "$(changed_box "$1" "$2")" ]]; }
key_then_capture() {  # the key $1, then the steady picture into $2
  focus "$wid"
  x key "$1"
  sleep 0.4
  settled_capture "$wid" "$2" || fail "no steady picture after $1"
}

start_program
wid=$(window_named "Untitled - Lumivor Studio" 30) || { echo "FAIL: the main window never showed"; cat app.err; exit 1; }
gone "Lumivor Studio" 15 || fail "the splash did not close"
focus "$wid"
await_ready "$wid" 20 || fail "the window never settled"
# The pointer cannot leave a window that fills the screen: 'c' gives the canvas the paint cursor
# for every tool, so that the captures show the same pointer whatever the tool and the zoom.
focus "$wid"
x key c
pointer_away "$wid"
settled_capture "$wid" blank.png || fail "no steady picture of the new painting"
read -r window_w window_h <<<"$(identify -format '%w %h' blank.png)"
pane_mask "$window_w" "$window_h"
tool_pane_mask "$window_w" "$window_h"

# ---- A tool key, then a stroke paints.
key_then_capture 2 pencil_key.png
if same_as blank.png pencil_key.png; then pass; else fail "the tool key changed the picture by itself"; fi
stroke "$wid" 300 300 700 420
settled_capture "$wid" stroked.png || fail "no steady picture after the stroke"
if same_as blank.png stroked.png; then fail "the stroke after '2' painted nothing"; else pass; fi

# ---- Undo and redo.
key_then_capture ctrl+z undone.png
if same_as blank.png undone.png; then pass; else fail "Ctrl+Z did not undo the stroke: $(changed_box blank.png undone.png)"; fi
key_then_capture ctrl+shift+z redone.png
if same_as stroked.png redone.png; then pass; else fail "Ctrl+Shift+Z did not redo the stroke"; fi
key_then_capture ctrl+z undone2.png
key_then_capture ctrl+y redone2.png
if same_as stroked.png redone2.png; then pass; else fail "Ctrl+Y did not redo the stroke"; fi

# ---- Letters that act only with Ctrl change nothing alone.
for letter in e k n o p s u y; do
  key_then_capture "$letter" alone.png
  if same_as stroked.png alone.png; then pass; else fail "'$letter' alone changed the picture"; fi
done
if window_named "Save As" 1 >/dev/null || window_named "Open" 1 >/dev/null; then fail "a letter alone opened a dialog"; else pass; fi

# ---- Zoom and the half turn come back where they were.
key_then_capture Page_Up zoomed.png
if same_as stroked.png zoomed.png; then fail "Page Up did not zoom"; else pass; fi
key_then_capture Page_Down unzoomed.png
if same_as stroked.png unzoomed.png; then pass; else fail "Page Down did not come back: $(changed_box stroked.png unzoomed.png)"; fi
key_then_capture slash turned.png
if same_as stroked.png turned.png; then fail "'/' did not turn the view"; else pass; fi
key_then_capture slash turned_back.png
if same_as stroked.png turned_back.png; then pass; else fail "'/' twice did not come back"; fi

# ---- H held mirrors the picture until it is let go.
focus "$wid"
x keydown h
sleep 0.8
timeout 20 "$capture" capture "$wid" mirrored.png >/dev/null 2>&1
x keyup h
sleep 0.6
settled_capture "$wid" unmirrored.png || fail "no steady picture after H"
if same_as stroked.png mirrored.png; then fail "holding H did not mirror the picture"; else pass; fi
if same_as stroked.png unmirrored.png; then pass; else fail "letting H go did not restore the picture"; fi

# ---- Return hides the panes with the notice; Escape shows them again.
key_then_capture Return hidden.png
if same_as stroked.png hidden.png; then fail "Return changed nothing"; else pass; fi
sleep 3
key_then_capture Escape shown.png
sleep 0.5
settled_capture "$wid" shown.png
if same_as stroked.png shown.png; then pass; else fail "Escape did not bring the panes back: $(changed_box stroked.png shown.png)"; fi
key_then_capture Escape shown_again.png
if same_as stroked.png shown_again.png; then pass; else fail "Escape hid something"; fi

# ---- Ctrl+K: stamps within 4 s; the next key clears them.
focus "$wid"
x key ctrl+k
stamped=0
for _ in $(seq 40); do
  timeout 20 "$capture" capture "$wid" trail.png >/dev/null 2>&1
  if ! same_as stroked.png trail.png; then stamped=1; break; fi
  sleep 0.1
done
if ((stamped)); then pass; else fail "Ctrl+K stamped nothing within 4 s"; fi
sleep 1.5
timeout 20 "$capture" capture "$wid" trail_more.png >/dev/null 2>&1
key_then_capture a cleared.png
sleep 0.5
settled_capture "$wid" cleared.png
if same_as stroked.png cleared.png; then pass; else fail "a key did not clear the trail: $(changed_box stroked.png cleared.png)"; fi

# ---- The window's own keys for F7, F8, F11 and F12 stay off.
size_before=$(xdotool getwindowgeometry "$wid" | grep Geometry)
for fkey in F7 F8 F11 F12; do
  focus "$wid"
  x key "$fkey"
  sleep 0.4
  if [[ "$(xdotool getwindowgeometry "$wid" | grep Geometry)" == "$size_before" ]]; then pass; else fail "$fkey changed the window's size"; fi
done

# ---- The toolbox with the crayon, then the eraser: what the German keys below must show.
toolbox="280x290+4+724"
key_then_capture minus crayon.png
convert crayon.png -crop "$toolbox" +repage crayon_box.png
key_then_capture equal eraser.png
convert eraser.png -crop "$toolbox" +repage eraser_box.png

# ---- Ctrl+Q ends the program with status 0 and keeps the preferences.
focus "$wid"
x key 0
settled_capture "$wid" before_quit.png || fail "no steady picture before Ctrl+Q"
x key ctrl+q
# The changed painting asks first: n ends without saving.
await_redrawn "$wid" before_quit.png 10 || fail "no save prompt on Ctrl+Q"
x key n
if ended 20 && [[ $status -eq 0 ]]; then pass; else fail "Ctrl+Q did not end the program with status 0"; fi
if [[ -s "$preferences" ]]; then pass; else fail "no preferences file at $preferences"; fi
cp "$preferences" first.prs 2>/dev/null

# ---- The next start reads them; a damaged file does not stop it.
# A start shows the main window once the splash has gone.
started() { wid=$(window_named "${1:-Untitled} - Lumivor Studio" 30) && gone "Lumivor Studio" 15 && await_ready "$wid" 20; }
# With the German language file, '-' zooms out without Ctrl and '=' does nothing.
printf '\xff\xfeG\0E\0R\0M\0A\0N\0\r\0\n\0' >"$(dirname "$preferences")/Language.txt"
start_program
if started Unbenannt; then pass; else fail "the German start showed no window"; fi
settled_capture "$wid" german.png || fail "no steady picture of the German start"
key_then_capture equal german_equal.png
if same_as german.png german_equal.png; then pass; else fail "'=' did something with the German keyboard"; fi
key_then_capture minus german_minus.png
if same_as german.png german_minus.png; then fail "'-' did not zoom out with the German keyboard"; else pass; fi
# 'ß' picks the crayon and the apostrophe the eraser: the toolbox shows them as the English keys did.
toolbox_shows() {
  convert "$2" -crop "$toolbox" +repage toolbox_now.png
  (($(compare -metric AE -fuzz 10% "$1" toolbox_now.png null: 2>&1) < 50))
}
key_then_capture ssharp german_sharp_s.png
if toolbox_shows crayon_box.png german_sharp_s.png; then pass; else fail "'ß' did not pick the crayon"; fi
key_then_capture apostrophe german_apostrophe.png
if toolbox_shows eraser_box.png german_apostrophe.png; then pass; else fail "the apostrophe did not pick the eraser"; fi
x key alt+F4
if ended 20 && [[ $status -eq 0 ]]; then pass; else fail "Alt+F4 did not end the program with status 0"; fi
head -c 22 first.prs >"$preferences"
rm -f "$(dirname "$preferences")/Language.txt"
start_program
if started; then pass; else fail "a damaged preferences file stopped the start"; fi
x key ctrl+q
ended 20 || fail "the third start did not end"

check_sanitizers
e2e_end keys_e2e
