#pragma once
// Row kernels shared by the compositor, the layer merge and the thumbnails: paint laid over its
// paper in linear light, alpha scaled by an opacity factor, the packed gloss pairs moved towards a
// value, the grain sampled with wrap. Each loop is the per-pixel rule applied over a span, with
// the paper's constants taken out of the loop.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "imaging/pixel.h"
#include "paint/layer.h"
#include "paint/linear_light.h"
#include "paint/paint_cell.h"

namespace compose {

constexpr uint32_t kPairMask = 0x00FF00FF;

// A colour with its alpha scaled: ((c >> 8) x k) >> 24, k in 0..256; the colour bytes stay.
inline CPixel ScaleAlpha(CPixel c, uint32_t k) { return (c & 0x00FFFFFF) | ((((c >> 8) * k) >> 24) << 24); }

// A layer's opacity factor within its groups: round(opacity x 256 x running), 0..256.
inline int32_t OpacityFactor(float opacity, float running) {
  return std::clamp(static_cast<int32_t>(std::nearbyint(opacity * 256.0f * running)), 0, 256);
}

// 0..256 from an 8-bit alpha: (a x 257 + a / 2) >> 8.
inline uint32_t Weight256(uint32_t a) { return (a * 257 + a / 2) >> 8; }

// `to` moved towards `from` by w / 256, both packed pairs under 0x00FF00FF.
inline uint32_t MovePair(uint32_t to, uint32_t from, uint32_t w) { return (to + (((from & kPairMask) - to) * w >> 8)) & kPairMask; }

// The paper under paint, and the constants of laying paint over it.
struct CPaperOver {
  explicit CPaperOver(CPixel paper) : p(paper), pa(paper >> 24) {
    for (int i = 0; i < 3; ++i) lp[i] = static_cast<int32_t>(gLinear[(paper >> (8 * i)) & 0xFF]);
  }
  // C over P in linear light; alpha 0 gives the paper, opaque paint or a transparent paper the paint.
  CPixel Over(CPixel c) const {
    const uint32_t ca = c >> 24;
    if (ca == 0) return p;
    if (ca == 255 || pa == 0) return c;
    const int32_t a = static_cast<int32_t>(ca * 257);
    if (pa == 255) {
      CPixel out = 0xFF000000u;
      for (int i = 0; i < 3; ++i) {
        const int32_t lc = gLinear[(c >> (8 * i)) & 0xFF];
        out |= static_cast<uint32_t>(gGamma[lp[i] + (((lc - lp[i]) * a) >> 16)]) << (8 * i);
      }
      return out;
    }
    const uint32_t ua = static_cast<uint32_t>(a);
    const uint32_t paa = pa * 257;
    const uint32_t aout = 65535 - (((65535 - paa) * (65535 - ua)) >> 16);
    const uint32_t wp = ((65536 - ua) * paa) >> 16;
    CPixel out = (aout >> 8) << 24;
    for (int i = 0; i < 3; ++i) {
      const uint32_t lc = gLinear[(c >> (8 * i)) & 0xFF];
      out |= static_cast<uint32_t>(gGamma[(lc * ua + static_cast<uint32_t>(lp[i]) * wp) / aout]) << (8 * i);
    }
    return out;
  }
  CPixel p;
  uint32_t pa;
  int32_t lp[3];
};

// What a paint layer's paper brings to every pixel: its alpha p255 (0..255), its colour with the
// alpha scaled by (p255 + 1) / 256, and the packed gloss pair it lays where it shows.
struct CLayerPaper {
  explicit CLayerPaper(const CLayer& layer) {
    p255 = std::clamp(static_cast<int32_t>(std::nearbyint(layer.GetPaperOpacity() * 255.0f)), 0, 255);
    layer.GetPaperColour(&raw);
    colour = ScaleAlpha(raw, static_cast<uint32_t>(p255 + 1));
    const float p = static_cast<float>(p255);
    gloss_pair = static_cast<uint32_t>(static_cast<int32_t>(std::nearbyint(p * layer.GetPaperGloss())) & 0xFF) << 16 |
                 static_cast<uint32_t>(static_cast<int32_t>(std::nearbyint(p * layer.GetPaperAttribute2())) & 0xFF);
  }
  int32_t p255 = 0;
  CPixel raw = 0;
  CPixel colour = 0;
  uint32_t gloss_pair = 0;
};

// Paint laid over a partly transparent paper (alpha 1..254) as CPaperOver lays it, with the union
// alpha, the paper's weight and a reciprocal of the union made once for every paint alpha: the
// divisions are the costly step. floor(n / d) = (n x ceil(2^46 / d)) >> 46 for n < 2^30 and
// d < 2^16, which the sums of 12-bit values weighted by 16-bit ones are.
struct CPaperOverPart {
  void Set(CPixel paper) {
    over = CPaperOver(paper);
    const uint32_t paa = over.pa * 257;
    for (uint32_t ca = 1; ca < 255; ++ca) {
      const uint32_t ua = ca * 257;
      const uint32_t d = 65535 - (((65535 - paa) * (65535 - ua)) >> 16);
      aout[ca] = d;
      wp[ca] = ((65536 - ua) * paa) >> 16;
      magic[ca] = ((uint64_t{1} << 46) + d - 1) / d;
    }
  }
  CPixel Over(CPixel c) const {
    const uint32_t ca = c >> 24;
    if (ca == 0) return over.p;
    if (ca == 255) return c;
    const uint32_t ua = ca * 257;
    const uint32_t w = wp[ca];
    const uint64_t m = magic[ca];
    CPixel out = (aout[ca] >> 8) << 24;
    for (int i = 0; i < 3; ++i) {
      const uint32_t n = gLinear[(c >> (8 * i)) & 0xFF] * ua + static_cast<uint32_t>(over.lp[i]) * w;
      const auto q = static_cast<uint32_t>((static_cast<unsigned __int128>(n) * m) >> 46);
      out |= static_cast<uint32_t>(gGamma[q]) << (8 * i);
    }
    return out;
  }
  CPaperOver over{0};
  uint32_t aout[256] = {};
  uint32_t wp[256] = {};
  uint64_t magic[256] = {};
};

// An 8.8 bilinear sample of an 8-bit texture row pair, wrapping at the last column: returns the
// value before the depth's sign is applied.
struct CGrainRows {
  const uint8_t* r0;
  const uint8_t* r1;
  int32_t fy;
  int32_t width;
  inline int32_t Sample(uint64_t u) const {
    const int32_t c = static_cast<int32_t>(u >> 16);
    const int32_t c1 = c + 1 == width ? 0 : c + 1;
    const int32_t fx = static_cast<int32_t>((u >> 8) & 255);
    const int32_t a0 = r0[c];
    const int32_t b0 = r1[c];
    const int32_t top = a0 + ((fx * (r0[c1] - a0)) >> 8);
    const int32_t bottom = b0 + ((fx * (r1[c1] - b0)) >> 8);
    return (top + ((fy * (bottom - top)) >> 8)) & 255;
  }
};

// The grain rows of texture row position (row x step) mod (height x 65536), in 64 bits.
inline CGrainRows GrainRowsAt(const uint8_t* pixels, int64_t stride, int32_t width, int32_t height, int64_t row,
                              int32_t step) {
  const uint64_t v = (static_cast<uint64_t>(row) * static_cast<uint64_t>(step)) % (static_cast<uint64_t>(height) << 16);
  const int32_t r = static_cast<int32_t>(v >> 16);
  const int32_t r1 = r + 1 == height ? 0 : r + 1;
  return CGrainRows{pixels + r * stride, pixels + r1 * stride, static_cast<int32_t>((v >> 8) & 255), width};
}

}  // namespace compose
