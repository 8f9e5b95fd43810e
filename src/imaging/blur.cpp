/*
 * Checks that a navigator is locked and holds 32-bit words, sizes one scratch for the longest line
 * and hands groups of lines to BlurLines, which filters them in place. The entry points that take
 * an image wrap it in a navigator and pass on to their navigator twin, and the 16-bit ones meet in
 * BlurWords. The ARGB vertical blur is built on top of these: it spreads the channels into a
 * temporary image, blurs that twice and merges the top bytes back.
 */
#include "imaging/blur.h"

#include <algorithm>
#include <cstddef>

#include "imaging/blur_lines.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "imaging/pixel_op_support.h"

namespace {

// The lanes of the widest group (sixteen columns) of one half or of both.
int32_t LanesOf(CBlurHalf half) { return half == CBlurHalf::kBoth ? 32 : 16; }

CBlurHalf HalfOf(int32_t half) { return half == 0 ? CBlurHalf::kLow : CBlurHalf::kHigh; }

bool IsWordNavLocked(const CImNavBase* nav) { return nav && nav->IsLocked() && nav->GetBytesPerPixel() == 4; }

// Rows (when asked) in groups of eight, then columns in groups of sixteen and of four, the rest
// one by one.
int32_t BlurWords(CImNavBase* nav, float radius, CBlurHalf half, bool rows) {
  if (!IsWordNavLocked(nav)) return 0;
  const int32_t width = nav->GetWidth();
  const int32_t height = nav->GetHeight();
  if (width <= 0 || height <= 0) return 1;
  const CBlurParams params = GetBlurParams(radius);
  // The row pass needs room for a line of width elements; a columns-only blur holds no more than
  // height.
  const int32_t longest = rows ? std::max(width, height) : height;
  CBlurScratch scratch(longest, params.stride, LanesOf(half));
  if (!scratch.IsReady()) return 0;
  auto* first = reinterpret_cast<uint32_t*>(nav->GetFirstPixel());
  const ptrdiff_t step = nav->GetPixelStride();
  if (rows) {
    int32_t y = 0;
    for (; y + 8 <= height; y += 8) BlurLines(first + y * step, width, params, {false, half, 8, step}, scratch);
    for (; y < height; ++y) BlurLines(first + y * step, width, params, {false, half, 1, step}, scratch);
  }
  int32_t x = 0;
  // x carries on from one group size to the next, so no column is filtered twice: width 23 takes
  // one group of 16, one of 4 and three single columns.
  for (const int32_t group : {16, 4, 1})
    for (; x + group <= width; x += group) BlurLines(first + x, height, params, {true, half, group, step}, scratch);
  return 1;
}

// The negated comparison makes NaN count as negligible too.
bool IsNegligible(float radius) { return !(radius >= 1e-6f); }

}  // namespace

int32_t BlurImNav16(CImNavBase* nav, float radius, int32_t half) {
  if (IsNegligible(radius)) return 1;
  return BlurWords(nav, radius, HalfOf(half), true);
}

int32_t BlurImage16(CImageBase* image, float radius, int32_t half) {
  if (IsNegligible(radius)) return 1;
  CImNav nav(image);
  return BlurImNav16(&nav, radius, half);
}

int32_t BlurImNav16Vertical(CImNavBase* nav, float radius, int32_t half) {
  return BlurWords(nav, radius, HalfOf(half), false);
}

int32_t BlurImage16Vertical(CImageBase* image, float radius, int32_t half) {
  CImNav nav(image);
  return BlurImNav16Vertical(&nav, radius, half);
}

int32_t BlurImNavPairsVertical(CImNavBase* nav, float radius) {
  if (IsNegligible(radius)) return 1;
  return BlurWords(nav, radius, CBlurHalf::kBoth, false);
}

int32_t BlurImagePairsVertical(CImageBase* image, float radius) {
  if (IsNegligible(radius)) return 1;
  CImNav nav(image);
  return BlurImNavPairsVertical(&nav, radius);
}

// Red and blue travel together as the two halves of a temporary word, then green alone, each
// channel spread to 16 bits (x 257) so that the passes keep their precision.
int32_t BlurImNavVertical(CImNavBase* nav, float radius) {
  if (!IsWordNavLocked(nav)) return 0;
  const int32_t width = nav->GetWidth();
  const int32_t height = nav->GetHeight();
  if (width <= 0 || height <= 0) return 1;
  CImage temp(width, height);
  CImNav work(&temp);
  if (!work.IsLocked()) return 0;
  for (int32_t y = 0; y < height; ++y) {
    const CPixel* p = RowOf<CPixel>(nav, y);
    CPixel* t = work.Row(y);
    for (int32_t x = 0; x < width; ++x) {
      // A pixel 0xFF204060 gives rb 0x00200060 and the word 0x20206060: red fills the high half,
      // blue the low one.
      const uint32_t rb = p[x] & kPixelRB;
      t[x] = rb | (rb << 8);
    }
  }
  if (BlurImNavPairsVertical(&work, radius) == 0) return 0;
  for (int32_t y = 0; y < height; ++y) {
    CPixel* p = RowOf<CPixel>(nav, y);
    CPixel* t = work.Row(y);
    for (int32_t x = 0; x < width; ++x) {
      // Alpha and green are picked out before the pixel is rewritten. The temporary word is then
      // reused for them, with green (0x40 becomes 0x4040) in the low half, which is the half the
      // next pass filters.
      const uint32_t ag = p[x] & kPixelAG;
      p[x] = ag | ((t[x] >> 8) & kPixelRB);
      t[x] = ag | (ag >> 8);
    }
  }
  if (BlurImNav16Vertical(&work, radius, 0) == 0) return 0;
  for (int32_t y = 0; y < height; ++y) {
    CPixel* p = RowOf<CPixel>(nav, y);
    const CPixel* t = work.Row(y);
    for (int32_t x = 0; x < width; ++x) p[x] = (p[x] & 0xFFFF00FFu) | (t[x] & 0x0000FF00u);
  }
  return 1;
}

int32_t BlurImageVertical(CImageBase* image, float radius, const CRect* rect) {
  CImNav nav(image, rect);
  return BlurImNavVertical(&nav, radius);
}
