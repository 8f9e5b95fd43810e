/*
 * Computes gradient colours a row at a time and blends them into a target row.
 * MakeGradientGeometry turns type, angle, centre and size into constants; GradientIndex maps a
 * pixel to one of 4096 table positions, and GradientSourceRow uses them to fill a row with
 * colours. GradientBlendRow then mixes that row into the target, channel by channel. Nothing is
 * kept between calls, so rows can be made in any order from the same geometry.
 */
#include "widgets/effects/gradient_kernels.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kPi = 3.14159265358979323846f;

// Nearest integer, halves to even; NaN gives 0 and huge values are held to +-2^30.
int64_t RoundSafe(float v) {
  if (!(v == v)) return 0;
  return static_cast<int64_t>(std::nearbyint(std::clamp(v, -1073741824.0f, 1073741824.0f)));
}

int32_t ClampIndex(int64_t i) { return static_cast<int32_t>(std::clamp<int64_t>(i, 0, 4095)); }

}  // namespace

CGradientGeometry MakeGradientGeometry(int32_t type, float angle, float centre_x, float centre_y, int32_t width,
                                       int32_t height) {
  CGradientGeometry g;
  g.type = type;
  g.width = width;
  g.height = height;
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  if (type == 0) {
    // At angle 0 the colour depends on the row alone, so the steps are not computed and the caller
    // supplies the row's colour. GradientIndex does not check by_row.
    g.by_row = angle == 0.0f;
    if (!g.by_row) {
      const float theta = angle * kTwoPi;
      const float sn = std::sin(theta);
      const float cs = std::cos(theta);
      // The rectangle's extent along the gradient's direction, so the full table spans it from
      // corner to corner.
      const float m = std::fabs(w * sn) + std::fabs(h * cs);
      const float jx = -sn / m * 65535.0f * 4095.0f;
      const float ky = cs / m * 65535.0f * 4095.0f;
      g.step_x = RoundSafe(jx);
      g.step_y = RoundSafe(ky);
      // Positions are in 16.16 fixed point, and 0x07FF8000 is 2047.5, which puts the table's
      // middle at the rectangle's centre. For angle 0.25 and width 100, step_x is about -2683658,
      // and the index falls from 4094 at x = 0 to 40 at x = 99.
      g.start = -((width * g.step_x) / 2) - ((height * g.step_y) / 2) + 0x07FF8000;
    }
  } else if (type == 1 || type == 2) {
    g.cx = static_cast<int32_t>(RoundSafe(w * centre_x));
    g.cy = static_cast<int32_t>(RoundSafe(h * centre_y));
    if (type == 1) {
      // The distance to the farther side, so the farthest corner gets 4095. A centred 300 x 400
      // area gives 150 and 200, a radius of 250 and a scale of 16.38.
      const float rx = w * (centre_x > 0.5f ? centre_x : 1.0f - centre_x);
      const float ry = h * (centre_y > 0.5f ? centre_y : 1.0f - centre_y);
      g.scale = 4095.0f / std::sqrt(rx * rx + ry * ry);
    } else {
      float phase = (1.0f - angle - 0.25f) * kTwoPi;
      if (phase < 0.0f) {
        phase += kTwoPi;
      } else if (phase > kTwoPi) {
        phase -= kTwoPi;
      }
      // Angles far outside one turn are brought all the way back.
      if (phase < 0.0f || phase > kTwoPi) phase = std::fmod(phase, kTwoPi) + (phase < 0.0f ? kTwoPi : 0.0f);
      // atan2 gives -pi to pi; the added pi keeps the sum in GradientIndex between 0 and two
      // turns, so one subtraction there is enough.
      g.phase = phase + kPi;
    }
  }
  return g;
}

int32_t GradientIndex(const CGradientGeometry& g, int32_t x, int32_t y) {
  switch (g.type) {
    case 0:
      return ClampIndex((g.start + x * g.step_x + y * g.step_y) >> 16);
    case 1: {
      const float dx = static_cast<float>(x - g.cx);
      const float dy = static_cast<float>(y - g.cy);
      return ClampIndex(RoundSafe(std::sqrt(dx * dx + dy * dy) * g.scale));
    }
    case 2: {
      float phi = std::atan2(static_cast<float>(y - g.cy), static_cast<float>(x - g.cx)) + g.phase;
      if (phi > kTwoPi) phi -= kTwoPi;
      // 651.7395 is 4095 / (2 pi), so a full turn covers the table.
      return ClampIndex(RoundSafe(phi * 651.7395f));
    }
    default:
      return -1;
  }
}

