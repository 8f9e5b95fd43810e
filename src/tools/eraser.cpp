/*
 * Erases by turning coverage, pressure and the head profile's weight into one removal amount per
 * cell, spent on the thickness first and, once that is gone, on alpha, wetness and the attributes.
 * The profile is a bell reshaped by eraserSoftness and is stored rather than worked out per dab.
 * Reset, loading and the property setter therefore each rebuild it after changing the softness.
 */
#include "tools/eraser.h"

#include <algorithm>
#include <cmath>

#include "foundation/stream.h"
#include "tools/dab_math.h"
#include "tools/tool_properties.h"

CEraserNew::CEraserNew() : CToolBase(kToolEraser) { ResetSettings(); }

void CEraserNew::ResetSettings() {
  eraserSoftness = 0.5f;
  pressure_level_ = 0.5f;
  BuildHeadProfile();
}

// Full pressure gives the whole size and lighter pressure narrows it along a quarter circle. With
// size_ and softness at 0.5 the head is 1 + 99 x 0.51 = 51.5 at pressure 1 and about 33.5 at 0; at
// softness 1 pressure changes nothing.
float CEraserNew::GetHeadSize(float pressure) {
  const float p = std::clamp(pressure, 0.0f, 1.0f);
  const float lo = GetMinSize();
  return lo + (GetMaxSize() - lo) * (size_ + 0.01f) * (1.0f - ((1.0f - eraserSoftness) / 1.4f) * std::sqrt(1.0f - p * p));
}

void CEraserNew::BuildHeadProfile() {
  const float b = 1.0f - 0.5f * eraserSoftness;
  for (int32_t i = 0; i < kHeadSamples; ++i) {
    const float g = Bell(((static_cast<float>(i) - 60.0f) / 60.0f) * 3.5f);
    // Softness 1 leaves the bell g as it is, softness 0 flattens it to about 1, and softness 0.5
    // lifts g = 0.5 to 0.75.
    profile_[i][0] = g / ((1.0f - g) * (1.0f / b - 2.0f) + 1.0f);
    profile_[i][1] = 0.0f;
  }
}

gResult CEraserNew::ApplyDab(CPaintCell* cell, int32_t, const CPointF& uv, float width, int32_t edge) {
  const float s = uv.x;
  const float t = uv.y;
  float c = 0.0f, unused = 0.0f;
  if (step_kind_ == kStepTap) {
    const float x = (s - 0.5f) * 2.0f;
    const float y = (t - 0.5f) * 2.0f;
    const float d2 = x * x + y * y;
    if (d2 >= 1.0f) return kResultSuccess;
    const float d = std::sqrt(d2);
    SampleProfile(&c, &unused, 0.5f - 0.5f * d, width);
    // The disc fades to nothing over its outermost cell.
    if (1.0f - d < 2.0f / width) c = width * (1.0f - d) * 0.5f * c;
  } else {
    SampleProfile(&c, &unused, side_ ? 1.0f - t : t, width);
    c = StepKindFade(step_kind_, c, s, t, false);
  }
  const float p = a_.sample.pressure + s * (b_.sample.pressure - a_.sample.pressure);
  const int32_t t0 = cell->thickness;
  // The added 280 lets paint without relief erode too. With edge 120, p = c = 1 and thickness 100,
  // removal is 0.5 x 380 = 190: the relief goes and e = 90 takes alpha 255 down to 165.
  const int32_t removal = RoundToInt(static_cast<float>(edge) * p * p * c / 240.0f * static_cast<float>(t0 + 280));
  if (removal <= 0) return kResultSuccess;
  cell->thickness = static_cast<uint16_t>(t0 - std::min(removal, t0));
  if (cell->thickness != 0) return kResultSuccess;
  const int32_t e = removal - t0;
  cell->colour = WithAlpha(cell->colour, static_cast<int32_t>(cell->colour >> 24) - e);
  cell->wetness = static_cast<uint16_t>(cell->wetness - std::min<int32_t>(e, cell->wetness));
  cell->attr1 = static_cast<uint8_t>(cell->attr1 - std::min<int32_t>(e, cell->attr1));
  cell->attr2 = static_cast<uint8_t>(cell->attr2 - std::min<int32_t>(e, cell->attr2));
  return kResultSuccess;
}

gResult CEraserNew::WriteExtraSettings(gCStream* stream) { return stream->WriteFloat(eraserSoftness); }

gResult CEraserNew::ReadExtraSettings(gCStream* stream, int32_t length) {
  if (length < 4) return kResultInvalidFile;
  float softness = 0.0f;
  if (gResult r = stream->ReadFloat(softness); r != kResultSuccess) return r;
  // At softness 2 the profile's bias divides by zero.
  if (!std::isfinite(softness)) return kResultInvalidFile;
  eraserSoftness = std::clamp(softness, 0.0f, 1.0f);
  BuildHeadProfile();
  return kResultSuccess;
}

gResult CEraserNew::ListProperties(CToolPropertyList* list) {
  gResult r = AppendProperty(list, kPressureProperty, CToolProperty::kDial);
  if (r == kResultSuccess) r = AppendProperty(list, kResponseDialProperty, CToolProperty::kDial);
  if (r == kResultSuccess) r = AppendProperty(list, kResetToolProperty, CToolProperty::kButton);
  return r;
}

gResult CEraserNew::SetProperty(int32_t string_id, float value) {
  if (string_id == kPressureProperty) SetPressureLevel(value);
  // std::clamp would let NaN through into the profile, so a non-finite value is dropped, still
  // answering success.
  if (string_id == kResponseDialProperty && std::isfinite(value)) {
    eraserSoftness = std::clamp(value, 0.0f, 1.0f);
    BuildHeadProfile();
  }
  return kResultSuccess;
}

float CEraserNew::GetProperty(int32_t string_id) {
  if (string_id == kPressureProperty) return GetPressureLevel();
  if (string_id == kResponseDialProperty) return eraserSoftness;
  return 0.0f;
}
