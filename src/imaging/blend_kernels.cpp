/*
 * Blends one source pixel into one destination pixel, with a kernel for each mode number.
 * GetBlendKernel turns the number into a function; each kernel writes its result through `out` and
 * returns that pointer. Most work channel by channel through PerChannel: a formula gives a value
 * from source and destination, and the source alpha decides how far the destination moves towards
 * it. The kernels differ in whether they keep the destination alpha, force it opaque or compute
 * it. Only the two dissolve words last from one call to the next.
 */
#include "imaging/blend_kernels.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t kDissolveSeed0 = 0xFFDDDDDD;
constexpr uint32_t kDissolveSeed1 = 0xFFE0E0E0;
// Each BlendDissolve call advances both words, so a pixel's outcome depends on how many were
// dissolved since the last reset.
uint32_t gDissolveWord0 = kDissolveSeed0;
uint32_t gDissolveWord1 = kDissolveSeed1;

// One step of the two multiply-with-carry generators; the random byte of the step.
uint32_t NextDissolveByte() {
  // The low 16 bits are multiplied and the high 16 are added back as the carry. Even the largest
  // sum in either line fits in 32 bits.
  gDissolveWord0 = (gDissolveWord0 & 0xFFFF) * 36969u + (gDissolveWord0 >> 16) + 214013u;
  gDissolveWord1 = (gDissolveWord1 & 0xFFFF) * 18000u + (gDissolveWord1 >> 16) + 0x9E3779B9u;
  return (gDissolveWord0 ^ gDissolveWord1) & 0xFF;
}

// Signed, because the formulas subtract channels and need negative differences.
inline int32_t Channel(CPixel p, int shift) { return static_cast<int32_t>((p >> shift) & 0xFF); }
inline int32_t Clamp255(int32_t v) { return std::clamp(v, 0, 255); }

// d + floor((m - d) * a / 256), or m itself for an opaque source.
inline int32_t Mix8(int32_t m, int32_t d, int32_t a) { return a == 255 ? m : d + (((m - d) * a) >> 8); }
// The halved-alpha mix of the doubling kernels, kept in 9 bits and without an opaque short cut.
inline int32_t Mix7(int32_t m, int32_t d, int32_t a) { return (d + (((m - d) * (a >> 1)) >> 7)) & 511; }

// Applies f(s, d, a) to red, green and blue and joins them under the given alpha bits.
template <class F>
inline CPixel PerChannel(CPixel src, CPixel dst, uint32_t alphaBits, F f) {
  // The three results are joined without masking, so `f` must answer 0 to 255; anything larger or
  // negative would spill into the neighbouring channels.
  const int32_t a = static_cast<int32_t>(PixelAlpha(src));
  const auto r = static_cast<uint32_t>(f(Channel(src, 16), Channel(dst, 16), a));
  const auto g = static_cast<uint32_t>(f(Channel(src, 8), Channel(dst, 8), a));
  const auto b = static_cast<uint32_t>(f(Channel(src, 0), Channel(dst, 0), a));
  return alphaBits | (r << 16) | (g << 8) | b;
}

// The kernels whose per-channel value m is mixed by 8 bits and that keep the destination alpha.
// (A transparent source leaves every channel as it was, so these need no short cut for it.)
template <class M>
inline CPixel* MixKeepAlpha(CPixel* out, CPixel src, CPixel dst, M m) {
  *out = PerChannel(src, dst, dst & kPixelAlpha, [m](int32_t s, int32_t d, int32_t a) { return Mix8(m(s, d), d, a); });
  return out;
}

// The kernels that answer the destination word for a transparent source and are otherwise opaque.
template <class F>
inline CPixel* OpaqueUnlessTransparent(CPixel* out, CPixel src, CPixel dst, F f) {
  *out = PixelAlpha(src) == 0 ? dst : PerChannel(src, dst, kPixelAlpha, f);
  return out;
}

// The largest and smallest of red, green and blue; alpha takes no part.
struct ColourRange {
  int32_t max;
  int32_t min;
};
inline ColourRange RangeOf(CPixel p) {
  const int32_t r = Channel(p, 16), g = Channel(p, 8), b = Channel(p, 0);
  return {std::max({r, g, b}), std::min({r, g, b})};
}

// Source `over` destination, as mode 0 defines it for an alpha `a` of the source.
inline CPixel OverWithAlpha(CPixel src, uint32_t a, CPixel dst) {
  const uint32_t da = PixelAlpha(dst);
  // The alpha is passed apart from the pixel because BlendOverClipped supplies a reduced one.
  if (da == 255) return CoverageBlend(dst, src, a);
  return OverComposite(src, a, dst);
}

}  // namespace

