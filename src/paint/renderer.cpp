/*
 * Lights paint by its relief. LightRow adds heights and grain, takes the differences across each
 * pixel, has NormalOf turn them into a unit normal and lets Shade sum the light records over the
 * colour. LightColour runs the same Shade for a single pixel whose normal the caller supplies, for
 * instance from ReliefNormal. Both read lights_, which SetupLights fills; with no lights in it,
 * painted pixels come out black with their alpha kept.
 */
#include "paint/renderer.h"

#include <cmath>

#include "imaging/image_loaders.h"

// Built with -ffp-contract=off (src/CMakeLists.txt): no multiply-add may be fused, so that the row
// form and the single-pixel form give the same bits whatever the compiler vectorises.

namespace {

// Channel sums carry 16 fraction bits, so this is the largest sum that still yields 255.
constexpr uint32_t kFullScale = 0x00FFFFFF;
// The height difference that tilts the surface by 45 degrees, and its square.
constexpr float kReliefDepth = 112680.0f;
constexpr float kReliefDepthSquared = 12696782400.0f;
// The image the lights come with; nothing draws it.
constexpr int32_t kLightImageId = 10;

// Unit length when there is a length; zero vectors stay.
void Normalise(float v[3]) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length > 0.0f) {
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
  }
}

CLightRecord MakeLight(uint32_t colour, float dx, float dy, float dz, int32_t level, int32_t gloss_on, float exponent,
                       float strength) {
  CLightRecord light;
  light.colour = colour;
  light.direction[0] = dx;
  light.direction[1] = dy;
  light.direction[2] = dz;
  light.half[0] = dx;
  light.half[1] = dy;
  // Adding the unit vector towards the viewer and normalising gives the direction halfway between
  // light and viewer, which the gloss term uses.
  light.half[2] = dz + 1.0f;
  Normalise(light.half);
  light.level = level;
  light.gloss_on = gloss_on;
  light.gloss_exponent = exponent;
  light.gloss_strength = strength;
  return light;
}

inline CNormal NormalOf(float gx, float gy) {
  if (gx == 0.0f && gy == 0.0f) return CNormal{0.0f, 0.0f, -1.0f};
  const float inverse = 1.0f / std::sqrt(gx * gx + gy * gy + kReliefDepthSquared);
  // Normals point to negative z. A gx of 112680 with gy 0 gives about (0.707, 0, -0.707).
  return CNormal{gx * inverse, gy * inverse, -kReliefDepth * inverse};
}

// Nearest integer, halves to even (the default rounding mode).
inline int32_t Round(float value) { return static_cast<int32_t>(std::nearbyint(value)); }

inline uint32_t Shade(const CLightRecord* lights, int32_t count, uint32_t colour, const CNormal& n, int32_t gloss) {
  if ((colour >> 24) == 0) return 0;
  const uint32_t red = (colour >> 16) & 0xFF;
  const uint32_t green = (colour >> 8) & 0xFF;
  const uint32_t blue = colour & 0xFF;
  uint32_t r = 0, g = 0, b = 0;
  const float gloss_weight = static_cast<float>(static_cast<int64_t>(gloss) + 1);
  for (int32_t i = 0; i < count; ++i) {
    const CLightRecord& light = lights[i];
    if (gloss != 0 && light.gloss_on != 0) {
      // y and z are subtracted to match the normals' orientation: on a flat surface, s is simply
      // half[2].
      const float s = light.half[0] * n.x - light.half[1] * n.y - light.half[2] * n.z;
      if (s > 0.0f) {
        const float e = light.gloss_exponent;
        // Schlick's cheap replacement for raising s to the power e: s = 1 gives the full strength,
        // and a larger e makes it fall off faster.
        const float m = light.gloss_strength * s / (e - e * s + s);
        const int32_t o = Round(gloss_weight * m);
        if (o > 0) {
          const uint32_t u = static_cast<uint32_t>(o);
          // The constant 768 is added alike to all three channels, so highlights tend to white
          // whatever the paint colour.
          r += u * (red + 768);
          g += u * (green + 768);
          b += u * (blue + 768);
        }
      }
    }
    float d = (light.direction[0] * n.x - light.direction[1] * n.y - light.direction[2] * n.z) *
              static_cast<float>(light.colour >> 24);
    if (!(d > 0.0f)) d = 0.0f;  // also a NaN
    // The light's alpha is its brightness. With the two standard lights, a flat surface without
    // gloss gets k = 44178 + 20150 = 64328, which turns a channel of 255 into 250.
    const uint32_t k = static_cast<uint32_t>(Round(d * 256.0f));
    r += k * red;
    g += k * green;
    b += k * blue;
  }
  // Excess light spills into the other channels: an over-lit colour turns lighter, not hue-shifted.
  if (r > kFullScale) {
    // Half of the excess goes to each of the other two channels; being done before they are
    // tested, it can push them over in turn.
    const uint32_t e = (r - kFullScale) / 2;
    g += e;
    b += e;
    r = kFullScale;
  }
  if (g > kFullScale) {
    uint32_t e = (g - kFullScale) / 2;
    g = kFullScale;
    r += e;
    if (r > kFullScale) {
      e += r - kFullScale;
      r = kFullScale;
    }
    b += e;
  }
  if (b > kFullScale) {
    uint32_t e = (b - kFullScale) / 2;
    b = kFullScale;
    // Blue comes last, so what overflows here goes to red, then green, then red again, and
    // whatever still exceeds the scale is cut off.
    r += e;
    if (r > kFullScale) {
      e += r - kFullScale;
      r = kFullScale;
    }
    g += e;
    if (g > kFullScale) {
      r += g - kFullScale;
      g = kFullScale;
      if (r > kFullScale) r = kFullScale;
    }
  }
  return (colour & 0xFF000000) | ((r >> 16) << 16) | ((g >> 16) << 8) | (b >> 16);
}

}  // namespace

