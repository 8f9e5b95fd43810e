#pragma once
// The colour arithmetic the painting tools share: paint laid into a cell (or mixed into head
// paint) in 12-bit linear light, and the scaling of a colour's alpha by 256ths. Inline, as the
// dabs call them once per cell.

#include <algorithm>
#include <cstdint>

#include "paint/compose/linear_light.h"
#include "paint/cells/paint_cell.h"

// The new alpha is the top byte of k x (colour >> 8), 0 <= k <= 256: the red and green bytes can
// add 1 to alpha x k / 256. Every tool scales alphas this way.
inline uint32_t ScaleAlpha(uint32_t colour, uint32_t k) {
  return (colour & 0xFFFFFFu) | ((k * (colour >> 8)) & 0xFF000000u);
}

namespace deposit_detail {

inline uint32_t Ch(uint32_t c, int32_t shift) { return (c >> shift) & 255u; }

// One channel toward the source, of an opaque destination.
inline uint32_t TowardOpaque(uint32_t d, uint32_t s, int32_t n) {
  const int32_t ld = gLinear[d];
  const int32_t delta = static_cast<int32_t>(gLinear[s]) - ld;
  return gGamma[ld + ((delta * n) >> 16)];
}

// One channel of a translucent destination, weights wd and n over out.
// 4095 x 65536 x 2 stays below 2^32, so the division is a 32-bit one.
inline uint32_t Weighted(uint32_t d, uint32_t s, uint32_t wd, uint32_t n, uint32_t out) {
  const uint32_t v = (static_cast<uint32_t>(gLinear[d]) * wd + static_cast<uint32_t>(gLinear[s]) * n) / out;
  return gGamma[std::min<uint32_t>(v, 4095)];
}

// The colour of a deposit of `source` (RGB) with strength 0..255 onto `dest`; `head_weight`
// gives the destination the weight ((65536 - N) x Da) / 65536 that head-paint mixing uses.
// Writes the attribute weights (kind 0 none, 1 replace, 2 opaque move, 3 weighted) for the caller.
struct CDepositWeights {
  int32_t kind = 0;
  uint32_t n = 0, wd = 0, out = 1;
};

inline uint32_t DepositColour(uint32_t dest, uint32_t source, int32_t strength, bool head_weight,
                              CDepositWeights* weights) {
  const uint32_t n = static_cast<uint32_t>(std::clamp(strength, 0, 255)) * 257u;
  weights->n = n;
  if (n == 0) {
    weights->kind = 0;
    return dest;
  }
  if (n >= 65535u) {
    weights->kind = 1;
    return (source & 0xFFFFFFu) | 0xFF000000u;
  }
  const uint32_t da = (dest >> 24) * 257u;
  if (da == 0) {
    weights->kind = 1;
    return (source & 0xFFFFFFu) | (n / 257u) << 24;
  }
  if (da == 65535u) {
    weights->kind = 2;
    const int32_t ni = static_cast<int32_t>(n);
    return 0xFF000000u | TowardOpaque(Ch(dest, 16), Ch(source, 16), ni) << 16 |
           TowardOpaque(Ch(dest, 8), Ch(source, 8), ni) << 8 | TowardOpaque(Ch(dest, 0), Ch(source, 0), ni);
  }
  const uint32_t wd = ((head_weight ? 65536u : 65535u) - n) * da / 65536u;
  const uint32_t out = 65535u - (65535u - da) * (65535u - n) / 65536u;
  weights->kind = 3;
  weights->wd = wd;
  weights->out = out;
  return (out / 256u) << 24 | Weighted(Ch(dest, 16), Ch(source, 16), wd, n, out) << 16 |
         Weighted(Ch(dest, 8), Ch(source, 8), wd, n, out) << 8 | Weighted(Ch(dest, 0), Ch(source, 0), wd, n, out);
}

inline uint32_t DepositAttribute(uint32_t attr, uint32_t a, const CDepositWeights& w) {
  switch (w.kind) {
    case 1:
      return a;
    case 2:
      return static_cast<uint32_t>(static_cast<int32_t>(attr) +
                                   ((static_cast<int32_t>(a) - static_cast<int32_t>(attr)) * static_cast<int32_t>(w.n) >> 16));
    case 3:
      return std::min<uint32_t>(255u, (attr * w.wd + a * w.n) / w.out);
    default:
      return attr;
  }
}

}  // namespace deposit_detail

// Lays `source`'s RGB with strength 0..255 and the attributes attr1, attr2 into the cell: an empty
// cell takes the colour with alpha = strength, an opaque cell stays opaque, anything between
// mixes by weight; the attributes follow the colour's weights.
inline void LinearLightDeposit(CPaintCell* cell, uint32_t source, int32_t strength, uint32_t attr1, uint32_t attr2) {
  deposit_detail::CDepositWeights w;
  cell->colour = deposit_detail::DepositColour(cell->colour, source, strength, false, &w);
  cell->attr1 = static_cast<uint8_t>(deposit_detail::DepositAttribute(cell->attr1, attr1 & 255u, w));
  cell->attr2 = static_cast<uint8_t>(deposit_detail::DepositAttribute(cell->attr2, attr2 & 255u, w));
}

// The colour part alone, as head paint mixes a picked-up colour into a bristle's.
inline uint32_t LinearLightMixHead(uint32_t dest, uint32_t source, int32_t strength) {
  deposit_detail::CDepositWeights w;
  return deposit_detail::DepositColour(dest, source, strength, true, &w);
}

// `source` over `dest` in plain 8-bit channels (no linear light), as ink mixes on a nib.
inline uint32_t PlainOver(uint32_t source, uint32_t dest) {
  const uint32_t sa = source >> 24;
  const uint32_t n = sa * 257u;
  const uint32_t da = (dest >> 24) * 257u;
  if (n == 0) return dest;
  if (n == 65535u || da == 0) return source;
  using deposit_detail::Ch;
  uint32_t out_colour = 0;
  if (da == 65535u) {
    for (int32_t shift = 0; shift < 24; shift += 8) {
      const int32_t d = static_cast<int32_t>(Ch(dest, shift));
      const int32_t s = static_cast<int32_t>(Ch(source, shift));
      out_colour |= (static_cast<uint32_t>(d + ((s - d + 1) * static_cast<int32_t>(sa)) / 256) & 255u) << shift;
    }
    return out_colour | 0xFF000000u;
  }
  const uint32_t wd = static_cast<uint32_t>((static_cast<uint64_t>(65535u - n) * da) / 65536u);
  const uint32_t out = 65535u - static_cast<uint32_t>((static_cast<uint64_t>(65535u - da) * (65535u - n)) / 65536u);
  const uint64_t scale = 16843009u / out;
  for (int32_t shift = 0; shift < 24; shift += 8) {
    const uint64_t mixed = static_cast<uint64_t>(Ch(dest, shift)) * wd + static_cast<uint64_t>(Ch(source, shift)) * n;
    out_colour |= static_cast<uint32_t>(((mixed * scale) >> 24) & 255u) << shift;
  }
  return out_colour | (out / 256u) << 24;
}
