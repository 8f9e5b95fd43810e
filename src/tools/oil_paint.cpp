/*
 * Models a brush whose head is a row of paint entries in two records, A and B. ResetPaintLoad
 * fills B with colour and a reserve of paint; at a pick-up PickUpHook spends that reserve and
 * mixes layer paint into an entry, weighted by the curves of BuildHeadProfile. DabCell then
 * samples the head for one canvas cell and writes its thickness, wetness and colour, in that
 * order. ApplyDab and ApplyDabRun both end in DabCell, but only a run may read the cached sums of
 * the records. A change of size or thinning must be followed by BuildHeadProfile, or the curves go
 * stale.
 */
#include "tools/oil_paint.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/stream.h"
#include "imaging/noise/value_noise.h"
#include "paint/stroke_surface.h"
#include "tools/dab_math.h"
#include "tools/linear_light_deposit.h"

namespace {

// x / (1 - (1 - x) k): bends 0..1 toward 1 as k nears 1.
float Bias(float x, float k) { return x / (1.0f - (1.0f - x) * k); }

// At x = 0.5 Bias gives 0.97 with this constant and 0.95 with the next; 0 and 1 stay where they
// are. So both curves climb steeply at the rim and are nearly flat over the rest of the head.
constexpr float kAcrossBias = 0.9690722f;
constexpr float kEdgeBias = 0.9473684f;

// attr2 / 255 x 0.5 for each byte, as the pick-up works it out.
struct CHalfByteTable {
  // PickUpHook repeats this formula for an attr2 of 256 or more, so the two have to stay the same.
  // An attr2 of 255 gives 0.5.
  float v[256];
  CHalfByteTable() {
    for (int32_t i = 0; i < 256; ++i) v[i] = static_cast<float>(i) / 255.0f * 0.5f;
  }
};
const CHalfByteTable gHalfByte;

}  // namespace

COilPaintNew::COilPaintNew() : CToolBase(kToolOilPaint) { ResetSettings(); }

void COilPaintNew::ResetSettings() {
  paintLoad = 0.5f;
  dryPaint = 0;
  thinning = 0.25f;
  SetAutoClean(1);
  pressure_level_ = 0.5f;
  // Built last, because the profile reads the thinning set above. size_ is not reset.
  BuildHeadProfile();
}

// Fills two curves over the head. Value 0 is 0 at the rims and rises inward; value 1 is about 1 at
// sample 0 and sinks to about 0.05 at sample 60. Thinning above 0.5 makes s positive and flattens
// both, toward 0.8 and 0.6, by up to nine tenths of the way.
void COilPaintNew::BuildHeadProfile() {
  const float s = (thinning - 0.5f) * 2.0f;
  // Width of the rim's ramp in samples: 12 at size 1, 60 at size 0, so a small head has no flat
  // middle.
  const float w = 120.0f / (std::min(size_, 1.0f) * 8.0f + 2.0f);
  for (int32_t i = 0; i < kHeadSamples; ++i) {
    const float x = ((static_cast<float>(i) - 60.0f) / 60.0f) * 0.95f;
    const float y = 0.9025f - x * x;
    float a = 1.0f - Bias(y, kAcrossBias) * 0.95f;
    if (s > 0.0f) a += (0.6f - a) * s * 0.9f;
    // Counts from the nearer end, so samples 59 and 60 both give 59.
    const float r = (i < 60 ? static_cast<float>(i) : static_cast<float>(119 - i)) / w;
    float e = Bias(std::min(r, 1.0f), kEdgeBias);
    if (s > 0.0f) e += (0.8f - e) * s * 0.9f;
    profile_[i][0] = e;
    profile_[i][1] = a;
  }
  // Holds only until a pick-up, where PickUpPaint works the scale out again from size and
  // pressure.
  bristleNoiseScale = size_ * 7100.0f + 28400.0f;
}

