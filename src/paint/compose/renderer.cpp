#include "paint/compose/renderer.h"

#include <algorithm>
#include <cmath>

#include "imaging/image_loaders.h"
#include "paint/lanes.h"

// Built with -ffp-contract=off (src/CMakeLists.txt): no multiply-add may be fused, so that the row
// form and the single-pixel form give the same bits whatever the compiler vectorises; and with
// -fno-math-errno, so that square roots vectorise (their arguments are always positive).

namespace {

constexpr uint32_t kFullScale = 0x00FFFFFF;
// The height difference that tilts the surface by 45 degrees, and its square.
constexpr float kReliefDepth = 112680.0f;
constexpr float kReliefDepthSquared = 12696782400.0f;
// The image the lights come with; nothing draws it.
constexpr int32_t kLightImageId = 10;

// Heights are unsigned 32-bit; their differences wrap at 32 bits (heights stay far below 2^31).
inline float HeightDifference(uint32_t a, uint32_t b) { return static_cast<float>(static_cast<int32_t>(a - b)); }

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
  return CNormal{gx * inverse, gy * inverse, -kReliefDepth * inverse};
}

// Below this magnitude adding and taking away 1.5 x 2^23 rounds a float to the nearest integer,
// halves to even, in plain arithmetic that vectorises; the row form only meets such values.
constexpr float kRoundingLimit = 4194304.0f;  // 2^22
constexpr float kRoundingMagic = 12582912.0f;  // 1.5 x 2^23
// Without -ffast-math the compiler keeps both steps (they are not an identity in floats).
inline float RoundSmall(float value) { return (value + kRoundingMagic) - kRoundingMagic; }
// Nearest integer, halves to even.
inline int32_t Round(float value) {
  if (std::fabs(value) < kRoundingLimit) return static_cast<int32_t>(RoundSmall(value));
  return static_cast<int32_t>(std::nearbyint(value));
}

// Excess light spills into the other channels: an over-lit colour turns lighter, not hue-shifted.
inline uint32_t Pack(uint32_t colour, uint32_t r, uint32_t g, uint32_t b) {
  if (r > kFullScale) {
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

inline float GlossDot(const CLightRecord& light, const CNormal& n) {
  return light.half[0] * n.x - light.half[1] * n.y - light.half[2] * n.z;
}
inline float Highlight(const CLightRecord& light, float s) {
  const float e = light.gloss_exponent;
  return light.gloss_strength * s / (e - e * s + s);
}
inline float Diffuse(const CLightRecord& light, const CNormal& n) {
  return (light.direction[0] * n.x - light.direction[1] * n.y - light.direction[2] * n.z) *
         static_cast<float>(light.colour >> 24);
}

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
      const float s = GlossDot(light, n);
      if (s > 0.0f) {
        const int32_t o = Round(gloss_weight * Highlight(light, s));
        if (o > 0) {
          const uint32_t u = static_cast<uint32_t>(o);
          r += u * (red + 768);
          g += u * (green + 768);
          b += u * (blue + 768);
        }
      }
    }
    float d = Diffuse(light, n);
    if (!(d > 0.0f)) d = 0.0f;  // also a NaN
    const uint32_t k = static_cast<uint32_t>(Round(d * 256.0f));
    r += k * red;
    g += k * green;
    b += k * blue;
  }
  return Pack(colour, r, g, b);
}

// The row form: one loop over the pixels with everything per pixel in plain arithmetic and no
// branches, so that the compiler vectorises it; each step computes exactly what Shade computes.
// The highlights and diffuse terms of all lights add up before they meet the colour:
// sum(o (c + 768)) + sum(k c) = (sum o)(c + 768) + (sum k) c, the same integers.
constexpr int32_t kRowLights = 2;

// Whether the row form's small-number arithmetic holds for these lights: every rounded value
// stays below 2^22 and every accumulator below 2^31 (true for the standard lights, whose
// highlights reach about 9216 and diffuse terms 65280).
bool RowFormHolds(const CLightRecord* lights, int32_t count) {
  if (count != kRowLights) return false;
  for (int32_t i = 0; i < count; ++i) {
    if (!(lights[i].gloss_strength >= 0.0f && lights[i].gloss_strength <= 64.0f)) return false;
    if (!(lights[i].gloss_exponent >= 1.0f)) return false;
  }
  return true;
}

// Per light, its constants as the kernel reads them.
struct CRowLight {
  float hx, hy, hz, exponent, strength, glossy;
  float lx, ly, lz, intensity;
};

