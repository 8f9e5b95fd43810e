#pragma once
// CPaintRoller (4915): rolls an even, translucent, wet coat with faint streaks along the roll.
// Its head is loaded at pen down with a fifth of the paint colour over what it carries, and it
// picks up from the layer at every step as the brushes do.

#include <cstdint>

#include "tools/tool_base.h"

class CPaintRoller : public CToolBase {
 public:
  CPaintRoller();
  void ResetSettings() override;
  void BuildHeadProfile() override;
  float GetMinSize() override { return 3.0f; }
  float GetMaxSize() override { return 400.0f; }
  float GetSpacing(float head_size) override { return head_size / 8.0f + 1.0f; }
  int32_t CanClean() const override { return 1; }
  int32_t PicksUpPaint() override { return 1; }
  bool ReadsGrainBand() const override { return false; }
  float GetTapAspect() const override { return 0.2f; }
  float GetCornerReach() override { return 0.4f; }
  float GetStartReach() override { return 0.4f; }
  void ResetPaintLoad(CStrokeSurface* surface) override;
  gResult ApplyDab(CPaintCell* cell, int32_t grain, const CPointF& uv, float width, int32_t coverage) override;
  gResult ApplyDabRun(const CDabRun& run) override;
  gResult WriteExtraSettings(gCStream* stream) override;
  // Two floats, paintLoad kept in 0..1; not a number answers kResultInvalidFile, the tool unchanged.
  gResult ReadExtraSettings(gCStream* stream, int32_t length) override;

  float paintLoad = 0.5f;
  float rollerField2 = 0.5f;  // travels in the settings, unused
  float rollerNoiseScale = 0.0f;

 private:
  void RollCell(CPaintCell* cell, float s, float t, float width, int32_t edge);
};
