/*
 * Paints a frame from two regions, the body in the widget's colour and the holes in a second one.
 * AddHole and RemoveHole move a rectangle from one region to the other and repaint just that area,
 * while a resize rebuilds the body from the frame. Draw then clips both regions to the requested
 * rectangle and fills what is left.
 */
#include "widgets/frame_widget.h"

#include "foundation/error_report.h"
#include "foundation/resources/resource_file.h"
#include "imaging/composite.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"

namespace {

// Fills each rectangle of the region inside `rect` with the colour.
gResult FillRegion(const CRegion& region, const CRect& rect, CImage* image, CPixel colour) {
  const BlendPixelFn blend = gBlendPixel;
  for (int32_t k = 0; k < region.GetRectCount(); ++k) {
    const CRect part = region.GetRect(k).Intersect(rect);
    if (IsEmptyRect(part)) continue;
    CImNav nav(image, &part);
    if (!nav.IsLocked()) return kResultOutOfMemory;
    // Full alpha hides what lies beneath, so the part is filled outright; other colours are
    // blended pixel by pixel.
    if ((colour >> 24) == 255) {
      nav.Fill(colour);
      continue;
    }
    for (int32_t y = 0; y < nav.GetHeight(); ++y) {
      CPixel* row = nav.Row(y);
      for (int32_t x = 0; x < nav.GetWidth(); ++x) blend(&row[x], colour);
    }
  }
  return kResultSuccess;
}

CPixel AtOpacity(uint32_t colour, int32_t opacity, bool opaque) {
  // The alpha is scaled by (opacity + 1) / 256: 0x80 at opacity 127 becomes 0x40, and opacity 255
  // leaves it unchanged. Opacity must not exceed 255, or the product can overflow 32 bits. An
  // opaque widget ignores both values.
  const uint32_t alpha = opaque ? kPixelAlpha : ((colour >> 8) * (static_cast<uint32_t>(opacity) + 1u)) & kPixelAlpha;
  return alpha | (colour & kPixelRGB);
}

}  // namespace

CFrameWidget::CFrameWidget() { type_tag_ = kTypeFrameWidget; }

gResult CFrameWidget::Draw(const CRect& rect, CImage* image, int32_t opacity) {
  if (opacity <= 0) return kResultSuccess;
  const bool opaque = opaque_blit_ != 0;
  const gResult result = FillRegion(body_, rect, image, AtOpacity(colour_, opacity, opaque));
  if (result != kResultSuccess) return result;
  return FillRegion(holes_, rect, image, AtOpacity(hole_colour_, opacity, opaque));
}

gResult CFrameWidget::OnResized() {
  body_.Clear();
  gResult result = body_.AddRect(CRect(0, 0, GetWidth(), GetHeight()));
  if (result != kResultSuccess) return result;
  if (reset_holes_) {
    holes_.Clear();
    return kResultSuccess;
  }
  // Kept holes stay at their old coordinates and are cut out of the new body again, otherwise the
  // body colour would be painted beneath them.
  for (int32_t k = 0; k < holes_.GetRectCount(); ++k) {
    result = body_.SubtractRect(holes_.GetRect(k));
    if (result != kResultSuccess) return result;
  }
  return kResultSuccess;
}

gResult CFrameWidget::SetHoleColour(uint32_t colour, int32_t refresh) {
  hole_colour_ = colour;
  return InvalidateFrame(refresh);
}

gResult CFrameWidget::AddHole(const CRect& rect, int32_t refresh) {
  // Cutting the body first keeps the two regions apart, so a translucent hole colour does not
  // blend over the body colour.
  gResult result = body_.SubtractRect(rect);
  if (result == kResultSuccess) result = holes_.AddRect(rect);
  if (result != kResultSuccess) return result;
  InvalidateInFrame(rect, refresh);
  return kResultSuccess;
}

gResult CFrameWidget::RemoveHole(const CRect& rect, int32_t refresh) {
  gResult result = holes_.SubtractRect(rect);
  if (result == kResultSuccess) result = body_.AddRect(rect);
  if (result != kResultSuccess) return result;
  InvalidateInFrame(rect, refresh);
  return kResultSuccess;
}

gResult CFrameWidget::ClearHoles(int32_t refresh) {
  body_.Clear();
  // The holes are dropped only after the body covers the whole frame again.
  const gResult result = body_.AddRect(CRect(0, 0, GetWidth(), GetHeight()));
  if (result != kResultSuccess) return result;
  holes_.Clear();
  InvalidateFrame(refresh);
  return kResultSuccess;
}

// Calls CWidget directly, passing over CCoWidget; ParseChunk below still hands other tags to
// CCoWidget.
gResult CFrameWidget::LoadData(gCStream& stream) { return CWidget::LoadData(stream); }

gResult CFrameWidget::ParseChunk(int32_t tag, gCStream& block, CWidgetDataHolder& holder) {
  if (tag == ResourceTag("frcl")) {
    int32_t value = 0;
    const gResult result = block.ReadInt(value);
    if (result != kResultSuccess) {
      ReportError(kResultResourceRead, "FrameWidget frcl.");
      return result;
    }
    hole_colour_ = static_cast<uint32_t>(value);
    return kResultSuccess;
  }
  return CCoWidget::ParseChunk(tag, block, holder);
}

// Returns null when loading fails; otherwise the caller owns the widget.
CFrameWidget* CFrameWidget::NewFromResName(const gCString& name, gCStream* resource_file, CResourceIndex* index) {
  auto* widget = new CFrameWidget;
  if (widget && widget->LoadFromResName(name, resource_file, index) != kResultSuccess) {
    delete widget;
    return nullptr;
  }
  return widget;
}
