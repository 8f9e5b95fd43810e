#pragma once
// Arithmetic the wet-paint tools share in their pick-up and dab: rounding, moving colours and
// attributes by 256ths, the 16-bit reserve word, the paper-grain band of a step and the relief a
// dab builds toward.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "paint/cells/paint_cell.h"
#include "tools/tool_base.h"

// std::nearbyint under the default rounding (ties to even) without its library call: adding and
// taking away 1.5 x 2^23 (2^52 for doubles) leaves the nearest integer for |v| < 2^22 (2^51).
inline float RoundEven(float v) {
  if (!(std::fabs(v) < 4194304.0f)) return std::nearbyint(v);
  return (v + 12582912.0f) - 12582912.0f;
}
inline double RoundEven(double v) {
  if (!(std::fabs(v) < 2251799813685248.0)) return std::nearbyint(v);
  return (v + 6755399441055744.0) - 6755399441055744.0;
}

// Nearest integer, ties to even; saturates at the int32 range (NaN gives 0).
inline int32_t RoundToInt(float v) {
  const float r = RoundEven(v);
  if (r >= 2147483648.0f) return INT32_MAX;
  if (r >= -2147483648.0f) return static_cast<int32_t>(r);
  return r < 0.0f ? INT32_MIN : 0;
}

// The colour with its alpha byte replaced by `alpha` clamped to 0..255.
inline uint32_t WithAlpha(uint32_t colour, int32_t alpha) {
  return (colour & 0xFFFFFFu) | static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24;
}

// Each of the four channels moves floor((toward - c) x q / 256) of the way.
inline uint32_t MoveColour(uint32_t colour, uint32_t toward, int32_t q) {
  uint32_t out = 0;
  for (int32_t shift = 0; shift < 32; shift += 8) {
    const int32_t c = static_cast<int32_t>((colour >> shift) & 255u);
    const int32_t t = static_cast<int32_t>((toward >> shift) & 255u);
    out |= static_cast<uint32_t>(std::clamp(c + (((t - c) * q) >> 8), 0, 255)) << shift;
  }
  return out;
}

// A bristle's reserve runs in steps of 20 and is stored divided by 20 in 16 bits: it saturates
// there rather than wrapping to a nearly empty bristle.
inline uint16_t ReserveWord(int32_t reserve) { return static_cast<uint16_t>(std::clamp(reserve / 20, 0, 65535)); }

// A bristle's attributes move floor((cell - own + 1) x q / 256) toward a picked-up cell's; a
// bristle without paint copies them.
inline void MoveAttributes(CHeadPaint* entry, const CPaintCell& s, int32_t q, uint32_t had_alpha) {
  if (!had_alpha) {
    entry->attr1 = s.attr1;
    entry->attr2 = s.attr2;
    return;
  }
  auto move = [q](uint32_t own, uint32_t cell) {
    const int32_t o = static_cast<int32_t>(own);
    return static_cast<uint32_t>(std::clamp(o + (((static_cast<int32_t>(cell) - o + 1) * q) >> 8), 0, 255));
  };
  entry->attr1 = move(entry->attr1, s.attr1);
  entry->attr2 = move(entry->attr2, s.attr2);
}

// A head record's paint as the window lookups sum it, kept for a step: each entry's lanes (red,
// green, blue and thickness times alpha; alpha, the two attributes and 1) and their prefix sums,
// all integers and so exact; and the paint they were made from (head_paint.cpp).
struct CHeadPaintSums {
  alignas(16) double prefix[kHeadSamples + 1][8];
  alignas(16) double entry[kHeadSamples][8];
  CHeadPaint paint[kHeadSamples];
  bool built = false;
  void Build(const CHeadPaint* from);
  // Whether they were made from this paint.
  bool Matches(const CHeadPaint* from) const;
};

// CToolBase::SamplePaint of the records whose sums are a and b, with the tool's head profile:
// the same cell and weight, the window's sums read off the prefix sums.
void SampleHeadPaint(const float (*profile)[2], const CHeadPaintSums& a, const CHeadPaintSums& b, CPaintCell* cell,
                     float* weight, float mix, float position, float width);

// The paper-grain band under the head at s (0 at record A, 1 at record B, eased), and the cell's
// grain held inside it, a dry cell's own relief counting half as extra height.
struct CGrainBand {
  int32_t lo = 0;
  int32_t hi = 0;
  int32_t level = 0;
};

inline CGrainBand GrainBand(const CToolHead& a, const CToolHead& b, float s, int32_t wet, int32_t t0, int32_t grain) {
  const int32_t k = RoundToInt(256.0f * s * s * (3.0f - 2.0f * s));
  CGrainBand band;
  band.lo = a.grain_low + (((b.grain_low - a.grain_low) * k) >> 8);
  band.hi = a.grain_high + (((b.grain_high - a.grain_high) * k) >> 8);
  band.level = std::max(band.lo, std::min(grain, band.hi)) + (((256 - wet) * t0) >> 9);
  return band;
}

// What a bristle holding reserve u lays at a pick-up and what it keeps: at pressure p with tint t
// it lays at most p x 2000 x `spread`, gain x across of the paint it draws on (its reserve less
// the wet paint under it, or both where the wet paint is the thicker); `drain` more of the
// reserve is lost.
struct CBristleLoad {
  int32_t laid = 0;
  int32_t reserve = 0;
};

inline CBristleLoad BristleLoad(float pressure, float t, float spread, float across, int32_t u, int32_t wet_paint,
                                int32_t drain) {
  const float w = pressure * 2000.0f * spread;
  const float gain = (t * pressure + 0.5f) * t;
  auto lay = [&](int32_t amount) {
    return std::clamp(RoundToInt(std::min(w, gain * std::min(w, static_cast<float>(amount) * across))), 0, 65535);
  };
  CBristleLoad load;
  if (wet_paint < u) {
    load.laid = lay(u - wet_paint);
    load.reserve = std::max(u - load.laid - drain, 0);
  } else {
    load.laid = lay(u + wet_paint);
    load.reserve = u + std::max(wet_paint - load.laid - drain, 0);
  }
  return load;
}

