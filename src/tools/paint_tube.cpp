/*
 * Squeezes out a rope of paint whose cross-section comes from profile tables. LayDabs notes the
 * colour and value for the step, and ApplyDab then combines the profile, the round end from
 * EndDistance and the width into a strength and a height for one cell. No paint is sampled from
 * the head, so the colour is the same all along a step.
 */
#include "tools/paint_tube.h"

#include <algorithm>
#include <cmath>

#include "paint/stroke_surface.h"
#include "tools/dab_math.h"
#include "tools/linear_light_deposit.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

}  // namespace

CTubeNew::CTubeNew() : CToolBase(kToolTube) { ResetSettings(); }

float CTubeNew::GetHeadSize(float pressure) {
  const float p = std::clamp(pressure, 0.0f, 1.0f);
  const float lo = GetMinSize();
  return lo + (GetMaxSize() - lo) * ((1.0f - std::sqrt(1.0f - p * p)) * 30.0f + 20.0f) / 50.0f * size_;
}

// Measured at full pressure, so the profile need not follow the pen. At size 1 the width of 75
// gives 4.69, rounded to 5 samples.
int32_t CTubeNew::RampSamples() {
  const float a = std::min(110.0f, GetHeadSize(1.0f));
  return RoundToInt(a / 120.0f * a / 10.0f);
}

void CTubeNew::BuildHeadProfile() {
  // Heads under about 24.5 cells have no ramp (n = 0), rather than dividing by it.
  const int32_t n = RampSamples();
  for (int32_t i = 0; i < kHeadSamples; ++i) {
    const float x = static_cast<float>(i - 60);
    const int32_t in = std::min(i, kHeadSamples - 1 - i);
    // With n = 5 the coverage runs 0, 0.2, 0.4 and so on from either side, then stays at 1.
    profile_[i][0] = in < n ? static_cast<float>(in) / static_cast<float>(n) : 1.0f;
    // Half a circle: 0 at sample 0 and 1 at sample 60, which makes the rope highest along its
    // middle.
    profile_[i][1] = std::sqrt(3600.0f - x * x) / 60.0f;
    tubeAlongProfile[i] = 1.0f - (std::cos(kTwoPi * static_cast<float>(i) / 119.0f) * 0.5f + 0.5f);
  }
}

gResult CTubeNew::LayDabs(CStrokeSurface* surface, CRect* rect) {
  // Taken before the base lays the dabs, because ApplyDab reads only these copies. Without a
  // surface the earlier values stay.
  if (surface) {
    step_colour_ = surface->PaintColour();
    step_value_ = static_cast<uint32_t>(std::clamp(RoundToInt(surface->PaintValue() * 255.0f), 0, 255));
  }
  return CToolBase::LayDabs(surface, rect);
}

float CTubeNew::EndDistance(float s, float t) const {
  const float x = 2.0f * t - 1.0f;
  float q;
  switch (step_kind_) {
    case kStepFirst:
      // A first step has its centre at s = 1 and an end cap at s = 0, so each half circle bulges
      // away from the rope; a tap is centred at s = 0.5 and makes a full circle.
      q = 1.0f - s;
      break;
    case kStepEnd:
      q = s;
      break;
    case kStepTap:
      q = 2.0f * s - 1.0f;
      break;
    default:
      return -1.0f;
  }
  return std::sqrt(q * q + x * x);
}

gResult CTubeNew::ApplyDab(CPaintCell* cell, int32_t, const CPointF& uv, float width, int32_t edge) {
  const float s = uv.x;
  const float t = uv.y;
  const float tp = side_ ? 1.0f - t : t;
  float c = 0.0f, height = 0.0f;
  SampleProfile(&c, &height, tp, width);
  float along = 1.0f;
  const float end = EndDistance(s, t);
  if (end >= 0.0f) {
    // A round end: the coverage stops a cell beyond the rim, the height falls toward it.
    c *= std::clamp((1.0f - end) * 0.5f * width, 0.0f, 1.0f);
    // Maps the end's centre to the middle of the table, where the height is 1, and its rim to the
    // last sample, where it is 0.
    along = SampleTable(tubeAlongProfile, 0.5f + 0.5f * std::min(end, 1.0f), width);
  }
  const int32_t strength =
      std::clamp(RoundToInt(static_cast<float>(step_colour_ >> 24) * c * static_cast<float>(edge) / 256.0f), 0, 255);
  if (strength == 0) return kResultSuccess;
  // The height grows in proportion to centre_distance_ until that reaches one width. A tap skips
  // this and gets its full height at once.
  const float ramp = step_kind_ == kStepTap ? 1.0f : std::min(1.0f, centre_distance_ / std::max(width, 1.0f));
  const int32_t target = std::clamp(RoundToInt(height * along * (200.0f + 30.0f * width) * ramp), 0, 65535);
  LinearLightDeposit(cell, step_colour_, strength, 250, step_value_);
  const int32_t t0 = cell->thickness;
  // Wet paint takes half the new height on top; dry paint is only raised to it. With t0 = 1500 and
  // target 2000 that is 2500 or 2000. The test must come before the cell is marked wet on the next
  // line.
  cell->thickness = static_cast<uint16_t>(cell->wetness ? std::min(65535, t0 + target / 2) : std::max(t0, target));
  cell->wetness = 65535;
  return kResultSuccess;
}
