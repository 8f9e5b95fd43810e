#pragma once
// CEraserNew (4906): wears the relief down first and, where none is left, takes alpha, wetness and
// the attribute bytes away. It lays no colour; the canvas also gives it to the pen's other end.

#include "tools/tool_base.h"
#include "tools/tool_properties.h"

class CEraserNew : public CToolBase {
 public:
  CEraserNew();

  void ResetSettings() override;
  float GetHeadSize(float pressure) override;
  void BuildHeadProfile() override;
  float GetMinSize() override { return 1.0f; }
  float GetMaxSize() override { return 100.0f; }
  float GetSpacing(float head_size) override { return head_size / 12.0f + 1.0f; }
  gResult ApplyDab(CPaintCell* cell, int32_t grain, const CPointF& uv, float width, int32_t coverage) override;
  gResult WriteExtraSettings(gCStream* stream) override;
  // One float, kept in 0..1; not a number answers kResultInvalidFile with the tool unchanged.
  gResult ReadExtraSettings(gCStream* stream, int32_t length) override;
  gResult ListProperties(CToolPropertyList* list) override;
  gResult SetProperty(int32_t string_id, float value) override;
  float GetProperty(int32_t string_id) override;

  // Softens the profile's edge and sets how much light pressure narrows the head, 0..1.
  float eraserSoftness = 0.5f;
};
