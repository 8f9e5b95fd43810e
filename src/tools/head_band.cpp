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

// The band's offset t at a pixel and the unit vector outward there; t outside the band skips it.
struct CBandAt {
  float t;
  float ox, oy;
};

// The offset `t` with the outward vector from `mid` (relative to the shape's centre) to (dx, dy).
CBandAt Radial(float t, float dx, float dy, CPointF mid) {
  if (!(std::fabs(t) < kHeadBandHalf)) return {t, 0.0f, 0.0f};
  const float mx = dx - mid.x, my = dy - mid.y;
  const float len = std::sqrt(mx * mx + my * my);
  return {t, len > 0.0f ? mx / len : 0.0f, len > 0.0f ? my / len : 0.0f};
}

// Where a row of the box may hold band pixels: up to two spans of dx (relative to the centre).
struct CRowSpans {
  int32_t count;
  float lo[2], hi[2];
};

// The whole row of the box.
struct CBoxRows {
  const CBoxF& box;
  CRowSpans operator()(float) const { return {1, {box.left, 0.0f}, {box.right, 0.0f}}; }
};

// Every pixel of the clip, the target, the box (relative to (cx, cy)) and the row's spans whose
// band offset, from `offset`, lies inside the band.
template <class Rows, class Offset>
void DrawBand(const CHeadTarget& target, const CClipI& clip, float cx, float cy, const CBoxF& box,
              const CHeadLights& lights, Rows rows, Offset offset) {
  const CClipI span = BandPixels(cx, cy, box);
  const int32_t x0 = std::max({clip.left, 0, span.left});
  const int32_t y0 = std::max({clip.top, 0, span.top});
  const int32_t x1 = std::min({clip.right, target.width, span.right});
  const int32_t y1 = std::min({clip.bottom, target.height, span.bottom});
  for (int32_t y = y0; y < y1; ++y) {
    uint32_t* row = target.first + static_cast<int64_t>(y) * target.stride;
    const CRowSpans spans = rows(static_cast<float>(y) - cy);
    for (int32_t k = 0; k < spans.count; ++k) {
      const int32_t from = std::max(x0, static_cast<int32_t>(std::floor(cx + spans.lo[k])));
      const int32_t to = std::min(x1, static_cast<int32_t>(std::ceil(cx + spans.hi[k])) + 1);
      for (int32_t x = from; x < to; ++x) {
        const CBandAt at = offset(static_cast<float>(x) - cx, static_cast<float>(y) - cy);
        if (!(std::fabs(at.t) < kHeadBandHalf)) continue;
        row[x] = BandPixel(row[x], at.t, at.ox, at.oy, lights);
      }
    }
  }
}

// The annulus of the ring's band in a row: left and right of the hole, or across it.
struct CRingRows {
  float inner, outer;
  CRowSpans operator()(float dy) const {
    const float o2 = outer * outer - dy * dy;
    if (o2 < 0.0f) return {0, {}, {}};
    const float wo = std::sqrt(o2) + 1.0f;
    const float i2 = inner * inner - dy * dy;
    if (inner <= 0.0f || i2 <= 0.0f) return {1, {-wo, 0.0f}, {wo, 0.0f}};
    const float wi = std::sqrt(i2) - 1.0f;
    return {2, {-wo, wi}, {-wi, wo}};
  }
};

}  // namespace

CClipI BandPixels(float cx, float cy, const CBoxF& box) {
  return {static_cast<int32_t>(std::floor(cx + box.left)), static_cast<int32_t>(std::floor(cy + box.top)),
          static_cast<int32_t>(std::ceil(cx + box.right)) + 1, static_cast<int32_t>(std::ceil(cy + box.bottom)) + 1};
}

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
  const CBoxF box{-r, -r, r, r};
  DrawBand(target, clip, cx, cy, box, lights, CRingRows{radius - kHeadBandHalf, r}, [radius](float dx, float dy) {
    return Radial(std::sqrt(dx * dx + dy * dy) - radius, dx, dy, CPointF{0.0f, 0.0f});
  });
}

void DrawSprayBand(const CHeadTarget& target, const CClipI& clip, float cx, float cy, const CSprayEllipse& e,
                   const CHeadLights& lights) {
  const float shift = SprayEllipseShift(e);
  const CPointF mid{e.turn.cos * shift, e.turn.sin * shift};
  const CBoxF box = SprayEllipseBounds(e, kHeadBandHalf);
  DrawBand(target, clip, cx, cy, box, lights, CBoxRows{box}, [&e, mid](float dx, float dy) {
    return Radial(SprayEllipseDistance(e, dx, dy) - e.radius, dx, dy, mid);
  });
}

void DrawFlatBand(const CHeadTarget& target, const CClipI& clip, float cx, float cy, const CFlatEllipse& e,
                  const CHeadLights& lights) {
  const CBoxF box = FlatEllipseBounds(e, kHeadBandHalf);
  DrawBand(target, clip, cx, cy, box, lights, CBoxRows{box}, [&e](float dx, float dy) {
    const float u = dx * e.turn.cos + dy * e.turn.sin;   // along
    const float v = -dx * e.turn.sin + dy * e.turn.cos;  // across
    const float d = std::sqrt(u * u + v * v);
    const float q = std::sqrt(e.across * e.across * u * u + e.along * e.along * v * v);
    const float radius = q > 0.0f ? e.along * e.across * d / q : std::min(e.along, e.across);
    return Radial(d - radius, dx, dy, CPointF{0.0f, 0.0f});
  });
}

void DrawSegmentBand(const CHeadTarget& target, const CClipI& clip, CPointF p, CPointF q, const CHeadLights& lights) {
  const float dx = q.x - p.x, dy = q.y - p.y;
  const float len = std::sqrt(dx * dx + dy * dy);
  if (!(len > 0.0f)) return;
  const float nx = dy / len, ny = -dx / len;
  // The rows between the ends bound a steep segment, the columns a flat one, so that the band
  // reaches at most its slanted width past an end.
  const bool level = std::fabs(dy) <= std::fabs(dx);
  const float lo = level ? std::min(p.x, q.x) : std::min(p.y, q.y);
  const float hi = level ? std::max(p.x, q.x) : std::max(p.y, q.y);
  const CBoxF box = SegmentBounds(CPointF{0.0f, 0.0f}, CPointF{dx, dy}, kSegmentBandReach);
  DrawBand(target, clip, p.x, p.y, box, lights, CBoxRows{box}, [=](float x, float y) {
    const float along = level ? x + p.x : y + p.y;
    if (along < lo || along > hi) return CBandAt{kHeadBandHalf, 0.0f, 0.0f};
    return CBandAt{x * nx + y * ny, nx, ny};
  });
}
