/*
 * Turns a dab into paint strength, dryness and lost relief for each cell under a crayon or chalk
 * head. PickUpPaint and LayDabs first store the surface's paint colour and value, because the
 * per-cell calls are handed no surface. ApplyDab then weights the cell by head profile and step
 * kind, has Mark dry it and set its grain against the pressure response, deposits what is left and
 * finally lowers the relief with Wear.
 */
#include "tools/crayon.h"

#include <algorithm>
#include <cmath>

#include "foundation/stream.h"
#include "paint/stroke_surface.h"
#include "tools/dab_math.h"
#include "tools/linear_light_deposit.h"

namespace {

// A byte moved (target - value) x q / 256 of the way.
uint32_t MoveByte(uint32_t value, int32_t target, int32_t q) {
  // A q of 256 reaches the target. The division drops the fraction, so a small gap under a small q
  // stays put: 200 towards 230 with q 4 moves 120 / 256 = 0.
  const int32_t v = static_cast<int32_t>(value);
  return static_cast<uint32_t>(std::clamp(v + ((target - v) * q) / 256, 0, 255));
}

}  // namespace

CCanvasTool* NewCrayon() { return new CCrayonNew(); }

// The pressure curve runs from 0.8 to 1, and size_ scales only the part above the minimum. With
// size_ 1 the head grows from 2.5 + 72.5 x 0.8 = 60.5 to 75; with size_ 0 it is 2.5 at any
// pressure.
float CDryMedium::GetHeadSize(float pressure) {
  const float p = std::clamp(pressure, 0.0f, 1.0f);
  const float lo = GetMinSize();
  return lo + (GetMaxSize() - lo) * ((1.0f - std::sqrt(1.0f - p * p)) * 10.0f + 40.0f) / 50.0f * size_;
}

void CDryMedium::BuildHeadProfile() {
  for (int32_t i = 0; i < kHeadSamples; ++i) {
    const float x = ((static_cast<float>(i) - 60.0f) / 60.0f) * 0.95f;
    profile_[i][0] = 0.9025f - x * x;
    profile_[i][1] = 0.0f;
  }
}

float CDryMedium::StepWeight(float c, float s, float t) const {
  if (step_kind_ == kStepTap) return BandFade(c, Bell((s - 0.5f) * 3.5f) * Bell((t - 0.5f) * 3.5f), 0.3f, 0.63f);
  return StepKindFade(step_kind_, c, s, t, true);
}

CDryMedium::CDryMark CDryMedium::Mark(CPaintCell* cell, int32_t grain, float s, float c, int32_t edge, uint32_t alpha,
                                      float q, float f) const {
  const int32_t i = RoundToInt(static_cast<float>(alpha) * static_cast<float>(edge) * c) >> 8;
  const CGrainRange band = LinearGrainBand(a_, b_, s);
  // d0 is the threshold the response must pass: 0.95 for grain at the band's low end, -0.05 at its
  // high end, so high grain takes paint first. An empty band gets -0.05 rather than a division by
  // zero.
  const float d0 = band.hi > band.lo ? 0.95f - static_cast<float>(std::clamp(grain, band.lo, band.hi) - band.lo) /
                                                   static_cast<float>(band.hi - band.lo)
                                     : -0.05f;
  cell->wetness = static_cast<uint16_t>(cell->wetness - ((cell->wetness * i) >> 8));
  CDryMark m;
  m.wear = std::min(1.0f, q * 0.8f * c);
  // Not capped here: chalk at pressure 1 with c 1 has f 0.4 and wear 0.8, so mid-band grain (d0
  // 0.45) gives 0.75 x i / 0.4, nearly twice i. Both callers limit it.
  m.strength = std::max(0.0f, f - (d0 - m.wear)) * static_cast<float>(i) * q / f;
  return m;
}

void CDryMedium::Wear(CPaintCell* cell, float wear) {
  const int32_t t = cell->thickness;
  // The clamp to 0..t keeps the unsigned thickness from wrapping; 100 with wear 0.8 leaves 20.
  cell->thickness = static_cast<uint16_t>(t - std::clamp(RoundToInt(static_cast<float>(t) * wear), 0, t));
}

CCrayonNew::CCrayonNew() : CDryMedium(kToolCrayon) { ResetSettings(); }

