/*
 * Turns pen samples into a nib width, reads a cover profile across that nib and darkens or covers
 * the paint cells beneath it. ResetSettings, ReadExtraSettings and SetProperty finish by
 * rebuilding the profile, because its shape depends on the settings. ResetPaintLoad fixes the ink
 * colour and fills the nib with it, PickUpHook then lets the nib entries drift towards the paint
 * crossed, and ApplyDab samples them cell by cell. GetHeadSize leaves the width before its floor
 * in lastHeadSize, which ApplyDab reads to fade hairlines.
 */
#include "tools/pen.h"

#include <algorithm>
#include <cmath>

#include "foundation/stream.h"
#include "paint/stroke_surface.h"
#include "tools/dab_math.h"
#include "tools/linear_light_deposit.h"

namespace {

// y / ((1/b - 2)(1 - y) + 1).
float Schlick(float y, float b) { return y / ((1.0f / b - 2.0f) * (1.0f - y) + 1.0f); }

// One channel of the usual HSL to RGB conversion. t is the hue in turns, shifted by a third for
// red and blue, so one wrap either way brings it back into 0..1.
float HueChannel(float p, float q, float t) {
  if (t < 0.0f) t += 1.0f;
  if (t > 1.0f) t -= 1.0f;
  if (t < 1.0f / 6.0f) return p + (q - p) * 6.0f * t;
  if (t < 0.5f) return q;
  if (t < 2.0f / 3.0f) return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
  return p;
}

// The colour as seen over white.
uint32_t OverWhite(uint32_t colour) {
  const uint32_t a = colour >> 24;
  if (a == 0) return 0xFFFFFFFFu;
  if (a == 255) return colour;
  uint32_t out = 0xFF000000u;
  // Channel 0 at alpha 128 gives 255 - 127 = 128, while channel 255 stays 255, so no channel
  // carries into its neighbour.
  for (int32_t shift = 0; shift < 24; shift += 8) {
    const int32_t c = static_cast<int32_t>((colour >> shift) & 255u);
    // floor of a negative product: shifting keeps it.
    out |= static_cast<uint32_t>(255 + (((c - 254) * static_cast<int32_t>(a)) >> 8)) << shift;
  }
  return out;
}

}  // namespace

// Colours of lightness up to one half come back untouched, alpha included. Lighter ones are
// rebuilt from hue and saturation at lightness one half, and what they lose in lightness is taken
// from the alpha instead.
uint32_t DiluteInk(uint32_t colour) {
  const float r = static_cast<float>((colour >> 16) & 255u) / 255.0f;
  const float g = static_cast<float>((colour >> 8) & 255u) / 255.0f;
  const float b = static_cast<float>(colour & 255u) / 255.0f;
  const float hi = std::max({r, g, b});
  const float lo = std::min({r, g, b});
  const float l = (hi + lo) / 2.0f;
  if (l <= 0.5f) return colour;
  // A grey has no hue and no saturation (the formula would divide 0 by 0).
  float s = 0.0f, h = 0.0f;
  if (hi > lo) {
    const float d = hi - lo;
    s = l < 0.5f ? d / (hi + lo) : d / (2.0f - hi - lo);
    if (hi == r) {
      h = (g - b) / d;
    } else if (hi == g) {
      h = (b - r) / d + 2.0f;
    } else {
      h = (r - g) / d + 4.0f;
    }
    h /= 6.0f;
    if (h < 0.0f) h += 1.0f;
  }
  uint32_t rgb = 0x808080u;
  // At lightness one half p and q lie evenly around 0.5, so zero saturation would give mid grey,
  // which is the value already set.
  if (s > 0.0f) {
    const float q = (1.0f + s) / 2.0f;
    const float p = 1.0f - q;
    auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(RoundToInt(v * 255.0f + 0.4f), 0, 255)); };
    rgb = byte(HueChannel(p, q, h + 1.0f / 3.0f)) << 16 | byte(HueChannel(p, q, h)) << 8 |
          byte(HueChannel(p, q, h - 1.0f / 3.0f));
  }
  // l2 falls from 1 at half lightness to 0 at white. Lightness 0.75 gives l2 0.5 and 0.5 / 1.667 =
  // 0.3, so about three tenths of the alpha is left.
  const float l2 = 1.0f - 2.0f * (l - 0.5f);
  const int32_t alpha = RoundToInt(static_cast<float>(colour >> 24) * l2 / ((1.0f - l2) * 1.3333332f + 1.0f));
  return WithAlpha(rgb, alpha);
}

