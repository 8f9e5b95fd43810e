/*
 * Computes the distance, angle, rim coverage and channel blends for drawing round widgets, in
 * plain functions that share no state.
 */
#include "panes/disc_pixels.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kTwoPi = 6.28318530717958647692f;
}  // namespace

// For a point right of the centre dx is negative and dy 0: atan2 gives minus a quarter turn, and
// adding 0.5 makes 0.25.
float DiscAngle(float dx, float dy) { return std::atan2(dx, -dy) / kTwoPi + 0.5f; }

CDiscPixel DiscPixelAt(int32_t width, int32_t height, int32_t x, int32_t y) {
  CDiscPixel pixel;
  pixel.r = static_cast<float>(std::min(width, height)) / 2.0f - 2.0f;
  const float dx = static_cast<float>(width) / 2.0f - static_cast<float>(x);
  const float dy = static_cast<float>(height) / 2.0f - static_cast<float>(y);
  const float d2 = dx * dx + dy * dy;
  // Comparing squares spares the root for pixels beyond the rim. An image too small for a positive
  // radius is all outside.
  if (pixel.r <= 0.0f || d2 > (pixel.r + 1.0f) * (pixel.r + 1.0f)) return pixel;
  pixel.outside = false;
  pixel.d = std::sqrt(d2);
  // Half a pixel beyond the radius gives 255 - 127.5, rounded to 128.
  pixel.coverage = d2 < pixel.r * pixel.r
                       ? 255
                       : std::clamp(static_cast<int32_t>(std::lround(255.0f - (pixel.d - pixel.r) * 255.0f)), 0, 255);
  pixel.t = DiscAngle(dx, dy);
  // Falls from 0.008 at the centre to about 0.0029 at the radius.
  pixel.u = 0.008f / std::exp(pixel.d / pixel.r);
  return pixel;
}

uint32_t BlendArgb(uint32_t a, uint32_t b, int32_t w) {
  uint32_t out = 0;
  for (int32_t shift = 0; shift < 32; shift += 8) {
    const int32_t ca = static_cast<int32_t>((a >> shift) & 0xFFu);
    const int32_t cb = static_cast<int32_t>((b >> shift) & 0xFFu);
    out |= static_cast<uint32_t>(ca + (((cb - ca) * w) >> 8)) << shift;
  }
  return out;
}

int32_t EdgeWeight(float distance, float width) {
  // Zero width makes a hard edge and avoids dividing by zero.
  if (width <= 0.0f) return distance > 0.0f ? 255 : 0;
  return std::clamp(static_cast<int32_t>(std::lround(255.0f * distance / width)), 0, 255);
}

uint32_t BlendAcross(uint32_t a, uint32_t b, float distance, float width) {
  // Weight 255 does not quite reach b (0 toward 255 gives 254), so b is returned itself past the
  // edge.
  return distance >= width ? b : BlendArgb(a, b, EdgeWeight(distance, width));
}

uint32_t CoveredPixel(uint32_t colour, int32_t coverage) {
  // Shifting the colour down first keeps the product within 32 bits; at coverage 255 the alpha
  // comes out unchanged.
  const uint32_t alpha = ((colour >> 8) * static_cast<uint32_t>(coverage + 1)) >> 24;
  return (alpha << 24) | (colour & 0x00FFFFFFu);
}