// Restarts the random sequence, so the same pixels blended in the same order dissolve alike.
void ResetDissolveState() {
  gDissolveWord0 = kDissolveSeed0;
  gDissolveWord1 = kDissolveSeed1;
}

// The copies come first: a transparent source leaves the destination, and an opaque source or a
// transparent destination gives the source word unchanged. Only a partial source alpha over a
// visible destination is mixed.
CPixel* BlendOver(CPixel* out, CPixel src, CPixel dst) {
  const uint32_t a = PixelAlpha(src);
  if (a == 0) *out = dst;
  else if (a == 255 || PixelAlpha(dst) == 0) *out = src;
  else *out = OverWithAlpha(src, a, dst);
  return out;
}

// Swapping the arguments lays the destination over the source, so the source shows only where the
// destination is not opaque.
CPixel* BlendBehind(CPixel* out, CPixel src, CPixel dst) { return BlendOver(out, dst, src); }

CPixel* BlendOverClipped(CPixel* out, CPixel src, CPixel dst) {
  // Scales the source alpha by the destination's: 128 over 127 gives 128 * 128 / 256 = 64. The
  // shift by 8 first makes room for a factor of up to 256. A transparent destination gives 0 and
  // stays as it is; 255 needs both alphas at 255.
  const uint32_t clipped = (((src >> 8) * (PixelAlpha(dst) + 1)) >> 24) & 0xFF;
  if (clipped == 0) *out = dst;
  else if (clipped == 255) *out = (src & kPixelRGB) | kPixelAlpha;
  else *out = OverWithAlpha(src, clipped, dst);
  return out;
}

CPixel* BlendReplace(CPixel* out, CPixel src, CPixel) {
  *out = src;
  return out;
}

// Takes the whole source colour or none of it, with no mixing. The source wins when the random
// byte is not above its alpha, so alpha 255 always takes it. The destination alpha is kept, and a
// byte is drawn even for a transparent source.
CPixel* BlendDissolve(CPixel* out, CPixel src, CPixel dst) {
  *out = NextDissolveByte() > PixelAlpha(src) ? dst : (src & kPixelRGB) | (dst & kPixelAlpha);
  return out;
}

CPixel* BlendMultiply(CPixel* out, CPixel src, CPixel dst) {
  // Dividing by 256 rather than 255 darkens slightly: 255 with 255 gives 254.
  return MixKeepAlpha(out, src, dst, [](int32_t s, int32_t d) { return (s * d) >> 8; });
}

CPixel* BlendMultiplyDouble(CPixel* out, CPixel src, CPixel dst) {
  *out = PerChannel(src, dst, dst & kPixelAlpha, [](int32_t s, int32_t d, int32_t a) {
    // Twice the product, so it can reach 508: 200 with 100 gives 156, but 200 with 200 gives 312,
    // capped at 255 below. The 9 bits of Mix7 hold this range, so the cap can wait until after the
    // mix.
    const int32_t m = (s * d) >> 7;
    const int32_t v = a == 255 ? m : Mix7(m, d, a);
    return v >= 256 ? 255 : v;
  });
  return out;
}

CPixel* BlendScreen(CPixel* out, CPixel src, CPixel dst) {
  // Multiplies the inverted channels and inverts back: 200 with 100 gives 255 - (55 * 155 >> 8) =
  // 222.
  return MixKeepAlpha(out, src, dst, [](int32_t s, int32_t d) { return 255 - (((255 - s) * (255 - d)) >> 8); });
}

CPixel* BlendScreenDouble(CPixel* out, CPixel src, CPixel dst) {
  *out = PerChannel(src, dst, dst & kPixelAlpha, [](int32_t s, int32_t d, int32_t a) {
    // The value runs from -252 to 256. Two black channels at alpha 255 mix to -251, which reads as
    // 261 in 9 bits and becomes 0. A value of 256 cannot be mistaken for a negative one: the
    // weight is at most 127 of 128, so the mix stays below 256.
    const int32_t v = Mix7(256 - (((255 - s) * (255 - d)) >> 7), d, a);
    return v >= 256 ? 0 : v;  // 256 and above are negative values seen in 9 bits
  });
  return out;
}

CPixel* BlendLighten(CPixel* out, CPixel src, CPixel dst) {
  return MixKeepAlpha(out, src, dst, [](int32_t s, int32_t d) { return std::max(s, d); });
}

CPixel* BlendDarken(CPixel* out, CPixel src, CPixel dst) {
  return MixKeepAlpha(out, src, dst, [](int32_t s, int32_t d) { return std::min(s, d); });
}

