#pragma once
// CPenNew (4904): an ink pen with a flexing nib. Transparent ink only darkens what lies under it,
// follows the grain, cuts relief under pressure and soaks into bare paint; opaque ink covers. The
// ink on the nib takes a tint of the paint it crosses.

#include "tools/tool_base.h"
#include "tools/tool_properties.h"

inline constexpr int32_t kInkFlowProperty = static_cast<int32_t>(3000000158u);
inline constexpr int32_t kOpaqueInkProperty = static_cast<int32_t>(3000000170u);

class CPenNew : public CToolBase {
 public:
  CPenNew();

  void ResetSettings() override;
  float GetHeadSize(float pressure) override;
  void BuildHeadProfile() override;
  float GetMinSize() override { return 0.0f; }
  float GetMaxSize() override { return 50.0f; }
  float GetSpacing(float head_size) override { return head_size / 8.0f + 1.0f; }
  float GetEndReach() override { return 2.0f; }
  float GetStartReach() override { return 2.0f; }
  int32_t PicksUpPaint() override { return 1; }
  void ResetPaintLoad(CStrokeSurface* surface) override;
  void PickUpHook(const CPaintCell* cell, CHeadPaint* entry, int32_t index) override;
  gResult LayDabs(CStrokeSurface* surface, CRect* rect) override;
  gResult ApplyDab(CPaintCell* cell, int32_t grain, const CPointF& uv, float width, int32_t coverage) override;
  gResult WriteExtraSettings(gCStream* stream) override;
  // Two floats kept in 0..1 and, when the block holds it, the flag as 0 or 1; a value that is not
  // a number answers kResultInvalidFile with the tool unchanged.
  gResult ReadExtraSettings(gCStream* stream, int32_t length) override;
  gResult ListProperties(CToolPropertyList* list) override;
  gResult SetProperty(int32_t string_id, float value) override;
  float GetProperty(int32_t string_id) override;

  // The ink loaded at the last reload.
  uint32_t inkColour = 0;
  // Flatter cover, more tint from the paint crossed, more soaking, 0..1.
  float inkFlow = 0.5f;
  // How much light pressure narrows the line, 0..1.
  float nibFlex = 0.5f;
  int32_t opaqueInk = 0;
  // The head size as computed, before the 2.5 floor: lines narrower fade.
  float lastHeadSize = 0.0f;

 protected:
  // The paint value the dabs of this step lay, asked of the surface once per step.
  int32_t step_value_ = 0;
};

// Transparent ink of a light colour: the same hue and saturation at half lightness, thinner the
// lighter the colour (white gives grey with alpha 0).
uint32_t DiluteInk(uint32_t colour);
