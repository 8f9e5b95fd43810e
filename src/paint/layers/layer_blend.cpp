/*
 * Lays upper pixels over lower ones, singly or by rows, and combines relief heights. A blend mixes
 * a colour from both pixels, adjusts it for how opaque the lower one is, and hands it as a new
 * upper pixel to a base compositor that works in linear light. SelectLayerBlend chooses base and
 * blend through thread-local pointers, so it has to run on the thread that blends, before the
 * blending. Rows go through eight-pixel AVX2 lanes when the shared tables are passed and lanes are
 * active, and through scalar loops otherwise; both paths follow the same integer arithmetic, so a
 * change to one needs the same change in the other.
 */
#include "paint/layers/layer_blend.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>

#include "paint/compose/linear_light_lanes.h"

namespace {

inline uint32_t Ch(CPixel p, int shift) { return (p >> shift) & 0xFF; }

// ---- Base compositors ----

inline CPixel CopyBase(CPixel, CPixel u, const CLinearLightTables*) { return u; }

__attribute__((always_inline)) inline CPixel OverOpaqueMix(CPixel a, CPixel u, const CLinearLightTables* t) {
  // Multiplying by 257 spreads alpha 0..255 over 0..65535, so alpha 128 becomes 32896, about half
  // of 65536.
  const int32_t c = static_cast<int32_t>((u >> 24) * 257);
  CPixel out = kPixelAlpha;
  for (int shift = 0; shift < 24; shift += 8) {
    const int32_t l = t->linear[Ch(a, shift)];
    const int32_t v = t->linear[Ch(u, shift)];
    // The difference is signed and the shift rounds down: with that weight a difference of +1 adds
    // 0 and one of -1 subtracts 1. The lane form must round the same way.
    out |= static_cast<uint32_t>(t->gamma[l + (((v - l) * c) >> 16)]) << shift;
  }
  return out;
}

__attribute__((always_inline)) inline CPixel OverOpaqueBase(CPixel a, CPixel u, const CLinearLightTables* t) {
  const uint32_t ua = u >> 24;
  // The two ends skip the curves. Alpha 0 keeps the lower pixel with its own alpha, and alpha 255
  // must not be mixed: its weight of 65535 would leave a brighter upper channel one linear step
  // short.
  if (ua == 0) return a;
  if (ua == 255) return u;
  return OverOpaqueMix(a, u, t);
}

// floor(n / d) for n below 2^30 and d in 1..65535, with one reciprocal shared by a pixel's channels.
__attribute__((always_inline)) inline uint32_t DivideBy(uint32_t n, uint32_t d, double reciprocal) {
  // The rounded reciprocal can put the estimate one off. For 49 / 49 the product comes out just
  // below 1, q starts at 0, and the second test raises it to 1.
  uint32_t q = static_cast<uint32_t>(n * reciprocal);
  if (q * d > n) {
    --q;
  } else if ((q + 1) * d <= n) {
    ++q;
  }
  return q;
}

__attribute__((always_inline)) inline CPixel OverAlphaBase(CPixel a, CPixel u, const CLinearLightTables* t) {
  const uint32_t ua = u >> 24;
  if (ua == 0) return a;
  const uint32_t la = a >> 24;
  // An empty lower pixel has no colour worth mixing, so the upper one passes unchanged. From here
  // on both alphas are above 0, which keeps d above 0 for the division.
  if (ua == 255 || la == 0) return u;
  if (la == 255) return OverOpaqueMix(a, u, t);
  const uint32_t c = ua * 257;
  const uint32_t aa = la * 257;
  // d is the alpha of the union and w the share of the lower pixel left uncovered. For two alphas
  // of 128, c and aa are 32896, d is 49280, w is 16383 and the resulting alpha is 49280 >> 8 =
  // 192. The sum c + w never exceeds d, so the quotient stays within the larger linear value and
  // inside the gamma table.
  const uint32_t d = 0xFFFF - (((0xFFFF - aa) * (0xFFFF - c)) >> 16);
  const uint32_t w = ((0x10000 - c) * aa) >> 16;
  const double reciprocal = 1.0 / d;
  CPixel out = (d >> 8) << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t l = t->linear[Ch(a, shift)];
    const uint32_t v = t->linear[Ch(u, shift)];
    out |= static_cast<uint32_t>(t->gamma[DivideBy(v * c + l * w, d, reciprocal)]) << shift;
  }
  return out;
}

// ---- The base compositors in AVX2 lanes, eight pixels at a time ----

using lanes::Splat;
using lanes::V8i;

LM_LANES inline V8i Channel(V8i p, int shift) { return lanes::Shr(p, shift) & 0xFF; }

// The lower pixels of eight lanes in linear light, with their alphas.
struct CLowerLanes {
  V8i a;
  V8i la;
  V8i lin[3];
};

// Kept apart from the mixing so that a lower pixel shared by a whole row goes through the curves
// once.
LM_LANES inline CLowerLanes LowerLanes(V8i a) {
  CLowerLanes lower;
  lower.a = a;
  lower.la = lanes::Shr(a, 24);
  for (int k = 0; k < 3; ++k) lower.lin[k] = lanes::Linear(Channel(a, 8 * k));
  return lower;
}

// OverOpaqueMix of eight pixel pairs; c is the upper alpha x 257.
LM_LANES inline V8i MixOpaqueLanes(const CLowerLanes& lower, V8i u, V8i c) {
  V8i out = Splat(static_cast<int32_t>(kPixelAlpha));
  for (int k = 0; k < 3; ++k) {
    const V8i l = lower.lin[k];
    const V8i v = lanes::Linear(Channel(u, 8 * k));
    out |= lanes::Gamma(l + (((v - l) * c) >> 16)) << (8 * k);
  }
  return out;
}