void CCrayonNew::ResetSettings() {
  crayonHardness = 0.5f;
  pressure_level_ = 0.5f;
  BuildHeadProfile();
}

void CCrayonNew::BuildHeadProfile() {
  CDryMedium::BuildHeadProfile();
  // b depends on size_, so the profile fits only the size it was built with. The second value is 1
  // where the first is 0 and smallest at the first's peak.
  const float b = std::min(size_, 1.0f) * 0.12f + 0.84f;
  for (int32_t i = 0; i < kHeadSamples; ++i) {
    const float y = profile_[i][0];
    profile_[i][1] = 1.0f - 0.95f * y / ((1.0f / b - 2.0f) * (1.0f - y) + 1.0f);
  }
}

void CCrayonNew::ResetPaintLoad(CStrokeSurface* surface) {
  const uint32_t c = surface->PaintColour();
  const int32_t v = std::clamp(RoundToInt(surface->PaintValue() * 255.0f), 0, 255);
  for (CHeadPaint& e : b_.paint) {
    // The old load is weakened, not dropped: it is scaled down and mixed with the paint colour,
    // and attr2 moves 180/256 of the way, so 0 towards 255 becomes 179.
    const uint32_t kept = ScaleAlpha(e.colour, 181);
    e.colour = LinearLightMixHead(c, kept, static_cast<int32_t>(kept >> 24));
    e.attr2 = MoveByte(e.attr2, v, 180);
    e.attr1 = MoveByte(e.attr1, 230 + (25 * v) / 256, 180);
    e.thickness = 0;
    e.wetness = 0;
  }
}

gResult CCrayonNew::PickUpPaint(CStrokeSurface* surface) {
  // Stored before the base pick-up runs, since PickUpHook receives cells but no surface.
  pick_colour_ = surface->PaintColour();
  pick_value_ = std::clamp(RoundToInt(surface->PaintValue() * 255.0f), 0, 255);
  return CToolBase::PickUpPaint(surface);
}

void CCrayonNew::PickUpHook(const CPaintCell* s, CHeadPaint* entry, int32_t k) {
  if (!s) return;
  const float p = b_.sample.pressure;
  const float w = step_kind_ == kStepFirst ? 200.0f : 128.0f;
  // The fifth power keeps fresh colour faint until the pen presses hard: at profile 0.9025,
  // pressure 1 gives 230 and 0.5 gives 7. The floor of 3 lets a little in at any pressure.
  const int32_t r = std::clamp(RoundToInt(255.0f * p * p * p * p * p * profile_[k][0]), 3, 255);
  const uint32_t picked = ScaleAlpha(s->colour, static_cast<uint32_t>(std::clamp(RoundToInt(p * w) + 1, 0, 256)));
  uint32_t g = LinearLightMixHead(entry->colour, picked, static_cast<int32_t>(picked >> 24));
  const uint32_t fresh = ScaleAlpha(pick_colour_, static_cast<uint32_t>(r + 1));
  entry->colour = LinearLightMixHead(g, fresh, static_cast<int32_t>(fresh >> 24));
  entry->attr2 = MoveByte(entry->attr2, pick_value_, r + 1);
  entry->attr1 = MoveByte(entry->attr1, 230, r + 1);
}

gResult CCrayonNew::ApplyDab(CPaintCell* cell, int32_t grain, const CPointF& uv, float width, int32_t edge) {
  const float s = uv.x;
  const float t = uv.y;
  CPaintCell u;
  float c = 0.0f;
  SamplePaint(&u, &c, s, side_ ? 1.0f - t : t, width);
  c = StepWeight(c, s, t);
  const float p = a_.sample.pressure + s * (b_.sample.pressure - a_.sample.pressure);
  const float q = p * p;
  // f plus the wear sets how deep into the grain the mark reaches. With hardness 0.5 and c 1,
  // pressure 0.5 gives 0.15 + 0.2 = 0.35, which marks only the top 40% of the band; pressure 1
  // gives 1.1, above the highest threshold.
  const float f = 0.2f * q + 0.2f * (1.0f - crayonHardness);
  const CDryMark m = Mark(cell, grain, s, c, edge, u.colour >> 24, q, f);
  const int32_t strength = RoundToInt(std::min(230.0f + 25.0f * crayonHardness, m.strength));
  // Where the grain is missed only the deposit is skipped: Mark has already dried the cell and
  // Wear still lowers it.
  if (strength > 0) LinearLightDeposit(cell, u.colour, strength, u.attr1, u.attr2);
  Wear(cell, m.wear);
  return kResultSuccess;
}

