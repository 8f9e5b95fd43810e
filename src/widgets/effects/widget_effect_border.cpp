/*
 * Draws four one-pixel lines along the edges of the owner's frame, blended onto the image at each
 * drawing. Nothing is rendered ahead: Update only records the frame in rect_, and Render compares
 * the requested rectangle with it to find the edges to draw. The setters store their value and
 * then re-apply the effect through the owner, if there is one.
 */
#include "widgets/effects/widget_effect_border.h"

#include <algorithm>

#include "imaging/composite.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"

namespace {

// The colour with its alpha scaled by a (1..256).
CPixel Scaled(uint32_t colour, uint32_t a) { return ((((colour >> 8) * a) & 0xFF000000u)) | (colour & kPixelRGB); }

}  // namespace

gResult CWidgetEffectBorder::Update() {
  if (!owner_) return kResultSuccess;
  const int32_t w = owner_->GetWidth();
  const int32_t h = owner_->GetHeight();
  // An owner without an area leaves the previous rectangle in place.
  if (w <= 0 || h <= 0) return kResultSuccess;
  rect_ = CRect(0, 0, w, h);
  return kResultSuccess;
}

gResult CWidgetEffectBorder::RenderInto(CImage*) { return Update(); }

gResult CWidgetEffectBorder::Render(const CRect& rect, CImage* image, int32_t opacity) {
  if (opacity <= 0) return kResultSuccess;
  CImNav nav(image, &rect);
  if (!nav.IsLocked()) return kResultOutOfMemory;
  // The edge code below indexes the first and last row and column without a test, so an empty area
  // has to leave here.
  if (nav.IsEmpty()) return kResultSuccess;
  const uint32_t a = static_cast<uint32_t>(std::min(opacity, 255)) + 1u;
  const BlendPixelFn blend = gBlendPixel;
  // The navigator may have been clipped by the image: an edge is drawn only where it lies.
  const CPoint origin = image->GetOrigin();
  // Taking the image origin away brings the clipped area back to the owner's coordinates, those of
  // rect and rect_.
  const CRect seen = nav.GetRect().SubtractPoint(origin);
  const int32_t w = nav.GetWidth();
  const int32_t h = nav.GetHeight();
  if (rect.left == 0 && seen.left == 0) {
    // At opacity 127, a is 128 and the default alpha 0xA0 becomes 0x50; at 255 it stays 0xA0.
    const CPixel c = Scaled(left_, a);
    for (int32_t y = 0; y < h; ++y) blend(&nav.Row(y)[0], c);
  }
  if (rect.top == 0 && seen.top == 0) {
    const CPixel c = Scaled(top_, a);
    CPixel* row = nav.Row(0);
    for (int32_t x = 0; x < w; ++x) blend(&row[x], c);
  }
  // The right and bottom bounds are exclusive, so the line itself lies in column w - 1 or row h -
  // 1. A corner pixel is blended once for each edge that meets there.
  if (rect.right == rect_.right && seen.right == rect_.right) {
    const CPixel c = Scaled(right_, a);
    for (int32_t y = 0; y < h; ++y) blend(&nav.Row(y)[w - 1], c);
  }
  if (rect.bottom == rect_.bottom && seen.bottom == rect_.bottom) {
    const CPixel c = Scaled(bottom_, a);
    CPixel* row = nav.Row(h - 1);
    for (int32_t x = 0; x < w; ++x) blend(&row[x], c);
  }
  return kResultSuccess;
}

gResult CWidgetEffectBorder::SetWidth(float width, int32_t refresh) {
  width_ = width;
  return Reapply(refresh);
}

gResult CWidgetEffectBorder::SetEdgePatterns(int32_t edges, uint32_t pattern, int32_t refresh) {
  // The pattern slots run top, left, right, bottom, which is not the order of the edge bits.
  if (edges & kEdgeTop) patterns_[0] = pattern;
  if (edges & kEdgeLeft) patterns_[1] = pattern;
  if (edges & kEdgeRight) patterns_[2] = pattern;
  if (edges & kEdgeBottom) patterns_[3] = pattern;
  return Reapply(refresh);
}

gResult CWidgetEffectBorder::SetColours(int32_t edges, uint32_t colour, int32_t refresh) {
  if (edges & kEdgeTop) top_ = colour;
  if (edges & kEdgeLeft) left_ = colour;
  if (edges & kEdgeRight) right_ = colour;
  if (edges & kEdgeBottom) bottom_ = colour;
  return Reapply(refresh);
}