// OverAlphaBase of eight pixel pairs where some lanes need the curves: over an opaque lower pixel
// as OverOpaqueMix, over a partly transparent one with the union's weights, whose quotients come
// from a float reciprocal, within one of the true value, and are then put right by one
// multiplication. Each lane's upper channels and result go through the curves once.
LM_LANES inline V8i MixAlphaLanes(const CLowerLanes& lower, V8i u, V8i ua, V8i opaque, V8i part) {
  const V8i c = ua * 257;
  // Without partly transparent lower pixels the union weights and the division are skipped, and
  // the defaults stand.
  const bool any_part = lanes::AnySet(part);
  V8i d = Splat(0xFFFF);
  V8i w = Splat(0);
  lanes::V8f reciprocal = lanes::SplatF(1.0f);
  if (any_part) {
    const V8i aa = lower.la * 257;
    // These products fill 32 bits: made and shifted as unsigned.
    d = 0xFFFF - lanes::Shr(lanes::MulLow(0xFFFF - aa, 0xFFFF - c), 16);
    w = lanes::Shr(lanes::MulLow(0x10000 - c, aa), 16);
    // The division also runs on lanes whose result is thrown away. Even with both alphas 0, d is
    // 65535 - 65534 = 1, so no lane divides by zero.
    reciprocal = lanes::SplatF(1.0f) / __builtin_convertvector(d, lanes::V8f);
  }
  const V8i d1 = d - 1;
  V8i out = lanes::Select(opaque, Splat(static_cast<int32_t>(kPixelAlpha)), lanes::Shr(d, 8) << 24);
  for (int k = 0; k < 3; ++k) {
    const V8i l = lower.lin[k];
    const V8i v = lanes::Linear(Channel(u, 8 * k));
    // Computed for all lanes as if the lower pixel were opaque; the partly transparent ones are
    // replaced below.
    V8i q = l + (((v - l) * c) >> 16);
    if (any_part) {
      const V8i n = v * c + l * w;
      V8i p = __builtin_convertvector(__builtin_convertvector(n, lanes::V8f) * reciprocal, V8i);
      const V8i t = p * d;
      // Comparisons give -1 where true.
      p += t > n;
      // Both tests use the product of the first estimate, so at most one step applies. For n = 100
      // and d = 10, an estimate of 11 gives t = 110 and drops to 10, while 9 leaves a remainder of
      // 10, above d1 = 9, and rises to 10.
      p -= n - t > d1;
      q = lanes::Select(part, p, q);
    }
    out |= lanes::Gamma(q) << (8 * k);
  }
  return out;
}

// The lanes that need no curve: the upper pixel shows nothing, or shows as it is.
template <bool Alpha>
LM_LANES inline V8i PlainLanes(V8i a, V8i ua) {
  // These are the early returns of the scalar bases. The test for an empty lower pixel belongs to
  // the alpha form alone, as the opaque form ignores the lower alpha.
  V8i plain = (ua == 0) | (ua == 255);
  if constexpr (Alpha) plain |= lanes::Shr(a, 24) == 0;
  return plain;
}

// Eight pixels of OverOpaqueBase (Alpha false) or OverAlphaBase (Alpha true) where some lane needs
// the curves; `result` holds the plain lanes' pixels.
template <bool Alpha>
LM_LANES inline V8i MixLanes(const CLowerLanes& lower, V8i u, V8i ua, V8i plain, V8i result) {
  if constexpr (Alpha) {
    // Plain lanes are taken out first, so the three groups do not overlap and together cover the
    // block.
    const V8i opaque = ~plain & (lower.la == 255);
    const V8i part = ~(plain | opaque);
    return lanes::Select(plain, result, MixAlphaLanes(lower, u, ua, opaque, part));
  } else {
    return lanes::Select(plain, result, MixOpaqueLanes(lower, u, ua * 257));
  }
}

// A block with this many lanes or fewer needing the curves takes them from the tables lane by
// lane: scattered partly transparent pixels cost less so than eight lanes of curves.
constexpr int32_t kFewLanes = 6;

// The lanes of `mask` laid from the tables.
template <bool Alpha>
LM_LANES inline V8i FewLanes(V8i a, V8i u, V8i result, uint32_t mask) {
  CPixel lower[8], upper[8], out[8];
  lanes::Store(lower, a);
  lanes::Store(upper, u);
  lanes::Store(out, result);
  // Clearing the lowest set bit visits just the marked lanes: mask 10100 in binary handles lane 2,
  // then lane 4. The rest keep what `result` held.
  for (; mask != 0; mask &= mask - 1) {
    const int j = __builtin_ctz(mask);
    out[j] = Alpha ? OverAlphaBase(lower[j], upper[j], &gLinearLightTables)
                   : OverOpaqueBase(lower[j], upper[j], &gLinearLightTables);
  }
  return lanes::Load(out);
}

// Gathers the sign bit of each lane, so bit j is set where lane j of a comparison mask is -1.
LM_LANES inline uint32_t LaneMask(V8i mask) {
  return static_cast<uint32_t>(__builtin_ia32_movmskps256(reinterpret_cast<lanes::V8f>(mask)));
}