// Blends three widths by size: b at 0, a at 0.5 and the full width at 1. At pressure 1 these are
// 3.2, 60 and 120 pixels. Both branches give a at size 0.5, so the width has no jump there.
float COilPaintNew::GetHeadSize(float p) {
  const float lo = GetMinSize();
  const float hi = GetMaxSize();
  // A quarter circle from 0 to 1 that rises fast at light pressure; the max keeps the root real
  // when p lies outside 0..2.
  const float q = std::sqrt(std::max(0.0f, 1.0f - (p - 1.0f) * (p - 1.0f)));
  const float a = (q + p) * hi * 0.25f;
  const float b = lo * (1.0f + p);
  float r = size_ < 0.5f ? b + 2.0f * size_ * (a - b)
                         : a + (2.0f * size_ - 1.0f) * ((hi / 2.5f) * p + (hi / 1.6666699647903442f) * q - a);
  // A loaded brush grows from one pixel to its full width over the first 50 pixels.
  if (head_travel_ < 50.0f && paintLoad > 0.0f)
    r = std::max(1.0f, r * std::log(std::max(head_travel_ / 2.5f, 1.0f)) / std::log(20.0f));
  return r;
}

// Refills record B only. What happens to the carried colour depends on paintLoad, reload_ and
// auto_clean_; the reserve and attributes are overwritten in all cases.
void COilPaintNew::ResetPaintLoad(CStrokeSurface* surface) {
  uint32_t c = surface->PaintColour();
  // The factor falls from 256 just above a thinning of 0.5 to 14 at 1, so fully thinned paint is
  // still faintly there.
  if (thinning > 0.5f) c = ScaleAlpha(c, RoundToInt((1.0f - (2.0f * thinning - 1.0f) * 0.95f) * 255.0f) + 1);
  const uint32_t a = c >> 24;
  const uint32_t v = static_cast<uint32_t>(std::clamp(RoundToInt(surface->PaintValue() * 255.0f), 0, 255));
  // A load of 0.5 gives 13750 and a full one 55000, which fits the 16-bit field as long as
  // paintLoad stays within 0..1.
  const auto reserve = static_cast<uint16_t>(RoundToInt(paintLoad * paintLoad * 55000.0f));
  for (CHeadPaint& e : b_.paint) {
    if (paintLoad <= 0.0f) {
      // With no paint to load, a brush that is neither cleaned nor reloaded keeps its carried
      // colour, though its reserve still becomes 0.
      if (auto_clean_ || reload_) e.colour = 0;
    } else if (reload_) {
      e.colour = c;
    } else {
      // A dirty brush: the carried colours move a little toward the paint, then are topped up.
      const uint32_t ea = e.colour >> 24;
      // Three cases: both have alpha, so the colours mix; the entry is empty, so it takes the
      // paint's colour at 50/256 of its alpha (255 gives 49); or the paint is transparent, so the
      // entry fades to 206/256 (255 gives 205).
      if (ea && a) {
        e.colour = MoveColour(e.colour, c, 50);
      } else if (!ea) {
        e.colour = (c & 0xFFFFFFu) | ((a * 50u) >> 8) << 24;
      } else {
        e.colour = (e.colour & 0xFFFFFFu) | ((ea * 206u) >> 8) << 24;
      }
      // Without auto-clean the alpha is raised to at least the paint's. An alpha can still be 0
      // here, as 5 x 50 >> 8 is 0, and then the paint colour is taken whole.
      if (!auto_clean_ && (e.colour >> 24) < a) e.colour = (e.colour >> 24) == 0 ? c : (e.colour & 0xFFFFFFu) | a << 24;
    }
    // The head lays nothing from the reserve until PickUpHook turns part of it into thickness.
    e.thickness = 0;
    e.wetness = reserve;
    e.attr1 = 250;
    e.attr2 = v;
  }
}

gResult COilPaintNew::PickUpPaint(CStrokeSurface* surface) {
  // Set before the base pick-up because PickUpHook reads it there. Size 1 at pressure 1 gives
  // 42600, and a lighter touch gives a lower scale.
  bristleNoiseScale = (size_ + 1.0f) * 10650.0f + b_.sample.pressure * 21300.0f;
  // Refreshed only above 0.5, which is also the only range in which PickUpHook reads pick_colour_.
  if (thinning > 0.5f)
    pick_colour_ = ScaleAlpha(surface->PaintColour(), RoundToInt((1.0f - (2.0f * thinning - 1.0f) * 0.9f) * 255.0f) + 1);
  return CToolBase::PickUpPaint(surface);
}

