#include "imaging/colour_hsl.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kByteScale = 1.0f / 255.0f;
constexpr float kSixth = 0.16666667f;
constexpr float kThird = 0.33333334f;
constexpr float kTwoThirds = 0.6666667f;

// Halves to even: the default rounding mode of the floating-point environment.
uint32_t RoundedByte(float v) {
  if (!(v > 0.0f)) return 0;
  return static_cast<uint32_t>(std::min(std::nearbyint(v), 255.0f));
}

uint32_t HueToChannel(float p, float q, float h) {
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

}  // namespace

CHsl ArgbToHsl(uint32_t argb) {
  const float r = static_cast<float>((argb >> 16) & 0xFF) * kByteScale;
  const float g = static_cast<float>((argb >> 8) & 0xFF) * kByteScale;
  const float b = static_cast<float>(argb & 0xFF) * kByteScale;
  const float max = std::max({r, g, b});
  const float min = std::min({r, g, b});
  CHsl hsl;
  hsl.lightness = (max + min) * 0.5f;
  if (max == min) return hsl;
  const float d = max - min;
  hsl.saturation = hsl.lightness < 0.5f ? d / (max + min) : d / (2.0f - max - min);
  float hue = 0.0f;
  if (max == r) {
    hue = (g - b) / d;
  } else if (max == g) {
    hue = (b - r) / d + 2.0f;
  } else {
    hue = (r - g) / d + 4.0f;
  }
  hue *= kSixth;
  hsl.hue = hue < 0.0f ? hue + 1.0f : hue;
  return hsl;
}

uint32_t HslToArgb(float hue, float saturation, float lightness) {
  if (saturation == 0.0f) return RoundedByte(lightness * 255.0f) * 0x010101u;
  const float q = lightness <= 0.5f ? lightness * (1.0f + saturation)
                                    : lightness + saturation - lightness * saturation;
  const float p = 2.0f * lightness - q;
  return (HueToChannel(p, q, hue + kThird) << 16) | (HueToChannel(p, q, hue) << 8) |
         HueToChannel(p, q, hue - kThird);
}

uint32_t UnitToByte(float value) { return RoundedByte(value * 255.0f); }
