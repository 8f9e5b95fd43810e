/*
 * Sprays a stroke as separate round or tilted spots instead of a swept band. Each step poses the
 * head, stores the spot's box as the edges a_ and b_ and calls LayDabs; the cells come back
 * through ApplyDab or ApplyDabRun and get a random share of colour in SprayCell. LaySpot must set
 * the step's colour and value before any cell is painted.
 */
#include "tools/airbrush.h"

#include <algorithm>
#include <cmath>

#include "foundation/stream.h"
#include "paint/compose/linear_light.h"
#include "paint/stroke_surface.h"
#include "tools/dab_math.h"
#include "tools/linear_light_deposit.h"
#include "tools/tool_head_shapes.h"

// s and t run from 0 to 1 across the spot, with the centre at 0.5. The table is indexed by squared
// distance, which avoids a square root: s = 0.75, t = 0.5 gives entry 2500, and s = 1 is already
// outside.
float CSprayTool::SpotWeight(float s, float t) {
  const float x = 2.0f * s - 1.0f;
  const float y = 2.0f * t - 1.0f;
  const float d = (x * x + y * y) * 10000.0f;
  // round(d) < 10000 exactly when d < 9999.5.
  if (!(d < 9999.5f)) return 0.0f;
  return gFalloff[RoundToInt(d)];
}

gResult CSprayTool::LaySpot(CStrokeSurface* surface, CRect* rect) {
  // Without a surface the colour and value of the previous step stay in force.
  if (surface) {
    step_colour_ = surface->PaintColour();
    step_value_ = std::clamp(RoundToInt(surface->PaintValue() * 255.0f), 0, 255);
  }
  const float r = HalfWidth(b_);
  const CHeadTurnInput in{tool_id_, b_.sample.angle, b_.sample.tilt, 1, b_.dir.x, b_.dir.y, 0.0f, side_};
  const CHeadTurn turn = PoseHeadTurn(in);
  const CSinCos cs = TableSinCos(HeadAngle(turn.angle, 0.0f));
  // Unturned, the box lies along x (the head's direction) and across y.
  const CBoxF box = SprayEllipseBounds(CSprayEllipse{r, turn.tilt, CSinCos{0.0f, 1.0f}}, 0.0f);
  const CPointF along(cs.cos, cs.sin);
  const CPointF across(cs.sin, -cs.cos);
  const CPointF at(b_.sample.x, b_.sample.y);
  auto corner = [&](float u, float v) { return at.Add(along.Scale(u)).Add(across.Scale(v)); };
  // Left and right as the sweep steps have them: left lies on the normal's far side.
  a_.left = corner(box.left, box.bottom);
  // Side a_ is the box's near end along the head and b_ its far end, so s in SprayCell runs from
  // a_'s pressure to b_'s.
  a_.right = corner(box.left, box.top);
  b_.left = corner(box.right, box.bottom);
  b_.right = corner(box.right, box.top);
  step_kind_ = kStepTap;
  return LayDabs(surface, rect);
}

gResult CSprayTool::StepFirst(CStrokeSurface* surface, CRect* rect) {
  previous_centre_ = current_centre_ = CPointF(b_.sample.x, b_.sample.y);
  // With both samples equal, the first spot has one pressure throughout.
  a_.sample = b_.sample;
  return LaySpot(surface, rect);
}

gResult CSprayTool::StepNext(CStrokeSurface* surface, CRect* rect) { return LaySpot(surface, rect); }

gResult CSprayTool::StepLast(CStrokeSurface* surface, CRect* rect) {
  if (step_count_ == 0) {
    // A tap sprays at the pressure it reached.
    const float peak = peak_pressure_ < 0.0f ? std::max(b_.sample.pressure, 0.0f) : peak_pressure_;
    // Both ends get the peak, so the pressure does not vary across the spot.
    a_.sample.pressure = b_.sample.pressure = peak;
  }
  return LaySpot(surface, rect);
}

CAirBrushNew::CAirBrushNew() : CSprayTool(kToolAirbrush) { ResetSettings(); }

