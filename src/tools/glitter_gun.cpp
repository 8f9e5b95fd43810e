/*
 * Scatters flakes by chance, cell by cell, under the spray. LayDabs readies the step's colour as
 * HSL before handing over to the base class, and ApplyDab uses it when a flake lands, taking the
 * flake's colour from FlakeColour. The two settings methods must keep the same field order, since
 * the values are written without tags.
 */
#include "tools/glitter_gun.h"

#include <algorithm>
#include <cmath>

#include "foundation/stream.h"
#include "tools/dab_math.h"
#include "tools/linear_light_deposit.h"

CGlitterGun::CGlitterGun() : CSprayTool(kToolGlitter) { ResetSettings(); }

void CGlitterGun::ResetSettings() {
  glitterField1 = 0.0f;
  glitterDensity = 0.25f;
  glitterField3 = 0.0f;
  glitterKind = kPaint;
  pressure_level_ = 0.5f;
}

// The arc term rises from 0 at no pressure to 1 at full, so the factor runs from 30/50 to 50/50:
// with size_ at 1 the head grows from 5 + 135 x 0.6 = 86 to 140. The clamp keeps the square root's
// argument from going negative.
float CGlitterGun::GetHeadSize(float pressure) {
  const float p = std::clamp(pressure, 0.0f, 1.0f);
  const float lo = GetMinSize();
  return lo + (GetMaxSize() - lo) * ((1.0f - std::sqrt(1.0f - p * p)) * 20.0f + 30.0f) / 50.0f * size_;
}

gResult CGlitterGun::LayDabs(CStrokeSurface* surface, CRect* rect) {
  step_hsl_ = ArgbToHsl(step_colour_);
  return CSprayTool::LayDabs(surface, rect);
}

uint32_t CGlitterGun::FlakeColour(int32_t kind, uint32_t paint, const CHsl& paint_hsl, uint32_t r) {
  switch (kind) {
    case kPaled:
      return MoveColour(paint | 0xFF000000u, 0xFFFFFFFFu, static_cast<int32_t>((r >> 8) & 63u));
    case kSilver:
      return 0xFFD8D8E0u;
    case kGold:
      return 0xFFE0B040u;
    case kRainbow:
      return HslToArgb(static_cast<float>(r) / 65536.0f, paint_hsl.saturation, paint_hsl.lightness) | 0xFF000000u;
    default:
      return paint | 0xFF000000u;
  }
}

gResult CGlitterGun::ApplyDab(CPaintCell* cell, int32_t, const CPointF& uv, float, int32_t) {
  const uint32_t r = NextRandom();
  const float w = SpotWeight(uv.x, uv.y);
  // With density 0.25 and weight and pressure both 1 the limit is 1638.4, so draws of 0 to 1638
  // land. The negated test also turns away a NaN limit.
  if (!(static_cast<float>(r) < 65536.0f * glitterDensity * w * PressureAt(uv.x) * 0.1f)) return kResultSuccess;
  // A flake's look takes a draw of its own: the one that let it land is small.
  const uint32_t look = NextRandom();
  LinearLightDeposit(cell, FlakeColour(glitterKind, step_colour_, step_hsl_, look), 255, 255,
                     static_cast<uint32_t>(step_value_));
  // Relief of 24 to 55 that never lowers the cell: a look of 37 gives 24 + 5 = 29, which leaves a
  // thickness of 40 alone.
  cell->thickness = static_cast<uint16_t>(std::max<uint32_t>(cell->thickness, 24u + (look & 31u)));
  return kResultSuccess;
}

gResult CGlitterGun::WriteExtraSettings(gCStream* stream) {
  gResult r = stream->WriteFloat(glitterField1);
  if (r == kResultSuccess) r = stream->WriteFloat(glitterDensity);
  if (r == kResultSuccess) r = stream->WriteFloat(glitterField3);
  if (r == kResultSuccess) r = stream->WriteInt(glitterKind);
  return r;
}

gResult CGlitterGun::ReadExtraSettings(gCStream* stream, int32_t length) {
  if (length < 12) return kResultInvalidFile;
  float f[3] = {};
  // A block of 12 to 15 bytes holds no kind, so the present one stays.
  int32_t kind = glitterKind;
  gResult r = kResultSuccess;
  for (float& v : f) {
    if (r == kResultSuccess) r = stream->ReadFloat(v);
  }
  if (r == kResultSuccess && length >= 16) r = stream->ReadInt(kind);
  if (r != kResultSuccess) return r;
  if (!std::isfinite(f[0]) || !std::isfinite(f[1]) || !std::isfinite(f[2])) return kResultInvalidFile;
  glitterField1 = f[0];
  glitterDensity = f[1];
  glitterField3 = f[2];
  glitterKind = std::clamp(kind, 0, 4);
  return kResultSuccess;
}
