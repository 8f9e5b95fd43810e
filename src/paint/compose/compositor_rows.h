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
#include "paint/layers/layer.h"
#include "paint/layers/layer_blend.h"
#include "paint/compose/linear_light.h"
#include "paint/compose/linear_light_lanes.h"
#include "paint/cells/paint_cell.h"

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

// Relief combiners inlined for the span loops; the same sums as the selectable functions.
template <int32_t Mode>
inline int32_t Combine(int32_t lower, int32_t upper, int32_t coverage) {
  if constexpr (Mode == eReliefMix) {
    return static_cast<int32_t>(lower + ((static_cast<int64_t>(upper) - lower + 1) * coverage >> 8));
  } else if constexpr (Mode == eReliefAdd) {
    return static_cast<int32_t>(static_cast<uint32_t>(lower) + static_cast<uint32_t>(upper));
  } else {
    return std::max(lower, upper);
  }
}

// The heights of a span of one paint layer's row without the stencil mask: cells null for a
// missing tile.
template <int32_t Mode, bool Paper>
void HeightSpan(uint32_t* height, const CPaintCell* cells, int32_t n, int32_t p255, int32_t k256) {
  const int32_t pc = (p255 * k256) >> 8;
  if (!cells) {
    if constexpr (Mode == eReliefMix || Mode == eReliefAdd) {
      // Mixing in nothing at no coverage, or adding nothing, keeps the height.
      if constexpr (!Paper) return;
    }
    for (int32_t i = 0; i < n; ++i) {
      int32_t h = static_cast<int32_t>(height[i]);
      if constexpr (Paper) {
        h = Combine<Mode>(static_cast<int32_t>((static_cast<int64_t>(h) * (256 - pc)) >> 8), 0, pc);
      } else {
        h = Combine<Mode>(h, 0, 0);
      }
      height[i] = static_cast<uint32_t>(h);
    }
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    const CPaintCell& cell = cells[i];
    const int32_t a = static_cast<int32_t>(cell.colour >> 24);
    int32_t h = static_cast<int32_t>(height[i]);
    if constexpr (Paper) {
      const int32_t lowered = static_cast<int32_t>((static_cast<int64_t>(h) * (256 - pc)) >> 8);
      const int32_t cov = (((((256 - p255) * a) >> 8) + p255) * k256) >> 8;
      h = Combine<Mode>(lowered, static_cast<int32_t>(cell.thickness) * cov, cov);
    } else {
      const int32_t cov = (a * k256) >> 8;
      h = Combine<Mode>(h, static_cast<int32_t>(cell.thickness) * cov, cov);
    }
    height[i] = static_cast<uint32_t>(h);
  }
}

// True while the lanes are active (paint/lanes.h).
inline bool ProcessorHasLanes() { return lanes::Active(); }

// 16 bytes from each of two cells of a row, in the low and high halves.
LM_LANES inline lanes::V32c CellPairs(const uint8_t* bytes, int32_t first, int32_t second) {
  typedef char V16c __attribute__((vector_size(16)));
  V16c lo, hi;
  std::memcpy(&lo, bytes + sizeof(CPaintCell) * first, 16);
  std::memcpy(&hi, bytes + sizeof(CPaintCell) * second, 16);
  return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
}