CPenNew::CPenNew() : CToolBase(kToolPen) { ResetSettings(); }

void CPenNew::ResetSettings() {
  inkFlow = 0.5f;
  nibFlex = 0.5f;
  opaqueInk = 0;
  pressure_level_ = 0.5f;
  BuildHeadProfile();
}

// Full pressure gives the full width and zero pressure leaves 1 - nibFlex of it. With size_ 0.5,
// nibFlex 0.5 and pressure 0.6 the root is 0.8 and the width is 50 * 0.51 * 0.6 = 15.3.
float CPenNew::GetHeadSize(float pressure) {
  const float p = std::clamp(pressure, 0.0f, 1.0f);
  const float lo = GetMinSize();
  lastHeadSize = lo + (GetMaxSize() - lo) * (size_ + 0.01f) * (1.0f - nibFlex * std::sqrt(1.0f - p * p));
  return std::max(lastHeadSize, 2.5f);
}

void CPenNew::BuildHeadProfile() {
  // Schlick maps 0.5 to its second argument, so cover is the value halfway up the curve: 0.6 for
  // no flow, 0.8 for full flow.
  const float cover = 0.2f * inkFlow + 0.6f;
  for (int32_t i = 0; i < kHeadSamples; ++i) {
    // x runs from -1 at sample 0 to 1 at sample 119, and both curves of y fall to zero at those
    // ends. The second column does the reverse: it is 1 at the edges and lowest in the middle, and
    // PickUpHook uses it as the rate at which fresh ink returns.
    const float x = (static_cast<float>(i) - 59.5f) / 59.5f;
    if (opaqueInk) {
      const float y = 0.9409f - (x * 0.97f) * (x * 0.97f);
      profile_[i][0] = Schlick(y, cover);
      profile_[i][1] = 1.0f - 0.95f * Schlick(y, size_ * 0.12f + 0.84f);
    } else {
      const float y = 1.0f - x * x;
      profile_[i][0] = Schlick(y, cover);
      profile_[i][1] = 1.0f - 0.95f * y / (1.0f - (1.0f - y) * 0.75f);
    }
  }
}

// The ink is decided here, so switching opaqueInk during a stroke changes the dab formulas at once
// but inkColour only at the next reload.
void CPenNew::ResetPaintLoad(CStrokeSurface* surface) {
  const uint32_t c = surface->PaintColour();
  inkColour = opaqueInk ? c : DiluteInk(c);
  for (CHeadPaint& e : b_.paint) e = CHeadPaint{inkColour, 0, 0, 0, 0};
}

void CPenNew::PickUpHook(const CPaintCell* s, CHeadPaint* entry, int32_t k) {
  if (!s) return;
  // Paint with relief tints the nib three times as strongly as flat paint does for opaque ink, and
  // six times for transparent ink. The flow counts squared: at 0.5 a weight of 120 becomes 30.
  const float w = s->thickness != 0 ? 120.0f : opaqueInk ? 40.0f : 20.0f;
  const int32_t m = RoundToInt(w * inkFlow * inkFlow);
  const uint32_t tint = ScaleAlpha(s->colour, static_cast<uint32_t>(m + 1));
  // The floor of 5 keeps some fresh ink flowing into the middle of the nib, so an entry keeps
  // being drawn back to inkColour however much paint it crosses.
  const int32_t n = std::max(5, RoundToInt(profile_[k][1] * 100.0f));
  uint32_t g = PlainOver(ScaleAlpha(inkColour, static_cast<uint32_t>(n + 1)), PlainOver(tint, entry->colour));
  // The alpha of transparent ink moves a small part of the way back to that of the loaded ink at
  // each pickup: ink 76 and mix 87 give (76 + 870) / 11 = 86.
  if (!opaqueInk) g = (g & 0xFFFFFFu) | (((inkColour >> 24) + 10u * (g >> 24)) / 11u) << 24;
  entry->colour = g;
}

