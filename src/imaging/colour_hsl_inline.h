#pragma once
// The body of HslToArgb, for the loops that convert every pixel (the colour wheel): inlined there,
// the same single-precision steps. Only for sources built without contraction, as colour_hsl.cpp is
// (src/CMakeLists.txt), so that every copy gives the same bits.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace hsl_detail {

constexpr float kByteScale = 1.0f / 255.0f;
constexpr float kSixth = 0.16666667f;
constexpr float kThird = 0.33333334f;
constexpr float kTwoThirds = 0.6666667f;

// Halves to even: the default rounding mode, one conversion instruction.
inline uint32_t RoundedByte(float v) {
  if (!(v > 0.0f)) return 0;
  return static_cast<uint32_t>(std::lrint(std::min(v, 255.0f)));
}

inline uint32_t HueToChannel(float p, float q, float h) {
  if (h > 1.0f) {
    h -= 1.0f;
  } else if (h < 0.0f) {
    h += 1.0f;
  }
  float v = p;
  if (h < kSixth) {
    v = p + (q - p) * 6.0f * h;
  } else if (h < 0.5f) {
    v = q;
  } else if (h < kTwoThirds) {
    v = p + (q - p) * (kTwoThirds - h) * 6.0f;
  }
  return RoundedByte(v * 255.0f + 0.4f);
}

inline uint32_t InlineHslToArgb(float hue, float saturation, float lightness) {
  if (saturation == 0.0f) return RoundedByte(lightness * 255.0f) * 0x010101u;
  const float q = lightness <= 0.5f ? lightness * (1.0f + saturation)
                                    : lightness + saturation - lightness * saturation;
  const float p = 2.0f * lightness - q;
  return (HueToChannel(p, q, hue + kThird) << 16) | (HueToChannel(p, q, hue) << 8) |
         HueToChannel(p, q, hue - kThird);
}

}  // namespace hsl_detail
