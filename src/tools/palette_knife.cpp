/*
 * Spreads and scrapes paint with a stiff blade, or passes its work to CSmudgeNew while Smudging()
 * holds. As a knife, PickUpHook lifts layer paint into the head entries and ApplyDab lays it back,
 * first cutting down wet relief and then building up to the new target. knifeMode chooses the
 * profile, so BuildHeadProfile has to follow a change of mode or size.
 */
#include "tools/palette_knife.h"

#include <algorithm>
#include <cmath>

#include "foundation/stream.h"
#include "imaging/noise/value_noise.h"
#include "tools/dab_math.h"
#include "tools/linear_light_deposit.h"
#include "tools/tool_properties.h"

CPaletteKnifeNew::CPaletteKnifeNew() : CSmudgeNew(kToolPaletteKnife) {
  knifeMode = kStraight;
  BuildHeadProfile();
}

void CPaletteKnifeNew::ResetSettings() {
  pressure_level_ = 0.5f;
  // Set before the profile is built, since the mode decides its shape.
  knifeMode = kStraight;
  BuildHeadProfile();
}

float CPaletteKnifeNew::GetHeadSize(float p) {
  if (Smudging()) return CSmudgeNew::GetHeadSize(p);
  const float lo = GetMinSize();
  // Pressure varies the width between 80 and 100 per cent.
  return lo + size_ * (GetMaxSize() - lo) * (10.0f * p + 40.0f) / 50.0f;
}

float CPaletteKnifeNew::GetSpacing(float head_size) {
  // The knife's steps are close: a head 100 wide moves on by 4.
  return Smudging() ? CSmudgeNew::GetSpacing(head_size) : head_size / 50.0f + 2.0f;
}

void CPaletteKnifeNew::BuildHeadProfile() {
  for (int32_t i = 0; i < kHeadSamples; ++i) {
    float across, edge;
    // Lopsided blade: from sample 0 to 119 the edge value climbs from 0 to about 0.93, while the
    // across value drops from 0.95 to about 0.02.
    if (knifeMode == kOneSided) {
      const float f = static_cast<float>(i) * 0.008333334f;
      const float a = 0.95f * f * f;
      across = 0.95f - a;
      edge = 0.95f * a * a / (1.0f - (1.0f - a * a) * 0.8888888594544957f);
    } else {
      // Centred on 59.5, so both halves of the straight blade match.
      const float x = ((static_cast<float>(i) - 59.5f) / 59.5f) * 0.94f;
      const float y = 0.9025f - x * x;
      // A larger knife has a broader, flatter middle: where y is 0.5, across is about 0.19 at size
      // 0 and 0.08 at size 1.
      const float b = std::min(size_, 1.0f) * 0.12f + 0.85f;
      across = 1.0f - 0.95f * y / ((1.0f / b - 2.0f) * (1.0f - y) + 1.0f);
      edge = y / (1.0f - (1.0f - y) * 0.9361702100676939f);
    }
    profile_[i][0] = edge;
    profile_[i][1] = across;
  }
}

