/*
 * Marks cells directly with the paint colour, weighing pressure against the grain, with no paint
 * carried on the head. BuildHeadProfile shapes the cover across the lead from leadAngle, and the
 * step methods go through TurnedStep, which may swap the stroke's normals for the pen's azimuth
 * while the base step runs. LayDabs fetches colour and value for the step before the base lays its
 * dabs, and ApplyDab then dries the cell, lowers its relief and deposits, handing over to EvenDab
 * in the second mode.
 */
#include "tools/pencil.h"

#include <algorithm>
#include <cmath>

#include "foundation/stream.h"
#include "paint/stroke_surface.h"
#include "tools/dab_math.h"
#include "tools/linear_light_deposit.h"
#include "tools/tool_properties.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

CPencilNew::CPencilNew() : CToolBase(kToolPencil) { ResetSettings(); }

void CPencilNew::ResetSettings() {
  leadAngle = 0.0f;
  secondMode = 0;
  pressureGrain = 0.5f;
  pressure_level_ = 0.5f;
  BuildHeadProfile();
}

// The second mode ignores pressure and keeps its unfloored size in secondModeSize. Otherwise the
// width grows with the lead angle up to three times d, and both formulas meet at 0.75. With size_
// 0.5 and full pressure d is 5.3, so an angle of 0.375 gives 10.6.
float CPencilNew::GetHeadSize(float pressure) {
  const float p = std::clamp(pressure, 0.0f, 1.0f);
  const float lo = GetMinSize();
  const float span = GetMaxSize() - lo;
  if (secondMode) {
    secondModeSize = lo + size_ * span;
    return std::max(secondModeSize, 3.0f);
  }
  const float d = lo + 0.3f * p + span * std::max(size_, 0.1f);
  return leadAngle < 0.75f ? d + leadAngle * d * 2.6666667f : 3.0f * d;
}

// Up to 0.75 the profile is a triangle whose peak e slides from sample 60 to sample 12. Above that
// it becomes a slope from d down to c between samples 12 and h, and at 1 both are 0.5 and h is
// 107, a level top with short ramps. The two shapes agree at 0.75, so the dial causes no jump
// there.
void CPencilNew::BuildHeadProfile() {
  const float a = leadAngle;
  const float b = 1.0f - (a - 0.75f) * 4.0f;
  const float c = (1.0f - b) * 0.5f;
  const float d = b * 0.5f + 0.5f;
  const float e = (1.0f - a / 0.75f) * 48.00000071525574f + 12.0f;
  const float h = 119.0f - (1.0f - b) * 12.0f;
  for (int32_t i = 0; i < kHeadSamples; ++i) {
    const float x = static_cast<float>(i);
    float g;
    if (a <= 0.75f) {
      g = x <= e ? x / e : 1.0f - (x - e) / (119.0f - e);
    } else if (i <= 12) {
      g = d * x / 12.0f;
    } else if (x <= h) {
      g = d + (c - d) * (x - 12.0f) / (h - 12.0f);
    } else {
      g = c * (1.0f - (x - h) / (120.0f - h));
    }
    // Lifts the edges to 0.2, so the whole width of the lead leaves some mark. The second column
    // is not used by the dabs here.
    profile_[i][0] = g * 0.8f + 0.2f;
    profile_[i][1] = 0.0f;
  }
}

void CPencilNew::StoreCentre() {
  previous_centre_ = current_centre_ = CPointF(b_.sample.x, b_.sample.y);
}

// Turning applies when the lead angle is above 0.1 and the tilt below 0.95; otherwise the step
// runs as it is. Both ends get the same normal, so the head keeps one direction through the step.
// The real normals are put back afterwards for the code that follows, whereas side_ and the corner
// stay cleared.
template <class Step>
gResult CPencilNew::TurnedStep(Step step) {
  if (secondMode || leadAngle <= 0.1f || b_.sample.tilt >= 0.95f) return step();
  // The angle is in turns: 0.25 gives theta 1.25 turns, hence sine 1, cosine 0 and the normal (1,
  // 0).
  const float theta = (1.5f - b_.sample.angle) * kTwoPi;
  azimuthSin = std::sin(theta);
  azimuthCos = std::cos(theta);
  side_ = 0;
  b_.sample.corner = 0;
  const CPointF na = a_.normal;
  const CPointF nb = b_.normal;
  a_.normal = b_.normal = CPointF(azimuthSin, azimuthCos);
  const gResult r = step();
  a_.normal = na;
  b_.normal = nb;
  return r;
}

gResult CPencilNew::StepFirst(CStrokeSurface* surface, CRect* rect) {
  // Both centres are set to the first sample before the base step, so no position from an earlier
  // stroke remains in them.
  StoreCentre();
  return TurnedStep([&] { return CToolBase::StepFirst(surface, rect); });
}

