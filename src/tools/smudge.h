#pragma once
// CSmudgeNew (4907): the smear that the palette knife's third mode is. Never made on its own: the
// knife is built on it. It carries no paint; each step drags the paint that lay one step back
// along the head's path forward under the head.

#include <cmath>
#include <vector>

#include "paint/cells/paint_cell.h"
#include "tools/tool_base.h"

class CSmudgeNew : public CToolBase {
 public:
  float GetHeadSize(float pressure) override;
  void ResetPaintLoad(CStrokeSurface*) override {}
  void BuildHeadProfile() override {}
  float GetMinSize() override { return 3.0f; }
  float GetMaxSize() override { return 150.0f; }
  float GetSpacing(float head_size) override { return std::trunc(head_size / 16.0f + 1.0f); }
  int32_t StepsFinely() override { return 1; }
  int32_t IgnoresDwell() override { return 1; }
  gResult StepFirst(CStrokeSurface* surface, CRect* rect) override;
  // Copies the paint one step behind the head before the step's dabs change any of it. A tap,
  // which does not move, smears nothing.
  gResult LayDabs(CStrokeSurface* surface, CRect* rect) override;
  // Each cell takes a share of the paint behind it: pressure x edge ramp x coverage, at most one
  // half, weighted by that paint's alpha. Colour through the linear-light deposit, thickness by
  // the same weight, wetness kept. Where nothing lay behind, nothing changes.
  gResult ApplyDab(CPaintCell* cell, int32_t grain, const CPointF& uv, float width, int32_t coverage) override;

 protected:
  explicit CSmudgeNew(int32_t tool_id);

  // The head size of the last GetHeadSize call.
  float head_size_ = 0.0f;

 private:
  // The paint behind a point of the head, bilinear over the copy, colour weighted by alpha.
  CPaintCell PaintBehind(float x, float y) const;

  // How far the head moved in the step being laid; the paint is read that far back.
  CPointF drag_;
  // The copy of the area behind the step, taken before its dabs.
  std::vector<CPaintCell> behind_;
  CRect behind_rect_;
};
