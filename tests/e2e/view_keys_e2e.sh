#!/usr/bin/env bash
# More of the main window's keys in the program as shipped, under its own Xvfb, in a temporary
# HOME: Ctrl+N shows the new-canvas dialog and Ctrl+O asks for a painting (the other document keys
# are driven by the program's own scripts); '+' and Ctrl+'=' zoom in and Ctrl+'-' comes back; D
# fits the view, and a second D keeps it; V held mirrors until released; Shift+Right widens the
# next stroke and Shift+Left narrows it again; Shift+Up and Shift+Down move the pressure setting
# and back; F shows the stencil picker and hides it again; Ctrl+C and Ctrl+V change nothing; C
# swaps the tool-head outline for the paint cursor and back. Exit 77 (skipped) when Xvfb, xdotool
# or ImageMagick is missing.
# Usage: view_keys_e2e.sh <lumivor> <x11_capture> <work folder>
set -uo pipefail
program=$1
capture=$2
work=$3
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
e2e_begin "$work"
command -v convert >/dev/null || { echo "SKIP: ImageMagick is not installed"; exit 77; }
start_xvfb 1280x1024
program_home "$work"
: >app.err

# The tool settings pane's pressure dial at 1280x1024 (top of the pane on the left edge).
pressure_dial="80x90+0+325"

same_as() { [[ -z "$(changed_box "$1" "$2")" ]]; }
# The rectangle $3 of two pictures alike, but for the few pixels a dial's edge may differ by when
# its value comes back through float steps.
crop_same() {
  convert "$1" -crop "$3" +repage crop_a.png
  convert "$2" -crop "$3" +repage crop_b.png
  (($(compare -metric AE -fuzz 10% crop_a.png crop_b.png null: 2>&1) < 12))
}
key_then_capture() {  # the key $1, then the steady picture into $2 (once it differs from $3, up to $4 s)
  focus "$wid"
  x key "$1"
  await_redrawn "$wid" "$3" "${4:-3}" || true
  settled_capture "$wid" "$2" || fail "no steady picture after $1"
}
# The height of what a stroke along the row $1 changed against the picture $2.
stroke_height() {
  local box h
  stroke "$wid" 400 "$1" 900 "$1"
  settled_capture "$wid" after_stroke.png
  box=$(changed_box "$2" after_stroke.png)
  read -r _ h _ _ <<<"${box//[x+]/ } 0 0 0 0"
  cp after_stroke.png "$3"
  echo "$h"
}
# The key $1 raises the file dialog titled $2, which Escape closes.
asks_for_file() {
  focus "$wid"
  x key "$1"
  if dialog=$(window_named "$2" 15); then
    pass
    await_ready "$dialog" 20 || fail "the dialog of $1 never took the focus"
    x key Escape
    gone "$2" 15 || fail "the dialog of $1 did not close"
    await_ready "$wid" 20 || fail "the window did not take the focus back after the dialog of $1"
  else
    fail "$1 raised no '$2' dialog"
  fi
}

start_program
wid=$(window_named "Untitled - Lumivor Studio" 30) || { echo "FAIL: the main window never showed"; cat app.err; exit 1; }
gone "Lumivor Studio" 15 || fail "the splash did not close"
await_ready "$wid" 20 || fail "the window never settled"
focus "$wid"
x key c
pointer_away "$wid"
settled_capture "$wid" blank.png || fail "no steady picture of the new painting"
read -r window_w window_h <<<"$(identify -format '%w %h' blank.png)"
pane_mask "$window_w" "$window_h"
tool_pane_mask "$window_w" "$window_h"
E2E_PANE_MASK="$E2E_PANE_MASK 160x140+1120+610"
# ---- On the new, unchanged painting Ctrl+N shows the new-canvas dialog, which Escape closes, and
# Ctrl+O asks for a painting at once.
settled_capture "$wid" before_new.png
key_then_capture ctrl+n new_canvas.png before_new.png 10
if same_as before_new.png new_canvas.png; then fail "Ctrl+N showed no new-canvas dialog"; else pass; fi
# The first Escape leaves the dialog's size field, the second closes the dialog.
x key Escape
sleep 0.3
key_then_capture Escape no_new.png new_canvas.png 10
if same_as before_new.png no_new.png; then pass; else fail "Escape did not close the new-canvas dialog"; fi
asks_for_file ctrl+o Open

