#pragma once
// CPencilNew (4901): graphite in the current colour straight onto the cells. Light pressure marks
// the grain's peaks and more fills its valleys; it dries the cells it crosses and polishes their
// relief. The lead angle turns the point into a wedge or a flat side, and a tilted pen then turns
// the head across its azimuth. The second mode draws an even line.

#include "tools/tool_base.h"
#include "tools/tool_properties.h"

inline constexpr int32_t kLeadAngleProperty = static_cast<int32_t>(3000000160u);
inline constexpr int32_t kEvenLineProperty = static_cast<int32_t>(3000000311u);

class CPencilNew : public CToolBase {
 public:
  CPencilNew();

  void ResetSettings() override;
  float GetHeadSize(float pressure) override;
  void BuildHeadProfile() override;
  float GetMinSize() override { return 2.0f; }
  float GetMaxSize() override { return 8.0f; }
  float GetSpacing(float head_size) override { return secondMode ? 1.0f : head_size / 4.0f + 1.0f; }
  int32_t StepsFinely() override { return secondMode; }
  int32_t IgnoresDwell() override { return 1; }
  float GetEndReach() override { return 2.0f; }
  gResult StepFirst(CStrokeSurface* surface, CRect* rect) override;
  gResult StepNext(CStrokeSurface* surface, CRect* rect) override;
  gResult StepLast(CStrokeSurface* surface, CRect* rect) override;
  gResult LayDabs(CStrokeSurface* surface, CRect* rect) override;
  gResult ApplyDab(CPaintCell* cell, int32_t grain, const CPointF& uv, float width, int32_t coverage) override;
  gResult WriteExtraSettings(gCStream* stream) override;
  // Two floats kept in 0..1 and, when the block holds it, the flag as 0 or 1; a value that is not
  // a number answers kResultInvalidFile with the tool unchanged.
  gResult ReadExtraSettings(gCStream* stream, int32_t length) override;
  gResult ListProperties(CToolPropertyList* list) override;
  gResult SetProperty(int32_t string_id, float value) override;
  float GetProperty(int32_t string_id) override;

  // 0 the lead's point; up to 0.75 a wedge narrowing to one edge; above, a flat side.
  float leadAngle = 0.0f;
  // Pressure gain and the weight of the grain correction, 0..1.
  float pressureGrain = 0.5f;
  int32_t secondMode = 0;
  // The tilted pen's azimuth, set by the steps.
  float azimuthSin = 0.0f;
  float azimuthCos = 0.0f;
  // The head size of the second mode, as computed.
  float secondModeSize = 0.0f;

 protected:
  // Runs one base step, turned across the pen's azimuth while a tilted pen draws on its side.
  template <class Step>
  gResult TurnedStep(Step step);
  void StoreCentre();
  // The even line's dab.
  void EvenDab(CPaintCell* cell, const CPointF& uv, float width, int32_t edge, float pressure);

  // The paint colour and value the dabs of this step lay, asked of the surface once per step.
  uint32_t step_colour_ = 0;
  int32_t step_value_ = 0;
};