bool GradientSourceRow(const CGradientGeometry& g, const uint32_t* table, uint32_t row_colour, int32_t x, int32_t y,
                       int32_t count, CPixel* out) {
  if (g.type == 0 && g.by_row) {
    std::fill_n(out, count, row_colour);
    return true;
  }
  if (g.type == 0) {
    // One addition per pixel; the sums stay far inside 64 bits.
    int64_t at = g.start + x * g.step_x + y * g.step_y;
    for (int32_t i = 0; i < count; ++i, at += g.step_x) out[i] = table[ClampIndex(at >> 16)];
    return true;
  }
  // Unknown types leave before the table is read, since GradientIndex gives -1 for them. The
  // output row is then untouched.
  if (g.type != 1 && g.type != 2) return false;
  for (int32_t i = 0; i < count; ++i) out[i] = table[GradientIndex(g, x + i, y)];
  return true;
}

int32_t GradientBlendChannel(int32_t mode, int32_t d, int32_t s, int32_t t) {
  switch (mode) {
    case 0:
      if (t == 0) return d;
      // Full opacity is a case of its own because the shift can miss the source: d = 200 and s =
      // 100 would give 101.
      return t == 255 ? s : d + (((s - d + 1) * t) >> 8);
    case 1: {
      if (t == 0) return d;
      const int32_t m = (d * (s + 1)) >> 8;
      return t == 255 ? m : d + (((m - d) * t) >> 8);
    }
    case 2: {
      if (t == 0) return d;
      const int32_t e = 255 - d;
      const int32_t m = ((256 - s) * e) >> 8;
      return t == 255 ? 255 - m : 255 - (e + (((m - e) * t) >> 8));
    }
    case 3: {
      if (t == 0) return d;
      const int32_t o = d < 128 ? (d * (s + 1)) >> 7 : 255 - (((255 - d) * (256 - s)) >> 7);
      return t == 255 ? o : d + (((o - d) * t) >> 8);
    }
    case 4:
      if (t == 0) return d;
      // Opacity is part of the product, so 255 needs no special case: d = 100, s = 127 and t = 128
      // give 139.
      return (d * 65536 + (256 - d) * (s + 1) * t) >> 16;
    case 5:
      if (t == 0) return d;
      return (d * (65536 - (256 - s) * t)) >> 16;
    case 6: {
      // q is 0 at d = 0 and d = 255, so black and white stay as they are and the middle tones move
      // most.
      const int32_t q = d - ((d * (d + 1)) >> 8);
      const int32_t k = (128 - s) * (t + 1) + 1;
      return std::clamp(d - ((q * k) >> 15), 0, 255);
    }
    default:
      return d;
  }
}

namespace {

template <int32_t kMode>
void BlendRowAs(CPixel* target, const CPixel* source, int32_t count, uint32_t a) {
  for (int32_t i = 0; i < count; ++i) {
    const CPixel s = source[i];
    // The source's top byte scaled by a, where 256 keeps it whole and is the most that fits 32
    // bits. A byte of 128 with a = 128 gives 64.
    const int32_t t = static_cast<int32_t>(((s >> 8) * a) >> 24);
    // Mode 6 is not skipped, because it can change a pixel even at t = 0: d = 128 with s = 255
    // becomes 129.
    if (kMode != 6 && t == 0) continue;
    const CPixel d = target[i];
    const int32_t r = GradientBlendChannel(kMode, static_cast<int32_t>(PixelRed(d)), static_cast<int32_t>(PixelRed(s)), t);
    const int32_t gr =
        GradientBlendChannel(kMode, static_cast<int32_t>(PixelGreen(d)), static_cast<int32_t>(PixelGreen(s)), t);
    const int32_t b = GradientBlendChannel(kMode, static_cast<int32_t>(PixelBlue(d)), static_cast<int32_t>(PixelBlue(s)), t);
    // The target keeps its own alpha; only the colour channels are blended.
    target[i] = (d & kPixelAlpha) | (static_cast<uint32_t>(r & 0xFF) << 16) | (static_cast<uint32_t>(gr & 0xFF) << 8) |
                static_cast<uint32_t>(b & 0xFF);
  }
}

}  // namespace

void GradientBlendRow(int32_t mode, CPixel* target, const CPixel* source, int32_t count, uint32_t a) {
  switch (mode) {
    case 0: return BlendRowAs<0>(target, source, count, a);
    case 1: return BlendRowAs<1>(target, source, count, a);
    case 2: return BlendRowAs<2>(target, source, count, a);
    case 3: return BlendRowAs<3>(target, source, count, a);
    case 4: return BlendRowAs<4>(target, source, count, a);
    case 5: return BlendRowAs<5>(target, source, count, a);
    case 6: return BlendRowAs<6>(target, source, count, a);
    default: return;
  }
}