// Computes the noise of the whole head at once and keeps it, so the calls for the other bristles
// of a pick-up return at the first line. The keys are compared exactly, and noise_ready_ forces
// the first call to compute.
void COilPaintNew::BristleNoise(uint32_t seed, int32_t x, float scale) {
  if (noise_ready_ && seed == noise_seed_ && x == noise_x_ && scale == noise_scale_) return;
  for (int32_t k = 0; k < kHeadSamples; ++k)
    bristle_noise_[k] = static_cast<float>(ValueNoise2D(seed, x, RoundToInt(scale * static_cast<float>(k)))) / 65535.0f;
  noise_ready_ = true;
  noise_seed_ = seed;
  noise_x_ = x;
  noise_scale_ = scale;
}

// Updates one entry in place: BristleLoad splits the reserve into what is laid and what remains,
// then the layer's colour is mixed in, then the alpha is settled. A null s means there is no cell
// to pick up from, and the colour is left alone.
void COilPaintNew::PickUpHook(const CPaintCell* s, CHeadPaint* entry, int32_t k) {
  // Multiplied as unsigned, so a long travel wraps round instead of overflowing a signed int.
  BristleNoise(random_[0], static_cast<int32_t>(static_cast<uint32_t>(travel_) * 256u), bristleNoiseScale);
  const float n = bristle_noise_[k];
  // Thinning lifts the noise toward 1, and attr2 lifts it again below. Noise 0.5 at thinning 0.25
  // gives m = 0.6, and an attr2 of 255 then gives t = 0.8.
  const float m = n + (1.0f - n) * thinning * 0.8f;
  const float a2 = entry->attr2 < 256 ? gHalfByte.v[entry->attr2] : static_cast<float>(entry->attr2) / 255.0f * 0.5f;
  const float t = m + a2 * (1.0f - m);
  const float o = std::min(2.0f * thinning, 1.0f);
  const float pressure = b_.sample.pressure;
  // The reserve is reckoned in units twenty times finer than the stored wetness, so a full load of
  // 55000 becomes 1100000.
  const int32_t u = entry->wetness * 20;
  const float edge = profile_[k][0];
  const float across = profile_[k][1];

  if (!s) {
    const CBristleLoad load = BristleLoad(pressure, t, 1.3f - o, across, u, 0, 0);
    entry->thickness = static_cast<uint16_t>(load.laid);
    entry->wetness = ReserveWord(load.reserve);
    return;
  }

  // Dry cells, and all cells when dryPaint is set, give a wet_paint of 0, which leads to the dry
  // pick-up or to none. A wet cell of thickness 300 gives 300 x 256 / 3 = 25600.
  const int32_t wet = !dryPaint && s->wetness != 0 ? 256 : 0;
  const int32_t wet_paint = s->thickness * wet / 3;
  const float k2 = 0.8f * t + 0.2f;
  const uint32_t s_alpha = s->colour >> 24;
  // pa and pe are the layer's alpha weighted by the two profile curves: pa is strongest toward the
  // rim, pe toward the middle. Both feed the choice of alpha at the end.
  const int32_t pa = RoundToInt(static_cast<float>(s_alpha) * across * k2);
  const int32_t pe = RoundToInt(static_cast<float>(s_alpha) * edge * k2);
  const int32_t d = thinning > 0.5f ? RoundToInt((2.0f * thinning - 1.0f) * n * pressure * 500.0f) : 0;
  const CBristleLoad load = BristleLoad(pressure, t, 1.3f - o, across, u, wet_paint, d);
  const int32_t laid = load.laid, reserve = load.reserve;
  entry->thickness = static_cast<uint16_t>(laid);
  entry->wetness = ReserveWord(reserve);

  const uint32_t g = entry->colour;
  const uint32_t b = s->colour;
  // Dry paint is lifted only by a brush with no load; a loaded one takes colour from wet paint
  // alone.
  const bool dry_pick = paintLoad == 0.0f && wet_paint == 0;
  uint32_t f = g;
  if (dry_pick) {
    if (pa != 0) {
      // With pa = 200 and thinning 0.25, q is 50: the layer colour goes in at 206/256 of its
      // alpha, while the attributes move by 50.
      const int32_t q = RoundToInt(static_cast<float>(pa) * thinning);
      const uint32_t thinned = ScaleAlpha(b, static_cast<uint32_t>(256 - q));
      f = LinearLightMixHead(g, thinned, static_cast<int32_t>(thinned >> 24));
      MoveAttributes(entry, *s, q, g >> 24);
    }
  } else if (wet_paint != 0 && pa != 0) {
    // The two paints share the mix by amount. With pa = 200 and wet_paint = 30000, a reserve of
    // 15000 gives 200 - 100 / 2 = 150, and one of 60000 gives 200 - 66 / 2 = 167. The test for a
    // nonzero wet_paint also guards the division.
    const int64_t pa64 = pa;
    const int32_t g2 = u < wet_paint ? static_cast<int32_t>(pa64 - (pa64 * u / wet_paint) / 2)
                                     : std::min<int32_t>(255, static_cast<int32_t>(pa64 - (pa64 * wet_paint / (u + wet_paint)) / 2));
    f = LinearLightMixHead(g, b, g2);
    MoveAttributes(entry, *s, g2, g >> 24);
  }

  const int32_t fa = static_cast<int32_t>(f >> 24);
  const int32_t ga = static_cast<int32_t>(g >> 24);
  uint32_t result = f;
  // Nothing is laid or the mix is empty. An alpha above pa sinks slowly, 200 toward 100 giving
  // 193; otherwise it climbs toward pe at a rate set by thinning, taking the layer's colour if the
  // entry has none.
  if (laid < 1 || fa == 0) {
    if (ga > pa) {
      result = WithAlpha(f, RoundToInt(static_cast<float>(ga) * 0.93f + static_cast<float>(pa) * 0.07f));
    } else if (fa <= pe) {
      result = WithAlpha(fa ? f : b, fa + RoundToInt(static_cast<float>(pe - fa) * thinning));
    }
  } else if (dry_pick && reserve == 0) {
    result = WithAlpha(f, RoundToInt(static_cast<float>(s_alpha) * edge * k2));
  } else if (thinning > 0.5f && fa <= pe) {
    // Thinned paint drifts toward the layer's colour: at thinning 1 and pe = 200 the step is 40. A
    // loaded brush is then pulled back toward its own paint, so it does not turn wholly into the
    // layer's colour.
    result = MoveColour(result, b, RoundToInt((2.0f * thinning - 1.0f) * static_cast<float>(pe) / 5.0f));
    if (paintLoad > 0.0f) result = MoveColour(result, pick_colour_, 40);
  }
  entry->colour = result;
}