template <bool Alpha>
LM_LANES inline V8i OverLanes(V8i a, V8i u) {
  const V8i ua = lanes::Shr(u, 24);
  const V8i plain = PlainLanes<Alpha>(a, ua);
  // Right for the plain lanes; the others hold the raw upper pixel until the mixing replaces them.
  const V8i result = lanes::Select(ua == 0, a, u);
  const uint32_t mix = LaneMask(~plain);
  if (mix == 0) return result;
  if (__builtin_popcount(mix) <= kFewLanes) return FewLanes<Alpha>(a, u, result, mix);
  return MixLanes<Alpha>(LowerLanes(a), u, ua, plain, result);
}

// The same over one lower pixel whose curves are taken once.
template <bool Alpha>
LM_LANES inline V8i OverLanesOnto(const CLowerLanes& lower, V8i u) {
  const V8i ua = lanes::Shr(u, 24);
  const V8i plain = PlainLanes<Alpha>(lower.a, ua);
  const V8i result = lanes::Select(ua == 0, lower.a, u);
  const uint32_t mix = LaneMask(~plain);
  if (mix == 0) return result;
  if (__builtin_popcount(mix) <= kFewLanes) return FewLanes<Alpha>(lower.a, u, result, mix);
  return MixLanes<Alpha>(lower, u, ua, plain, result);
}

// A row of the base: the lower pixels from a row, or one lower pixel for all when lower is null.
template <bool Alpha>
LM_LANES void OverRowLanes(CPixel* result, const CPixel* lower, CPixel lower_one, const CPixel* upper, int32_t count) {
  // Over one lower pixel its curves are taken once for the row.
  CLowerLanes one{};
  if (!lower) one = LowerLanes(Splat(static_cast<int32_t>(lower_one)));
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const V8i u = lanes::Load(upper + i);
    // Both rows are loaded before anything is stored, which allows the result to be the lower row
    // itself.
    const V8i a = lower ? lanes::Load(lower + i) : one.a;
    const V8i ua = lanes::Shr(u, 24);
    const V8i plain = PlainLanes<Alpha>(a, ua);
    const V8i shown = lanes::Select(ua == 0, a, u);
    uint32_t mix = LaneMask(~plain);
    if (mix != 0 && __builtin_popcount(mix) > kFewLanes) {
      lanes::Store(result + i, MixLanes<Alpha>(lower ? LowerLanes(a) : one, u, ua, plain, shown));
      continue;
    }
    // Few lanes need the curves: the others are stored and those laid from the tables, the lower
    // pixels kept first since the result may be the lower row.
    CPixel under[8];
    if (mix != 0) lanes::Store(under, a);
    lanes::Store(result + i, shown);
    for (; mix != 0; mix &= mix - 1) {
      const int j = __builtin_ctz(mix);
      result[i + j] = Alpha ? OverAlphaBase(under[j], upper[i + j], &gLinearLightTables)
                            : OverOpaqueBase(under[j], upper[i + j], &gLinearLightTables);
    }
  }
  if (i < count) {
    // The last pixels through a block of eight.
    CPixel a[8] = {}, u[8] = {}, r[8];
    const int32_t n = count - i;
    for (int32_t k = 0; k < n; ++k) {
      a[k] = lower ? lower[i + k] : lower_one;
      u[k] = upper[i + k];
    }
    const V8i uv = lanes::Load(u);
    lanes::Store(r, lower ? OverLanes<Alpha>(lanes::Load(a), uv) : OverLanesOnto<Alpha>(one, uv));
    for (int32_t k = 0; k < n; ++k) result[i + k] = r[k];
  }
}

// ---- Channel formulas of the shared frame (d lower, s upper) ----