void CAirBrushNew::ResetSettings() {
  sprayFade = 0.0f;
  sprayField2 = 0.0f;
  sprayStopsAtRest = 0;
  pressure_level_ = 0.5f;
}

float CAirBrushNew::GetHeadSize(float /*pressure*/) {
  float f = 1.0f;
  // With sprayFade 0.485 and size_ 0.5 the spray fades out over 1000 units of travel, so f is 0.75
  // after 250. A fully faded head returns 0 below, before the minimum of 3 can apply.
  if (sprayFade > 0.001f) f = 1.0f - std::clamp(head_travel_ / ((sprayFade + 0.015f) * size_ * 4000.0f), 0.0f, 1.0f);
  if (f == 0.0f) return 0.0f;
  const float lo = GetMinSize();
  lastHeadSize = lo + (GetMaxSize() - lo) * f * size_;
  return std::max(lastHeadSize, 3.0f);
}

CAirBrushNew::CSprayStep CAirBrushNew::SprayStep() const {
  // At most about 41 levels a dab in the spot's middle: a stroke at middling pressure lays about a
  // quarter of the colour, a resting pen builds it up over a second or so.
  return {static_cast<float>(step_colour_ >> 24) * (0.24f / 98303.0f / 256.0f), a_.sample.pressure,
          b_.sample.pressure - a_.sample.pressure};
}

inline void CAirBrushNew::SprayCell(const CSprayStep& k, CPaintCell* cell, float s, float t, int32_t edge) {
  // The number is drawn before the weight is tested, so each cell uses up one, even outside the
  // spot.
  const uint32_t r = NextRandom();
  const float w = SpotWeight(s, t);
  if (w <= 0.0f) return;
  // With a top colour byte of 255, full pressure and weight, r = 32768 and edge 256, the strength
  // is 41.
  const float f = k.scale * (k.pressure + s * k.pressure_step) * w * static_cast<float>(32768u + r) * static_cast<float>(edge);
  const int32_t strength = std::clamp(RoundToInt(f), 0, 255);
  if (strength > 0) LinearLightDeposit(cell, step_colour_, strength, 40, static_cast<uint32_t>(step_value_));
}

gResult CAirBrushNew::ApplyDab(CPaintCell* cell, int32_t, const CPointF& uv, float, int32_t edge) {
  SprayCell(SprayStep(), cell, uv.x, uv.y, edge);
  return kResultSuccess;
}

gResult CAirBrushNew::ApplyDabRun(const CDabRun& run) {
  // Worked out once, since it is the same for the whole run.
  const CSprayStep k = SprayStep();
  for (int32_t i = 0; i < run.count; ++i) SprayCell(k, run.cell[i], run.u[i], run.v[i], run.coverage[i]);
  return kResultSuccess;
}

gResult CAirBrushNew::WriteExtraSettings(gCStream* stream) {
  // ReadExtraSettings relies on this order.
  gResult r = stream->WriteFloat(sprayField2);
  if (r == kResultSuccess) r = stream->WriteFloat(sprayFade);
  if (r == kResultSuccess) r = stream->WriteInt(sprayStopsAtRest);
  return r;
}

gResult CAirBrushNew::ReadExtraSettings(gCStream* stream, int32_t length) {
  if (length < 12) return kResultInvalidFile;
  // Read into locals first, so a failed or rejected read leaves the settings unchanged.
  float second = 0.0f, fade = 0.0f;
  int32_t stops = 0;
  gResult r = stream->ReadFloat(second);
  if (r == kResultSuccess) r = stream->ReadFloat(fade);
  if (r == kResultSuccess) r = stream->ReadInt(stops);
  if (r != kResultSuccess) return r;
  // Checked before the clamp, which would let a NaN through.
  if (!std::isfinite(second) || !std::isfinite(fade)) return kResultInvalidFile;
  sprayField2 = second;
  // Below -0.015 the fade would divide by zero.
  sprayFade = std::clamp(fade, 0.0f, 1.0f);
  sprayStopsAtRest = stops != 0 ? 1 : 0;
  return kResultSuccess;
}
