/*
 * Maps each pixel of a target area back into the source picture and blends the four source pixels
 * around that point, so the turned picture has no holes. DrawImageRotatedEx takes the area from
 * RotatedBounds, works out one start position and the 16.16 steps in floats, then walks the rows
 * by integer addition. DrawRotatedRow steps along a row and asks SampleRotated for each pixel.
 */
#include "widgets/rotated_drawing.h"

#include <algorithm>
#include <cmath>

#include "imaging/composite.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"

namespace {

CPixel PixelOf(const CSourcePixels& s, int64_t x, int64_t y) {
  if (x < 0 || y < 0 || x >= s.width || y >= s.height) return 0;
  return reinterpret_cast<const CPixel*>(s.first + y * s.byte_stride)[x];
}

CPixel Colour(CPixel p) { return p & kPixelRGB; }

// Blends each 8-bit channel by f/256. With f at most 255 the second pixel is approached but not
// reached: from 0 to 255, f = 128 gives 127 and f = 255 gives 254.
CPixel Lerp(CPixel a, CPixel b, int32_t f) {
  CPixel out = 0;
  for (int32_t shift = 0; shift < 32; shift += 8) {
    const int32_t ca = static_cast<int32_t>((a >> shift) & 0xFF);
    const int32_t cb = static_cast<int32_t>((b >> shift) & 0xFF);
    out |= static_cast<CPixel>((ca + (((cb - ca) * f) >> 8)) & 0xFF) << shift;
  }
  return out;
}

// Nearest integer of a finite value held to a range that no 16.16 walk overflows.
int64_t Fixed(float v) { return static_cast<int64_t>(std::nearbyint(std::clamp(v * 65536.0f, -1e15f, 1e15f))); }

}  // namespace

bool RotatedBounds(float cx, float cy, float hw, float hh, float s, float c, float wt, float ht, CRect& rect) {
  // Opposite corners mirror each other about the centre, so two corners give the whole extent.
  // With hw = 10, hh = 5 and a quarter turn (s = 1, c = 0), ex is 5 and ey is 10.
  const float ex = std::max(std::fabs(hw * c - hh * s), std::fabs(-hw * c - hh * s));
  const float ey = std::max(std::fabs(hh * c + hw * s), std::fabs(hh * c - hw * s));
  if (!std::isfinite(cx + cy + ex + ey)) return false;
  auto side = [](float v, float limit) { return static_cast<int32_t>(std::nearbyint(std::clamp(v, 0.0f, limit))); };
  rect = CRect(side(cx - ex - 2.0f, wt), side(cy - ey - 2.0f, ht), side(cx + ex + 2.0f, wt), side(cy + ey + 2.0f, ht));
  return true;
}

CPixel SampleRotated(const CSourcePixels& source, int64_t u, int64_t v) {
  const int64_t ix = u >> 16;
  const int64_t iy = v >> 16;
  // Index -1 is let through because its right or lower neighbour can be a real pixel, which gives
  // the edge a soft step.
  if (ix < -1 || iy < -1 || ix >= source.width || iy >= source.height) return 0;
  const int32_t fx = static_cast<int32_t>((u >> 8) & 0xFF);
  const int32_t fy = static_cast<int32_t>((v >> 8) & 0xFF);
  CPixel r = PixelOf(source, ix, iy);
  CPixel u1 = PixelOf(source, ix + 1, iy);
  CPixel q = PixelOf(source, ix, iy + 1);
  CPixel s = PixelOf(source, ix + 1, iy + 1);
  // A transparent pixel takes the colour of its neighbour in the row and keeps alpha 0, so only
  // coverage fades. Rows are settled first; a row transparent throughout then copies its colours
  // from the other row, which by that time holds usable colours in both places.
  const bool ar = PixelAlpha(r) > 0, au = PixelAlpha(u1) > 0, aq = PixelAlpha(q) > 0, as = PixelAlpha(s) > 0;
  if (ar && !au) {
    u1 = Colour(r);
  } else if (!ar) {
    if (!au && !aq && !as) return 0;
    r = Colour(u1);
  }
  if (!aq) {
    q = Colour(s);
  } else if (!as) {
    s = Colour(q);
  }
  if (!ar && !au) {
    r = Colour(q);
    u1 = Colour(s);
  }
  if (!aq && !as) {
    q = Colour(r);
    s = Colour(u1);
  }
  return Lerp(Lerp(r, u1, fx), Lerp(q, s, fx), fy);
}