[[gnu::always_inline]] inline void LightPixelsBody(const CRowLight* lights, const float* gx, const float* gy,
                                                   const uint32_t* gloss, uint32_t* target, int32_t n) {
  constexpr int32_t F = static_cast<int32_t>(kFullScale);
  for (int32_t i = 0; i < n; ++i) {
    const float x = gx[i], y = gy[i];
    const float inverse = 1.0f / std::sqrt(x * x + y * y + kReliefDepthSquared);
    const bool flat = (x == 0.0f) & (y == 0.0f);
    const float nx = flat ? 0.0f : x * inverse;
    const float ny = flat ? 0.0f : y * inverse;
    const float nz = flat ? -1.0f : -kReliefDepth * inverse;
    const int32_t shine = static_cast<int32_t>((gloss[i] >> 16) & 0xFF);
    const float weight = static_cast<float>(shine + 1);
    int32_t o = 0, k = 0;
    for (int32_t l = 0; l < kRowLights; ++l) {
      const CRowLight& light = lights[l];
      const float s = light.hx * nx - light.hy * ny - light.hz * nz;
      const float e = light.exponent;
      const float rounded = RoundSmall(weight * (light.strength * s / (e - e * s + s)));
      const bool lit = (shine != 0) & (light.glossy != 0.0f) & (s > 0.0f) & (rounded > 0.0f);
      o += static_cast<int32_t>(lit ? rounded : 0.0f);
      float d = (light.lx * nx - light.ly * ny - light.lz * nz) * light.intensity;
      d = d > 0.0f ? d : 0.0f;
      k += static_cast<int32_t>(RoundSmall(d * 256.0f));
    }
    const uint32_t c = target[i];
    const int32_t red = static_cast<int32_t>((c >> 16) & 0xFF);
    const int32_t green = static_cast<int32_t>((c >> 8) & 0xFF);
    const int32_t blue = static_cast<int32_t>(c & 0xFF);
    int32_t r = o * (red + 768) + k * red;
    int32_t g = o * (green + 768) + k * green;
    int32_t b = o * (blue + 768) + k * blue;
    // Pack's spill, branch-free.
    const int32_t e1 = r > F ? (r - F) >> 1 : 0;
    g += e1;
    b += e1;
    r = r > F ? F : r;
    int32_t e2 = g > F ? (g - F) >> 1 : 0;
    g = g > F ? F : g;
    r += e2;
    e2 += r > F ? r - F : 0;
    r = r > F ? F : r;
    b += e2;
    int32_t e3 = b > F ? (b - F) >> 1 : 0;
    b = b > F ? F : b;
    r += e3;
    e3 += r > F ? r - F : 0;
    r = r > F ? F : r;
    g += e3;
    r += g > F ? g - F : 0;
    g = g > F ? F : g;
    r = r > F ? F : r;
    const uint32_t lit = (c & 0xFF000000u) | (static_cast<uint32_t>(r >> 16) << 16) |
                         (static_cast<uint32_t>(g >> 16) << 8) | static_cast<uint32_t>(b >> 16);
    target[i] = (c >> 24) == 0 ? 0u : lit;
  }
}
LM_TWO_WAYS(void, LightPixels, (const CRowLight* lights, const float* gx, const float* gy, const uint32_t* gloss,
                                uint32_t* target, int32_t n),
            (lights, gx, gy, gloss, target, n))

void MakeRowLights(const CLightRecord* lights, CRowLight* row_lights) {
  for (int32_t l = 0; l < kRowLights; ++l) {
    const CLightRecord& light = lights[l];
    row_lights[l] = CRowLight{light.half[0],      light.half[1],      light.half[2],
                              light.gloss_exponent, light.gloss_strength, light.gloss_on != 0 ? 1.0f : 0.0f,
                              light.direction[0], light.direction[1], light.direction[2],
                              static_cast<float>(light.colour >> 24)};
  }
}

// The row kernels' block of pixels.
constexpr int32_t kBlock = 256;

}  // namespace

CLightRecord::CLightRecord()
    : colour(0x80FFFFFF),
      half{0.0f, 0.0f, 0.0f},
      direction{-50.0f, 50.0f, 50.0f},
      level(32),
      gloss_on(128),
      gloss_exponent(32.0f),
      gloss_strength(32.0f) {
  Normalise(direction);
  half[0] = direction[0];
  half[1] = direction[1];
  half[2] = direction[2] + 1.0f;
  Normalise(half);
}

