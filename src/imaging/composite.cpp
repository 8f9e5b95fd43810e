/*
 * Blends a colour into single pixels and multiplies images pixel by pixel. The coverage blends
 * weigh the colour by an alpha, while the "over" blends also look at the alpha of the pixel below
 * and choose between a plain store, CoverageBlend and OverComposite. The two global pointers start
 * at the coverage pair. MultiplyImages checks and locks whole images and hands their navigators to
 * MultiplyImNav, which runs MultiplyPixel over the shared area.
 */
#include "imaging/composite.h"

#include <algorithm>

#include "imaging/image_base.h"
#include "imaging/image_nav.h"

BlendPixelFn gBlendPixel = BlendColourOntoPixel;
BlendPixelAlphaFn gBlendPixelAlpha = BlendColourOntoPixelAlpha;

void BlendColourOntoPixel(CPixel* pixel, CPixel colour) { BlendColourOntoPixelAlpha(pixel, PixelAlpha(colour), colour); }

void BlendColourOntoPixelAlpha(CPixel* pixel, uint32_t alpha, CPixel colour) {
  if (alpha == 0) return;
  *pixel = alpha == 255 ? colour : CoverageBlend(*pixel, colour, alpha);
}

void BlendPixelOver(CPixel* pixel, CPixel colour) {
  const uint32_t alpha = PixelAlpha(colour);
  if (alpha == 0) return;
  // With nothing visible below, the colour is stored whole, its own alpha included; mixing would
  // pull in the hidden pixel's colour bytes.
  if (alpha == 255 || PixelAlpha(*pixel) == 0) {
    *pixel = colour;
    return;
  }
  *pixel = PixelAlpha(*pixel) == 255 ? CoverageBlend(*pixel, colour, alpha) : OverComposite(colour, alpha, *pixel);
}

void BlendPixelOverAlpha(CPixel* pixel, uint32_t alpha, CPixel colour) {
  if (alpha == 0) return;
  if (alpha == 255) {
    *pixel = colour;
    return;
  }
  const uint32_t below = PixelAlpha(*pixel);
  // The given alpha takes the place of the colour's own alpha byte, since it is the weight here:
  // 128 stores 0x80 in the top byte.
  if (below == 0) *pixel = (colour & kPixelRGB) | (alpha << 24);
  else if (below == 255) *pixel = CoverageBlend(*pixel, colour, alpha);
  else *pixel = OverComposite(colour, alpha, *pixel);
}

namespace {

bool IsPixelNav(const CImNavBase* nav) { return nav && nav->IsLocked() && nav->GetBytesPerPixel() == 4; }

// The product of the top (o) over the bottom (t), shown by the top's alpha.
inline CPixel MultiplyPixel(CPixel o, CPixel t) {
  const uint32_t a = PixelAlpha(o);
  if (a == 0) return t;
  CPixel out = t & kPixelAlpha;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int32_t top = static_cast<int32_t>((o >> shift) & 0xFF);
    const int32_t bottom = static_cast<int32_t>((t >> shift) & 0xFF);
    // The + 1 lets a white top leave the bottom exact: 256 x 200 >> 8 is 200, where 255 x 200 >> 8
    // would give 199.
    const int32_t m = ((top + 1) * bottom) >> 8;
    const int32_t v = a == 255 ? m : LerpByte(bottom, m, static_cast<int32_t>(a));
    out |= static_cast<CPixel>(v) << shift;
  }
  return out;
}

}  // namespace

gResult MultiplyImNav(CImNavBase* output, CImNavBase* top, CImNavBase* bottom) {
  if (!IsPixelNav(output) || !IsPixelNav(top) || !IsPixelNav(bottom)) return kResultBadParameter;
  const int32_t width = std::min({output->GetWidth(), top->GetWidth(), bottom->GetWidth()});
  const int32_t height = std::min({output->GetHeight(), top->GetHeight(), bottom->GetHeight()});
  for (int32_t y = 0; y < height; ++y) {
    CPixel* out = reinterpret_cast<CPixel*>(output->RowBytes(y));
    const CPixel* o = reinterpret_cast<const CPixel*>(top->RowBytes(y));
    const CPixel* t = reinterpret_cast<const CPixel*>(bottom->RowBytes(y));
    // Both source pixels are read before the store, so the output may be the top or the bottom
    // itself.
    for (int32_t x = 0; x < width; ++x) out[x] = MultiplyPixel(o[x], t[x]);
  }
  return kResultSuccess;
}

gResult MultiplyImages(CImageBase* output, CImageBase* top, CImageBase* bottom) {
  for (CImageBase* image : {output, top, bottom}) {
    if (!image || !image->IsValid()) return kResultBadParameter;
  }
  CImNav outputNav(output);
  CImNav topNav(top);
  CImNav bottomNav(bottom);
  if (!outputNav.IsLocked() || !topNav.IsLocked() || !bottomNav.IsLocked()) return kResultOutOfMemory;
  return MultiplyImNav(&outputNav, &topNav, &bottomNav);
}