struct Darken {
  // K works on one channel and KV on eight. They must agree for every pair of values, since a
  // row's last pixels go through K while the others may go through KV.
  static int32_t K(int32_t d, int32_t s) { return std::min(d, s); }
  LM_LANES static V8i KV(V8i d, V8i s) { return d < s ? d : s; }
};
struct Lighten {
  static int32_t K(int32_t d, int32_t s) { return std::max(d, s); }
  LM_LANES static V8i KV(V8i d, V8i s) { return d > s ? d : s; }
};
// The shift divides by 256 rather than 255, so white on white gives 65025 >> 8 = 254.
struct Multiply {
  static int32_t K(int32_t d, int32_t s) { return (d * s) >> 8; }
  LM_LANES static V8i KV(V8i d, V8i s) { return (d * s) >> 8; }
};
// By the same shift, black on black gives 255 - 254 = 1.
struct Screen {
  static int32_t K(int32_t d, int32_t s) { return 255 - (((255 - d) * (255 - s)) >> 8); }
  LM_LANES static V8i KV(V8i d, V8i s) { return 255 - (((255 - d) * (255 - s)) >> 8); }
};
// The lower channel picks the branch. In the dark half s + 1 lets s = 255 double the value
// exactly: d = 64 gives 64 * 256 >> 7 = 128.
struct Overlay {
  static int32_t K(int32_t d, int32_t s) { return d < 128 ? (d * (s + 1)) >> 7 : 255 - (((256 - s) * (255 - d)) >> 7); }
  LM_LANES static V8i KV(V8i d, V8i s) { return d < 128 ? (d * (s + 1)) >> 7 : 255 - (((256 - s) * (255 - d)) >> 7); }
};
// Overlay's two branches, chosen here by the upper channel.
struct HardLight {
  static int32_t K(int32_t d, int32_t s) { return s < 128 ? (d * (s + 1)) >> 7 : 255 - (((256 - s) * (255 - d)) >> 7); }
  LM_LANES static V8i KV(V8i d, V8i s) { return s < 128 ? (d * (s + 1)) >> 7 : 255 - (((256 - s) * (255 - d)) >> 7); }
};
// s = 128 leaves d alone, less darkens and more lightens. For d = 100 the inner term is 100 - 39 =
// 61, so s = 0 gives 39 and s = 255 gives 161.
struct SoftLight {
  static int32_t K(int32_t d, int32_t s) { return d - (((d - ((d * (d + 1)) >> 8)) * (128 - s)) >> 7); }
  LM_LANES static V8i KV(V8i d, V8i s) { return d - (((d - ((d * (d + 1)) >> 8)) * (128 - s)) >> 7); }
};
struct Difference {
  static int32_t K(int32_t d, int32_t s) { return std::abs(s - d); }
  LM_LANES static V8i KV(V8i d, V8i s) { return s > d ? s - d : d - s; }
};
struct Exclusion {
  static int32_t K(int32_t d, int32_t s) { return (d + s - ((d * s) >> 7)) & 0xFF; }
  LM_LANES static V8i KV(V8i d, V8i s) { return (d + s - ((d * s) >> 7)) & 0xFF; }
};
// s = 255 is caught before it can divide by zero and gives 255 even over black. Otherwise d = 100
// with s = 128 gives 25600 / 127 = 201. Having no KV, this formula takes the scalar path for the
// colour mix.
struct Dodge {
  static int32_t K(int32_t d, int32_t s) { return s == 255 ? 255 : std::min(255, d * 256 / (255 - s)); }
};
// s = 0 is caught before the division and gives 0. For d = 200 and s = 128 the result is 255 - 55
// * 256 / 128 = 145.
struct Burn {
  static int32_t K(int32_t d, int32_t s) { return s == 0 ? 0 : std::max(0, 255 - (255 - d) * 256 / s); }
};
struct LinearBurn {
  static int32_t K(int32_t d, int32_t s) { return std::max(0, d + s - 255); }
  LM_LANES static V8i KV(V8i d, V8i s) {
    const V8i k = d + s - 255;
    return k > 0 ? k : Splat(0);
  }
};
struct Add {
  static int32_t K(int32_t d, int32_t s) { return std::min(255, d + s); }
  LM_LANES static V8i KV(V8i d, V8i s) {
    const V8i k = d + s;
    return k < 255 ? k : Splat(255);
  }
};
// Burns below 128 and dodges from there on, with the upper value counted double: d = 200, s = 64
// gives 255 - 110 = 145, and d = 100, s = 192 gives 12800 / 63 = 203. Both zero divisors are
// caught first.
struct VividLight {
  static int32_t K(int32_t d, int32_t s) {
    int32_t k;
    if (s >= 128) {
      k = s == 255 ? 255 : d * 128 / (255 - s);
    } else {
      k = s == 0 ? 0 : 255 - (255 - d) * 128 / s;
    }
    return std::clamp(k, 0, 255);
  }
};
struct LinearLight {
  static int32_t K(int32_t d, int32_t s) { return std::clamp(d + 2 * s - 255, 0, 255); }
};
// For s = 50 the result is at most 100. For s = 200 a lower value above 145 stays and anything
// else becomes 144.
struct PinLight {
  static int32_t K(int32_t d, int32_t s) {
    if (s < 128) return std::min(d, 2 * s);
    return d > 2 * s - 255 ? d : 2 * s - 256;
  }
};
// Gives 255 once d + s reaches 255, otherwise 0, so each channel ends fully on or off.
struct HardMix {
  static int32_t K(int32_t d, int32_t s) { return s >= 255 - d ? 255 : 0; }
};

// A blend computed channel by channel; always changes the pixel.
template <class F>
struct ChannelMix {
  // The colour leaves with alpha 0; MixedUpper supplies the alpha. The return value tells Frame
  // whether to lay the colour at all.
  static bool Mix(CPixel d, CPixel s, CPixel* k) {
    CPixel out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      out |= static_cast<uint32_t>(F::K(static_cast<int32_t>(Ch(d, shift)), static_cast<int32_t>(Ch(s, shift)))) << shift;
    }
    *k = out;
    return true;
  }
};

// ---- Hue, saturation, colour and luminosity, in floats ----

struct Hsl {
  float h, s, l;
};

Hsl ToHsl(CPixel p) {
  const float r = static_cast<float>(Ch(p, 16)) / 255.0f;
  const float g = static_cast<float>(Ch(p, 8)) / 255.0f;
  const float b = static_cast<float>(Ch(p, 0)) / 255.0f;
  const float mx = std::max({r, g, b});
  const float mn = std::min({r, g, b});
  Hsl out{0.0f, 0.0f, (mx + mn) / 2.0f};
  // A grey has no hue, and delta would be 0 in the divisions below. It returns with hue and
  // saturation 0.
  if (mx == mn) return out;
  const float delta = mx - mn;
  out.s = out.l < 0.5f ? delta / (mx + mn) : delta / (2.0f - mx - mn);
  float h;
  if (r == mx) {
    h = (g - b) / delta;
  } else if (g != mx) {
    h = (r - g) / delta + 4.0f;
  } else {
    h = (b - r) / delta + 2.0f;
  }
  out.h = h / 6.0f;
  // Hues are kept as a fraction of a turn. Red 255, green 0, blue 128 gives about -0.50 / 6 =
  // -0.08, which wraps to 0.92.
  if (out.h < 0.0f) out.h += 1.0f;
  return out;
}

