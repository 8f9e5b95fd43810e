#pragma once
// CCrayonNew (4902) and CChalkNew (4903): the dry media that catch on the paper grain. The crayon
// carries wax of the current colour smeared with the colours it crosses and fills the valleys
// only as pressure grows; the chalk draws the current colour with pressure acting linearly and
// leaves random dust in the attribute bytes. Both dry the cells they cross and wear their relief.

#include "tools/tool_base.h"
#include "tools/tool_properties.h"

// What the two share: sizes, spacing, head size, reach and the profile's first value.
class CDryMedium : public CToolBase {
 public:
  using CToolBase::CToolBase;
  float GetHeadSize(float pressure) override;
  void BuildHeadProfile() override;
  float GetMinSize() override { return 2.5f; }
  float GetMaxSize() override { return 75.0f; }
  float GetSpacing(float head_size) override { return head_size / 8.0f + 1.6f; }
  float GetEndReach() override { return 2.0f; }
  float GetStartReach() override { return 2.0f; }

 protected:
  // The dab's weight at (s, t) shaped by the step kind.
  float StepWeight(float c, float s, float t) const;
  // Dries the cell by alpha x edge x c and answers what the mark lays before its cap: `curve` is
  // the pressure response (P^2 for the crayon, P for the chalk), `floor` the response's base.
  struct CDryMark {
    float strength = 0.0f;
    float wear = 0.0f;  // c', the share of the relief worn away
  };
  CDryMark Mark(CPaintCell* cell, int32_t grain, float s, float c, int32_t edge, uint32_t alpha, float q, float f) const;
  static void Wear(CPaintCell* cell, float wear);
};

class CCrayonNew : public CDryMedium {
 public:
  CCrayonNew();
  void ResetSettings() override;
  void BuildHeadProfile() override;
  int32_t PicksUpPaint() override { return 1; }
  void ResetPaintLoad(CStrokeSurface* surface) override;
  gResult PickUpPaint(CStrokeSurface* surface) override;
  void PickUpHook(const CPaintCell* cell, CHeadPaint* entry, int32_t index) override;
  gResult ApplyDab(CPaintCell* cell, int32_t grain, const CPointF& uv, float width, int32_t coverage) override;
  gResult WriteExtraSettings(gCStream* stream) override;
  // One float kept in 0..1; not a number answers kResultInvalidFile with the tool unchanged.
  gResult ReadExtraSettings(gCStream* stream, int32_t length) override;
  gResult ListProperties(CToolPropertyList* list) override;
  gResult SetProperty(int32_t string_id, float value) override;
  float GetProperty(int32_t string_id) override;

  // Caps the strength at 230 + 25 x hardness and weights the grain response, 0..1.
  float crayonHardness = 0.5f;

 private:
  // The paint colour and value, asked of the surface once per pick-up.
  uint32_t pick_colour_ = 0;
  int32_t pick_value_ = 0;
};

class CChalkNew : public CDryMedium {
 public:
  CChalkNew();
  gResult LayDabs(CStrokeSurface* surface, CRect* rect) override;
  gResult ApplyDab(CPaintCell* cell, int32_t grain, const CPointF& uv, float width, int32_t coverage) override;
  gResult ListProperties(CToolPropertyList* list) override;
  gResult SetProperty(int32_t string_id, float value) override;
  float GetProperty(int32_t string_id) override;

 protected:
  uint32_t step_colour_ = 0;
  float step_value_ = 0.0f;
};

// Makes the crayon the canvas's colour-swatch preview paints with.
CCanvasTool* NewCrayon();