CPixel* BlendColourDodge(CPixel* out, CPixel src, CPixel dst) {
  return OpaqueUnlessTransparent(out, src, dst, [](int32_t s, int32_t d, int32_t a) {
    // A full source channel is handled apart, as it would divide by zero. Otherwise the
    // destination is brightened: source 128 with destination 64 gives 16384 / 127 = 129.
    const int32_t m = s == 255 ? 255 : std::min(255, (d * 256) / (255 - s));
    return Mix8(m, d, a);
  });
}

CPixel* BlendColourBurn(CPixel* out, CPixel src, CPixel dst) {
  return OpaqueUnlessTransparent(out, src, dst, [](int32_t s, int32_t d, int32_t a) {
    // A zero source channel gives 0 without dividing, even over 255. Source 128 with destination
    // 200 gives 255 - 256 * 55 / 128 = 145.
    const int32_t m = s == 0 ? 0 : std::max(0, 255 - (256 * (255 - d)) / s);
    return Mix8(m, d, a);
  });
}

CPixel* BlendSoftLight(CPixel* out, CPixel src, CPixel dst) {
  *out = PerChannel(src, dst, dst & kPixelAlpha, [](int32_t s, int32_t d, int32_t a) {
    // The sign of the weight picks the direction: below 128 the source darkens, above it lightens,
    // and 128 leaves the channel alone. At alpha 255, destination 128 goes to 64 for source 0 and
    // to 192 for source 255. Alpha is already in the weight, so Mix8 is not used.
    const int32_t weight = (128 - s) * (a + 1) + 1;
    return (d - ((weight * (d - ((d * (d + 1)) >> 8))) >> 15)) & 0xFF;
  });
  return out;
}

CPixel* BlendHardLightRounded(CPixel* out, CPixel src, CPixel dst) {
  return MixKeepAlpha(out, src, dst, [](int32_t s, int32_t d) {
    // The added 1 makes mid-grey neutral: source 127 gives d * 128 >> 7 = d, and source 128 gives
    // 255 - (255 - d) = d.
    return s >= 128 ? 255 - (((256 - s) * (255 - d)) >> 7) : (d * (s + 1)) >> 7;
  });
}

CPixel* BlendOverlay(CPixel* out, CPixel src, CPixel dst) {
  return MixKeepAlpha(out, src, dst, [](int32_t s, int32_t d) {
    // The destination picks the branch here, the source in BlendHardLight. Source 200 with
    // destination 100 gives 156; swapped, they give 189.
    return d >= 128 ? 255 - (((255 - s) * (255 - d)) >> 7) : (d * s) >> 7;
  });
}

CPixel* BlendHardLight(CPixel* out, CPixel src, CPixel dst) {
  return MixKeepAlpha(out, src, dst, [](int32_t s, int32_t d) {
    // Without the added 1 of BlendHardLightRounded, mid-grey shifts the result a little: over 100,
    // source 127 gives 99 and source 128 gives 102.
    return s >= 128 ? 255 - (((255 - s) * (255 - d)) >> 7) : (d * s) >> 7;
  });
}

CPixel* BlendRepel(CPixel* out, CPixel src, CPixel dst) {
  *out = PerChannel(src, dst, dst & kPixelAlpha, [](int32_t s, int32_t d, int32_t a) {
    // Moves the destination away from the source: at alpha 255, source 100 pushes 150 up to 200.
    // The clamp is needed because this can leave the byte range.
    return Clamp255(d - (((s - d) * (a >> 1)) >> 7));
  });
  return out;
}

CPixel* BlendAttractDouble(CPixel* out, CPixel src, CPixel dst) {
  *out = PerChannel(src, dst, dst & kPixelAlpha, [](int32_t s, int32_t d, int32_t a) {
    // Moves towards the source at double strength: from 100 to 200 is complete at alpha 128, and
    // alpha 255 overshoots to 299, clamped to 255.
    return Clamp255(d + (((s - d) * a * 2) >> 8));
  });
  return out;
}

CPixel* BlendOverlayRounded(CPixel* out, CPixel src, CPixel dst) {
  return MixKeepAlpha(out, src, dst, [](int32_t s, int32_t d) {
    // The destination picks the branch, and the added 1 keeps it exact for source 127 below
    // mid-grey and source 128 from there up.
    return d >= 128 ? 255 - (((256 - s) * (255 - d)) >> 7) : (d * (s + 1)) >> 7;
  });
}

CPixel* BlendDifference(CPixel* out, CPixel src, CPixel dst) {
  return MixKeepAlpha(out, src, dst, [](int32_t s, int32_t d) { return std::abs(s - d); });
}

