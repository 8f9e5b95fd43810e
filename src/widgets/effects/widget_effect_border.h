#pragma once
// CWidgetEffectBorder: a one-pixel bevel around the owner's frame, light top and left edges and
// dark bottom and right edges by default. The width and the edge patterns are kept for whoever
// asks but every edge is drawn as a solid line.

#include <cstdint>

#include "widgets/widget_effect.h"

class CWidgetEffectBorder : public CWidgetEffectBase {
 public:
  static constexpr uint32_t kTypeBorder = 0x62646678;  // 'bdfx'
  // Edge bits.
  static constexpr int32_t kEdgeTop = 1;
  static constexpr int32_t kEdgeBottom = 2;
  static constexpr int32_t kEdgeLeft = 4;
  static constexpr int32_t kEdgeRight = 8;

  CWidgetEffectBorder() = default;
  ~CWidgetEffectBorder() override = default;

  uint32_t GetType() const override { return kTypeBorder; }
  // The edges the rectangle touches, left, top, right, bottom in that order.
  gResult Render(const CRect& rect, CImage* image, int32_t opacity) override;
  // Both only take the owner's frame as the rectangle.
  gResult RenderInto(CImage* image) override;
  gResult Update() override;

  gResult SetWidth(float width, int32_t refresh);
  float GetWidth() const { return width_; }
  gResult SetEdgePatterns(int32_t edges, uint32_t pattern, int32_t refresh);
  gResult SetColours(int32_t edges, uint32_t colour, int32_t refresh);
  gResult SetLightColour(uint32_t colour, int32_t refresh) { return SetColours(kEdgeTop | kEdgeLeft, colour, refresh); }
  gResult SetDarkColour(uint32_t colour, int32_t refresh) { return SetColours(kEdgeBottom | kEdgeRight, colour, refresh); }

  uint32_t GetTopColour() const { return top_; }
  uint32_t GetLeftColour() const { return left_; }
  uint32_t GetBottomColour() const { return bottom_; }
  uint32_t GetRightColour() const { return right_; }
  // Index 0 top, 1 left, 2 right, 3 bottom.
  uint32_t GetPattern(int32_t index) const { return patterns_[index & 3]; }

 private:
  gResult Reapply(int32_t refresh) { return owner_ ? owner_->ApplyEffect(this, refresh) : kResultSuccess; }

  uint32_t top_ = 0xA0FFFFFFu;
  uint32_t left_ = 0xA0FFFFFFu;
  uint32_t bottom_ = 0x80000000u;
  uint32_t right_ = 0x80000000u;
  float width_ = 1.0f;
  uint32_t patterns_[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
};