// The clamp comes before the conversion because the YUV formulas can leave 0..255, and converting
// a negative float to unsigned is undefined.
inline uint32_t ChannelOf(float v) { return static_cast<uint32_t>(std::clamp(std::nearbyint(v), 0.0f, 255.0f)); }

// p is the lowest channel value and q the highest; t is the hue moved by a third of a turn for red
// and blue. One wrap each way is enough, as t stays within a third of 0..1.
float HueToValue(float p, float q, float t) {
  if (t < 0.0f) t += 1.0f;
  if (t > 1.0f) t -= 1.0f;
  if (t < 1.0f / 6.0f) return p + (q - p) * 6.0f * t;
  if (t < 0.5f) return q;
  if (t < 2.0f / 3.0f) return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
  return p;
}

CPixel FromHsl(const Hsl& c) {
  if (c.s == 0.0f) {
    const uint32_t v = ChannelOf(c.l * 255.0f);
    return v << 16 | v << 8 | v;
  }
  const float q = c.l <= 0.5f ? c.l * (1.0f + c.s) : c.l + c.s - c.l * c.s;
  const float p = 2.0f * c.l - q;
  // The added 0.4 makes most fractions round up: 100.2 becomes 100.6 and then 101. The grey branch
  // above rounds without it.
  const uint32_t r = ChannelOf(HueToValue(p, q, c.h + 1.0f / 3.0f) * 255.0f + 0.4f);
  const uint32_t g = ChannelOf(HueToValue(p, q, c.h) * 255.0f + 0.4f);
  const uint32_t b = ChannelOf(HueToValue(p, q, c.h - 1.0f / 3.0f) * 255.0f + 0.4f);
  return r << 16 | g << 8 | b;
}

struct HueMix {
  static bool Mix(CPixel d, CPixel s, CPixel* k) {
    const Hsl upper = ToHsl(s);
    // A grey upper pixel has no hue to give, so the lower pixel stays as it is.
    if (upper.s == 0.0f) return false;
    Hsl lower = ToHsl(d);
    lower.h = upper.h;
    *k = FromHsl(lower);
    return true;
  }
};

struct SaturationMix {
  static bool Mix(CPixel d, CPixel s, CPixel* k) {
    Hsl lower = ToHsl(d);
    // A grey lower pixel has no hue to strengthen and is kept. A grey upper pixel does take part
    // and drains the colour from the lower one.
    if (lower.s == 0.0f) return false;
    lower.s = ToHsl(s).s;
    *k = FromHsl(lower);
    return true;
  }
};

struct Yuv {
  float y, u, v;
};

// The u and v weights each sum to 0, so a grey has next to no colour part and y alone carries it,
// in 0..1.
Yuv ToYuv(CPixel p) {
  const float r = static_cast<float>(Ch(p, 16));
  const float g = static_cast<float>(Ch(p, 8));
  const float b = static_cast<float>(Ch(p, 0));
  return {(0.299f * r + 0.587f * g + 0.114f * b) / 255.0f, (0.436f * b - 0.289f * g - 0.147f * r) / 255.0f,
          (0.615f * r - 0.515f * g - 0.1f * b) / 255.0f};
}

CPixel FromYuv(const Yuv& c) {
  const uint32_t b = ChannelOf((c.y + 2.0319996f * c.u - 0.00048137625f * c.v) * 255.0f);
  const uint32_t g = ChannelOf((c.y - 0.39461017f * c.u - 0.5805003f * c.v) * 255.0f);
  const uint32_t r = ChannelOf((c.y - 0.00003945707f * c.u + 1.139828f * c.v) * 255.0f);
  return r << 16 | g << 8 | b;
}

// Keeps the lower brightness under the upper colour. A grey over pure red, whose y is 0.299, gives
// a grey of about 76.
struct ColourMix {
  static bool Mix(CPixel d, CPixel s, CPixel* k) {
    const Yuv upper = ToYuv(s);
    *k = FromYuv({ToYuv(d).y, upper.u, upper.v});
    return true;
  }
};

// The reverse of ColourMix: the upper brightness with the lower colour.
struct LuminosityMix {
  static bool Mix(CPixel d, CPixel s, CPixel* k) {
    const Yuv lower = ToYuv(d);
    *k = FromYuv({ToYuv(s).y, lower.u, lower.v});
    return true;
  }
};

// ---- The shared frame ----

// The mixed colour k of s over d as the upper pixel laid on d, with s's alpha: over thin paint
// the upper shows more of its own colour.
inline CPixel MixedUpper(CPixel d, CPixel s, CPixel k) {
  const uint32_t da = d >> 24;
  CPixel blended = (s >> 24) << 24;
  // With da = 128, thin is 128 and the result lies halfway: a mixed 40 and an upper 200 give 120.
  // Opaque paint has its own branch because thin would be 1 there, and a negative difference
  // shifted by 8 would still take 1 off.
  if (da < 255) {
    const int32_t thin = static_cast<int32_t>(256 - da);
    for (int shift = 0; shift < 24; shift += 8) {
      const int32_t kc = static_cast<int32_t>(Ch(k, shift));
      const int32_t sc = static_cast<int32_t>(Ch(s, shift));
      blended |= static_cast<uint32_t>(kc + (((sc - kc) * thin) >> 8)) << shift;
    }
  } else {
    blended |= k & kPixelRGB;
  }
  return blended;
}

