#pragma once
// The move, rotate and zoom tools (4910-4912): tools the user picks like the painting tools that
// never paint; the canvas runs its own drag loops for them. They share one transform target.

#include "tools/tool_base.h"

// The property that sets the transform target.
inline constexpr int32_t kTransformTargetProperty = static_cast<int32_t>(3000000354u);

// -2 is the view itself; any other value is the index of the layer the drag loops move instead.
// One value for the three tools, kept across tool switches.
int32_t GetTransformTarget();
void SetTransformTarget(int32_t target);

class CTransToolBase : public CToolBase {
 public:
  explicit CTransToolBase(int32_t tool_id) : CToolBase(tool_id) {}
  void ResetSettings() override;
  void BuildHeadProfile() override {}
  float GetMinSize() override { return 1.0f; }
  float GetMaxSize() override { return 1.0f; }
  float GetSpacing(float) override { return 1.0f; }
  gResult ApplyDab(CPaintCell*, int32_t, const CPointF&, float, int32_t) override { return kResultSuccess; }
  gResult SetProperty(int32_t string_id, float value) override;
  float GetProperty(int32_t string_id) override;
};

class CMoveTool : public CTransToolBase {
 public:
  CMoveTool() : CTransToolBase(kToolMove) {}
};

class CRotateTool : public CTransToolBase {
 public:
  CRotateTool() : CTransToolBase(kToolRotate) {}
};

class CZoomTool : public CTransToolBase {
 public:
  CZoomTool() : CTransToolBase(kToolZoom) {}
};
