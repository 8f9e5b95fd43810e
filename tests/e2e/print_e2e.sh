#!/usr/bin/env bash
# The print drawing on the desktop under its own Xvfb: a 300 x 200 picture of six coloured blocks at
# 100 cells per inch, exported through GTK's print operation to a PDF. Poppler reads it back: one
# page holding one 300 x 200 image, which at 72 dpi is 216 x 144 pixels (3 x 2 in), centred across
# the page, each block in its own colour. An export into a missing folder fails with a reason.
# Exit 77 (skipped) without Xvfb, xdotool or poppler-utils.
# Usage: print_e2e.sh <print_e2e_app> <work folder>
set -uo pipefail
program=$1
work=$2
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
e2e_begin "$work"
for tool in pdfinfo pdfimages pdftoppm convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
start_xvfb 1024x768
export NO_AT_BRIDGE=1 GTK_USE_PORTAL=0

: >app.err
out=$(timeout 60 "$program" "$work/blocks.pdf" 2>>app.err)
if [[ "$out" == "PRINTED" ]]; then pass; else fail "the export answered '$out'"; cat app.err; fi
[[ -s blocks.pdf ]] || { fail "no PDF was written"; e2e_end print_e2e; exit 1; }

pages=$(pdfinfo blocks.pdf | awk '/^Pages:/ {print $2}')
if [[ "$pages" == 1 ]]; then pass; else fail "the PDF has '$pages' pages"; fi
page_width=$(pdfinfo blocks.pdf | awk '/^Page size:/ {print $3}')

# Two heading lines, then one line per image: the picture once, at its own size, with no mask.
images=$(pdfimages -list blocks.pdf | tail -n +3)
if [[ $(wc -l <<<"$images") == 1 ]] && read -r _ _ type width height _ <<<"$images" &&
  [[ "$type $width $height" == "image 300 200" ]]; then
  pass
else
  fail "expected one 300 x 200 image, pdfimages lists: $images"
fi

pdftoppm -r 72 -png -singlefile blocks.pdf page
read -r w h x y <<<"$(convert page.png -fuzz 1% -trim -format '%w %h %X %Y' info: | tr -d '+')"
if ((w >= 215 && w <= 217 && h >= 143 && h <= 145)); then pass; else fail "the picture is ${w}x${h} at 72 dpi"; fi
# Its middle against the page's, in points (one pixel is one point at 72 dpi).
if awk -v x="$x" -v w="$w" -v p="$page_width" 'BEGIN { d = x + w / 2 - p / 2; exit !(d <= 1 && d >= -1) }'; then
  pass
else
  fail "the picture at x $x, $w wide, is not centred on a page $page_width pt wide"
fi
expected=("255,0,0" "0,255,0" "0,0,255" "255,255,0" "255,0,255" "0,255,255")
for i in 0 1 2 3 4 5; do
  px=$((x + (2 * (i % 3) + 1) * w / 6))
  py=$((y + (2 * (i / 3) + 1) * h / 4))
  got=$(convert page.png -format "%[pixel:p{$px,$py}]" info: | sed 's/^s*rgba*(\(.*\))$/\1/')
  if [[ "$got" == "${expected[$i]}" ]]; then pass; else fail "block $i at ($px, $py) is ($got), not (${expected[$i]})"; fi
done

# A file that cannot be written is a failure with the print system's reason, never a success.
out=$(timeout 60 "$program" "$work/no such folder/blocks.pdf" 2>>app.err)
if [[ "$out" == "FAILED 2 "?* ]]; then pass; else fail "an export into a missing folder answered '$out'"; fi

check_sanitizers
e2e_end print_e2e
