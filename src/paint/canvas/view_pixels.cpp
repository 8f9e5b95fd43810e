/*
 * Mixes rows of 32-bit pixels for drawing the canvas on screen: halving, doubling, blending
 * between rows, walking the picture at an angle, darkening by a shadow and laying a tracing image
 * over the result. An angled walk passes one CQuadBlock along in a fixed order: QuadSteps writes
 * cells and weights, GatherQuads reads those cells and fills in the pixels, and MixOpaqueQuads
 * mixes them. For the tracing, Columns settles the horizontal side of a run once and SheetRow then
 * makes each row from it. The row kernels keep nothing between calls; CTracingSheet does, holding
 * finished sheet values until the walk or the wanted area changes.
 */
#include "paint/canvas/view_pixels.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/vector_builtins.h"
#include "host/memory.h"
#include "paint/lanes.h"

namespace view_pixels {

namespace {

// Both cells of a pair opaque.
constexpr uint64_t kOpaquePair = 0xFF000000FF000000ull;

// The remainder of a negative number is negative in C++, so the period is added and the remainder
// taken again. With size 4, a position of -1.0 (-65536) becomes 196608, which is column 3. The
// size must not be 0.
inline int64_t Wrap(int64_t p, int64_t size) {
  const int64_t period = size << 16;
  return ((p % period) + period) % period;
}

// Four 8-bit values add up to at most 1020, which fits the gap above each channel, so two channels
// can be summed in one word. The masks drop the bits that the shift moves into a neighbour. The
// mean rounds down: 10, 11, 11 and 11 give 43 >> 2 = 10.
inline uint32_t Quarter(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3) {
  const uint32_t rb = (p0 & kRB) + (p1 & kRB) + (p2 & kRB) + (p3 & kRB);
  const uint32_t g = (p0 & 0xFF00) + (p1 & 0xFF00) + (p2 & 0xFF00) + (p3 & 0xFF00);
  return 0xFF000000u | ((rb >> 2) & kRB) | ((g >> 2) & 0xFF00);
}

// The four texels around each position, one array per corner: a and b are the upper left and
// right, c and d the lower left and right.
struct CTracingBlock {
  static constexpr int32_t kSize = 256;
  uint32_t a[kSize];
  uint32_t b[kSize];
  uint32_t c[kSize];
  uint32_t d[kSize];
};

// A transparent texel takes its neighbour's colour (a's fix comes first and b sees it).
inline void FixPair(uint32_t& a, uint32_t& b) {
  // Without this, the colour hidden under zero alpha would bleed into the mix. Only the colour is
  // taken, so the alpha stays 0; if both are transparent, both end with b's colour.
  a = (a >> 24) == 0 ? b & 0x00FFFFFF : a;
  b = (b >> 24) == 0 ? a & 0x00FFFFFF : b;
}

// MixQuad and OverWhite of a gathered block: the sheet of each position; positions outside the
// image (ix < 0) take plain white.
[[gnu::always_inline]] inline void SheetBlockBody(const CTracingBlock& block, const int32_t* ix, const uint8_t* fx,
                                                  const uint8_t* last, uint32_t fy, bool last_y, uint32_t* out,
                                                  int32_t n) {
  // The last row counts as an edge for the whole run, the last column only for its own positions.
  const uint32_t edge_row = last_y ? 1u : 0u;
  for (int32_t k = 0; k < n; ++k) {
    uint32_t a = block.a[k], b = block.b[k], c = block.c[k], d = block.d[k];
    FixPair(a, b);
    FixPair(c, d);
    uint32_t top = Lerp(a, b, fx[k]);
    uint32_t bottom = Lerp(c, d, fx[k]);
    FixPair(top, bottom);
    const uint32_t mixed = Lerp(top, bottom, fy);
    const uint32_t edge = edge_row | last[k];
    // An opaque texel gets 255 * 121 >> 8 = 120, plus 1, so 121 of 256; on the last row or column
    // it gets 120. A fully transparent one still weighs 1.
    const uint32_t alpha = (((mixed >> 24) * (edge ? 120u : 121u)) >> 8) + 1;
    out[k] = ix[k] < 0 ? 0xFFFFFFFFu : LerpRGB(0xFFFFFFFF, mixed, alpha);
  }
}
LM_TWO_WAYS(void, SheetBlock, (const CTracingBlock& block, const int32_t* ix, const uint8_t* fx, const uint8_t* last,
                               uint32_t fy, bool last_y, uint32_t* out, int32_t n),
            (block, ix, fx, last, fy, last_y, out, n))

// The floor of the mean of each channel: Lerp(a, b, 128).
inline uint32_t Mean(uint32_t a, uint32_t b) { return (a & b) + (((a ^ b) >> 1) & 0x7F7F7F7F); }

// LerpRGB(o, s, mix) with v = 256 - mix.
inline uint32_t Lay(uint32_t o, uint32_t s, uint32_t v, uint32_t mix) {
  // The two weights add up to 256, so a channel peaks at 255 * 256 = 65280 and the lower channel
  // of the pair cannot carry into the upper one.
  const uint32_t rb = (((o & kRB) * v + (s & kRB) * mix) >> 8) & kRB;
  const uint32_t g = (((o & 0xFF00) * v + (s & 0xFF00) * mix) >> 8) & 0xFF00;
  return (o & 0xFF000000) | rb | g;
}

// LaySteps one pixel at a time, from pixel `from` on.
void LayStepsPlain(uint32_t* out, const uint32_t* sheet, int64_t stride, int32_t fu, int32_t fv, int32_t du, int32_t dv,
                   int32_t sx, int32_t sy, uint32_t mix, int64_t ahead, int32_t from, int32_t n) {
  const uint32_t v = 256 - mix;
  const int32_t row = static_cast<int32_t>(stride) * sy;
  for (int32_t k = from; k < n; ++k) {
    // The shift rounds down for negative steps too: from fu = 0 with du = -32768, pixel 1 is at
    // -0.5 and takes column -1, not 0. LayStepsLanes must find the same cells, as one run can be
    // split between the two.
    const int32_t j = (fu + k * du) >> 16;
    const int32_t i = (fv + k * dv) >> 16;
    const uint32_t* at = sheet + (sx * j + row * i);
    // Only a hint: a prefetch does not fault, so the address may run past the end of the sheet.
    __builtin_prefetch(at + ahead);
    out[k] = Lay(out[k], *at, v, mix);
  }
}

// The sheet laid eight pixels at a time with the machine's gathers; the pixels past the last
// whole eight are left to the plain form. Returns how many were done.
typedef int32_t V8i __attribute__((vector_size(32)));
// The same 32 bytes are seen either as eight pixels or as sixteen 16-bit channels; the casts
// between the two views change no bits.
typedef uint32_t V8u __attribute__((vector_size(32)));
typedef uint16_t V16u __attribute__((vector_size(32)));

// Built for AVX2 whatever the rest of the program targets, so it may be called only after Lanes()
// has answered true; on another processor its instructions would fault.
__attribute__((target("avx2"))) int32_t LayStepsLanes(uint32_t* out, const uint32_t* sheet, int32_t stride,
                                                     int32_t fu, int32_t fv, int32_t du, int32_t dv, int32_t sx,
                                                     int32_t sy, uint32_t mix, int64_t ahead, int32_t n) {
  const V8i steps = {0, 1, 2, 3, 4, 5, 6, 7};
  const V8u rb = V8u{} + kRB;
  // 16-bit lanes: each holds one channel, and o v + s mix stays below 65536.
  const V16u keep = V16u{} + static_cast<uint16_t>(256 - mix);
  const V16u take = V16u{} + static_cast<uint16_t>(mix);
  const int* first = reinterpret_cast<const int*>(sheet);
  const V8i all = V8i{} - 1;
  int32_t k = 0;
  for (; k + 8 <= n; k += 8) {
    const V8i index = steps + k;
    const V8i j = (fu + index * du) >> 16;
    const V8i i = (fv + index * dv) >> 16;
    const V8i offset = j * sx + i * (stride * sy);
    for (int32_t q = 0; q < 8; ++q) __builtin_prefetch(first + offset[q] + ahead);
    // The all-ones mask loads all eight lanes, and the scale of 4 turns offsets counted in pixels
    // into bytes.
    const V8u s = reinterpret_cast<V8u>(LM_GATHER_D256(V8i{}, first, offset, all, 4));
    V8u o;
    // Copied through memcpy because out need not lie on a 32-byte boundary.
    std::memcpy(&o, out + k, sizeof(o));
    const V16u mixed_rb = (reinterpret_cast<V16u>(o & rb) * keep + reinterpret_cast<V16u>(s & rb) * take) >> 8;
    // The product is left unshifted: the wanted byte of green already sits in bits 8 to 15, where
    // the 0xFF00 mask picks it up. The same lanes mix the alpha as well, but that result is masked
    // away and the alpha of o is kept.
    const V16u mixed_g = reinterpret_cast<V16u>((o >> 8) & rb) * keep + reinterpret_cast<V16u>((s >> 8) & rb) * take;
    const V8u laid = (o & 0xFF000000u) | (reinterpret_cast<V8u>(mixed_rb) & kRB) | (reinterpret_cast<V8u>(mixed_g) & 0xFF00u);
    std::memcpy(out + k, &laid, sizeof(laid));
  }
  return k;
}

// Whether the machine has the gathers LayStepsLanes needs.
bool Lanes() {
  // The processor is asked once, at the first call, and the answer is kept for all later ones.
  static const bool lanes = __builtin_cpu_supports("avx2");
  return lanes;
}

}  // namespace

[[gnu::always_inline]] inline void HalveRowBody(const uint32_t* in0, const uint32_t* in1, uint32_t* out, int32_t n) {
  for (int32_t k = 0; k < n; ++k) out[k] = Quarter(in0[2 * k], in0[2 * k + 1], in1[2 * k], in1[2 * k + 1]);
}
LM_TWO_WAYS(void, HalveRow, (const uint32_t* in0, const uint32_t* in1, uint32_t* out, int32_t n), (in0, in1, out, n))

[[gnu::always_inline]] inline void HalveRowMirroredBody(const uint32_t* in0, const uint32_t* in1, uint32_t* out,
                                                        int32_t n) {
  // in0 and in1 point one cell past the right end of the run: pixel 0 takes the cells at -2 and
  // -1, pixel 1 those at -4 and -3. The order within a pair does not matter to the sum.
  for (int32_t k = 0; k < n; ++k) {
    out[k] = Quarter(in0[-2 * k - 2], in0[-2 * k - 1], in1[-2 * k - 2], in1[-2 * k - 1]);
  }
}
LM_TWO_WAYS(void, HalveRowMirrored, (const uint32_t* in0, const uint32_t* in1, uint32_t* out, int32_t n),
            (in0, in1, out, n))

[[gnu::always_inline]] inline void MixAlongRowBody(const uint32_t* in, const int32_t* index, const uint8_t* weight,
                                                   int32_t next, uint32_t* out, int32_t n) {
  // The pairs are gathered into blocks first so that the mixes run over plain arrays in vectors.
  constexpr int32_t kBlock = 256;
  uint32_t left[kBlock];
  uint32_t right[kBlock];
  for (int32_t first = 0; first < n; first += kBlock) {
    const int32_t m = n - first < kBlock ? n - first : kBlock;
    for (int32_t k = 0; k < m; ++k) {
      left[k] = in[index[first + k]];
      // The neighbour is found through a signed offset, so a negative next mixes towards the cell
      // on the left.
      right[k] = in[index[first + k] + next];
    }
    for (int32_t k = 0; k < m; ++k) out[first + k] = Lerp(left[k], right[k], weight[first + k]);
  }
}
LM_TWO_WAYS(void, MixAlongRow, (const uint32_t* in, const int32_t* index, const uint8_t* weight, int32_t next,
                                uint32_t* out, int32_t n),
            (in, index, weight, next, out, n))

[[gnu::always_inline]] inline void MixRowsBody(const uint32_t* a, const uint32_t* b, uint32_t w, uint32_t* out,
                                               int32_t n) {
  // The weights of an exact 2x walk: the upper row itself, or the plain mean.
  if (w == 0) {
    // Mixing in place onto the upper row leaves nothing to do here.
    if (out != a) std::copy_n(a, n, out);
    return;
  }
  if (w == 128) {
    for (int32_t k = 0; k < n; ++k) out[k] = Mean(a[k], b[k]);
    return;
  }
  // Byte by byte in 16 bits: the same results as Lerp's channel pairs, in narrower vector lanes.
  const uint8_t* a8 = reinterpret_cast<const uint8_t*>(a);
  const uint8_t* b8 = reinterpret_cast<const uint8_t*>(b);
  uint8_t* out8 = reinterpret_cast<uint8_t*>(out);
  const uint16_t wa = static_cast<uint16_t>(256 - w);
  const uint16_t wb = static_cast<uint16_t>(w);
  // Runs over all 4 * n bytes, so the alpha is mixed like the colours. The sum is at most 65280
  // before the shift.
  for (int32_t k = 0; k < 4 * n; ++k) out8[k] = static_cast<uint8_t>((a8[k] * wa + b8[k] * wb) >> 8);
}
LM_TWO_WAYS(void, MixRows, (const uint32_t* a, const uint32_t* b, uint32_t w, uint32_t* out, int32_t n),
            (a, b, w, out, n))

[[gnu::always_inline]] inline void DoubleRowBody(const uint32_t* in, int32_t phase, uint32_t* out, int32_t n) {
  int32_t k = 0;
  // Phase 1 starts between two cells, so one mean is written first and the rest begins on a whole
  // cell. With n = 4 the row becomes mean(in[0], in[1]), in[1], mean(in[1], in[2]), in[2].
  if (phase && n > 0) {
    out[k++] = Mean(in[0], in[1]);
    ++in;
  }
  const int32_t pairs = (n - k) / 2;
  for (int32_t m = 0; m < pairs; ++m) {
    out[k + 2 * m] = in[m];
    out[k + 2 * m + 1] = Mean(in[m], in[m + 1]);
  }
  k += 2 * pairs;
  // A single pixel left over falls on a whole cell and is copied, so the cell to its right is not
  // read.
  if (k < n) out[k] = in[pairs];
}
LM_TWO_WAYS(void, DoubleRow, (const uint32_t* in, int32_t phase, uint32_t* out, int32_t n), (in, phase, out, n))

[[gnu::always_inline]] inline void DoubleRowMirroredBody(const uint32_t* in, int32_t phase, uint32_t* out, int32_t n) {
  int32_t k = 0;
  // As in DoubleRow but stepping left: phase 1 and n = 4 give mean(in[0], in[-1]), in[-1],
  // mean(in[-1], in[-2]), in[-2].
  if (phase && n > 0) {
    out[k++] = Mean(in[0], in[-1]);
    --in;
  }
  const int32_t pairs = (n - k) / 2;
  for (int32_t m = 0; m < pairs; ++m) {
    out[k + 2 * m] = in[-m];
    out[k + 2 * m + 1] = Mean(in[-m], in[-m - 1]);
  }
  k += 2 * pairs;
  if (k < n) out[k] = in[-pairs];
}
LM_TWO_WAYS(void, DoubleRowMirrored, (const uint32_t* in, int32_t phase, uint32_t* out, int32_t n), (in, phase, out, n))

[[gnu::always_inline]] inline void LayRowBody(uint32_t* out, const uint32_t* in, const uint32_t* sheet, uint32_t mix,
                                              int32_t n) {
  const uint32_t v = 256 - mix;
  // In place apart: the vector loop would otherwise be refused for the overlap.
  if (in == out) {
    for (int32_t k = 0; k < n; ++k) out[k] = Lay(out[k], sheet[k], v, mix);
  } else {
    for (int32_t k = 0; k < n; ++k) out[k] = Lay(in[k], sheet[k], v, mix);
  }
}
LM_TWO_WAYS(void, LayRow, (uint32_t* out, const uint32_t* in, const uint32_t* sheet, uint32_t mix, int32_t n),
            (out, in, sheet, mix, n))

[[gnu::always_inline]] inline void MixLayRowBody(const uint32_t* a, const uint32_t* b, uint32_t w,
                                                 const uint32_t* sheet, uint32_t mix, uint32_t* out, int32_t n) {
  // Each branch rounds the row mix before the sheet is laid, so the result matches MixRows
  // followed by LayRow bit for bit. Folding both mixes into one rounding would change pixels.
  const uint32_t v = 256 - mix;
  // The weights of an exact 2x walk: the upper row itself, or the plain mean.
  if (w == 0) {
    for (int32_t k = 0; k < n; ++k) out[k] = Lay(a[k], sheet[k], v, mix);
  } else if (w == 128) {
    for (int32_t k = 0; k < n; ++k) out[k] = Lay(Mean(a[k], b[k]), sheet[k], v, mix);
  } else {
    for (int32_t k = 0; k < n; ++k) out[k] = Lay(Lerp(a[k], b[k], w), sheet[k], v, mix);
  }
}
LM_TWO_WAYS(void, MixLayRow, (const uint32_t* a, const uint32_t* b, uint32_t w, const uint32_t* sheet, uint32_t mix,
                              uint32_t* out, int32_t n),
            (a, b, w, sheet, mix, out, n))

[[gnu::always_inline]] inline void LayRowMirroredBody(uint32_t* out, const uint32_t* sheet, uint32_t mix, int32_t n) {
  const uint32_t v = 256 - mix;
  // sheet points at the value for the first pixel and is read leftwards, so the n - 1 values
  // before it must exist.
  for (int32_t k = 0; k < n; ++k) out[k] = Lay(out[k], sheet[-k], v, mix);
}
LM_TWO_WAYS(void, LayRowMirrored, (uint32_t* out, const uint32_t* sheet, uint32_t mix, int32_t n), (out, sheet, mix, n))

[[gnu::always_inline]] inline void QuadStepsBody(int32_t u, int32_t v, int32_t du, int32_t dv, QuadWeights weights,
                                                 CQuadBlock& block, int32_t n) {
  // ShapeWeight in 32 bits: f2 (0x18000 - f) >> 23 with the second factor split at bit 7.
  auto shape = [](uint32_t f) {
    // f * f just fits 32 bits for f up to 65535, but f2 times the second factor would not, hence
    // the split. The result is still exact: f = 0x8000 gives f2 = 16384 and g = 65536, then 16384
    // * 512 >> 16 = 128, the even weight.
    const uint32_t f2 = (f * f) >> 16;
    const uint32_t g = 0x18000 - f;
    return (f2 * (g >> 7) + ((f2 * (g & 127)) >> 7)) >> 16;
  };
  for (int32_t k = 0; k < n; ++k) {
    const int32_t pu = u + k * du;
    const int32_t pv = v + k * dv;
    block.x[k] = pu >> 16;
    block.y[k] = pv >> 16;
    // Masking the two's complement value gives the distance from the cell found by the shift, also
    // below zero: -0x4000 is cell -1 with fraction 0xC000, three quarters of the way to cell 0.
    const uint32_t fu = static_cast<uint32_t>(pu) & 0xFFFF;
    const uint32_t fv = static_cast<uint32_t>(pv) & 0xFFFF;
    if (weights == QuadWeights::kShaped) {
      block.fx[k] = shape(fu);
      block.fy[k] = shape(fv);
    } else if (weights == QuadWeights::kPlain) {
      block.fx[k] = fu >> 8;
      block.fy[k] = fv >> 8;
    } else {
      // Equal weights whatever the fraction: each of the four cells counts for a quarter.
      block.fx[k] = block.fy[k] = 128;
    }
  }
}
LM_TWO_WAYS(void, QuadSteps, (int32_t u, int32_t v, int32_t du, int32_t dv, QuadWeights weights, CQuadBlock& block,
                              int32_t n),
            (u, v, du, dv, weights, block, n))

[[gnu::always_inline]] inline void MixOpaqueQuadsBody(const CQuadBlock& block, uint32_t alpha, uint32_t* out,
                                                      int32_t n) {
  for (int32_t k = 0; k < n; ++k) {
    const uint32_t fx = block.fx[k], fy = block.fy[k];
    // The four weights add up to 65536, so a channel's sum stays below 2^24 and is rounded once,
    // by the shift by 16. With fx = fy = 128 each weight is 16384.
    const uint32_t w0 = (256 - fx) * (256 - fy), w1 = fx * (256 - fy), w2 = (256 - fx) * fy, w3 = fx * fy;
    const uint32_t c0 = static_cast<uint32_t>(block.upper[k]), c1 = static_cast<uint32_t>(block.upper[k] >> 32);
    const uint32_t c2 = static_cast<uint32_t>(block.lower[k]), c3 = static_cast<uint32_t>(block.lower[k] >> 32);
    // alpha is or-ed in as it stands, so it may have bits in the top byte only; lower bits would
    // end up in the colours.
    uint32_t mixed = alpha;
    for (int32_t shift = 0; shift < 24; shift += 8) {
      const uint32_t sum = ((c0 >> shift) & 0xFF) * w0 + ((c1 >> shift) & 0xFF) * w1 + ((c2 >> shift) & 0xFF) * w2 +
                           ((c3 >> shift) & 0xFF) * w3;
      mixed |= (sum >> 16) << shift;
    }
    out[k] = mixed;
  }
}
LM_TWO_WAYS(void, MixOpaqueQuads, (const CQuadBlock& block, uint32_t alpha, uint32_t* out, int32_t n),
            (block, alpha, out, n))

[[gnu::always_inline]] inline bool GatherQuadsBody(const uint32_t* cells, int64_t first, int64_t stride, int64_t ahead,
                                                   CQuadBlock& block, int32_t n) {
  uint64_t opaque = kOpaquePair;
  for (int32_t k = 0; k < n; ++k) {
    const uint32_t* in0 = cells + (first + block.y[k] * stride + block.x[k]);
    const uint32_t* in1 = in0 + stride;
    // The turned walk crosses the picture's rows: the cells some rows further on are fetched
    // ahead.
    __builtin_prefetch(in0 + ahead);
    __builtin_prefetch(in1 + ahead);
    // Two neighbouring cells are read at once, the left one landing in the low half on a
    // little-endian machine. The cell right of x and the row below y must therefore exist too.
    std::memcpy(&block.upper[k], in0, sizeof(uint64_t));
    std::memcpy(&block.lower[k], in1, sizeof(uint64_t));
    // An alpha byte stays 0xFF through the ands only if it was 0xFF in each cell, so one test
    // after the loop answers for the whole run.
    opaque &= block.upper[k] & block.lower[k];
  }
  if ((opaque & kOpaquePair) == kOpaquePair) return true;
  // Some pixel is translucent: each is marked.
  for (int32_t k = 0; k < n; ++k) block.ok[k] = ((block.upper[k] & block.lower[k]) & kOpaquePair) == kOpaquePair;
  return false;
}
LM_TWO_WAYS(bool, GatherQuads, (const uint32_t* cells, int64_t first, int64_t stride, int64_t ahead, CQuadBlock& block,
                                int32_t n),
            (cells, first, stride, ahead, block, n))

void LaySteps(uint32_t* out, const uint32_t* sheet, int64_t stride, int32_t fu, int32_t fv, int32_t du, int32_t dv,
              int32_t sx, int32_t sy, uint32_t mix, int64_t ahead, int32_t n) {
  int32_t done = 0;
  // Without AVX2 or with a stride of 2^24 or more, done stays 0 and the plain form lays the whole
  // run. Otherwise, for n = 21, the lanes lay 16 pixels and the plain form continues with pixels
  // 16 to 20.
  if (Lanes() && stride < (int64_t{1} << 24)) {
    done = LayStepsLanes(out, sheet, static_cast<int32_t>(stride), fu, fv, du, dv, sx, sy, mix, ahead, n);
  }
  LayStepsPlain(out, sheet, stride, fu, fv, du, dv, sx, sy, mix, ahead, done, n);
}

[[gnu::always_inline]] inline void ShadowStepsBody(uint32_t* pixel, int64_t cu, int64_t cv, int32_t du, int32_t dv,
                                                   const CShadowProfiles& shadow, int32_t n) {
  // Whole entries apart from the 32-bit steps; far outside, any index stays outside.
  const int32_t eu = static_cast<int32_t>(std::clamp<int64_t>(cu >> 16, -(1 << 24), 1 << 24));
  const int32_t ev = static_cast<int32_t>(std::clamp<int64_t>(cv >> 16, -(1 << 24), 1 << 24));
  // The fraction counts upwards from the whole entry, also for negative positions: cu = -98304
  // (-1.5) splits into eu = -2 and fu0 = 32768. The loop then steps from these small numbers
  // without overflowing 32 bits.
  const int32_t fu0 = static_cast<int32_t>(cu & 0xFFFF);
  const int32_t fv0 = static_cast<int32_t>(cv & 0xFFFF);
  const uint32_t* columns = shadow.columns;
  const uint32_t* rows = shadow.rows;
  const int32_t m = shadow.column_count;
  const int32_t r = shadow.row_count;
  const uint32_t rgb = shadow.rgb;
  // The ends bound the others: a segment that misses the profiles keeps its pixels.
  const int32_t ku_first = eu + (fu0 >> 16), ku_last = eu + ((fu0 + (n - 1) * du) >> 16);
  const int32_t kv_first = ev + (fv0 >> 16), kv_last = ev + ((fv0 + (n - 1) * dv) >> 16);
  // The lower limit is -1, not 0, because a position at index -1 still mixes towards entry 0 and
  // so gets some shadow.
  if (std::max(ku_first, ku_last) < -1 || std::min(ku_first, ku_last) >= m || std::max(kv_first, kv_last) < -1 ||
      std::min(kv_first, kv_last) >= r) {
    return;
  }
  // An entry outside its profile is 0: the index is clamped for the load and the value dropped.
  auto entry = [](const uint32_t* p, int32_t count, int32_t i) {
    const uint32_t e = p[std::clamp(i, 0, count - 1)];
    return i >= 0 && i < count ? e : 0u;
  };
  for (int32_t k = 0; k < n; ++k) {
    const int32_t pu = fu0 + k * du;
    const int32_t pv = fv0 + k * dv;
    const int32_t ku = eu + (pu >> 16);
    const int32_t kv = ev + (pv >> 16);
    const uint32_t fu = static_cast<uint32_t>(pu >> 8) & 0xFF;
    const uint32_t fv = static_cast<uint32_t>(pv >> 8) & 0xFF;
    // With entries of at most 65536 and weights adding up to 256, the sum is at most 2^24 and the
    // mixed entry at most 65536 again.
    const uint32_t cw = (entry(columns, m, ku) * (256 - fu) + entry(columns, m, ku + 1) * fu) >> 8;
    const uint32_t rw = (entry(rows, r, kv) * (256 - fv) + entry(rows, r, kv + 1) * fv) >> 8;
    // The product can reach 2^32, so it needs 64 bits. Two entries of 32768 give 2^30 >> 24 = 64,
    // a quarter of full cover; two of 65536 give 256, which is capped at 255 and so takes the
    // full-cover branch.
    const uint64_t cover = (static_cast<uint64_t>(cw) * rw) >> 24;
    const uint32_t alpha = cover < 255 ? static_cast<uint32_t>(cover) : 255;
    const uint32_t p = pixel[k];
    // Full cover takes the colour itself; no cover leaves the pixel as it is.
    pixel[k] = alpha == 255 ? (p & 0xFF000000) | rgb : LerpRGB(p, rgb, alpha);
  }
}
LM_TWO_WAYS(void, ShadowSteps, (uint32_t* pixel, int64_t cu, int64_t cv, int32_t du, int32_t dv,
                                const CShadowProfiles& shadow, int32_t n),
            (pixel, cu, cv, du, dv, shadow, n))

uint32_t CTracingWalk::Sheet(int64_t px, int64_t py) const {
  // A wrapped position lies inside the image, so the white outside is never reached when the image
  // repeats.
  if (wrap) {
    px = Wrap(px, tw);
    py = Wrap(py, th);
  }
  const int64_t ix = px >> 16;
  const int64_t iy = py >> 16;
  if (ix < 0 || iy < 0 || ix >= tw || iy >= th) return 0xFFFFFFFF;
  const uint32_t fx = static_cast<uint32_t>(px >> 8) & 0xFF;
  const uint32_t fy = static_cast<uint32_t>(py >> 8) & 0xFF;
  // At the last column or row the texel stands in for its missing neighbour. This holds for a
  // wrapped image too: its right edge is not blended into its left one.
  const bool last_x = ix == tw - 1;
  const bool last_y = iy == th - 1;
  const uint32_t* row0 = texels + iy * stride + ix;
  const uint32_t* row1 = last_y ? row0 : row0 + stride;
  auto pair = [&](const uint32_t* row) {
    uint32_t a = row[0];
    uint32_t b = last_x ? a : row[1];
    if ((a >> 24) == 0) a = b & 0x00FFFFFF;
    if ((b >> 24) == 0) b = a & 0x00FFFFFF;
    return Lerp(a, b, fx);
  };
  uint32_t top = pair(row0);
  uint32_t bottom = pair(row1);
  if ((top >> 24) == 0) top = bottom & 0x00FFFFFF;
  if ((bottom >> 24) == 0) bottom = top & 0x00FFFFFF;
  const uint32_t c = Lerp(top, bottom, fy);
  // The same weight as in SheetBlockBody. The two must change together, or single positions and
  // whole rows would give different sheets.
  const uint32_t alpha = (((c >> 24) * ((last_x || last_y) ? 120u : 121u)) >> 8) + 1;
  return LerpRGB(0xFFFFFFFF, c, alpha);
}

void CTracingWalk::Columns(int64_t j0, int32_t n, bool mirrored, int64_t view_width, CTracingColumns& columns) const {
  columns.ix.resize(static_cast<size_t>(n));
  columns.fx.resize(static_cast<size_t>(n));
  columns.last.resize(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) {
    // With a view 100 wide and j0 = 10, a mirrored run starts at position 89 and goes down from
    // there.
    const int64_t j = mirrored ? view_width - 1 - (j0 + k) : j0 + k;
    int64_t px = ox + j * kx;
    if (wrap) px = Wrap(px, tw);
    const int64_t ix = px >> 16;
    const size_t s = static_cast<size_t>(k);
    // The -1 is what SheetRow and SheetBlock test for: they give white there and ignore the
    // fraction.
    columns.ix[s] = ix < 0 || ix >= tw ? -1 : static_cast<int32_t>(ix);
    columns.fx[s] = static_cast<uint8_t>(px >> 8);
    columns.last[s] = ix == tw - 1;
  }
}

void CTracingWalk::OverRow(uint32_t* out, int32_t n, const CTracingColumns& columns, int64_t i) const {
  // The sheet is made on the stack in runs of at most 256 pixels and each is laid in place at
  // once, so a row of any length needs no allocation.
  uint32_t sheet[CTracingBlock::kSize];
  for (int32_t first = 0; first < n; first += CTracingBlock::kSize) {
    const int32_t m = n - first < CTracingBlock::kSize ? n - first : CTracingBlock::kSize;
    SheetRow(sheet, m, columns, first, i);
    LayRow(out + first, out + first, sheet, mix, m);
  }
}

void CTracingWalk::SheetRow(uint32_t* out, int32_t n, const CTracingColumns& columns, int32_t first,
                            int64_t i) const {
  // The vertical position, its fraction and the two texel rows are the same for the whole run and
  // are found once. first shifts only the columns; out is filled from its own start.
  int64_t py = oy + i * ky;
  if (wrap) py = Wrap(py, th);
  const int64_t iy = py >> 16;
  if (iy < 0 || iy >= th) {
    std::fill_n(out, n, 0xFFFFFFFFu);
    return;
  }
  const uint32_t fy = static_cast<uint32_t>(py >> 8) & 0xFF;
  const bool last_y = iy == th - 1;
  const uint32_t* row0 = texels + iy * stride;
  // The last row is paired with itself, so nothing below the image is read.
  const uint32_t* row1 = last_y ? row0 : row0 + stride;
  const int32_t* ix = columns.ix.data() + first;
  const uint8_t* fx = columns.fx.data() + first;
  const uint8_t* last = columns.last.data() + first;
  // The four texels of each position are gathered into blocks; the mixes then run over plain
  // arrays without branches (in vectors where the machine has them).
  CTracingBlock block;
  for (int32_t b = 0; b < n; b += CTracingBlock::kSize) {
    const int32_t m = n - b < CTracingBlock::kSize ? n - b : CTracingBlock::kSize;
    for (int32_t k = 0; k < m; ++k) {
      // Outside the image the texels are not used: the first one stands in.
      const bool outside = ix[b + k] < 0;
      const int32_t x = outside ? 0 : ix[b + k];
      // In the last column the right neighbour is the texel itself, which keeps the read inside
      // the row.
      const int32_t x1 = outside || last[b + k] ? x : x + 1;
      block.a[k] = row0[x];
      block.b[k] = row0[x1];
      block.c[k] = row1[x];
      block.d[k] = row1[x1];
    }
    SheetBlock(block, ix + b, fx + b, last + b, fy, last_y, out + b, m);
  }
}

bool CTracingSheet::SameWalk(const CTracingWalk& walk) const {
  // An empty region matches no walk, so a new or cleared sheet is always made afresh. mix is not
  // compared because the held values are from before the laying. Texels changed in place at the
  // same address go unnoticed here, which is why Clear() has to be called for them.
  return region_.right > region_.left && region_.bottom > region_.top && walk.texels == walk_.texels &&
         walk.stride == walk_.stride && walk.tw == walk_.tw && walk.th == walk_.th && walk.kx == walk_.kx &&
         walk.ky == walk_.ky && walk.ox == walk_.ox && walk.oy == walk_.oy && walk.wrap == walk_.wrap;
}

void CTracingSheet::Clear() {
  blocks_[0].Resize(0, 0);
  blocks_[1].Resize(0, 0);
  // walk_ may keep its old values: the empty region alone makes SameWalk() answer false.
  region_ = CRect();
}

bool CTracingSheet::Cover(const CTracingWalk& walk, const CRect& needed, const CRect& wanted) {
  const bool same = SameWalk(walk);
  if (same && needed.left >= region_.left && needed.top >= region_.top && needed.right <= region_.right &&
      needed.bottom <= region_.bottom) {
    return true;
  }
  // Counted in 64 bits, as a width times a height can pass the 32-bit range before the limit is
  // tested.
  const int64_t area = static_cast<int64_t>(wanted.Width()) * wanted.Height();
  // The new values go into the spare block because the current one is still read for the overlap.
  CMemBlockT<uint32_t>& values = blocks_[1 - current_];
  // The order of the tests matters: Resize is reached only for an area within the limit, which
  // also fits its 32-bit size. On failure the earlier sheet is dropped too.
  if (wanted.Width() < 1 || wanted.Height() < 1 || area > kMaxPositions || !values.Resize(static_cast<int32_t>(area), 0)) {
    Clear();
    return false;
  }
  // A turned view reads the sheet across its rows: large pages keep those rows mapped.
  host::AdviseHugePages(values.GetData(), static_cast<size_t>(area) * sizeof(uint32_t));
  CTracingColumns columns;
  walk.Columns(wanted.left, wanted.Width(), false, 0, columns);
  // Where an earlier sheet of the same walk overlaps, its values are copied (a pan keeps most).
  const CRect kept = same ? region_.Intersect(wanted) : CRect();
  const bool keep = kept.right > kept.left && kept.bottom > kept.top;
  // The kept columns as offsets into the new row. If 0 to 100 is held and 20 to 120 wanted, a = 0
  // and b = 80: 80 values are copied and only the last 20 are made.
  const int32_t a = kept.left - wanted.left;
  const int32_t b = kept.right - wanted.left;
  for (int32_t i = wanted.top; i < wanted.bottom; ++i) {
    uint32_t* row = values.GetData() + static_cast<int64_t>(i - wanted.top) * wanted.Width();
    if (keep && i >= kept.top && i < kept.bottom) {
      walk.SheetRow(row, a, columns, 0, i);
      // At() goes by current_ and region_, so both must still describe the old sheet until the
      // loop has ended.
      std::copy_n(At(kept.left, i), kept.Width(), row + a);
      walk.SheetRow(row + b, wanted.Width() - b, columns, b, i);
    } else {
      walk.SheetRow(row, wanted.Width(), columns, 0, i);
    }
  }
  // Only now is the old block given up and the new one made current, together with the walk and
  // region that describe it.
  blocks_[current_].Resize(0, 0);
  current_ = 1 - current_;
  walk_ = walk;
  region_ = wanted;
  return true;
}

}  // namespace view_pixels