gResult CPencilNew::StepNext(CStrokeSurface* surface, CRect* rect) {
  // Tilt and azimuth are looked at anew for each step, so the head can turn or stop turning in
  // mid-stroke.
  return TurnedStep([&] { return CToolBase::StepNext(surface, rect); });
}

gResult CPencilNew::StepLast(CStrokeSurface* surface, CRect* rect) {
  return TurnedStep([&] { return CToolBase::StepLast(surface, rect); });
}

gResult CPencilNew::LayDabs(CStrokeSurface* surface, CRect* rect) {
  // Without a surface the colour and value of the previous step stay in use. The value is stored
  // unclamped, and both dab methods clamp it where they use it.
  if (surface) {
    step_colour_ = surface->PaintColour();
    step_value_ = RoundToInt(surface->PaintValue() * 255.0f);
  }
  return CToolBase::LayDabs(surface, rect);
}

// Cover is the distance to the nearest edge in cells, cut off at 1, which gives a full core with
// an edge one cell soft. In a tap of width 3 a point 0.3 from the middle gets 0.2 * 3 = 0.6. The
// grain is not consulted.
void CPencilNew::EvenDab(CPaintCell* cell, const CPointF& uv, float width, int32_t edge, float pressure) {
  const float s = uv.x;
  const float t = uv.y;
  float c;
  if (step_kind_ == kStepTap) {
    const float r = std::sqrt((s - 0.5f) * (s - 0.5f) + (t - 0.5f) * (t - 0.5f));
    c = std::clamp((0.5f - r) * width, 0.0f, 1.0f);
  } else {
    c = StepKindFade(step_kind_, std::clamp((0.5f - std::fabs(t - 0.5f)) * width, 0.0f, 1.0f), s, t, true);
  }
  const float alpha = static_cast<float>(step_colour_ >> 24);
  const int32_t i = RoundToInt(alpha * c * static_cast<float>(edge)) >> 8;
  cell->wetness = static_cast<uint16_t>(cell->wetness - ((cell->wetness * i) >> 8));
  // The added 280 makes low relief vanish first. At pressure 0.5, full cover and edge 240, a
  // relief of 20 would lose 75 and so goes entirely, while one of 1000 loses 320.
  const int32_t t0 = cell->thickness;
  const int32_t removal =
      RoundToInt(pressure * pressure * c * static_cast<float>(edge) / 240.0f * static_cast<float>(t0 + 280));
  cell->thickness = static_cast<uint16_t>(t0 - std::clamp(removal, 0, t0));
  // Even the lightest touch keeps 35 percent of the strength: alpha, edge 255 and full cover at
  // zero pressure give 88.
  const int32_t strength =
      std::clamp(RoundToInt(alpha * c * static_cast<float>(edge) * (0.35f + 0.65f * pressure)) >> 8, 0, 255);
  const int32_t v = std::clamp(step_value_, 0, 255);
  if (strength != 0) LinearLightDeposit(cell, step_colour_, strength, 150 + (105 * v) / 256, v);
}