// Works out what the bristle lays and keeps, then how much layer colour it takes, then its alpha.
// A null s means no cell to lift from, so only the reserve is spent.
void CPaletteKnifeNew::PickUpHook(const CPaintCell* s, CHeadPaint* entry, int32_t k) {
  const float pressure = b_.sample.pressure;
  const float a2 = static_cast<float>(entry->attr2) / 255.0f * 0.5f;
  const float t = 0.7f + a2 * 0.3f;
  // The knife spreads as the oil does at its default thinning, 0.25.
  const float spread = 0.79999995f;
  const int32_t u = entry->wetness * 20;
  const float edge = profile_[k][0];
  const float across = profile_[k][1];

  if (!s) {
    const CBristleLoad load = BristleLoad(pressure, t, spread, across, u, 0, 0);
    entry->thickness = static_cast<uint16_t>(load.laid);
    entry->wetness = ReserveWord(load.reserve);
    // While paint remains in reserve the carried colour counts as opaque; an entry without colour
    // stays empty.
    if (load.reserve >= 1 && (entry->colour >> 24)) entry->colour |= 0xFF000000u;
    return;
  }

  int32_t wet = s->wetness != 0 ? 256 : 0;
  const uint32_t s_alpha = s->colour >> 24;
  int32_t wet_paint = s->thickness * wet / 3;
  // wet is also the factor on the fading alpha at the end. It stays 0 when dry opaque paint is
  // scraped and becomes 256 when there is nothing to lift, so the alpha then fades at its normal
  // rate. Edge 0.9, alpha 255 and pressure 1 scrape up 29.
  if (wet_paint == 0) {
    // Opaque paint is scraped up even when dry.
    if (s_alpha > 251) wet_paint = RoundToInt(edge * static_cast<float>(s_alpha) * pressure * 0.125f);
    if (wet_paint == 0) wet = 256;
  }
  const CBristleLoad load = BristleLoad(pressure, t, spread, across, u, wet_paint, 0);
  const int32_t laid = load.laid;
  entry->thickness = static_cast<uint16_t>(laid);
  entry->wetness = ReserveWord(load.reserve);

  const uint32_t previous = entry->colour;
  // Reads the wetness just written, so this asks whether the blade is empty now. An empty blade
  // picks up by pressure, up to half the layer's alpha; a loaded one goes by its profile.
  const float pick = laid == 0 && entry->wetness == 0 ? static_cast<float>(s_alpha) * 0.5f * pressure
                                                      : static_cast<float>(s_alpha) * across * 0.7f;
  const int32_t pa = RoundToInt(pick);
  uint32_t mixed = previous;
  if (pa != 0) {
    int32_t g2;
    const int64_t pa64 = pa;
    // Handled first because the branches below divide by amounts that include wet_paint. Here half
    // of pa goes in: 100 gives 50.
    if (wet_paint == 0) {
      g2 = pa / 2;
    } else if (u < wet_paint) {
      g2 = static_cast<int32_t>(pa64 - (pa64 * u / wet_paint) / 2);
    } else {
      g2 = std::min<int32_t>(255, static_cast<int32_t>(pa64 - (pa64 * wet_paint / (wet_paint + u)) / 2));
    }
    mixed = LinearLightMixHead(previous, s->colour, g2);
    MoveAttributes(entry, *s, g2, previous >> 24);
  }
  const int32_t previous_alpha = static_cast<int32_t>(previous >> 24);
  // Laid paint is made opaque. If nothing is laid, a carried alpha above pa moves a tenth of the
  // way toward it: 200 toward 100 gives 190, before the factor wet.
  if (laid > 0 && (mixed >> 24)) {
    entry->colour = mixed | 0xFF000000u;
  } else if (pa < previous_alpha) {
    // So 0 after a dry scrape.
    entry->colour = WithAlpha(
        mixed, (std::clamp(RoundToInt(0.9f * static_cast<float>(previous_alpha) + 0.1f * static_cast<float>(pa)), 0, 255) * wet) / 256);
  } else {
    entry->colour = mixed;
  }
}

gResult CPaletteKnifeNew::StepFirst(CStrokeSurface* surface, CRect* rect) {
  // A knife that is not smudging calls CToolBase directly and so passes over CSmudgeNew's
  // handling. LayDabs and ApplyDab make the same choice, so the three have to agree within a
  // stroke.
  return Smudging() ? CSmudgeNew::StepFirst(surface, rect) : CToolBase::StepFirst(surface, rect);
}

gResult CPaletteKnifeNew::LayDabs(CStrokeSurface* surface, CRect* rect) {
  return Smudging() ? CSmudgeNew::LayDabs(surface, rect) : CToolBase::LayDabs(surface, rect);
}