CLightRecord::CLightRecord()
    : colour(0x80FFFFFF),
      half{0.0f, 0.0f, 0.0f},
      direction{-50.0f, 50.0f, 50.0f},
      level(32),
      gloss_on(128),
      gloss_exponent(32.0f),
      gloss_strength(32.0f) {
  // The half vector is derived from the direction, so the direction must have unit length first.
  Normalise(direction);
  half[0] = direction[0];
  half[1] = direction[1];
  half[2] = direction[2] + 1.0f;
  Normalise(half);
}

// Narrowed to float first, so a single pixel goes through the same arithmetic as a row.
CNormal ReliefNormal(double gx, double gy) { return NormalOf(static_cast<float>(gx), static_cast<float>(gy)); }

CLM3Renderer::CLM3Renderer() = default;

CLM3Renderer::~CLM3Renderer() {
  if (owns_image_) delete image_;
}

gResult CLM3Renderer::SetupLights() {
  // Emptied first, so that calling this again does not pile up lights.
  lights_.Free();
  // The lengths of the two direction vectors below: 2500 + 2500 + 4225 = 9225 and 1600 + 400 =
  // 2000.
  const float key = std::sqrt(9225.0f);
  const float fill = std::sqrt(2000.0f);
  const CLightRecord standard[2] = {
      MakeLight(0xFFFFFFFF, -50.0f / key, 50.0f / key, 65.0f / key, 208, 144, 208.0f, 36.0f),
      MakeLight(0xB0FFFFFF, 40.0f / fill, 0.0f / fill, 20.0f / fill, 255, 88, 255.0f, 22.0f),
  };
  for (const CLightRecord& light : standard) {
    if (lights_.Append(light) != kResultSuccess) return kResultOutOfMemory;
  }
  tint_ = 0x00FFFFFF;
  if (owns_image_) delete image_;
  image_ = nullptr;
  // The pool owns the image, if there is one; the renderer keeps no pointer to it.
  FindOrLoadImage8Res(kLightImageId, nullptr, nullptr);
  owns_image_ = 0;
  return kResultSuccess;
}

uint32_t CLM3Renderer::LightColour(uint32_t colour, const CNormal& normal, int32_t gloss) const {
  return Shade(lights_.GetItems(), lights_.GetCount(), colour, normal, gloss);
}

// Lights target in place for xmin to xmax, both included and clamped to the row. The three rows
// are above, current and below; the caller must supply all of them, also at the picture's edges.
void CLM3Renderer::LightRow(const uint32_t* const heights[3], const uint32_t* const grains[3], const uint32_t* gloss,
                            uint32_t* target, int32_t width, int32_t xmin, int32_t xmax) const {
  if (width <= 0) return;
  if (xmin < 0) xmin = 0;
  if (xmax > width - 1) xmax = width - 1;
  const CLightRecord* lights = lights_.GetItems();
  const int32_t count = lights_.GetCount();
  const uint32_t* above_h = heights[0];
  const uint32_t* row_h = heights[1];
  const uint32_t* below_h = heights[2];
  const uint32_t* above_g = grains[0];
  const uint32_t* row_g = grains[1];
  const uint32_t* below_g = grains[2];
  // Heights are unsigned 32-bit; their differences are signed.
  auto difference = [](uint32_t a, uint32_t b) {
    return static_cast<float>(static_cast<int64_t>(a) - static_cast<int64_t>(b));
  };
  for (int32_t x = xmin; x <= xmax; ++x) {
    // At the row's ends the pixel stands in for its missing neighbour, so the slope there spans
    // one step instead of two.
    const int32_t left = x > 0 ? x - 1 : 0;
    const int32_t right = x < width - 1 ? x + 1 : width - 1;
    const float gx = difference(row_h[left] + row_g[left], row_h[right] + row_g[right]);
    const float gy = difference(above_h[x] + above_g[x], below_h[x] + below_g[x]);
    target[x] = Shade(lights, count, target[x], NormalOf(gx, gy), static_cast<int32_t>((gloss[x] >> 16) & 0xFF));
  }
}