template <class M, class Base>
inline CPixel Frame(CPixel d, CPixel s, const CLinearLightTables* t, Base base) {
  // These tests precede the base, so a transparent upper pixel keeps the lower one even when the
  // base is a plain copy. An empty lower pixel takes the upper one without mixing.
  const uint32_t sa = s >> 24;
  if (sa == 0) return d;
  const uint32_t da = d >> 24;
  if (da == 0) return s;
  CPixel k = 0;
  if (!M::Mix(d, s, &k)) return d;
  return base(d, MixedUpper(d, s, k), t);
}

// Reads the base pointer at call time, so a blend picked earlier follows a later change of base.
inline CPixel CallBase(CPixel a, CPixel u, const CLinearLightTables* t) {
  CPixel out = 0;
  gLayerBaseBlend(&out, a, u, t);
  return out;
}

template <class M>
CPixel* FramePixel(CPixel* result, CPixel lower, CPixel upper, const CLinearLightTables* t) {
  *result = Frame<M>(lower, upper, t, CallBase);
  return result;
}

template <class M, class Base>
void FrameLoop(CPixel* result, const CPixel* lower, const CPixel* upper, int32_t count, const CLinearLightTables* t, Base base) {
  for (int32_t i = 0; i < count; ++i) result[i] = Frame<M>(lower[i], upper[i], t, base);
}

// The upper pixel that OverAlphaBase lays over d to give Frame's result: 0 keeps d.
template <class M>
inline CPixel FrameUpperForAlpha(CPixel d, CPixel s) {
  const uint32_t sa = s >> 24;
  // Returning 0 works because OverAlphaBase returns the lower pixel when the upper alpha is 0.
  if (sa == 0) return 0;
  const uint32_t da = d >> 24;
  if (da == 0) return s;
  CPixel k = 0;
  if (!M::Mix(d, s, &k)) return 0;
  return MixedUpper(d, s, k);
}

// True for a formula that has KV. Adding a KV to a formula is therefore enough to move it to the
// lane loop.
template <class F, class = void>
struct HasLaneFormula : std::false_type {};
template <class F>
struct HasLaneFormula<F, std::void_t<decltype(&F::KV)>> : std::true_type {};

// FrameUpperForAlpha of a channel blend, eight pixels at a time where the formula has a lane form.
template <class F>
LM_LANES void ChannelUppersForAlpha(const CPixel* lower, const CPixel* upper, CPixel* out, int32_t n) {
  int32_t i = 0;
  if constexpr (HasLaneFormula<F>::value) {
    for (; i + 8 <= n; i += 8) {
      const V8i d = lanes::Load(lower + i);
      const V8i s = lanes::Load(upper + i);
      const V8i sa = lanes::Shr(s, 24);
      const V8i da = lanes::Shr(d, 24);
      const V8i thin = 256 - da;
      const V8i thin_lanes = da < 255;
      V8i blended = sa << 24;
      for (int k = 0; k < 3; ++k) {
        const V8i sc = Channel(s, 8 * k);
        const V8i kc = F::KV(Channel(d, 8 * k), sc);
        blended |= lanes::Select(thin_lanes, kc + (((sc - kc) * thin) >> 8), kc) << (8 * k);
      }
      // The outer choice wins when both pixels are transparent, in the same order as the scalar
      // form.
      lanes::Store(out + i, lanes::Select(sa == 0, Splat(0), lanes::Select(da == 0, s, blended)));
    }
  }
  // Handles the pixels after the last full eight, or the whole block when the formula has no KV.
  for (; i < n; ++i) out[i] = FrameUpperForAlpha<ChannelMix<F>>(lower[i], upper[i]);
}

// Void marks the mixes that need whole pixels, such as hue; FrameAlphaRowLanes then prepares them
// one by one.
template <class M>
struct ChannelFormulaOf {
  using Formula = void;
};
template <class F>
struct ChannelFormulaOf<ChannelMix<F>> {
  using Formula = F;
};

// Frame over the alpha base with the base in lanes: the blended upper pixels of a block first.
template <class M>
void FrameAlphaRowLanes(CPixel* result, const CPixel* lower, const CPixel* upper, int32_t count) {
  constexpr int32_t kBlock = 256;
  // Each block's upper pixels are finished before its results are stored, so the result may be the
  // lower row. Since 256 is a multiple of 8, a short tail can occur in the last block alone.
  CPixel blended[kBlock];
  for (int32_t start = 0; start < count; start += kBlock) {
    const int32_t n = std::min(kBlock, count - start);
    using Formula = typename ChannelFormulaOf<M>::Formula;
    if constexpr (std::is_void_v<Formula>) {
      for (int32_t i = 0; i < n; ++i) blended[i] = FrameUpperForAlpha<M>(lower[start + i], upper[start + i]);
    } else {
      ChannelUppersForAlpha<Formula>(lower + start, upper + start, blended, n);
    }
    OverRowLanes<true>(result + start, lower + start, 0, blended, n);
  }
}

// The lane code falls back on gLinearLightTables for scattered pixels, so a caller with other
// tables has to take the scalar path.
inline bool UseLanes(const CLinearLightTables* t) { return t == &gLinearLightTables && LinearLightLanesActive(); }