void DrawRotatedRow(CPixel* row, int32_t count, const CSourcePixels& source, int64_t u, int64_t v, int64_t du,
                    int64_t dv, int32_t composite) {
  for (int32_t i = 0; i < count; ++i, u += du, v += dv) {
    const CPixel sample = SampleRotated(source, u, v);
    if (composite) {
      BlendPixelOver(&row[i], sample);
    } else {
      row[i] = sample;
    }
  }
}

gResult DrawImageRotatedEx(CImage* target, CImage* source, float angle, float scale, float centre_x, float centre_y,
                           CRect* touched, int32_t composite) {
  CRect rect;
  if (touched) *touched = rect;
  if (!target || !source) return kResultOutOfMemory;
  const float wt = static_cast<float>(target->GetWidth());
  const float ht = static_cast<float>(target->GetHeight());
  const int32_t ws = source->GetWidth();
  const int32_t hs = source->GetHeight();
  const float s = std::sin(angle);
  const float c = std::cos(angle);
  // A zero scale makes this infinite, which the test below turns into an early success.
  const float inv = 1.0f / scale;
  const float cx = centre_x * wt;
  const float cy = centre_y * ht;
  const float hw = scale * static_cast<float>(ws) * 0.5f;
  const float hh = scale * static_cast<float>(hs) * 0.5f;
  // Any value that is not a number leaves nothing to draw.
  if (!std::isfinite(inv) || !RotatedBounds(cx, cy, hw, hh, s, c, wt, ht, rect)) return kResultSuccess;
  if (touched) *touched = rect;
  if (rect.left >= rect.right || rect.top >= rect.bottom) return kResultSuccess;
  const CPoint origin = target->GetOrigin();
  const CRect local = rect.SubtractPoint(origin);
  CImNav out(target, &local);
  CImNav in(source);
  if (!out.IsLocked() || !in.IsLocked()) return kResultOutOfMemory;
  const CSourcePixels pixels{in.GetFirstPixel(), in.GetByteStride(), in.GetWidth(), in.GetHeight()};
  const float dx = static_cast<float>(rect.left) - cx;
  const float dy = static_cast<float>(rect.top) - cy;
  // Source position of the area's top left pixel: its offset from the centre is turned, divided by
  // the scale and added to the source's middle. Pixel indices are whole numbers, so a source 100
  // wide has its middle at 49.5.
  int64_t u = Fixed((static_cast<float>(ws) * 0.5f - 0.5f) + (dx * c - dy * s) * inv);
  int64_t v = Fixed((static_cast<float>(hs) * 0.5f - 0.5f) + (dx * s + dy * c) * inv);
  // Source movement for one column right (du_x, dv_x) and one row down (du_y, dv_y). At scale 2
  // and angle 0 a column adds 32768, half a source pixel.
  const int64_t du_x = Fixed(c * inv), dv_x = Fixed(s * inv), du_y = Fixed(-s * inv), dv_y = Fixed(c * inv);
  for (int32_t y = 0; y < out.GetHeight(); ++y, u += du_y, v += dv_y) {
    DrawRotatedRow(out.Row(y), out.GetWidth(), pixels, u, v, du_x, dv_x, composite);
  }
  return kResultSuccess;
}

gResult DrawImageRotated(CImage* target, CImage* source, float angle, float scale, float centre_x, float centre_y,
                         CRect* touched) {
  return DrawImageRotatedEx(target, source, angle, scale, centre_x, centre_y, touched, 1);
}