stroke "$wid" 400 300 900 300
settled_capture "$wid" painted.png || fail "no steady picture after the first stroke"

# ---- Zoom in and out by the keys, back where it was.
key_then_capture plus zoomed.png painted.png
if same_as painted.png zoomed.png; then fail "'+' did not zoom"; else pass; fi
key_then_capture ctrl+minus unzoomed.png zoomed.png
if same_as painted.png unzoomed.png; then pass; else fail "Ctrl+'-' did not come back: $(changed_box painted.png unzoomed.png)"; fi
key_then_capture ctrl+equal zoomed2.png unzoomed.png
if same_as zoomed.png zoomed2.png; then pass; else fail "Ctrl+'=' did not zoom as '+' did"; fi
key_then_capture ctrl+minus unzoomed2.png zoomed2.png

# ---- D fits the view; again it stays.
key_then_capture Page_Up far.png unzoomed2.png
key_then_capture d fitted.png far.png
if same_as far.png fitted.png; then fail "D did not fit the zoomed view"; else pass; fi
key_then_capture d fitted2.png fitted.png
if same_as fitted.png fitted2.png; then pass; else fail "a second D moved the view"; fi
cp fitted2.png view.png

# ---- V held mirrors until released.
focus "$wid"
x keydown v
sleep 0.8
timeout 20 "$capture" capture "$wid" mirrored.png >/dev/null 2>&1
x keyup v
await_redrawn "$wid" mirrored.png 3
settled_capture "$wid" unmirrored.png
if same_as view.png mirrored.png; then fail "holding V did not mirror the picture"; else pass; fi
if same_as view.png unmirrored.png; then pass; else fail "letting V go did not restore the picture"; fi

# ---- Shift+Right widens the next stroke, Shift+Left narrows it.
focus "$wid"
settled_capture "$wid" before_widths.png
normal=$(stroke_height 450 before_widths.png normal.png)
for _ in 1 2 3; do x key shift+Right; sleep 0.1; done
wide=$(stroke_height 560 normal.png wide.png)
for _ in 1 2 3 4 5 6; do x key shift+Left; sleep 0.1; done
narrow=$(stroke_height 670 wide.png narrow.png)
if ((wide > normal && narrow < wide && narrow > 0)); then
  pass
else
  fail "strokes $normal high, then $wide after Shift+Right, $narrow after Shift+Left"
fi

# ---- Shift+Up and Shift+Down move the pressure setting and back.
settled_capture "$wid" before_level.png
key_then_capture shift+Up level_up.png before_level.png
if crop_same before_level.png level_up.png "$pressure_dial"; then fail "Shift+Up left the pressure as it was"; else pass; fi
key_then_capture shift+Down level_back.png level_up.png
if crop_same before_level.png level_back.png "$pressure_dial"; then pass; else fail "Shift+Down did not bring the pressure back"; fi

# ---- F shows the stencil picker and hides it again.
key_then_capture f picker.png level_back.png
if same_as level_back.png picker.png; then fail "F showed no stencil picker"; else pass; fi
key_then_capture f no_picker.png picker.png
if same_as level_back.png no_picker.png; then pass; else fail "F again did not hide the stencil picker: $(changed_box level_back.png no_picker.png)"; fi

# ---- Ctrl+C and Ctrl+V change nothing.
for key in ctrl+c ctrl+v; do
  key_then_capture "$key" after_copy.png no_picker.png
  if same_as no_picker.png after_copy.png; then pass; else fail "$key changed the picture"; fi
done

# ---- C swaps the tool-head outline and the paint cursor, on the canvas under the pointer.
x mousemove --window "$wid" 640 800
settled_capture "$wid" cursor_a.png
key_then_capture c cursor_b.png cursor_a.png
if same_as cursor_a.png cursor_b.png; then fail "C did not change the pointer's look"; else pass; fi
key_then_capture c cursor_c.png cursor_b.png
if same_as cursor_a.png cursor_c.png; then pass; else fail "C twice did not bring the first look back"; fi

x key ctrl+q
await_redrawn "$wid" cursor_c.png 10 || fail "no save prompt on Ctrl+Q"
x key n
if ended 20 && [[ $status -eq 0 ]]; then pass; else fail "the program did not end with 0"; fi
check_sanitizers
e2e_end view_keys_e2e
