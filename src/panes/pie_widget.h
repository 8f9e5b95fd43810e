#pragma once
// CLM2PieWidget: the dial's pie, drawn by formula: the arc from the start to the value in the
// value colour, the rest of the arc in the widget's own colour, the open gap at the top in the
// gap colour, with soft edges and a soft rim. The image is rendered again before the next draw
// after any change.

#include <cstdint>

#include "foundation/geometry.h"
#include "widgets/image_widget.h"

class CLM2PieWidget : public CImWidget {
 public:
  static constexpr uint32_t kOwnColour = 0xFF505054u;
  static constexpr uint32_t kValueColour = 0xFF999999u;
  static constexpr uint32_t kGapColour = 0xFFDDDDDDu;

  CLM2PieWidget();
  ~CLM2PieWidget() override = default;

  gResult Draw(const CRect& rect, CImage* image, int32_t opacity) override;
  gResult RenderImage() override;

  // 6 when maximum <= minimum (nothing changes); the value is clamped into the new range.
  gResult SetRange(int32_t refresh, float minimum, float maximum);
  gResult SetValue(int32_t refresh, float value);
  // The value under the point (pie coordinates), clamped to the range.
  float ValueAtPoint(CPoint point) const;
  // Colours change the look at the next draw.
  void SetValueColour(uint32_t colour, int32_t refresh);

  float GetValue() const { return value_; }
  float GetMinimum() const { return minimum_; }
  float GetMaximum() const { return maximum_; }
  float GetGap() const { return gap_; }
  uint32_t GetValueColour() const { return value_colour_; }
  uint32_t GetGapColour() const { return gap_colour_; }
  int32_t IsDirty() const { return is_dirty_; }

 private:
  void MarkDirty(int32_t refresh);
  uint32_t PixelColour(float t, float u) const;

  float value_ = 0.0f;
  float gap_ = 0.08f;
  int32_t is_dirty_ = 1;
  uint32_t value_colour_ = kValueColour;
  uint32_t gap_colour_ = kGapColour;
  float minimum_ = 0.0f;
  float maximum_ = 1.0f;
};
