/*
 * Colours a disc pixel by pixel from a value, a range and a gap that straddles the start of the
 * circle. The setters store their input and mark the image dirty; Draw renders a dirty image
 * before handing over to CImWidget. ValueAtPoint undoes the mapping PixelColour draws with, so a
 * change to one needs the matching change in the other.
 */
#include "panes/pie_widget.h"

#include <algorithm>
#include <cmath>

#include "imaging/image.h"
#include "panes/disc_pixels.h"

CLM2PieWidget::CLM2PieWidget() { SetColour(kOwnColour, 0); }

gResult CLM2PieWidget::Draw(const CRect& rect, CImage* image, int32_t opacity) {
  if (is_dirty_) RenderImage();
  return CImWidget::Draw(rect, image, opacity);
}

void CLM2PieWidget::MarkDirty(int32_t refresh) {
  is_dirty_ = 1;
  InvalidateFrame(refresh);
}

gResult CLM2PieWidget::SetRange(int32_t refresh, float minimum, float maximum) {
  if (maximum <= minimum) return kResultBadParameter;
  minimum_ = minimum;
  maximum_ = maximum;
  value_ = std::clamp(value_, minimum_, maximum_);
  MarkDirty(refresh);
  return kResultSuccess;
}

gResult CLM2PieWidget::SetValue(int32_t refresh, float value) {
  value_ = std::clamp(value, minimum_, maximum_);
  MarkDirty(refresh);
  return kResultSuccess;
}

void CLM2PieWidget::SetValueColour(uint32_t colour, int32_t refresh) {
  if (colour == value_colour_) return;
  value_colour_ = colour;
  MarkDirty(refresh);
}

float CLM2PieWidget::ValueAtPoint(CPoint point) const {
  float t = DiscAngle(static_cast<float>(GetWidth()) / 2.0f - static_cast<float>(point.x),
                      static_cast<float>(GetHeight()) / 2.0f - static_cast<float>(point.y));
  // With a gap of 0.08 the arc runs from 0.04 to 0.96, so t = 0.27 gives 0.25; points inside the
  // gap clamp to the nearer end of the range.
  if (gap_ != 0.0f) t = std::clamp((t - gap_ / 2.0f) / std::max(1.0f - gap_, 0.00001f), 0.0f, 1.0f);
  return minimum_ + (maximum_ - minimum_) * t;
}

uint32_t CLM2PieWidget::PixelColour(float t, float u) const {
  const float f = (value_ - minimum_) / (maximum_ - minimum_);
  const float half_gap = gap_ / 2.0f;
  const float end = gap_ != 0.0f ? half_gap + (1.0f - gap_) * f : f;
  uint32_t colour = value_colour_;
  // u is half the width of the soft edge: the blend starts at end - u and spans 2u.
  if (t > end - u) colour = BlendAcross(colour, colour_, t - (end - u), 2.0f * u);
  if (gap_ == 0.0f) return colour;
  if (t > (1.0f - half_gap) - u) colour = BlendAcross(colour, gap_colour_, t - (1.0f - half_gap - u), 2.0f * u);
  if (t < half_gap + u) colour = BlendAcross(colour, gap_colour_, half_gap + u - t, 2.0f * u);
  return colour;
}

gResult CLM2PieWidget::RenderImage() {
  if (!image_) return kResultSuccess;
  const gResult result =
      RenderDisc(image_, [this](const CDiscPixel& disc, int32_t, int32_t) { return PixelColour(disc.t, disc.u); });
  // A failed render stays dirty, so the next Draw tries again.
  if (result == kResultSuccess) is_dirty_ = 0;
  return result;
}
