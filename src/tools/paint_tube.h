#pragma once
// CTubeNew (4908): squeezes a thick wet rope of opaque paint, highest on its centre line and
// rounded at its ends; a tap leaves a round blob.

#include <cstdint>

#include "tools/tool_base.h"

class CTubeNew : public CToolBase {
 public:
  CTubeNew();
  void BuildHeadProfile() override;
  float GetMinSize() override { return 4.0f; }
  float GetMaxSize() override { return 75.0f; }
  float GetSpacing(float head_size) override { return head_size / 8.0f + 1.6f; }
  float GetHeadSize(float pressure) override;
  bool ReadsGrainBand() const override { return false; }
  gResult LayDabs(CStrokeSurface* surface, CRect* rect) override;
  gResult ApplyDab(CPaintCell* cell, int32_t grain, const CPointF& uv, float width, int32_t coverage) override;

  // How far a ramp of the profile's first value runs in from each side, in samples.
  int32_t RampSamples();
  // Where (s, t) lies in the round end of a first step, an end cap or a tap: 0 on the end's
  // centre, 1 on its rim; -1 on an ordinary step, which has no end.
  float EndDistance(float s, float t) const;

  // The rope's height along a round end: 1 at its middle, falling to 0 at both ends.
  float tubeAlongProfile[kHeadSamples] = {};

 private:
  uint32_t step_colour_ = 0;
  uint32_t step_value_ = 0;
};