gResult CPaletteKnifeNew::ApplyDab(CPaintCell* cell, int32_t grain, const CPointF& uv, float width, int32_t edge) {
  if (Smudging()) return CSmudgeNew::ApplyDab(cell, grain, uv, width, edge);
  const CDabStep step = GetDabStep();
  const float s = uv.x;
  const float t = uv.y;
  CPaintCell paint;
  float c = SampleDabPaint(step, &paint, s, t, width);
  if (step.kind != kStepOrdinary) c = FadeStepEnd(step, c, s, t, width, 20000.0f);
  const CDabDeposit d = DabDeposit(a_, b_, paint.colour, c, edge, *cell, grain, s, true, 0.99f, paint.thickness);
  int32_t strength = d.strength;

  // Scraping: only wet cells, never below 5.
  const float pressure = a_.sample.pressure + s * (b_.sample.pressure - a_.sample.pressure);
  const float p = std::min(1.0f, pressure);
  // The scaling brings strength and edge of 255 with a wet of 256 to about 1, so full pressure and
  // coverage remove about t0 + 280. A dry cell has a factor of 0 and loses nothing.
  const int32_t scrape = RoundToInt(p * p * c * static_cast<float>(strength) * static_cast<float>(edge) *
                                    static_cast<float>(d.wet) * (1.0f / 16777216.0f) * static_cast<float>(d.t0 + 280));
  // With t0 = 1000 and a scrape of 1270 the cut is held to 995, leaving 5. A cell already at 5 or
  // less is not cut.
  const int32_t t1 = d.t0 - std::min(std::max(d.t0 - 5, 0), std::max(scrape, 0));
  // Builds up again from the scraped height and never lowers it: t1 = 5 with target 105 and
  // strength 128 on wet paint gives 55.
  const int32_t grown = t1 + ((std::max(0, d.target - (d.wet ? t1 : 0)) * strength) >> 8);
  cell->thickness = static_cast<uint16_t>(std::clamp(grown, 0, 65535));
  // Only paint above a height of 32 wets the cell. Thinner paint leaves the wetness alone and
  // catches on the grain in proportion, half at a height of 16.
  if (d.height > 32) {
    cell->wetness = 65535;
  } else {
    strength = FollowGrain(strength, static_cast<float>(d.height) / 32.0f, d.band);
    // A bare blade over flat colour shifts the cell's alpha slightly toward the paint's: full
    // pressure, edge and coverage give q = 13, about a twentieth of the difference.
    if (cell->thickness == 0 && d.height == 0 && (cell->colour >> 24)) {
      const int32_t q = RoundToInt(pressure * static_cast<float>(edge) * c / 20.0f);
      const int32_t alpha = static_cast<int32_t>(cell->colour >> 24);
      cell->colour = WithAlpha(cell->colour, alpha + (((d.paint_alpha - alpha + 1) * q) >> 8));
    }
  }
  if (strength != 0) LinearLightDeposit(cell, paint.colour, strength, paint.attr1, paint.attr2);
  return kResultSuccess;
}

gResult CPaletteKnifeNew::WriteExtraSettings(gCStream* stream) { return stream->WriteInt(knifeMode); }

gResult CPaletteKnifeNew::ReadExtraSettings(gCStream* stream, int32_t length) {
  if (length < 4) return kResultInvalidFile;
  int32_t mode = 0;
  if (gResult r = stream->ReadInt(mode); r != kResultSuccess) return r;
  // Negative modes become kOneSided; other values are kept as read, and any that is not kOneSided
  // gets the straight profile.
  knifeMode = mode < 0 ? kOneSided : mode;
  BuildHeadProfile();
  return kResultSuccess;
}

gResult CPaletteKnifeNew::ListProperties(CToolPropertyList* list) {
  gResult r = AppendProperty(list, kPressureProperty, CToolProperty::kDial);
  // Each row is added only if the one before succeeded, and the first failure is returned.
  if (r == kResultSuccess)
    r = AppendProperty(list, kKnifeModeProperty, CToolProperty::kImageSelector, 3, kKnifeModeFirstImage, kKnifeModeLastImage);
  if (r == kResultSuccess) r = AppendProperty(list, kResetToolProperty, CToolProperty::kButton);
  return r;
}

gResult CPaletteKnifeNew::SetProperty(int32_t string_id, float value) {
  if (string_id == kPressureProperty) SetPressureLevel(value);
  if (string_id == kKnifeModeProperty) knifeMode = RoundToInt(value);
  // Rebuilt for any id, as the mode may have changed the blade's shape. An unknown id still
  // answers success.
  BuildHeadProfile();
  return kResultSuccess;
}

float CPaletteKnifeNew::GetProperty(int32_t string_id) {
  if (string_id == kPressureProperty) return GetPressureLevel();
  if (string_id == kKnifeModeProperty) return static_cast<float>(knifeMode);
  return 0.0f;
}
