#pragma once
// CSampleTool (4909): the colour sampler. It paints nothing and holds the two options that the
// canvas's sampling loop reads through GetProperty.

#include "tools/tool_base.h"

inline constexpr int32_t kSamplerResetProperty = static_cast<int32_t>(3000000168u);
inline constexpr int32_t kSampleCurrentLayerProperty = static_cast<int32_t>(3000000171u);
inline constexpr int32_t kSampleAsShownProperty = static_cast<int32_t>(3000000172u);

class CSampleTool : public CToolBase {
 public:
  CSampleTool() : CToolBase(kToolSampler) {}
  void ResetSettings() override;
  float GetMinSize() override { return 1.0f; }
  float GetMaxSize() override { return 1.0f; }
  float GetSpacing(float) override { return 1.0f; }
  void BuildHeadProfile() override {}
  gResult ApplyDab(CPaintCell*, int32_t, const CPointF&, float, int32_t) override { return kResultSuccess; }
  gResult WriteExtraSettings(gCStream* stream) override;
  gResult ReadExtraSettings(gCStream* stream, int32_t length) override;
  gResult ListProperties(CToolPropertyList* list) override;
  gResult SetProperty(int32_t string_id, float value) override;
  float GetProperty(int32_t string_id) override;

  // Sample the current layer only instead of all layers.
  int32_t sampleCurrentLayer = 0;
  // Sample the picture as displayed instead of the paint cells (only cells carry a paint value).
  int32_t sampleAsShown = 1;
};
