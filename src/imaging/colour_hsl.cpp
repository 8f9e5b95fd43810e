/*
 * Converts between a packed colour word and float hue, saturation and lightness; the way back runs
 * through the inlined helpers, so pixel loops and these functions share the same steps.
 */
#include "imaging/colour_hsl.h"

#include <algorithm>

#include "imaging/colour_hsl_inline.h"

using hsl_detail::kByteScale;
using hsl_detail::kSixth;
using hsl_detail::RoundedByte;

CHsl ArgbToHsl(uint32_t argb) {
  const float r = static_cast<float>((argb >> 16) & 0xFF) * kByteScale;
  const float g = static_cast<float>((argb >> 8) & 0xFF) * kByteScale;
  const float b = static_cast<float>(argb & 0xFF) * kByteScale;
  const float max = std::max({r, g, b});
  const float min = std::min({r, g, b});
  CHsl hsl;
  hsl.lightness = (max + min) * 0.5f;
  // Greys leave here with hue and saturation 0, before d = 0 could divide.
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
  // Magenta gives (0 - 1) / 1 = -1, a sixth below zero, and wraps to 5/6.
  hsl.hue = hue < 0.0f ? hue + 1.0f : hue;
  return hsl;
}

uint32_t HslToArgb(float hue, float saturation, float lightness) {
  return hsl_detail::InlineHslToArgb(hue, saturation, lightness);
}

uint32_t UnitToByte(float value) { return RoundedByte(value * 255.0f); }
