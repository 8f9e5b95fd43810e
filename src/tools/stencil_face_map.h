#pragma once
// CFaceMap: the affine map from a stencil's widget-image pixels (their centres) to the stencil's
// own unturned frame about its centre, in the units asked for; and a bilinear sample of a
// straight-alpha picture in which transparent neighbours lend no colour.

#include <algorithm>
#include <cmath>

#include "foundation/geometry.h"
#include "imaging/image_nav.h"
#include "imaging/pixel.h"

class CFrisketWidget;

struct CFaceMap {
  float u0 = 0, v0 = 0, du_dx = 1, dv_dx = 0, du_dy = 0, dv_dy = 1;
  // `units_per_pixel` of the stencil's frame per view pixel.
  static CFaceMap ForStencil(const CFrisketWidget& stencil, float units_per_pixel);
  CPointF At(int32_t x, int32_t y) const {
    return CPointF(u0 + du_dx * static_cast<float>(x) + du_dy * static_cast<float>(y),
                   v0 + dv_dx * static_cast<float>(x) + dv_dy * static_cast<float>(y));
  }
};

// The picture at (fx, fy) (pixel centres at integers); 0 beyond one pixel outside it.
inline CPixel SampleStraight(const CImNav& in, float fx, float fy) {
  if (fx < -1.0f || fy < -1.0f || fx > static_cast<float>(in.GetWidth()) || fy > static_cast<float>(in.GetHeight())) return 0;
  const int32_t x0 = static_cast<int32_t>(std::floor(fx)), y0 = static_cast<int32_t>(std::floor(fy));
  const float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
  float a = 0, r = 0, g = 0, b = 0;
  for (int32_t k = 0; k < 4; ++k) {
    const int32_t x = x0 + (k & 1), y = y0 + (k >> 1);
    if (x < 0 || y < 0 || x >= in.GetWidth() || y >= in.GetHeight()) continue;
    const CPixel p = in.Row(y)[x];
    const float w = ((k & 1) ? tx : 1 - tx) * ((k >> 1) ? ty : 1 - ty) * static_cast<float>(PixelAlpha(p));
    a += w;
    r += w * static_cast<float>(PixelRed(p));
    g += w * static_cast<float>(PixelGreen(p));
    b += w * static_cast<float>(PixelBlue(p));
  }
  if (a <= 0.5f) return 0;
  const auto channel = [a](float v) { return static_cast<uint32_t>(std::clamp(std::lround(v / a), 0L, 255L)); };
  const uint32_t alpha = static_cast<uint32_t>(std::clamp(std::lround(a), 0L, 255L));
  return (alpha << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}