// At the default thinning 0.25 and load 0.5 this gives opacity 0.5, height 0.6, load2 0.25 and a
// tap band from 0.325 to 0.555. A run keeps one copy, so the settings must not change inside it.
COilPaintNew::COilDab COilPaintNew::MakeDab() const {
  COilDab k;
  k.step = GetDabStep();
  k.noise = bristleNoiseScale;
  k.opacity = std::min(2.0f * thinning, 1.0f);
  k.height = 1.0f - 0.8f * k.opacity;
  k.load2 = paintLoad * paintLoad;
  k.tap_low = (1.0f - k.load2) * 0.3f + 0.1f;
  k.tap_high = k.tap_low + 0.23f;
  k.tap_noise = (2.0f - 1.5f * k.opacity * k.load2) * bristleNoiseScale;
  k.dry = dryPaint != 0;
  k.thin_over = thinning - 0.5f;
  return k;
}

// Samples the head for colour, coverage c and thickness, reshapes them at a tap or a step's end,
// and lets DabDeposit turn them into a strength and a target thickness. The deposit is worked out
// from the cell before any field is written.
[[gnu::always_inline]] inline void COilPaintNew::DabCell(const COilDab& k, CPaintCell* cell, int32_t grain,
                                                         const CPointF& uv, float width, int32_t edge) {
  const float s = uv.x;
  const float t = uv.y;
  CPaintCell paint;
  float c = SampleDabPaint(k.step, &paint, s, t, width);
  int32_t amount = paint.thickness;

  if (k.step.kind == kStepTap) {
    // A tap presses the whole head down at once: a bell over the head with noisy bristle ends,
    // relief from two noise octaves, more of it the fuller the brush.
    const uint32_t seed = k.step.seed;
    auto bell = [](float x) { return Bell((x - 0.5f) * 3.5f); };
    const float na = static_cast<float>(ValueNoise2D(seed, k.step.travel + RoundToInt((width * 0.8f + 40.0f) * s),
                                                     RoundToInt(k.tap_noise * t * width))) /
                     65535.0f;
    const float g = bell(s) * bell(t) + std::min(1.0f, na + k.opacity / 2.0f) * k.tap_low - 0.2f;
    const float across = k.noise * t * width;
    const float along = k.noise * s * width;
    const int32_t f1 = static_cast<int32_t>(FractalNoise16(seed, RoundToInt(1.5f * along), RoundToInt(4.0f * across)));
    const int32_t f2 = static_cast<int32_t>(FractalNoise16(seed, RoundToInt(5.0f * along), RoundToInt(10.0f * across)));
    // Folds the noise into a ridge that peaks in mid-range: f1 = 32768 gives h = 16384 and a ridge
    // of 8192 - 512 = 7680, while values near 0 or 65535 give 0.
    const int32_t h = (32768 - std::abs(f1 - 32768)) >> 1;
    const int32_t ridge = std::max(0, ((h * h) >> 15) - 512);
    const float relief = static_cast<float>(ridge) * k.load2 * k.height + 60.0f - static_cast<float>(f2 >> 8);
    // Relief below zero is a gap between bristles and takes coverage away: -50 lowers c by 0.5,
    // and -100 or less leaves the cell bare.
    if (relief < 0.0f) c = std::max(0.0f, c + relief / 100.0f);
    amount = std::max(0, RoundToInt(relief));
    c = BandFade(c, g, k.tap_low, k.tap_high);
  } else if (k.step.kind != kStepOrdinary) {
    c = FadeStepEnd(k.step, c, s, t, width, k.noise);
  }

  const CDabDeposit d = DabDeposit(a_, b_, paint.colour, c, edge, *cell, grain, s, !k.dry, k.height, amount);
  int32_t strength = d.strength;
  // On wet paint the thickness moves toward the target; on dry paint the target is added on top.
  // With t0 = 100, target 300 and strength 127, a wet cell ends at 200 and a dry one at 250.
  const int32_t t1 = std::clamp(d.t0 + (((d.target - (d.wet ? d.t0 : 0)) * (strength + 1)) >> 8), 0, 65535);
  cell->thickness = static_cast<uint16_t>(t1);
  // Dry paint clears the wetness even where the strength is 0. Otherwise a height of 10 or less
  // leaves the cell's wetness as it was.
  if (k.dry) {
    cell->wetness = 0;
  } else if (d.height > 10) {
    cell->wetness = 65535;
  }
  float thin_share = 1.0f;
  if (d.height <= 32) {
    // Thin paint catches on the grain's peaks; from 32 on it covers evenly.
    thin_share = static_cast<float>(d.height) / 32.0f;
    strength = FollowGrain(strength, thin_share, d.band);
  }
  // Thinned paint that leaves no relief shifts the cell's own alpha toward the paint's before the
  // colour goes on. Alpha 100 toward 200 with q = 127 becomes 150.
  if (t1 == 0 && k.thin_over > 0.0f && !k.dry) {
    const int32_t q = RoundToInt(static_cast<float>(edge) * c * k.thin_over * thin_share);
    const int32_t alpha = static_cast<int32_t>(cell->colour >> 24);
    cell->colour = WithAlpha(cell->colour, alpha + (((d.paint_alpha - alpha + 1) * q) >> 8));
  }
  if (strength != 0) LinearLightDeposit(cell, paint.colour, strength, paint.attr1, paint.attr2);
}