gResult CPenNew::LayDabs(CStrokeSurface* surface, CRect* rect) {
  if (surface) step_value_ = std::clamp(RoundToInt(surface->PaintValue() * 255.0f), 0, 255);
  return CToolBase::LayDabs(surface, rect);
}

// uv.x runs along the step, from the a_ sample to the b_ sample, and uv.y across the nib. Two
// strengths are worked out, one that follows the grain and one that ignores it, and inkFlow blends
// them.
gResult CPenNew::ApplyDab(CPaintCell* cell, int32_t grain, const CPointF& uv, float width, int32_t edge) {
  const float s = uv.x;
  const float t = uv.y;
  CPaintCell ink;
  float c = 0.0f;
  SamplePaint(&ink, &c, s, side_ ? 1.0f - t : t, width);
  if (step_kind_ == kStepTap) {
    c = BandFade(c, Bell((s - 0.5f) * 3.5f) * Bell((t - 0.5f) * 3.5f), 0.3f, 0.63f);
  } else {
    c = StepKindFade(step_kind_, c, s, t, true);
  }
  const float fe = static_cast<float>(edge);
  const float ua = static_cast<float>(ink.colour >> 24);
  float a = ua * fe * c / 256.0f;
  // The nib is drawn no narrower than 2.5, so a computed width of 0.5 shows as a fifth of the
  // strength.
  if (lastHeadSize < 2.5f) a = a * lastHeadSize / 2.5f;
  const CGrainRange band = LinearGrainBand(a_, b_, s);
  const int32_t gl = std::clamp(grain, band.lo, band.hi);
  // Height of the grain within the band, 0 to 1. The floor of 1 on the divisor covers a band of no
  // height.
  const float fr = static_cast<float>(gl - band.lo) / static_cast<float>(std::max(band.hi - band.lo, 1));
  const float p = a_.sample.pressure + s * (b_.sample.pressure - a_.sample.pressure);
  // The response rises steeply for light strokes: pressure 0.25 gives 0.6, and it is full from
  // about 0.7.
  const float q = std::min(1.0f, 1.2f * std::sqrt(std::max(p, 0.0f)));
  const float bb = std::min(opaqueInk ? c * fe : c * ua * fe / 255.0f, 210.0f);
  const float f7 = 0.3f * q + 0.7f;
  // Reduces to (0.3q + fr + qc) / f7, so high grain takes more ink. With q 0.6 and c 0.5 its
  // square is about 0.3 at the bottom of the band and 2.8 at the top, which is why the product is
  // capped at 210.
  const float f = std::max(0.0f, f7 - (0.7f - fr - q * c)) / f7;
  const float ff = std::min(210.0f, f * f * std::max(q, 0.2f) * a);
  float strength = ff + inkFlow * (bb - ff);
  const uint32_t sum = ((ink.colour >> 16) & 255u) + ((ink.colour >> 8) & 255u) + (ink.colour & 255u);
  if (opaqueInk) {
    // Stretches the cap of 210 to 255, so opaque ink can reach full strength.
    strength *= 1.2142857f;
  } else if (sum > 384u) {
    // Light transparent ink weakens as its channels add up: a sum of 576 halves the strength.
    strength *= 1.0f - static_cast<float>(sum - 384u) / 384.0f;
  }
  const int32_t level = std::clamp(RoundToInt(strength), 0, 255);

  const int32_t t0 = cell->thickness;
  // The cut grows with pressure once q passes one half. At full pressure and cover a relief of 100
  // loses about 40, and the clamp keeps the unsigned field from wrapping.
  const int32_t cut = std::clamp(RoundToInt(std::max(0.0f, c * (q - 0.5f) * static_cast<float>(t0) * 0.8f + 0.5f)), 0, t0);
  cell->thickness = static_cast<uint16_t>(t0 - cut);
  // Taken before the soaking below thins the cell's alpha, so the ink is compared with the colour
  // as it was before this dab.
  const uint32_t seen = OverWhite(cell->colour);
  // Also true when the cut above has just removed the last relief. At full cover and flow 0.5 the
  // soak is 35, leaving a factor of 221.
  if (cell->thickness == 0) {
    cell->wetness = static_cast<uint16_t>(cell->wetness - ((cell->wetness * level) >> 8));
    if (!opaqueInk) {
      const int32_t soak = RoundToInt(c / ((1.0f - c) * 2.0f + 1.0f) * inkFlow * 70.0f);
      cell->colour = ScaleAlpha(cell->colour, static_cast<uint32_t>(std::clamp(256 - soak, 0, 256)));
    }
  }
  // Placed after the relief and soaking, which therefore happen even where no ink is laid.
  if (level == 0) return kResultSuccess;
  const int32_t keep = 256 - RoundToInt(inkFlow * 128.0f);
  uint32_t laid = 0;
  for (int32_t shift = 0; shift < 24; shift += 8) {
    const int32_t u = static_cast<int32_t>((ink.colour >> shift) & 255u);
    // Taking the darker channel means transparent ink cannot lighten. Opaque ink goes most of the
    // way back to its own value: ink 200 over 40 at flow 0.5 lays 40 + 160 * 192 / 256 = 160.
    const int32_t low = std::min(u, static_cast<int32_t>((seen >> shift) & 255u));
    laid |= static_cast<uint32_t>(opaqueInk ? low + ((u - low) * keep) / 256 : low) << shift;
  }
  LinearLightDeposit(cell, laid, level, 128, static_cast<uint32_t>(step_value_));
  return kResultSuccess;
}

