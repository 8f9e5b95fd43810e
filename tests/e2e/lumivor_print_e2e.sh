#!/usr/bin/env bash
# Printing from the program as shipped, under its own Xvfb, in a temporary HOME, with GTK's file
# printer alone: a 360 x 240 picture at 72 ppi is imported and exported; Ctrl+P shows the print
# dialog over the window; "Print to File" with a typed name writes that PDF into HOME: one page,
# one 360 x 240 image, 360 x 240 pt centred across the page, its pixels the export's. Ctrl+P again
# and Escape write nothing, and the window is as it was. Exit 77 (skipped) without Xvfb, xdotool,
# ImageMagick or poppler-utils.
# Usage: lumivor_print_e2e.sh <lumivor> <x11_capture> <work folder>
set -uo pipefail
program=$1
capture=$2
work=$3
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
e2e_begin "$work"
for tool in convert compare pdfinfo pdfimages pdftoppm xwininfo; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
start_xvfb
export NO_AT_BRIDGE=1 GTK_USE_PORTAL=0 SDL_AUDIODRIVER=dummy GTK_PRINT_BACKENDS=file
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"
printed="$HOME/Harbour print.pdf"

wait_for_file() {
  for _ in $(seq $(($2 * 20))); do [[ -s "$1" ]] && return 0; sleep 0.05; done
  return 1
}

convert -size 120x120 xc:'#c03020' xc:'#20a040' xc:'#2040c0' +append \
  \( -size 120x120 xc:'#e0c020' xc:'#8020a0' xc:'#20c0c0' +append \) -append +repage \
  -units PixelsPerInch -density 72 Harbour.png
: >app.err
start_program
wid=$(window_named "Untitled - Lumivor Studio" 30) || { echo "FAIL: the main window never showed"; cat app.err; exit 1; }
focus "$wid"

# ---- The picture is imported, then exported as the reference for the printed pixels.
x key ctrl+i
choose_file "Open" ctrl+l "$work/Harbour.png" || fail "the import dialog did not take the picture"
window_named "Harbour - Lumivor Studio" 20 >/dev/null || fail "the imported picture's name is not in the title"
focus "$wid"
x key ctrl+e
choose_file "Save As" ctrl+a "$work/export.png" || fail "the export dialog did not take the path"
wait_for_file "$work/export.png" 10 || fail "the export wrote nothing"
settled_capture "$wid" before.png || fail "no steady picture of the painting"

# ---- Ctrl+P: the dialog over the window; "Print to File", a typed name, Print.
focus "$wid"
x key ctrl+p
if dialog=$(window_named "Print" 15); then
  pass
  await_ready "$dialog" 20 || fail "the print dialog never took the focus"
  timeout 20 "$capture" capture "$(xwininfo -root | awk '/Window id:/ {print $4}')" dialog.png >/dev/null 2>&1 ||
    fail "no capture of the print dialog"
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  # The dialog's first row is the only printer there is, "Print to File".
  cp ready.png print_before.png
  x mousemove --window "$dialog" 83 86 click 1
  await_redrawn "$dialog" print_before.png 5 || fail "the print dialog did not settle after choosing the printer"
  x mousemove --window "$dialog" 110 $((HEIGHT - 221)) click 1
  choose_file "Select a filename" ctrl+a "Harbour print.pdf" || fail "the file printer's name dialog did not close"
  dialog=$(window_named "Print" 5) && x mousemove --window "$dialog" $((WIDTH - 60)) $((HEIGHT - 30)) click 1
  gone "Print" 15 || fail "the print dialog stayed"
  if wait_for_file "$printed" 20; then pass; else fail "nothing was printed to $printed"; ls -la "$HOME"; fi
else
  fail "Ctrl+P showed no print dialog"
fi

# ---- The PDF: one page, the picture once at its own pixels, 5 x 3 1/3 in, centred across.
if [[ -s "$printed" ]]; then
  pages=$(pdfinfo "$printed" | awk '/^Pages:/ {print $2}')
  if [[ "$pages" == 1 ]]; then pass; else fail "the PDF has '$pages' pages"; fi
  page_width=$(pdfinfo "$printed" | awk '/^Page size:/ {print $3}')
  images=$(pdfimages -list "$printed" | tail -n +3)
  if [[ $(wc -l <<<"$images") == 1 ]] && read -r _ _ type width height _ <<<"$images" &&
    [[ "$type $width $height" == "image 360 240" ]]; then
    pass
  else
    fail "expected one 360 x 240 image, pdfimages lists: $images"
  fi
  pdftoppm -r 72 -png -singlefile "$printed" page
  read -r w h px _ <<<"$(convert page.png -fuzz 1% -trim -format '%w %h %X %Y' info: | tr -d '+')"
  if ((w >= 359 && w <= 361 && h >= 239 && h <= 241)); then pass; else fail "the picture is ${w}x${h} pt"; fi
  if awk -v x="$px" -v w="$w" -v p="$page_width" 'BEGIN { d = x + w / 2 - p / 2; exit !(d <= 1 && d >= -1) }'; then
    pass
  else
    fail "the picture at x $px, $w wide, is not centred on a page $page_width pt wide"
  fi
  # At five times the size each cell is a block of 5 x 5 pixels: the middle of each is the cell,
  # away from the blend where the page's raster cuts a cell.
  pdftoppm -r 360 -png -singlefile "$printed" large
  convert large.png -fuzz 1% -trim +repage -sample 360x240 printed_cells.png
  differ=$(compare -metric AE -fuzz 2% export.png printed_cells.png null: 2>&1)
  if [[ "$differ" =~ ^[0-9]+$ ]] && ((differ <= 360)); then pass; else fail "the printed pixels differ from the export's: $differ"; fi
fi

# ---- Ctrl+P again, then Escape: nothing written, the program and its window as they were.
pdfs_before=$(find "$HOME" -name '*.pdf' | wc -l)
focus "$wid"
x key ctrl+p
if dialog=$(window_named "Print" 15); then
  focus "$dialog"
  await_ready "$dialog" 20 || fail "the second print dialog never took the focus"
  x key Escape
  if gone "Print" 10; then pass; else fail "Escape did not close the print dialog"; fi
else
  fail "the second Ctrl+P showed no print dialog"
fi
await_ready "$wid" 20 || fail "the focus did not come back to the window after the cancelled print"
if [[ $(find "$HOME" -name '*.pdf' | wc -l) == "$pdfs_before" ]]; then pass; else fail "the cancelled print wrote a file"; fi
if kill -0 "$app_pid" 2>/dev/null; then pass; else fail "the program ended after the cancelled print"; fi
settled_capture "$wid" after.png || fail "no steady picture after the cancelled print"
if [[ "$(compare -metric AE before.png after.png null: 2>&1)" == "0" ]]; then pass; else
  fail "the window changed after the cancelled print"
fi

kill -TERM "$app_pid"
ended 20 || fail "the program did not end on SIGTERM"
check_sanitizers
e2e_end lumivor_print_e2e