// Weight c faded by where g lies in the band (lo, hi): nothing at or below lo, all from hi on.
inline float BandFade(float c, float g, float lo, float hi) {
  if (g <= lo) return 0.0f;
  if (g < hi) return c * (g - lo) / (hi - lo);
  return c;
}

// What a dab of `paint` at weight c and coverage `edge` lays on `cell`: its strength 0..255, the
// paint's height (height_scale x amount) and the relief it builds toward, above the grain band
// at s. Cells count as wet only where `wet_cells`.
struct CDabDeposit {
  int32_t paint_alpha = 0;
  int32_t strength = 0;
  int32_t wet = 0;
  int32_t t0 = 0;
  int32_t height = 0;
  int32_t target = 0;
  CGrainBand band;
};

inline CDabDeposit DabDeposit(const CToolHead& a, const CToolHead& b, uint32_t paint_colour, float c, int32_t edge,
                              const CPaintCell& cell, int32_t grain, float s, bool wet_cells, float height_scale,
                              int32_t amount) {
  CDabDeposit d;
  d.paint_alpha = static_cast<int32_t>(paint_colour >> 24);
  d.strength = RoundToInt(static_cast<float>(d.paint_alpha) * static_cast<float>(edge) * c) >> 8;
  d.wet = wet_cells && cell.wetness != 0 ? 256 : 0;
  d.t0 = cell.thickness;
  d.band = GrainBand(a, b, s, d.wet, d.t0, grain);
  d.height = RoundToInt(height_scale * static_cast<float>(amount));
  d.target = std::clamp(d.height * d.strength / 1900 - (d.band.level - d.band.lo), 0, 65535);
  return d;
}

// The strength of thin paint (share n = amount / 32 below 1) follows the grain: more on the band's
// peaks, evenly from n = 1 on.
inline int32_t FollowGrain(int32_t strength, float n, const CGrainBand& band) {
  const float fi = static_cast<float>(strength);
  const float o = fi + (256.0f - fi) * n;
  const float fg = static_cast<float>(band.level - band.lo) /
                   static_cast<float>(std::max(1, std::max(band.level, band.hi) - band.lo));
  return RoundToInt(fi * o * ((1.0f - n) * fg + n)) >> 8;
}

// The grain band at s interpolated straight (k = round(256 s)), as the dry media read it.
struct CGrainRange {
  int32_t lo = 0;
  int32_t hi = 0;
};

inline CGrainRange LinearGrainBand(const CToolHead& a, const CToolHead& b, float s) {
  const int32_t k = RoundToInt(256.0f * s);
  return {a.grain_low + (((b.grain_low - a.grain_low) * k) >> 8), a.grain_high + (((b.grain_high - a.grain_high) * k) >> 8)};
}

// How deep the grain lies in the band: 1 in the deepest valley, 0 on the highest peak and when
// the band is empty.
inline float GrainDepth(const CGrainRange& band, int32_t grain) {
  if (band.hi <= band.lo) return 0.0f;
  const int32_t g = std::clamp(grain, band.lo, band.hi);
  return 1.0f - static_cast<float>(g - band.lo) / static_cast<float>(band.hi - band.lo);
}

// exp(-u / 2) at u = i / kBellSteps for i = 0..kBellEntries (and one more for the last step's
// interpolation), built when the program loads (dab_math.cpp).
inline constexpr int32_t kBellSteps = 256;
inline constexpr int32_t kBellEntries = 16 * kBellSteps;
extern float gBellTable[kBellEntries + 2];

// exp(-x^2 / 2), from the table by x^2 interpolated linearly (within 1e-6), 0 from x^2 = 16 on
// (where it is below 0.00034) and for NaN: the dabs ask for it per cell on ends, corners and taps.
inline float Bell(float x) {
  const float u = x * x * static_cast<float>(kBellSteps);
  if (!(u < static_cast<float>(kBellEntries))) return 0.0f;
  const int32_t i = static_cast<int32_t>(u);
  const float f = u - static_cast<float>(i);
  return gBellTable[i] + (gBellTable[i + 1] - gBellTable[i]) * f;
}

// The fade of the dry media's dabs at the stroke's ends and corners: the bell across the head
// times the bell along it from the step's open end, faded in over the band (lo, hi). `eased_ends`
// lets a first step start and a last one end a little inside the head (the pencil); without it
// the first step fades as a corner's way out and the last as its way in (the eraser). Ordinary
// steps and taps answer c unchanged: a tap's disc is the tool's own.
inline float StepKindFade(int32_t kind, float c, float s, float t, bool eased_ends) {
  const float across = Bell((t - 0.5f) * 3.5f);
  float along;
  switch (kind) {
    case CToolBase::kStepFirst:
      along = eased_ends ? Bell(std::clamp(1.35f - 1.5f * s, 0.0f, 1.0f) * 3.5f) : Bell((1.0f - s) * 3.5f);
      break;
    case CToolBase::kStepEnd:
      along = eased_ends ? Bell(std::max(0.0f, 1.5f * s - 0.35f) * 3.5f) : Bell(s * 3.5f);
      break;
    case CToolBase::kStepCornerOut:
      along = Bell((1.0f - s) * 3.5f);
      break;
    case CToolBase::kStepCornerIn:
      along = Bell(s * 3.5f);
      break;
    default:
      return c;
  }
  return BandFade(c, across * along, 0.0f, 0.3f);
}