template <class M>
void FrameRow(CPixel* result, const CPixel* lower, const CPixel* upper, int32_t count, const CLinearLightTables* t) {
  // The base is read once per row; the known ones are inlined.
  if (gLayerBaseBlend == BlendOverAlpha) {
    if (UseLanes(t)) {
      FrameAlphaRowLanes<M>(result, lower, upper, count);
      return;
    }
    FrameLoop<M>(result, lower, upper, count, t, OverAlphaBase);
  } else if (gLayerBaseBlend == BlendOverOpaque) {
    FrameLoop<M>(result, lower, upper, count, t, OverOpaqueBase);
  } else if (gLayerBaseBlend == BlendCopy) {
    FrameLoop<M>(result, lower, upper, count, t, CopyBase);
  } else {
    FrameLoop<M>(result, lower, upper, count, t, CallBase);
  }
}

template <CPixel (*Base)(CPixel, CPixel, const CLinearLightTables*)>
void BaseRow(CPixel* result, const CPixel* lower, const CPixel* upper, int32_t count, const CLinearLightTables* t) {
  for (int32_t i = 0; i < count; ++i) result[i] = Base(lower[i], upper[i], t);
}

template <bool Alpha>
void OverRow(CPixel* result, const CPixel* lower, const CPixel* upper, int32_t count, const CLinearLightTables* t) {
  if (UseLanes(t)) {
    // Here `lower` must be a real row: OverRowLanes would read null as a single lower pixel of
    // value 0.
    OverRowLanes<Alpha>(result, lower, 0, upper, count);
  } else if constexpr (Alpha) {
    BaseRow<OverAlphaBase>(result, lower, upper, count, t);
  } else {
    BaseRow<OverOpaqueBase>(result, lower, upper, count, t);
  }
}

// ---- Dissolve ----

inline uint32_t DissolveNoise(int32_t counter) {
  // Unsigned arithmetic wraps by definition, and the same counter gives the same noise on every
  // redraw.
  const uint32_t n = static_cast<uint32_t>(counter);
  const uint32_t v = (n - 0x61C88647u) * (n * 214013u - 0x61C88647u) * 0xD5B132B9u;
  return (v ^ (v >> 16)) & 0xFF;
}

// A pixel is either shown fully opaque or hidden, never mixed. With alpha 64 it shows when the
// noise is 192 or more, which is 64 of the 256 possible values. Alpha 255 returns early because a
// noise of 0 would otherwise hide it. Under the copy base a hidden pixel becomes empty instead of
// showing the lower one.
inline CPixel DissolveOf(CPixel d, CPixel s, int32_t counter, bool copy) {
  const uint32_t sa = s >> 24;
  if (sa == 255) return s;
  const CPixel hidden = copy ? 0 : d;
  if (sa == 0) return hidden;
  return sa + DissolveNoise(counter) < 256 ? hidden : (s | kPixelAlpha);
}

// Leaves the counter as it is, so the caller sets it for each pixel.
CPixel* BlendDissolve(CPixel* result, CPixel lower, CPixel upper, const CLinearLightTables*) {
  *result = DissolveOf(lower, upper, gDissolveCounter, gLayerBaseBlend == BlendCopy);
  return result;
}

void BlendDissolveRow(CPixel* result, const CPixel* lower, const CPixel* upper, int32_t count, const CLinearLightTables*) {
  const bool copy = gLayerBaseBlend == BlendCopy;
  const int32_t start = gDissolveCounter;
  for (int32_t i = 0; i < count; ++i) {
    result[i] = DissolveOf(lower[i], upper[i], static_cast<int32_t>(static_cast<uint32_t>(start) + static_cast<uint32_t>(i)), copy);
  }
  // Moving on by the whole count lets the next piece of the same row continue the pattern.
  gDissolveCounter = static_cast<int32_t>(static_cast<uint32_t>(start) + static_cast<uint32_t>(count));
}

struct BlendEntry {
  CLayerBlendFn pixel;
  CLayerBlendRowFn row;
};

template <class M>
constexpr BlendEntry FrameEntry() {
  return {FramePixel<M>, FrameRow<M>};
}

// Blend numbers 1..25; 0 is the base itself.
const BlendEntry kBlends[26] = {
    {nullptr, nullptr},
    FrameEntry<ChannelMix<Darken>>(),
    FrameEntry<ChannelMix<Lighten>>(),
    FrameEntry<HueMix>(),
    FrameEntry<SaturationMix>(),
    FrameEntry<ColourMix>(),
    FrameEntry<LuminosityMix>(),
    FrameEntry<ChannelMix<Multiply>>(),
    FrameEntry<ChannelMix<Screen>>(),
    {BlendDissolve, BlendDissolveRow},
    FrameEntry<ChannelMix<Overlay>>(),
    FrameEntry<ChannelMix<HardLight>>(),
    FrameEntry<ChannelMix<SoftLight>>(),
    FrameEntry<ChannelMix<Difference>>(),
    FrameEntry<ChannelMix<Exclusion>>(),
    FrameEntry<ChannelMix<Dodge>>(),
    FrameEntry<ChannelMix<Burn>>(),
    FrameEntry<ChannelMix<LinearBurn>>(),
    FrameEntry<ChannelMix<Add>>(),
    FrameEntry<ChannelMix<VividLight>>(),
    FrameEntry<ChannelMix<LinearLight>>(),
    FrameEntry<ChannelMix<PinLight>>(),
    FrameEntry<ChannelMix<HardMix>>(),
    FrameEntry<ChannelMix<Screen>>(),
    FrameEntry<ChannelMix<LinearBurn>>(),
    FrameEntry<ChannelMix<Multiply>>(),
};

