/*
 * Computes the falloff of a blurred rectangle and lays shadow or glow colour onto rows of pixels.
 * A box shadow needs only two one-dimensional profiles, whose product at a pixel is its coverage,
 * while a shaped shadow brings a byte mask instead. The row functions keep no state and leave the
 * bounds of pixels, mask and profile to the caller.
 */
#include "widgets/effects/shadow_kernels.h"

#include <algorithm>
#include <cmath>

int32_t ShadowMargin(float radius) {
  // Radii from files may be anything: a margin past 2^16 could not be drawn anyway, and NaN has none.
  const float margin = radius * 2.2f;
  if (!(margin == margin)) return 0;
  return static_cast<int32_t>(std::clamp(margin, -65536.0f, 65536.0f));
}

void BuildShadowProfile(float radius, float* profile, int32_t length) {
  const float s = 3.5f / std::max(0.5f, 3.5f * radius);
  const float reach = std::nearbyint(3.5f * radius);
  // A huge or negative radius reaches at most half the profile, and a negative one nothing.
  const int32_t half = length / 2 + (length & 1);
  // The limits are compared as floats because casting a huge reach to int32_t would be undefined;
  // the negated test also sends NaN to 0.
  const int32_t e = !(reach > 0.0f) ? 0 : (reach >= static_cast<float>(half) ? half : static_cast<int32_t>(reach));
  std::fill_n(profile, length, 1.0f);
  for (int32_t j = 0; j < e; ++j) {
    const float js = static_cast<float>(j) * s;
    const float exponent = -(js * js) / 2.0f;
    const float v = std::exp(exponent);
    // With radius 1 and length 10, s is 1 and e is 4: j = 0 puts 1.0 at entries 3 and 6, j = 3
    // puts about 0.011 at 0 and 9.
    profile[e - 1 - j] = v;
    profile[length - e + j] = v;
  }
}

void ShadowMaskRow(CPixel* pixels, const uint8_t* mask, int32_t count, uint32_t a, CPixel colour,
                   BlendPixelAlphaFn blend) {
  for (int32_t i = 0; i < count; ++i) blend(&pixels[i], (mask[i] * a) >> 8, colour);
}

void ShadowBoxRow(CPixel* pixels, const float* xprofile, int32_t count, float fy, CPixel colour, BlendPixelFn blend) {
  const CPixel rgb = colour & kPixelRGB;
  for (int32_t i = 0; i < count; ++i) {
    const float product = xprofile[i] * fy;
    // Full opacity gives a product of 256 inside the box, which would overflow the alpha byte
    // without the limit.
    const uint32_t alpha = std::min<uint32_t>(static_cast<uint32_t>(std::lrint(product)), 255u);
    blend(&pixels[i], rgb | (alpha << 24));
  }
}

void GlowPixel(CPixel* pixel, CPixel colour, uint32_t strength) {
  const uint32_t ca = PixelAlpha(colour);
  if (strength == 0 || ca == 0) return;
  const CPixel p = *pixel;
  if ((p & kPixelRGB) == kPixelRGB) return;
  const uint32_t k = ca * strength;
  uint32_t r = PixelRed(p) + ((k * PixelRed(colour)) >> 16);
  uint32_t g = PixelGreen(p) + ((k * PixelGreen(colour)) >> 16);
  uint32_t b = PixelBlue(p) + ((k * PixelBlue(colour)) >> 16);
  // Half of a channel's excess goes to each of the other two: red at 355 becomes 255 and adds 50
  // to green and blue. Every channel must end at 255 or less, or it would run into its neighbour's
  // bits when packed.
  if (r > 255) {
    const uint32_t s = (r - 255) >> 1;
    g += s;
    b += s;
    r = 255;
  }
  if (g > 255) {
    uint32_t s = (g - 255) >> 1;
    g = 255;
    r += s;
    if (r > 255) {
      s += r - 255;
      r = 255;
    }
    b += s;
  }
  if (b > 255) {
    const uint32_t s = (b - 255) >> 1;
    b = 255;
    r += s;
    if (r > 255) {
      g += s + (r - 255);
      r = 255;
    } else {
      g += s;
    }
    if (g > 255) {
      r += g - 255;
      g = 255;
      r = std::min(r, 255u);
    }
  }
  *pixel = kPixelAlpha | (r << 16) | (g << 8) | b;
}

void GlowMaskRow(CPixel* pixels, const uint8_t* mask, int32_t count, uint32_t a, CPixel colour) {
  for (int32_t i = 0; i < count; ++i) GlowPixel(&pixels[i], colour, (mask[i] * a) >> 8);
}

void GlowBoxRow(CPixel* pixels, const float* xprofile, int32_t count, float fy, CPixel colour) {
  for (int32_t i = 0; i < count; ++i) {
    const float product = xprofile[i] * fy;
    GlowPixel(&pixels[i], colour, static_cast<uint32_t>(std::lrint(product)));
  }
}