gResult CPenNew::WriteExtraSettings(gCStream* stream) {
  gResult r = stream->WriteFloat(nibFlex);
  if (r == kResultSuccess) r = stream->WriteFloat(inkFlow);
  if (r == kResultSuccess) r = stream->WriteInt(opaqueInk);
  return r;
}

// The values go into locals first, so a failed read or a bad number leaves the settings and the
// profile in step. The order must match WriteExtraSettings.
gResult CPenNew::ReadExtraSettings(gCStream* stream, int32_t length) {
  if (length < 8) return kResultInvalidFile;
  float flex = 0.0f, flow = 0.0f;
  int32_t opaque = opaqueInk;
  gResult r = stream->ReadFloat(flex);
  if (r == kResultSuccess) r = stream->ReadFloat(flow);
  if (r == kResultSuccess && length >= 12) r = stream->ReadInt(opaque);
  if (r != kResultSuccess) return r;
  if (!std::isfinite(flex) || !std::isfinite(flow)) return kResultInvalidFile;
  nibFlex = std::clamp(flex, 0.0f, 1.0f);
  inkFlow = std::clamp(flow, 0.0f, 1.0f);
  opaqueInk = opaque != 0 ? 1 : 0;
  BuildHeadProfile();
  return kResultSuccess;
}

gResult CPenNew::ListProperties(CToolPropertyList* list) {
  const int32_t rows[5][2] = {{kPressureProperty, CToolProperty::kDial},
                              {kResponseDialProperty, CToolProperty::kDial},
                              {kInkFlowProperty, CToolProperty::kDial},
                              {kOpaqueInkProperty, CToolProperty::kToggle},
                              {kResetToolProperty, CToolProperty::kButton}};
  for (const auto& row : rows) {
    if (gResult r = AppendProperty(list, row[0], row[1]); r != kResultSuccess) return r;
  }
  return kResultSuccess;
}

// Dials ignore values that are not finite and clamp the rest. An id not handled here still answers
// success.
gResult CPenNew::SetProperty(int32_t string_id, float value) {
  const bool finite = std::isfinite(value);
  if (string_id == kPressureProperty) SetPressureLevel(value);
  if (string_id == kResponseDialProperty && finite) nibFlex = std::clamp(value, 0.0f, 1.0f);
  if (string_id == kInkFlowProperty && finite) inkFlow = std::clamp(value, 0.0f, 1.0f);
  if (string_id == kOpaqueInkProperty) opaqueInk = value != 0.0f ? 1 : 0;
  BuildHeadProfile();
  return kResultSuccess;
}

float CPenNew::GetProperty(int32_t string_id) {
  if (string_id == kPressureProperty) return GetPressureLevel();
  if (string_id == kResponseDialProperty) return nibFlex;
  if (string_id == kInkFlowProperty) return inkFlow;
  if (string_id == kOpaqueInkProperty) return opaqueInk ? 1.0f : 0.0f;
  return 0.0f;
}
