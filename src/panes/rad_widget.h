#pragma once
// CLM3RadWidget: the selector's wheel: a disc cut into N equal segments clockwise from the top,
// the selected one filled and marked with a dot, the one under the pointer tinted by a fading
// hover colour, separators between them; drawn with the dial's soft edges and rim.

#include <cstdint>

#include "foundation/geometry.h"
#include "widgets/image_widget.h"

class CLM3RadWidget : public CImWidget {
 public:
  static constexpr uint32_t kOwnColour = 0xFF505054u;
  static constexpr uint32_t kHoverRgb = 0x00A9C240u;
  static constexpr int32_t kMinimumSegments = 2;
  static constexpr int32_t kMaximumSegments = 999;

  CLM3RadWidget();
  ~CLM3RadWidget() override = default;

  gResult Draw(const CRect& rect, CImage* image, int32_t opacity) override;
  gResult RenderImage() override;

  // 6 outside 2..999 (the count kept).
  gResult SetSegmentCount(int32_t count);
  void SetSelected(int32_t index, int32_t refresh);
  void SetHover(int32_t index);
  // floor(count * t), unclamped: straight above the centre gives the count.
  int32_t SegmentAt(CPoint point) const;
  // Selects the segment under the point (clamped) and answers it unclamped.
  int32_t SelectAt(CPoint point);
  // The hover tint's alpha; the look changes at the next draw.
  void SetHoverAlpha(int32_t alpha);

  int32_t GetSelected() const { return selected_; }
  int32_t GetSegmentCount() const { return segment_count_; }
  int32_t GetHover() const { return hover_; }
  uint32_t GetHoverColour() const { return hover_colour_; }
  int32_t IsDirty() const { return is_dirty_; }

 private:
  void MarkDirty(int32_t refresh);
  uint32_t PixelColour(float t, float u, float x, float y, float r) const;

  int32_t selected_ = 0;
  int32_t segment_count_ = 5;
  int32_t hover_ = -1;
  int32_t is_dirty_ = 1;
  uint32_t selected_colour_ = 0xFFDDDDDDu;
  uint32_t line_colour_ = 0xFF999999u;
  uint32_t hover_colour_ = 0xFFA9C240u;
  uint32_t marker_colour_ = 0xFF808080u;
  float marker_size_ = 3.0f;
  float marker_inset_ = 4.0f;
};
