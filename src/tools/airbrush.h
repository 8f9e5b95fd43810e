#pragma once
// CAirBrushNew (4914): a soft spray that builds up while the pen rests and stretches forward as
// the pen tilts. Every step lays a spot, not a sweep: the spray ellipse's bounding rectangle in the
// head's frame, walked as a tap is. CSprayTool holds what the glitter gun shares with it: the spot
// steps and the spot's weight at a cell.

#include <cstdint>

#include "tools/tool_base.h"

class CSprayTool : public CToolBase {
 public:
  using CToolBase::CToolBase;
  float GetSpacing(float head_size) override { return head_size / 16.0f + 1.0f; }
  int32_t StepsFinely() override { return 1; }
  bool ReadsGrainBand() const override { return false; }
  gResult StepFirst(CStrokeSurface* surface, CRect* rect) override;
  gResult StepNext(CStrokeSurface* surface, CRect* rect) override;
  gResult StepLast(CStrokeSurface* surface, CRect* rect) override;

  // The spot's weight at (s, t) of its rectangle: gFalloff at the ellipse-normalised squared
  // distance, 0 outside the ellipse.
  static float SpotWeight(float s, float t);

 protected:
  // Places the spot around record B's pen position (back edge A's, front edge B's), reads the
  // paint colour and value for the step and walks it.
  gResult LaySpot(CStrokeSurface* surface, CRect* rect);
  // The pressure between the records at s.
  float PressureAt(float s) const { return a_.sample.pressure + s * (b_.sample.pressure - a_.sample.pressure); }

  uint32_t step_colour_ = 0;
  int32_t step_value_ = 0;
};

class CAirBrushNew : public CSprayTool {
 public:
  CAirBrushNew();
  void ResetSettings() override;
  void BuildHeadProfile() override {}
  float GetMinSize() override { return 1.0f; }
  float GetMaxSize() override { return 150.0f; }
  // Pressure plays no part; with sprayFade set the head shrinks to 0 over the head's travel.
  float GetHeadSize(float pressure) override;
  int32_t IgnoresDwell() override { return sprayStopsAtRest; }
  // A draw per cell in walk order; strength round(k x P x weight x (32768 + r) x coverage) with
  // k = alpha x 0.24 / 98303 / 256 and P the pressure at s; the paint colour laid with it.
  gResult ApplyDab(CPaintCell* cell, int32_t grain, const CPointF& uv, float width, int32_t coverage) override;
  gResult ApplyDabRun(const CDabRun& run) override;
  gResult WriteExtraSettings(gCStream* stream) override;
  // The second field, sprayFade (kept in 0..1) and the flag (0 or 1); a float that is not a
  // number answers kResultInvalidFile with the tool unchanged.
  gResult ReadExtraSettings(gCStream* stream, int32_t length) override;

  float sprayFade = 0.0f;
  float sprayField2 = 0.0f;  // travels in the settings, unused
  int32_t sprayStopsAtRest = 0;
  int32_t sprayWord1 = 0;
  int32_t sprayWord2 = 0;
  float lastHeadSize = 0.0f;

 private:
  struct CSprayStep {
    float scale;
    float pressure;
    float pressure_step;
  };
  CSprayStep SprayStep() const;
  void SprayCell(const CSprayStep& k, CPaintCell* cell, float s, float t, int32_t edge);
};