gResult CPencilNew::ApplyDab(CPaintCell* cell, int32_t grain, const CPointF& uv, float width, int32_t edge) {
  const float s = uv.x;
  const float t = uv.y;
  const float p = a_.sample.pressure + s * (b_.sample.pressure - a_.sample.pressure);
  // pressureGrain adds up to half as much pressure again. At 0.5 the gain is 1.25, so pressure 0.8
  // already counts as full.
  const float pp = std::min(1.0f, p + 0.5f * pressureGrain * p);
  if (secondMode) {
    EvenDab(cell, uv, width, edge, pp);
    return kResultSuccess;
  }
  float c = 0.0f, unused = 0.0f;
  if (step_kind_ == kStepTap) {
    const float r = std::sqrt((s - 0.5f) * (s - 0.5f) + (t - 0.5f) * (t - 0.5f));
    // A tap reads the profile by radius, from position 0.4 at its centre to 0 at radius 0.4, which
    // makes it round whatever the lead's shape.
    SampleProfile(&c, &unused, 0.4f - r, width);
    c = BandFade(c, Bell((s - 0.5f) * 3.5f) * Bell((t - 0.5f) * 3.5f), 0.3f, 0.63f);
  } else {
    SampleProfile(&c, &unused, side_ ? 1.0f - t : t, width);
    c = StepKindFade(step_kind_, c, s, t, true);
  }
  const float fe = static_cast<float>(edge);
  const int32_t i = RoundToInt(static_cast<float>(step_colour_ >> 24) * c * fe) >> 8;
  const float f8 = GrainDepth(LinearGrainBand(a_, b_, s), grain);

  cell->wetness = static_cast<uint16_t>(cell->wetness - ((cell->wetness * i) >> 8));
  const int32_t t0 = cell->thickness;
  const int32_t removal = RoundToInt(pp * pp * c * fe / 240.0f * static_cast<float>(t0 + 280));
  cell->thickness = static_cast<uint16_t>(t0 - std::clamp(removal, 0, t0));

  const float q = pp * c;
  const float f10 = q * (1.0f - 0.3f * leadAngle);
  float a = static_cast<float>(i) * q * f10;
  // Where the pressure term stays below the grain depth the mark is weakened further. With i 254,
  // q 0.5 and a lead angle of 0, a is 63.5, and a depth of 0.8 brings it to 25.4.
  if (f10 < f8) a = a * f8 * f10;
  // GetHeadSize stops narrowing at size_ 0.1, so smaller settings fade instead: the factor is 1 at
  // 0.1 and 0.2 at 0.
  if (size_ <= 0.1f) a *= 8.0f * size_ + 0.2f;
  const float f9 = 0.2f * pp + 0.2f;
  // pressureGrain blends a with a version of higher grain contrast. With pp and q at 1, depth 0.5
  // gives the factor 1.4 and depth 0.9 gives 0.4, so at a setting of 0.5 the mark is scaled by 1.2
  // and 0.7.
  const float corr = a * (f9 - (f8 - 0.9f * q) / f9) - a;
  const int32_t strength = std::clamp(RoundToInt(a + pressureGrain * corr), 0, 255);
  const int32_t v = std::clamp(step_value_, 0, 255);
  // A strength of 0 skips the deposit, but the drying and polishing above have already been done.
  if (strength != 0) LinearLightDeposit(cell, step_colour_, strength, 150 + (105 * v) / 256, v);
  return kResultSuccess;
}

gResult CPencilNew::WriteExtraSettings(gCStream* stream) {
  gResult r = stream->WriteFloat(leadAngle);
  if (r == kResultSuccess) r = stream->WriteFloat(pressureGrain);
  if (r == kResultSuccess) r = stream->WriteInt(secondMode);
  return r;
}

// A block of 8 to 11 bytes has no mode, so the current one is kept. Nothing is assigned until all
// reads and checks have passed, and the order follows WriteExtraSettings.
gResult CPencilNew::ReadExtraSettings(gCStream* stream, int32_t length) {
  if (length < 8) return kResultInvalidFile;
  float lead = 0.0f, grain = 0.0f;
  int32_t mode = secondMode;
  gResult r = stream->ReadFloat(lead);
  if (r == kResultSuccess) r = stream->ReadFloat(grain);
  if (r == kResultSuccess && length >= 12) r = stream->ReadInt(mode);
  if (r != kResultSuccess) return r;
  // Beyond 0..1 the profile turns negative.
  if (!std::isfinite(lead) || !std::isfinite(grain)) return kResultInvalidFile;
  leadAngle = Clamp01(lead);
  pressureGrain = Clamp01(grain);
  secondMode = mode != 0 ? 1 : 0;
  BuildHeadProfile();
  return kResultSuccess;
}

gResult CPencilNew::ListProperties(CToolPropertyList* list) {
  const int32_t rows[5][2] = {{kPressureProperty, CToolProperty::kDial},
                              {kResponseDialProperty, CToolProperty::kDial},
                              {kLeadAngleProperty, CToolProperty::kDial},
                              {kEvenLineProperty, CToolProperty::kToggle},
                              {kResetToolProperty, CToolProperty::kButton}};
  for (const auto& row : rows) {
    if (gResult r = AppendProperty(list, row[0], row[1]); r != kResultSuccess) return r;
  }
  return kResultSuccess;
}

gResult CPencilNew::SetProperty(int32_t string_id, float value) {
  const bool finite = std::isfinite(value);
  if (string_id == kPressureProperty) SetPressureLevel(value);
  if (string_id == kResponseDialProperty && finite) pressureGrain = Clamp01(value);
  if (string_id == kLeadAngleProperty && finite) leadAngle = Clamp01(value);
  if (string_id == kEvenLineProperty) secondMode = value != 0.0f ? 1 : 0;
  // Rebuilt after each call because the lead angle shapes the profile; the other settings leave it
  // the same.
  BuildHeadProfile();
  return kResultSuccess;
}

float CPencilNew::GetProperty(int32_t string_id) {
  if (string_id == kPressureProperty) return GetPressureLevel();
  if (string_id == kResponseDialProperty) return pressureGrain;
  if (string_id == kLeadAngleProperty) return leadAngle;
  if (string_id == kEvenLineProperty) return secondMode ? 1.0f : 0.0f;
  return 0.0f;
}