CPixel* BlendInvDifference(CPixel* out, CPixel src, CPixel dst) {
  return MixKeepAlpha(out, src, dst, [](int32_t s, int32_t d) { return 255 - std::abs(s - d); });
}

CPixel* BlendNegDifference(CPixel* out, CPixel src, CPixel dst) {
  // Zero where the channels add up to 255, such as 155 and 100.
  return MixKeepAlpha(out, src, dst, [](int32_t s, int32_t d) { return std::abs((255 - s) - d); });
}

CPixel* BlendInvNegDifference(CPixel* out, CPixel src, CPixel dst) {
  return MixKeepAlpha(out, src, dst, [](int32_t s, int32_t d) { return 255 - std::abs((255 - s) - d); });
}

CPixel* BlendRangeSource(CPixel* out, CPixel src, CPixel dst) {
  const ColourRange sr = RangeOf(src), dr = RangeOf(dst);
  // A grey source has no spread to divide by, so the destination is kept whole, alpha included.
  if (PixelAlpha(src) == 0 || sr.max == sr.min) {
    *out = dst;
    return out;
  }
  *out = PerChannel(src, dst, kPixelAlpha, [sr, dr](int32_t s, int32_t d, int32_t a) {
    // Maps the source's spread onto the destination's: with source 50 to 150 and destination 100
    // to 200, a source channel of 100 becomes 200 - 50 * 100 / 100 = 150.
    const int32_t v = dr.max - ((sr.max - s) * (dr.max - dr.min)) / (sr.max - sr.min);
    return Mix8(Clamp255(v), d, a);
  });
  return out;
}

CPixel* BlendRangeDest(CPixel* out, CPixel src, CPixel dst) {
  const ColourRange sr = RangeOf(src), dr = RangeOf(dst);
  // Here the destination's spread is the divisor, so a grey destination is returned as it is.
  if (PixelAlpha(src) == 0 || dr.max == dr.min) {
    *out = dst;
    return out;
  }
  *out = PerChannel(src, dst, kPixelAlpha, [sr, dr](int32_t, int32_t d, int32_t a) {
    // Gives the destination the source's spread while its brightest channel stays put. A
    // destination of 90 to 100 with a source spread of 255 sends 90 to -155, hence the clamp.
    const int32_t v = dr.max - ((dr.max - d) * (sr.max - sr.min)) / (dr.max - dr.min);
    return Mix8(Clamp255(v), d, a);
  });
  return out;
}

CPixel* BlendShiftDest(CPixel* out, CPixel src, CPixel dst) {
  // One shift for all three channels, so their differences survive unless the clamp cuts in.
  // Source maximum 200 over 150 adds 50, or 25 at alpha 128.
  const int32_t shift = RangeOf(src).max - RangeOf(dst).max;
  return OpaqueUnlessTransparent(out, src, dst, [shift](int32_t, int32_t d, int32_t a) {
    return Clamp255(d + (a < 255 ? (a * shift) >> 8 : shift));
  });
}

CPixel* BlendShiftSource(CPixel* out, CPixel src, CPixel dst) {
  const int32_t shift = RangeOf(dst).max - RangeOf(src).max;
  return OpaqueUnlessTransparent(out, src, dst, [shift](int32_t s, int32_t d, int32_t a) {
    // Left unclamped until after the mix, which changes the result: for v = -80, d = 50 and alpha
    // 128 the mix gives -15, so 0, where clamping v first would give 25.
    const int32_t v = s + shift;
    return Clamp255(a < 255 ? d + ((a * (v - d)) >> 8) : v);
  });
}

PixelBlendFn GetBlendKernel(int32_t mode) {
  // The position in this table is the mode number, so reordering entries changes what existing
  // numbers mean.
  static constexpr PixelBlendFn kKernels[kBlendKernelCount] = {
      BlendOver,          BlendBehind,         BlendOverClipped,   BlendReplace,          BlendDissolve,
      BlendMultiply,      BlendMultiplyDouble, BlendScreen,        BlendScreenDouble,     BlendLighten,
      BlendDarken,        BlendColourDodge,    BlendColourBurn,    BlendSoftLight,        BlendHardLightRounded,
      BlendOverlay,       BlendHardLight,      BlendRepel,         BlendAttractDouble,    BlendOverlayRounded,
      BlendDifference,    BlendInvDifference,  BlendNegDifference, BlendInvNegDifference, BlendRangeSource,
      BlendRangeDest,     BlendShiftDest,      BlendShiftSource,
  };
  // An unknown mode gives null, which the caller must check before calling.
  if (mode < 0 || mode >= kBlendKernelCount) return nullptr;
  return kKernels[mode];
}