// The colours and gloss pairs (attr1 << 16 | attr2) of n cells, eight at a time in AVX2 lanes.
LM_LANES inline void SplitCells(const CPaintCell* cells, int32_t n, CPixel* colour, uint32_t* pair) {
  using lanes::V8i;
  typedef char V16c __attribute__((vector_size(16)));
  typedef long long V4q __attribute__((vector_size(32)));
  const auto* bytes = reinterpret_cast<const uint8_t*>(cells);
  // From 16 bytes at a cell: its colour (dword 0) and gloss pair (dword 1); for the last cell of a
  // block the 16 bytes end with it, 6 bytes later.
  const lanes::V32c pick = {0, 1, 2, 3, 9, -1, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                            0, 1, 2, 3, 9, -1, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  const lanes::V32c pick_end = {0, 1, 2,  3,  9,  -1, 8,  -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                6, 7, 8, 9, 15, -1, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const auto a = reinterpret_cast<V8i>(__builtin_ia32_pshufb256(CellPairs(bytes, i, i + 4), pick));
    const auto b = reinterpret_cast<V8i>(__builtin_ia32_pshufb256(CellPairs(bytes, i + 1, i + 5), pick));
    const auto c = reinterpret_cast<V8i>(__builtin_ia32_pshufb256(CellPairs(bytes, i + 2, i + 6), pick));
    V16c lo, hi;
    std::memcpy(&lo, bytes + sizeof(CPaintCell) * (i + 3), 16);
    std::memcpy(&hi, bytes + sizeof(CPaintCell) * (i + 7) - 6, 16);
    const lanes::V32c last = __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                                     17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    const auto d = reinterpret_cast<V8i>(__builtin_ia32_pshufb256(last, pick_end));
    // Cells i, i + 1 and i + 4, i + 5, then i + 2, i + 3 and i + 6, i + 7, colours before pairs.
    const auto ab = reinterpret_cast<V4q>(__builtin_shufflevector(a, b, 0, 8, 1, 9, 4, 12, 5, 13));
    const auto cd = reinterpret_cast<V4q>(__builtin_shufflevector(c, d, 0, 8, 1, 9, 4, 12, 5, 13));
    lanes::Store(colour + i, reinterpret_cast<V8i>(__builtin_shufflevector(ab, cd, 0, 4, 2, 6)));
    lanes::Store(pair + i, reinterpret_cast<V8i>(__builtin_shufflevector(ab, cd, 1, 5, 3, 7)));
  }
  for (; i < n; ++i) {
    colour[i] = cells[i].colour;
    pair[i] = static_cast<uint32_t>(cells[i].attr1) << 16 | cells[i].attr2;
  }
}

// How many of the first n pixels are opaque, looked at eight at a time.
LM_LANES inline int32_t OpaqueLead(const CPixel* row, int32_t n) {
  int32_t i = 0;
  while (i + 8 <= n && lanes::AllSet(lanes::Shr(lanes::Load(row + i), 24) == 255)) i += 8;
  while (i < n && (row[i] >> 24) == 255) ++i;
  return i;
}

// HeightSpan over cells that are there, eight cells at a time in AVX2 lanes with the same sums.
// The 64-bit products of the plain loop are split into a high and a low part that 32-bit lanes
// hold; a block whose mixed heights could leave 32 bits goes through the plain loop.
template <int32_t Mode, bool Paper>
LM_LANES void HeightSpanLanes(uint32_t* height, const CPaintCell* cells, int32_t n, int32_t p255, int32_t k256) {
  using lanes::V8i;
  typedef long long V4q __attribute__((vector_size(32)));
  static_assert(sizeof(CPaintCell) == 10);
  const int32_t pc = (p255 * k256) >> 8;
  const int32_t keep = 256 - pc;
  const auto* bytes = reinterpret_cast<const uint8_t*>(cells);
  // From 16 bytes at a cell: its alpha and the next cell's (dwords 0, 1), their thicknesses (2, 3).
  const lanes::V32c pick = {3, -1, -1, -1, 13, -1, -1, -1, 4, 5, -1, -1, 14, 15, -1, -1,
                            3, -1, -1, -1, 13, -1, -1, -1, 4, 5, -1, -1, 14, 15, -1, -1};
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    // Cells 0, 1 | 4, 5 and 2, 3 | 6, 7, interleaved back into order.
    const auto x = reinterpret_cast<V4q>(__builtin_ia32_pshufb256(CellPairs(bytes, i, i + 4), pick));
    const auto y = reinterpret_cast<V4q>(__builtin_ia32_pshufb256(CellPairs(bytes, i + 2, i + 6), pick));
    const auto a = reinterpret_cast<V8i>(__builtin_shufflevector(x, y, 0, 4, 2, 6));
    const auto t = reinterpret_cast<V8i>(__builtin_shufflevector(x, y, 1, 5, 3, 7));
    const V8i h = lanes::Load(height + i);
    V8i lowered;
    V8i cov;
    if constexpr (Paper) {
      // floor(h x keep / 256) as (h >> 8) x keep + ((h & 255) x keep) >> 8.
      lowered = (h >> 8) * keep + (((h & 255) * keep) >> 8);
      cov = (((((256 - p255) * a) >> 8) + p255) * k256) >> 8;
    } else {
      lowered = h;
      cov = (a * k256) >> 8;
    }
    const V8i upper = t * cov;
    V8i r;
    if constexpr (Mode == eReliefMix) {
      if (!lanes::AllSet(lowered > -(1 << 30))) {
        HeightSpan<Mode, Paper>(height + i, cells + i, 8, p255, k256);
        continue;
      }
      // floor(d x cov / 256) the same way, d = upper - lower + 1 within 31 bits.
      const V8i d = upper - lowered + 1;
      r = lowered + (d >> 8) * cov + (((d & 255) * cov) >> 8);
    } else if constexpr (Mode == eReliefAdd) {
      r = reinterpret_cast<V8i>(reinterpret_cast<lanes::V8u>(lowered) + reinterpret_cast<lanes::V8u>(upper));
    } else {
      r = lowered > upper ? lowered : upper;
    }
    lanes::Store(height + i, r);
  }
  if (i < n) HeightSpan<Mode, Paper>(height + i, cells + i, n - i, p255, k256);
}