gResult COilPaintNew::ApplyDab(CPaintCell* cell, int32_t grain, const CPointF& uv, float width, int32_t coverage) {
  DabCell(MakeDab(), cell, grain, uv, width, coverage);
  return kResultSuccess;
}

// sums_a_ tells which of the two sums belongs to record A. When B has been copied into A, the sums
// made for B already match, so the roles are swapped and only the new B is built.
void COilPaintNew::PrepareSums() {
  if (!sums_[sums_a_].Matches(a_.paint)) {
    if (sums_[1 - sums_a_].Matches(a_.paint)) {
      sums_a_ = 1 - sums_a_;
    } else {
      sums_[sums_a_].Build(a_.paint);
    }
  }
  CHeadPaintSums& b = sums_[1 - sums_a_];
  if (!b.Matches(b_.paint)) b.Build(b_.paint);
}

void COilPaintNew::SamplePaint(CPaintCell* cell, float* weight, float mix, float position, float width) {
  // Only a lookup that averages a window of entries reads the sums (a head narrower than 120 /
  // 1.7 pixels); a wider one interpolates two entries of the paint itself.
  const float n = width > 0.0f ? 120.0f / width : 1e9f;
  // A width of 0 or less counts as the narrowest head and reads the sums. Outside a run the
  // records may have changed since the sums were made, so the base lookup is used.
  if (!in_run_ || !(n > 1.7f)) {
    CToolBase::SamplePaint(cell, weight, mix, position, width);
    return;
  }
  // Done at the first lookup that needs it, so a run of wide heads builds no sums.
  if (!sums_ready_) {
    PrepareSums();
    sums_ready_ = true;
  }
  SampleHeadPaint(profile_, sums_[sums_a_], sums_[1 - sums_a_], cell, weight, mix, position, width);
}

