/*
 * Paints a widget's frame with one colour and builds such widgets from resources. The New
 * functions create a widget and load it, and ParseChunk takes the colour and the effects from its
 * data block. Draw later combines that colour with the pass's opacity and picks one of three ways
 * to write the pixels: a blend kernel, an alpha blend or a plain store. The setters mark the frame
 * for repainting only when a value really changes, but refresh whenever asked to.
 */
#include "widgets/colour_widget.h"

#include "foundation/error_report.h"
#include "foundation/resources/resource_file.h"
#include "imaging/blend_kernels.h"
#include "imaging/composite.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "widgets/widget_data.h"
#include "widgets/widget_effect.h"

CCoWidget::CCoWidget() { type_tag_ = kTypeColourWidget; }

gResult CCoWidget::Draw(const CRect& rect, CImage* image, int32_t opacity) {
  if (opacity == 0) return kResultSuccess;
  CImNav nav(image, &rect);
  if (!nav.IsLocked()) return kResultOutOfMemory;
  // Scales the alpha alone and keeps the colour channels: 0x80FF0000 at opacity 127 becomes
  // 0x40FF0000. Opacity 255 multiplies by 256 and changes nothing.
  uint32_t colour = (((colour_ >> 8) * (static_cast<uint32_t>(opacity) + 1u)) & 0xFF000000u) | (colour_ & 0xFFFFFFu);
  // Comes after the scaling, so an opaque widget ignores partial opacity; only an opacity of 0
  // still hides it.
  if (opaque_blit_) colour |= 0xFF000000u;
  const int32_t width = nav.GetWidth();
  // Tested before the alpha, so a fully opaque colour also goes through the kernel instead of
  // being stored plainly.
  if (blend_mode_ != 0) {
    const PixelBlendFn kernel = GetBlendKernel(blend_mode_);
    if (!kernel) return kResultSuccess;
    for (int32_t y = 0; y < nav.GetHeight(); ++y) {
      CPixel* row = nav.Row(y);
      for (int32_t x = 0; x < width; ++x) kernel(&row[x], colour, row[x]);
    }
  } else if ((colour >> 24) < 255) {
    const BlendPixelFn blend = gBlendPixel;
    for (int32_t y = 0; y < nav.GetHeight(); ++y) {
      CPixel* row = nav.Row(y);
      for (int32_t x = 0; x < width; ++x) blend(&row[x], colour);
    }
  } else {
    for (int32_t y = 0; y < nav.GetHeight(); ++y) {
      CPixel* row = nav.Row(y);
      for (int32_t x = 0; x < width; ++x) row[x] = colour;
    }
  }
  return kResultSuccess;
}

// The point plays no part, and neither does the colour's alpha: a widget with a transparent colour
// is still hit if its opacity reaches the threshold.
int32_t CCoWidget::HitTest(CPoint) { return opacity_ >= opaque_threshold_ ? 1 : 0; }

gResult CCoWidget::MarkOpaqueMask(CImage8* mask) {
  if (!mask || !mask->HasPixels() || mask->GetWidth() <= 0 || mask->GetHeight() <= 0 || mask->IsCompressed()) {
    return kResultSuccess;
  }
  const CRect frame(0, 0, GetWidth(), GetHeight());
  CImNav8 nav(mask, &frame);
  if (!nav.IsLocked()) return kResultOutOfMemory;
  // The widget's own opacity is not counted here, only the opaque mark and the colour's alpha.
  nav.Fill(opaque_blit_ ? 255u : colour_ >> 24);
  return kResultSuccess;
}

void CCoWidget::SetColour(uint32_t colour, int32_t refresh) {
  if (colour != colour_) {
    colour_ = colour;
    InvalidateFrame(0);
  }
  if (refresh) Refresh();
}

gResult CCoWidget::SetBlendMode(int32_t mode, int32_t refresh) {
  // Modes without a kernel are refused rather than drawn as nothing.
  if (mode < 0 || mode >= kBlendKernelCount) return kResultBadParameter;
  if (mode != blend_mode_) {
    blend_mode_ = mode;
    InvalidateFrame(0);
  }
  if (refresh) Refresh();
  return kResultSuccess;
}

gResult CCoWidget::ParseChunk(int32_t tag, gCStream& block, CWidgetDataHolder& holder) {
  if (tag == ResourceTag("colr")) {
    int32_t value = 0;
    const gResult result = block.ReadInt(value);
    if (result != kResultSuccess) {
      ReportError(kResultResourceRead, "CoWidget colr.");
      return result;
    }
    colour_ = static_cast<uint32_t>(value);
    return kResultSuccess;
  }
  struct CEffectChunk {
    int32_t tag;
    const char* failure;
  };
  static const CEffectChunk kEffects[] = {
      {ResourceTag("shad"), "Widget shadow effect failed."}, {ResourceTag("ctot"), "Widget cutout effect failed."},
      {ResourceTag("brde"), "Widget border effect failed."}, {ResourceTag("grdf"), "Widget gradient effect failed."},
      {ResourceTag("glow"), "Widget glow effect failed."},
  };
  for (const CEffectChunk& row : kEffects) {
    if (row.tag != tag) continue;
    // The effect reads its settings from the same block and is given this widget; the result is
    // only tested for null, not kept here.
    if (CreateWidgetEffect(tag, this, &block)) return kResultSuccess;
    ReportError(kResultCreateObject, row.failure);
    return kResultResourceRead;
  }
  return CWidget::ParseChunk(tag, block, holder);
}

// The caller owns the returned widget. One that fails to load is deleted here, so no half-loaded
// widget gets out.
CCoWidget* CCoWidget::NewFromResId(int32_t id, gCStream* resource_file, CResourceIndex* index) {
  auto* widget = new CCoWidget;
  if (widget && widget->LoadFromResId(id, resource_file, index) != kResultSuccess) {
    delete widget;
    return nullptr;
  }
  return widget;
}

CCoWidget* CCoWidget::NewFromResName(const gCString& name, gCStream* resource_file, CResourceIndex* index) {
  auto* widget = new CCoWidget;
  if (widget && widget->LoadFromResName(name, resource_file, index) != kResultSuccess) {
    delete widget;
    return nullptr;
  }
  return widget;
}
