/*
 * Draws a wheel of equal segments pixel by pixel and turns a point on it into a segment index. The
 * setters only change state and mark the wheel dirty; Draw then has RenderImage make the picture
 * again, so several changes between two draws cost one rendering. RenderDisc asks PixelColour for
 * the colours, giving the angle as a fraction of a turn, and SegmentAt scales the same kind of
 * fraction by the count.
 */
#include "panes/rad_widget.h"

#include <algorithm>
#include <cmath>

#include "foundation/math_tables.h"
#include "imaging/image.h"
#include "panes/disc_pixels.h"

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

// Sine and cosine of the angle from the shared table, interpolated.
void SinCos(float angle, float* sine, float* cosine) {
  const float position = std::clamp(angle * kSinCosStepsPerRadian, 0.0f, static_cast<float>(kSinCosEntries - 1));
  // The index stops one short of the last entry because the interpolation also reads entry i + 1.
  // Angles below 0 or past the table are pinned to its ends, not wrapped.
  const int32_t i = std::min(static_cast<int32_t>(position), kSinCosEntries - 2);
  const float f = position - static_cast<float>(i);
  *sine = gSinCosTable[i][0] + (gSinCosTable[i + 1][0] - gSinCosTable[i][0]) * f;
  *cosine = gSinCosTable[i][1] + (gSinCosTable[i + 1][1] - gSinCosTable[i][1]) * f;
}

// How far into the band [low, high] with soft edges of width 2u the angle is: 0..255 across an
// edge, 256 (the band's colour itself) inside.
int32_t BandWeight(float t, float low, float high, float u) {
  if (t < low - u || t > high + u) return 0;
  if (t < low + u) return EdgeWeight(t - (low - u), 2.0f * u);
  if (t > high - u) return EdgeWeight((high + u) - t, 2.0f * u);
  return 256;
}

}  // namespace

CLM3RadWidget::CLM3RadWidget() { SetColour(kOwnColour, 0); }

gResult CLM3RadWidget::Draw(const CRect& rect, CImage* image, int32_t opacity) {
  if (is_dirty_) RenderImage();
  return CImWidget::Draw(rect, image, opacity);
}

void CLM3RadWidget::MarkDirty(int32_t refresh) {
  is_dirty_ = 1;
  InvalidateFrame(refresh);
}

// The selection is clamped to the new count, but hover_ is left alone; PixelColour skips a hover
// index the count no longer covers.
gResult CLM3RadWidget::SetSegmentCount(int32_t count) {
  if (count < kMinimumSegments || count > kMaximumSegments) return kResultBadParameter;
  segment_count_ = count;
  selected_ = std::clamp(selected_, 0, count - 1);
  MarkDirty(0);
  return kResultSuccess;
}

void CLM3RadWidget::SetSelected(int32_t index, int32_t refresh) {
  selected_ = std::clamp(index, 0, segment_count_ - 1);
  MarkDirty(refresh);
}

void CLM3RadWidget::SetHover(int32_t index) {
  hover_ = std::clamp(index, -1, segment_count_ - 1);
  MarkDirty(1);
}

// An unchanged alpha returns early, so a steady hover causes no new rendering.
void CLM3RadWidget::SetHoverAlpha(int32_t alpha) {
  const uint32_t colour = (static_cast<uint32_t>(alpha) << 24) | kHoverRgb;
  if (colour == hover_colour_) return;
  hover_colour_ = colour;
  MarkDirty(1);
}

// With 5 segments, t = 0.5 gives floor(2.5) = 2, while t = 1 gives 5, one past the last index, so
// callers must clamp before using it as an index.
int32_t CLM3RadWidget::SegmentAt(CPoint point) const {
  const float t = DiscAngle(static_cast<float>(GetWidth()) / 2.0f - static_cast<float>(point.x),
                            static_cast<float>(GetHeight()) / 2.0f - static_cast<float>(point.y));
  return static_cast<int32_t>(std::floor(static_cast<float>(segment_count_) * t));
}