gResult COilPaintNew::ApplyDabRun(const CDabRun& run) {
  const COilDab k = MakeDab();
  in_run_ = true;
  // Cleared for each run because the records may have changed in between; within the run they have
  // to stay as they are.
  sums_ready_ = false;
  for (int32_t i = 0; i < run.count; ++i)
    DabCell(k, run.cell[i], run.grain[i], CPointF(run.u[i], run.v[i]), run.width[i], run.coverage[i]);
  in_run_ = false;
  return kResultSuccess;
}

gResult COilPaintNew::WriteExtraSettings(gCStream* stream) {
  // Thinning comes first, then load; ReadExtraSettings relies on that order.
  gResult r = stream->WriteFloat(thinning);
  if (r == kResultSuccess) r = stream->WriteFloat(paintLoad);
  return r;
}

gResult COilPaintNew::ReadExtraSettings(gCStream* stream, int32_t length) {
  if (length < 8) return kResultInvalidFile;
  float thin = 0.0f, load = 0.0f;
  gResult r = stream->ReadFloat(thin);
  if (r == kResultSuccess) r = stream->ReadFloat(load);
  if (r != kResultSuccess) return r;
  // Beyond 0..1 the reserve overflows its field and the alpha factors turn negative.
  if (!std::isfinite(thin) || !std::isfinite(load)) return kResultInvalidFile;
  thinning = std::clamp(thin, 0.0f, 1.0f);
  paintLoad = std::clamp(load, 0.0f, 1.0f);
  // The profile depends on thinning, so it is rebuilt once the new value is in.
  BuildHeadProfile();
  return kResultSuccess;
}

gResult COilPaintNew::ListProperties(CToolPropertyList* list) {
  const int32_t rows[6][2] = {{kPressureProperty, CToolProperty::kDial},   {kThinningProperty, CToolProperty::kDial},
                              {kPaintLoadProperty, CToolProperty::kDial},  {kDryPaintProperty, CToolProperty::kToggle},
                              {kAutoCleanProperty, CToolProperty::kToggle}, {kResetToolProperty, CToolProperty::kButton}};
  for (const auto& row : rows) {
    // Stops at the first failure; rows already appended stay in the list.
    if (gResult r = AppendProperty(list, row[0], row[1]); r != kResultSuccess) return r;
  }
  return kResultSuccess;
}

gResult COilPaintNew::SetProperty(int32_t string_id, float value) {
  switch (string_id) {
    case kPressureProperty:
      SetPressureLevel(value);
      break;
    case kThinningProperty:
      thinning = std::clamp(value, 0.0f, 1.0f);
      break;
    case kPaintLoadProperty:
      paintLoad = std::clamp(value, 0.0f, 1.0f);
      break;
    case kDryPaintProperty:
      dryPaint = value != 0.0f ? 1 : 0;
      break;
    case kAutoCleanProperty:
      SetAutoClean(value != 0.0f ? 1 : 0);
      break;
    default:
      break;
  }
  // Runs for any id, since thinning shapes the profile. An unknown id changes no setting and still
  // answers success.
  BuildHeadProfile();
  return kResultSuccess;
}

float COilPaintNew::GetProperty(int32_t string_id) {
  switch (string_id) {
    case kPressureProperty:
      return GetPressureLevel();
    case kThinningProperty:
      return thinning;
    case kPaintLoadProperty:
      return paintLoad;
    case kDryPaintProperty:
      return dryPaint ? 1.0f : 0.0f;
    case kAutoCleanProperty:
      return GetAutoClean() ? 1.0f : 0.0f;
    default:
      return 0.0f;
  }
}