CNormal ReliefNormal(double gx, double gy) { return NormalOf(static_cast<float>(gx), static_cast<float>(gy)); }

CLM3Renderer::CLM3Renderer() = default;

CLM3Renderer::~CLM3Renderer() {
  if (owns_image_) delete image_;
}

gResult CLM3Renderer::SetupLights() {
  lights_.Free();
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

uint32_t ShadeWithLights(const CLightRecord* lights, int32_t count, uint32_t colour, const CNormal& normal,
                         int32_t gloss) {
  return Shade(lights, count, colour, normal, gloss);
}

uint32_t CLM3Renderer::LightColour(uint32_t colour, const CNormal& normal, int32_t gloss) const {
  return Shade(lights_.GetItems(), lights_.GetCount(), colour, normal, gloss);
}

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
  auto height = [&](int32_t x) { return row_h[x] + row_g[x]; };
  if (!RowFormHolds(lights, count)) {
    for (int32_t x = xmin; x <= xmax; ++x) {
      const int32_t left = x > 0 ? x - 1 : 0;
      const int32_t right = x < width - 1 ? x + 1 : width - 1;
      const float gx = HeightDifference(height(left), height(right));
      const float gy = HeightDifference(above_h[x] + above_g[x], below_h[x] + below_g[x]);
      target[x] = Shade(lights, count, target[x], NormalOf(gx, gy), static_cast<int32_t>((gloss[x] >> 16) & 0xFF));
    }
    return;
  }
  CRowLight row_lights[kRowLights];
  MakeRowLights(lights, row_lights);
  float gx[kBlock], gy[kBlock];
  for (int32_t x0 = xmin; x0 <= xmax; x0 += kBlock) {
    const int32_t n = std::min(kBlock, xmax - x0 + 1);
    for (int32_t i = 0; i < n; ++i) {
      const int32_t x = x0 + i;
      gy[i] = HeightDifference(above_h[x] + above_g[x], below_h[x] + below_g[x]);
    }
    // Inside the row a pixel's neighbours on both sides; one-sided at the row's ends.
    const int32_t inner_begin = std::max(x0, 1);
    const int32_t inner_end = std::min(x0 + n, width - 1);
    for (int32_t x = inner_begin; x < inner_end; ++x) {
      gx[x - x0] = HeightDifference(row_h[x - 1] + row_g[x - 1], row_h[x + 1] + row_g[x + 1]);
    }
    if (x0 == 0) gx[0] = HeightDifference(height(0), height(std::min(1, width - 1)));
    if (x0 + n == width && width > 1) gx[n - 1] = HeightDifference(height(width - 2), height(width - 1));
    LightPixels(row_lights, gx, gy, gloss + x0, target + x0, n);
  }
}

void CLM3Renderer::LightColumns(const uint32_t* const heights[4], const uint32_t* const grains[4],
                                const uint32_t* gloss, uint32_t* target, int32_t n) const {
  const CLightRecord* lights = lights_.GetItems();
  const int32_t count = lights_.GetCount();
  const uint32_t* left_h = heights[0];
  const uint32_t* left_g = grains[0];
  const uint32_t* right_h = heights[1];
  const uint32_t* right_g = grains[1];
  const uint32_t* above_h = heights[2];
  const uint32_t* above_g = grains[2];
  const uint32_t* below_h = heights[3];
  const uint32_t* below_g = grains[3];
  if (!RowFormHolds(lights, count)) {
    for (int32_t i = 0; i < n; ++i) {
      const float gx = HeightDifference(left_h[i] + left_g[i], right_h[i] + right_g[i]);
      const float gy = HeightDifference(above_h[i] + above_g[i], below_h[i] + below_g[i]);
      target[i] = Shade(lights, count, target[i], NormalOf(gx, gy), static_cast<int32_t>((gloss[i] >> 16) & 0xFF));
    }
    return;
  }
  CRowLight row_lights[kRowLights];
  MakeRowLights(lights, row_lights);
  float gx[kBlock], gy[kBlock];
  for (int32_t i0 = 0; i0 < n; i0 += kBlock) {
    const int32_t m = std::min(kBlock, n - i0);
    for (int32_t k = 0; k < m; ++k) {
      const int32_t i = i0 + k;
      gx[k] = HeightDifference(left_h[i] + left_g[i], right_h[i] + right_g[i]);
      gy[k] = HeightDifference(above_h[i] + above_g[i], below_h[i] + below_g[i]);
    }
    LightPixels(row_lights, gx, gy, gloss + i0, target + i0, m);
  }
}
