/*
 * Rolls a thin wet coat from a head loaded with translucent paint. ResetPaintLoad prepares record
 * B, and RollCell samples the head for one cell, deposits the colour and raises thickness and
 * wetness. ApplyDab and ApplyDabRun both pass through RollCell, so single cells and runs come out
 * alike. The noise scale comes from BuildHeadProfile, which has to run again when the size
 * changes.
 */
#include "tools/paint_roller.h"

#include <algorithm>
#include <cmath>

#include "foundation/stream.h"
#include "imaging/noise/value_noise.h"
#include "paint/stroke_surface.h"
#include "tools/dab_math.h"
#include "tools/linear_light_deposit.h"

CPaintRoller::CPaintRoller() : CToolBase(kToolRoller) { ResetSettings(); }

void CPaintRoller::ResetSettings() {
  paintLoad = 0.5f;
  rollerField2 = 0.5f;
  SetAutoClean(1);
  pressure_level_ = 0.5f;
  BuildHeadProfile();
  pressure_level_ = 0.25f;
}

void CPaintRoller::BuildHeadProfile() {
  for (int32_t i = 0; i < kHeadSamples; ++i) {
    // Flat across the head with a ramp of a few samples at each side: sample 1 gives 0.2, samples
    // 5 to 115 give 1, sample 119 gives 0.
    const float b = i < 5 ? static_cast<float>(i) / 5.0f : i > 115 ? static_cast<float>(119 - i) / 5.0f : 1.0f;
    const float c = 0.97f * b;
    // The curve makes the ramp steep: the first value is 0 at the end, already about 0.88 one
    // sample in and 0.96 on the flat part. The second runs the other way, from 1 down to about
    // 0.06.
    profile_[i][0] = 0.96f * c / (1.0f - (1.0f - c) * 0.9795918565946335f);
    profile_[i][1] = 1.0f - 0.94f * c / (1.0f - (1.0f - c) * 0.9898989996293674f);
  }
  rollerNoiseScale = size_ * 710.0f + 2840.0f;
}

void CPaintRoller::ResetPaintLoad(CStrokeSurface* surface) {
  const uint32_t c = ScaleAlpha(surface->PaintColour(), 51);
  const uint32_t v = static_cast<uint32_t>(std::clamp(RoundToInt(surface->PaintValue() * 255.0f), 0, 255));
  const float s = std::min(size_, 1.0f);
  // A larger roller gets less per entry: a full load is 9550 at size 0 and about 2865 at size 1,
  // and the default load of 0.5 at size 1 gives 716.
  const int32_t load = std::clamp(RoundToInt(paintLoad * paintLoad * (9550.0f - s * 6684.9998861551285f)), 0, 65535);
  for (CHeadPaint& e : b_.paint) {
    // Transparent paint leaves the carried colour alone, but the reserve and attributes below are
    // still set. Otherwise an empty entry takes the paint as it is, and a filled one has it mixed
    // over what it carries.
    if (c >> 24) {
      const bool replace = !(e.colour >> 24) || (c >> 24) == 255u;
      e.colour = replace ? c : LinearLightMixHead(e.colour, c, static_cast<int32_t>(c >> 24));
    }
    // A random thickness of 0 to 3 gives the coat a barely uneven surface.
    e.thickness = static_cast<uint16_t>(NextRandom() & 3u);
    e.wetness = static_cast<uint16_t>(load);
    e.attr1 = 250;
    e.attr2 = v;
  }
}

inline void CPaintRoller::RollCell(CPaintCell* cell, float s, float t, float width, int32_t edge) {
  // side_ mirrors the head, and the same mirrored position serves the paint, the noise and the
  // wetness below so that they stay aligned.
  const float tp = side_ ? 1.0f - t : t;
  CPaintCell u;
  float c = 0.0f;
  CToolBase::SamplePaint(&u, &c, s, tp, width);
  if (step_kind_ == kStepTap) {
    c = BandFade(c, Bell((s - 0.5f) * 3.5f) * Bell((t - 0.5f) * 3.5f), 0.3f, 0.63f);
  } else {
    c = StepKindFade(step_kind_, c, s, t, true);
  }
  const float n = static_cast<float>(ValueNoise2D(random_[0], travel_ + RoundToInt(40.0f * s),
                                                  RoundToInt(rollerNoiseScale * tp * width))) /
                  65535.0f;
  // The noise takes away at most a fifth: alpha 51 at full edge and coverage gives 50 where n is 1
  // and 40 where it is 0.
  const int32_t strength = std::clamp(
      RoundToInt(static_cast<float>(u.colour >> 24) * static_cast<float>(edge) * c * (0.8f + 0.2f * n)) >> 8, 0, 255);
  // A cell that gets no colour keeps its thickness and wetness too.
  if (strength == 0) return;
  LinearLightDeposit(cell, u.colour, strength, u.attr1, u.attr2);
  // Takes the larger value rather than the sum, so rolling over a spot again does not pile up
  // relief.
  cell->thickness = std::max(cell->thickness, u.thickness);
  const int32_t k = std::clamp(RoundToInt(tp * 119.0f), 0, kHeadSamples - 1);
  // An entry's 716 wets the cell to 5012; a full 9550 would give 66850 and is held at 65535. The
  // cell's own wetness is never lowered.
  const int32_t wet = std::min(65535, 7 * static_cast<int32_t>(b_.paint[k].wetness));
  cell->wetness = static_cast<uint16_t>(std::max<int32_t>(cell->wetness, wet));
}

gResult CPaintRoller::ApplyDab(CPaintCell* cell, int32_t, const CPointF& uv, float width, int32_t edge) {
  RollCell(cell, uv.x, uv.y, width, edge);
  return kResultSuccess;
}

gResult CPaintRoller::ApplyDabRun(const CDabRun& run) {
  for (int32_t i = 0; i < run.count; ++i) RollCell(run.cell[i], run.u[i], run.v[i], run.width[i], run.coverage[i]);
  return kResultSuccess;
}

gResult CPaintRoller::WriteExtraSettings(gCStream* stream) {
  // rollerField2 is written ahead of paintLoad, and the reader takes them in that order.
  gResult r = stream->WriteFloat(rollerField2);
  if (r == kResultSuccess) r = stream->WriteFloat(paintLoad);
  return r;
}

gResult CPaintRoller::ReadExtraSettings(gCStream* stream, int32_t length) {
  if (length < 8) return kResultInvalidFile;
  float second = 0.0f, load = 0.0f;
  // Both values are read into locals and checked before either field is set.
  gResult r = stream->ReadFloat(second);
  if (r == kResultSuccess) r = stream->ReadFloat(load);
  if (r != kResultSuccess) return r;
  if (!std::isfinite(second) || !std::isfinite(load)) return kResultInvalidFile;
  rollerField2 = second;
  // Above 1 the head's wetness would overflow its 16 bits.
  paintLoad = std::clamp(load, 0.0f, 1.0f);
  return kResultSuccess;
}
