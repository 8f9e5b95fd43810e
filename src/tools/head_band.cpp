#include "tools/head_band.h"

#include <algorithm>
#include <cmath>

#include "foundation/geometry.h"

namespace {

constexpr float kPi = 3.14159265f;

uint32_t Grey(uint32_t c) {
  const uint32_t r = ((c >> 16) & 0xFF) / 2 + 120;
  const uint32_t g = ((c >> 8) & 0xFF) / 2 + 120;
  const uint32_t b = (c & 0xFF) / 2 + 128;
  return (c & 0xFF000000) | (r << 16) | (g << 8) | b;
}

uint32_t Blend(uint32_t over, uint32_t under, int32_t a) {
  uint32_t out = under & 0xFF000000;
  for (int32_t shift = 0; shift < 24; shift += 8) {
    const int32_t o = static_cast<int32_t>((over >> shift) & 0xFF);
    const int32_t u = static_cast<int32_t>((under >> shift) & 0xFF);
    out |= static_cast<uint32_t>((o * a + u * (255 - a) + 127) / 255) << shift;
  }
  return out;
}

// Every pixel of the clip, the target and the box (relative to (cx, cy)) whose band offset, from
// `offset`, lies inside the band; outward points away from the shape's centre, `mid` from (cx, cy).
template <class Offset>
void DrawBand(const CHeadTarget& target, const CClipI& clip, float cx, float cy, const CBoxF& box, CPointF mid,
              const CHeadLights& lights, Offset offset) {
  const int32_t x0 = std::max({clip.left, 0, static_cast<int32_t>(std::floor(cx + box.left))});
  const int32_t y0 = std::max({clip.top, 0, static_cast<int32_t>(std::floor(cy + box.top))});
  const int32_t x1 = std::min({clip.right, target.width, static_cast<int32_t>(std::ceil(cx + box.right)) + 1});
  const int32_t y1 = std::min({clip.bottom, target.height, static_cast<int32_t>(std::ceil(cy + box.bottom)) + 1});
  for (int32_t y = y0; y < y1; ++y) {
    uint32_t* row = target.first + static_cast<int64_t>(y) * target.stride;
    for (int32_t x = x0; x < x1; ++x) {
      const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
      const float t = offset(dx, dy);
      if (!(std::fabs(t) < kHeadBandHalf)) continue;
      const float mx = dx - mid.x, my = dy - mid.y;
      const float len = std::sqrt(mx * mx + my * my);
      const float ox = len > 0.0f ? mx / len : 0.0f, oy = len > 0.0f ? my / len : 0.0f;
      row[x] = BandPixel(row[x], t, ox, oy, lights);
    }
  }
}

}  // namespace

uint32_t BandPixel(uint32_t pixel, float t, float ox, float oy, const CHeadLights& lights) {
  const float q = t * kPi / (2.0f * kHeadBandHalf);
  const CNormal n{std::sin(q) * ox, std::sin(q) * oy, -std::cos(q)};
  const uint32_t shaded = ShadeWithLights(lights.lights, lights.count, Grey(pixel), n, 0);
  const int32_t a = std::min(255, static_cast<int32_t>((kHeadBandHalf - std::fabs(t)) * 255.0f));
  return Blend(shaded, pixel, std::max(a, 0));
}

void DrawRingBand(const CHeadTarget& target, const CClipI& clip, float cx, float cy, float radius,
                  const CHeadLights& lights) {
  const float r = radius + kHeadBandHalf;
  DrawBand(target, clip, cx, cy, CBoxF{-r, -r, r, r}, CPointF{0.0f, 0.0f}, lights,
           [radius](float dx, float dy) { return std::sqrt(dx * dx + dy * dy) - radius; });
}

void DrawSprayBand(const CHeadTarget& target, const CClipI& clip, float cx, float cy, const CSprayEllipse& e,
                   const CHeadLights& lights) {
  const float shift = SprayEllipseShift(e);
  DrawBand(target, clip, cx, cy, SprayEllipseBounds(e, kHeadBandHalf), CPointF{e.turn.cos * shift, e.turn.sin * shift}, lights,
           [&e](float dx, float dy) { return SprayEllipseDistance(e, dx, dy) - e.radius; });
}