void ReliefMaxRow(int32_t* result, const int32_t* lower, const int32_t* upper, const uint8_t*, int32_t count) {
  for (int32_t i = 0; i < count; ++i) result[i] = std::max(lower[i], upper[i]);
}
void ReliefMixRow(int32_t* result, const int32_t* lower, const int32_t* upper, const uint8_t* coverage, int32_t count) {
  // The added 1 makes up for coverage stopping at 255: from 0 to 100 at full coverage gives 101 *
  // 255 >> 8 = 100, where 100 * 255 >> 8 would give 99. Coverage 0 keeps the lower height.
  for (int32_t i = 0; i < count; ++i) result[i] = lower[i] + (((upper[i] - lower[i] + 1) * coverage[i]) >> 8);
}
void ReliefAddRow(int32_t* result, const int32_t* lower, const int32_t* upper, const uint8_t*, int32_t count) {
  for (int32_t i = 0; i < count; ++i) result[i] = lower[i] + upper[i];
}

}  // namespace

CPixel* BlendCopy(CPixel* result, CPixel lower, CPixel upper, const CLinearLightTables* t) {
  *result = CopyBase(lower, upper, t);
  return result;
}

CPixel* BlendOverOpaque(CPixel* result, CPixel lower, CPixel upper, const CLinearLightTables* t) {
  *result = OverOpaqueBase(lower, upper, t);
  return result;
}

CPixel* BlendOverAlpha(CPixel* result, CPixel lower, CPixel upper, const CLinearLightTables* t) {
  *result = OverAlphaBase(lower, upper, t);
  return result;
}

int32_t ReliefMax(int32_t lower, int32_t upper, int32_t) { return std::max(lower, upper); }
int32_t ReliefMix(int32_t lower, int32_t upper, int32_t coverage) { return lower + (((upper - lower + 1) * coverage) >> 8); }
int32_t ReliefAdd(int32_t lower, int32_t upper, int32_t) { return lower + upper; }

// Adding x gives width * row + x, so the noise runs on from row to row, while the stack index
// moves each layer to another stretch of it. The unsigned products may wrap.
int32_t DissolveRowSeed(int32_t width, int32_t row, int32_t stack_index) {
  return static_cast<int32_t>(static_cast<uint32_t>(width) * static_cast<uint32_t>(row) -
                              static_cast<uint32_t>(stack_index) * 0x61C88647u);
}

// The pixel and row pointers form pairs, and a change has to set both or single pixels and rows
// would blend differently. The starting values already match.
thread_local CLayerBlendFn gLayerBaseBlend = BlendOverOpaque;
thread_local CLayerBlendFn gLayerBlend = BlendOverOpaque;
thread_local CReliefCombineFn gReliefCombine = ReliefMax;
thread_local int32_t gDissolveCounter = 0;
thread_local CLayerBlendRowFn gLayerBaseBlendRow = OverRow<false>;
thread_local CLayerBlendRowFn gLayerBlendRow = OverRow<false>;
thread_local CReliefCombineRowFn gReliefCombineRow = ReliefMaxRow;

// Recognises the three bases by address and answers null for any other function, so a caller needs
// its own per-pixel loop for that case.
CLayerBlendRowFn GetLayerBaseRowFunction(CLayerBlendFn base) {
  if (base == BlendCopy) return BaseRow<CopyBase>;
  if (base == BlendOverOpaque) return OverRow<false>;
  if (base == BlendOverAlpha) return OverRow<true>;
  return nullptr;
}

// The null row tells OverRowLanes to use the one lower pixel throughout. It takes no tables and
// works with the shared ones.
void BlendOverAlphaOnto(CPixel* result, CPixel lower, const CPixel* upper, int32_t count) {
  if (UseLanes(&gLinearLightTables)) {
    OverRowLanes<true>(result, nullptr, lower, upper, count);
    return;
  }
  for (int32_t i = 0; i < count; ++i) result[i] = OverAlphaBase(lower, upper[i], &gLinearLightTables);
}

// Null for 0 and for numbers outside the table, where SelectLayerBlend falls back to the base.
CLayerBlendFn GetLayerBlendFunction(int32_t blend) { return blend >= 1 && blend <= 25 ? kBlends[blend].pixel : nullptr; }

CLayerBlendRowFn GetLayerBlendRowFunction(int32_t blend) { return blend >= 1 && blend <= 25 ? kBlends[blend].row : nullptr; }

void SelectLayerBlend(int32_t variant, int32_t blend) {
  static constexpr CLayerBlendFn kBases[3] = {BlendCopy, BlendOverOpaque, BlendOverAlpha};
  // A variant outside 0..2 keeps the current base. The base is set first because the fallback
  // below copies it.
  if (variant >= 0 && variant <= 2) {
    gLayerBaseBlend = kBases[variant];
    gLayerBaseBlendRow = GetLayerBaseRowFunction(gLayerBaseBlend);
  }
  if (blend >= 1 && blend <= 25) {
    gLayerBlend = kBlends[blend].pixel;
    gLayerBlendRow = kBlends[blend].row;
  } else {
    gLayerBlend = gLayerBaseBlend;
    gLayerBlendRow = gLayerBaseBlendRow;
  }
}

void SelectReliefCombiner(int32_t mode) {
  if (mode == eReliefMix) {
    gReliefCombine = ReliefMix;
    gReliefCombineRow = ReliefMixRow;
  } else if (mode == eReliefAdd) {
    gReliefCombine = ReliefAdd;
    gReliefCombineRow = ReliefAddRow;
  } else {
    // Any mode other than mix and add ends here, so an unknown value takes the higher of the two
    // reliefs.
    gReliefCombine = ReliefMax;
    gReliefCombineRow = ReliefMaxRow;
  }
}