int32_t CLM3RadWidget::SelectAt(CPoint point) {
  const int32_t segment = SegmentAt(point);
  SetSelected(segment, 1);
  return segment;
}

// The layers go on in a fixed order: base colour, selected band, separators, dot, hover tint, so
// the tint also colours the dot and the lines under it.
uint32_t CLM3RadWidget::PixelColour(float t, float u, float x, float y, float r) const {
  const float count = static_cast<float>(segment_count_);
  uint32_t colour = colour_;
  const float s0 = static_cast<float>(selected_) / count;
  const float s1 = static_cast<float>(selected_ + 1) / count;
  colour = BlendArgb(colour, selected_colour_, BandWeight(t, s0, s1, u));
  // Separators; near the top the angle just below 1 counts as just below 0.
  const float wrapped = t > 1.0f - 2.0f * u ? t - 1.0f : t;
  for (int32_t k = 0; k < segment_count_; ++k) {
    const float distance = std::fabs((k == 0 ? wrapped : t) - static_cast<float>(k) / count);
    // The line is strongest on the boundary itself and fades out at a distance of 2u on either
    // side.
    if (distance < 2.0f * u) colour = BlendArgb(colour, line_colour_, 255 - EdgeWeight(distance, 2.0f * u));
  }
  // The marker dot of the selected segment.
  float sine = 0.0f, cosine = 0.0f;
  // The half puts the dot in the middle of its segment: with 5 segments and index 2 the angle is
  // half a turn, so the dot sits straight below the centre.
  SinCos(kTwoPi * (static_cast<float>(selected_) + 0.5f) / count, &sine, &cosine);
  const float reach = r - marker_inset_;
  const float half = static_cast<float>(GetWidth()) / 2.0f;
  const float mx = half + reach * sine;
  const float my = static_cast<float>(GetHeight()) / 2.0f - reach * cosine;
  const float md = std::hypot(x - mx, y - my);
  const float radius = marker_size_ / 2.0f;
  if (md < radius + 1.0f) colour = BlendArgb(colour, marker_colour_, md <= radius ? 255 : EdgeWeight(radius + 1.0f - md, 1.0f));
  // The hover tint, multiplied in by its alpha.
  if (hover_ >= 0 && hover_ < segment_count_) {
    const int32_t weight = BandWeight(t, static_cast<float>(hover_) / count, static_cast<float>(hover_ + 1) / count, u);
    // Adding 1 to the weight lets full coverage keep the whole alpha: 255 * 257 >> 8 is 255, and a
    // weight of 0 gives 0.
    const int32_t alpha = static_cast<int32_t>(((hover_colour_ >> 24) * static_cast<uint32_t>(weight + 1)) >> 8);
    if (weight > 0 && alpha > 0) {
      uint32_t product = colour & 0xFF000000u;
      for (int32_t shift = 0; shift < 24; shift += 8) {
        const uint32_t c = (colour >> shift) & 0xFFu;
        const uint32_t h = (hover_colour_ >> shift) & 0xFFu;
        product |= ((c * h) >> 8) << shift;
      }
      // Blending could alter the alpha byte, so the pixel's own is put back and the disc's soft
      // rim survives the tint.
      if (alpha < 255) product = (BlendArgb(colour, product, alpha) & 0x00FFFFFFu) | (colour & 0xFF000000u);
      colour = product;
    }
  }
  return colour;
}

gResult CLM3RadWidget::RenderImage() {
  if (!image_) return kResultSuccess;
  const gResult result = RenderDisc(image_, [this](const CDiscPixel& disc, int32_t x, int32_t y) {
    return PixelColour(disc.t, disc.u, static_cast<float>(x), static_cast<float>(y), disc.r);
  });
  // A failed rendering leaves the wheel dirty, so the next Draw tries again.
  if (result == kResultSuccess) is_dirty_ = 0;
  return result;
}