// The texture rows' lerp at n neighbouring columns from r0 and r1, less base, in AVX2 lanes.
LM_LANES inline void LerpColumns(const uint8_t* r0, const uint8_t* r1, int32_t fy, int32_t base, int32_t n,
                                 int32_t* value) {
  typedef uint8_t V8b __attribute__((vector_size(8)));
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    V8b a, b;
    std::memcpy(&a, r0 + i, 8);
    std::memcpy(&b, r1 + i, 8);
    const lanes::V8i a0 = __builtin_convertvector(a, lanes::V8i);
    const lanes::V8i b0 = __builtin_convertvector(b, lanes::V8i);
    lanes::Store(value + i, ((a0 + ((fy * (b0 - a0)) >> 8)) & 255) - base);
  }
  for (; i < n; ++i) {
    const int32_t a0 = r0[i];
    value[i] = ((a0 + ((fy * (r1[i] - a0)) >> 8)) & 255) - base;
  }
}

// The grain moved towards the texture's values times the depth by kp / 256 (0..255), in 64 bits.
inline void GrainMix(uint32_t* grain, const int32_t* value, int32_t n, int32_t depth, int32_t kp) {
  for (int32_t i = 0; i < n; ++i) {
    const int64_t g = static_cast<int32_t>(grain[i]);
    grain[i] = static_cast<uint32_t>(static_cast<int32_t>(g + (((int64_t{value[i]} * depth - g + 1) * kp) >> 8)));
  }
}

// GrainMix in AVX2 lanes. With values within 255 either way, a depth within 2^20 and grains within
// 2^29 the sum to move by stays within 31 bits, and floor(d x kp / 256) is taken as
// (d >> 8) x kp + ((d & 255) x kp) >> 8; other blocks go through the plain loop.
LM_LANES inline void GrainMixLanes(uint32_t* grain, const int32_t* value, int32_t n, int32_t depth, int32_t kp) {
  using lanes::V8i;
  if (depth > (1 << 20) || depth < -(1 << 20)) {
    GrainMix(grain, value, n, depth, kp);
    return;
  }
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const V8i g = lanes::Load(grain + i);
    if (!lanes::AllSet((g < (1 << 29)) & (g > -(1 << 29)))) {
      GrainMix(grain + i, value + i, 8, depth, kp);
      continue;
    }
    const V8i d = lanes::Load(value + i) * depth - g + 1;
    lanes::Store(grain + i, g + (d >> 8) * kp + (((d & 255) * kp) >> 8));
  }
  if (i < n) GrainMix(grain + i, value + i, n - i, depth, kp);
}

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