gResult CCrayonNew::WriteExtraSettings(gCStream* stream) { return stream->WriteFloat(crayonHardness); }

gResult CCrayonNew::ReadExtraSettings(gCStream* stream, int32_t length) {
  // The length must hold the one float WriteExtraSettings writes; reading into a local leaves the
  // hardness alone on failure.
  if (length < 4) return kResultInvalidFile;
  float hardness = 0.0f;
  if (gResult r = stream->ReadFloat(hardness); r != kResultSuccess) return r;
  if (!std::isfinite(hardness)) return kResultInvalidFile;
  crayonHardness = std::clamp(hardness, 0.0f, 1.0f);
  return kResultSuccess;
}

gResult CCrayonNew::ListProperties(CToolPropertyList* list) {
  gResult r = AppendProperty(list, kPressureProperty, CToolProperty::kDial);
  if (r == kResultSuccess) r = AppendProperty(list, kResponseDialProperty, CToolProperty::kDial);
  if (r == kResultSuccess) r = AppendProperty(list, kResetToolProperty, CToolProperty::kButton);
  return r;
}

gResult CCrayonNew::SetProperty(int32_t string_id, float value) {
  // Other ids, the reset button's among them, answer success and change nothing.
  if (string_id == kPressureProperty) SetPressureLevel(value);
  if (string_id == kResponseDialProperty && std::isfinite(value)) crayonHardness = std::clamp(value, 0.0f, 1.0f);
  return kResultSuccess;
}

float CCrayonNew::GetProperty(int32_t string_id) {
  if (string_id == kPressureProperty) return GetPressureLevel();
  if (string_id == kResponseDialProperty) return crayonHardness;
  return 0.0f;
}

CChalkNew::CChalkNew() : CDryMedium(kToolChalk) { BuildHeadProfile(); }

gResult CChalkNew::LayDabs(CStrokeSurface* surface, CRect* rect) {
  // A null surface leaves the previous step's colour and value in place.
  if (surface) {
    step_colour_ = surface->PaintColour();
    step_value_ = surface->PaintValue();
  }
  return CToolBase::LayDabs(surface, rect);
}

gResult CChalkNew::ApplyDab(CPaintCell* cell, int32_t grain, const CPointF& uv, float width, int32_t edge) {
  const float s = uv.x;
  const float t = uv.y;
  float c = 0.0f, unused = 0.0f;
  SampleProfile(&c, &unused, side_ ? 1.0f - t : t, width);
  c = StepWeight(c, s, t);
  const float p = a_.sample.pressure + s * (b_.sample.pressure - a_.sample.pressure);
  const float f = std::min(1.0f, 0.2f * p + 0.2f);
  const CDryMark m = Mark(cell, grain, s, c, edge, step_colour_ >> 24, p, f);
  const int32_t strength = std::clamp(RoundToInt(m.strength), 0, 255);
  if (strength != 0) {
    // Drawn only for cells that take paint, so the random sequence depends on the grain met. One r
    // feeds both bytes: 32768 with strength 200 and value 0.5 gives attr1 100 and attr2 64.
    const uint32_t r = NextRandom();
    const uint32_t attr1 = (r * static_cast<uint32_t>(strength)) / 65536u;
    const uint32_t attr2 = static_cast<uint32_t>(std::clamp(RoundToInt(step_value_ * static_cast<float>(r)), 0, 65535)) / 256u;
    LinearLightDeposit(cell, step_colour_, strength, attr1, attr2);
  }
  Wear(cell, m.wear);
  return kResultSuccess;
}

gResult CChalkNew::ListProperties(CToolPropertyList* list) {
  gResult r = AppendProperty(list, kPressureProperty, CToolProperty::kDial);
  if (r == kResultSuccess) r = AppendProperty(list, kResetToolProperty, CToolProperty::kButton);
  return r;
}

gResult CChalkNew::SetProperty(int32_t string_id, float value) {
  if (string_id == kPressureProperty) SetPressureLevel(value);
  return kResultSuccess;
}

float CChalkNew::GetProperty(int32_t string_id) { return string_id == kPressureProperty ? GetPressureLevel() : 0.0f; }
