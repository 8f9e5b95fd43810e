/*
 * Fills the owner's frame with a colour ramp, blended onto the image at drawing time. RenderInto
 * prepares rendered_, a frame-sized ramp whose alpha is scaled by a picture's, and Update drops
 * it. Render blends from rendered_ if it exists and otherwise computes the colours run by run with
 * the same kernels. The setters only store a value and re-apply the effect through the owner,
 * which chooses nothing here about how the ramp is drawn.
 */
#include "widgets/effects/widget_effect_gradient.h"

#include <algorithm>

#include "imaging/image_nav.h"
#include "widgets/effects/gradient_kernels.h"

namespace {

constexpr int32_t kChunk = 256;

}  // namespace

CWidgetEffectGradient::CWidgetEffectGradient() = default;

CWidgetEffectGradient::~CWidgetEffectGradient() = default;

gResult CWidgetEffectGradient::Update() {
  // Dropping the image is what switches Render over to computing colours, even if the owner is
  // missing or has no area.
  rendered_.reset();
  if (!owner_) return kResultSuccess;
  const int32_t w = owner_->GetWidth();
  const int32_t h = owner_->GetHeight();
  if (w > 0 && h > 0) rect_ = CRect(0, 0, w, h);
  return kResultSuccess;
}

gResult CWidgetEffectGradient::RenderInto(CImage* picture) {
  if (!picture || !owner_ || owner_->GetOpaqueBlit()) return Update();
  const int32_t w = owner_->GetWidth();
  const int32_t h = owner_->GetHeight();
  if (w <= 0 || h <= 0) return kResultSuccess;
  rect_ = CRect(0, 0, w, h);
  if (!rendered_) rendered_.reset(new CImage);
  if (!rendered_) return kResultOutOfMemory;
  const gResult sized = rendered_->SetSize(w, h);
  if (sized != kResultSuccess) {
    // A failed build must not leave an image behind, since Render takes any rendered_ as finished.
    rendered_.reset();
    return sized;
  }
  CImNav out(rendered_.get());
  CImNav in(picture);
  if (!out.IsLocked() || !in.IsLocked()) {
    rendered_.reset();
    return kResultOutOfMemory;
  }
  const uint32_t* table = gradient_.GetTable();
  const CGradientGeometry g = MakeGradientGeometry(type_, angle_, centre_x_, centre_y_, w, h);
  for (int32_t y = 0; y < h; ++y) {
    CPixel* row = out.Row(y);
    // A linear ramp at angle 0 has one colour per row, looked up once from the row number and the
    // height.
    const uint32_t row_colour = g.type == 0 && g.by_row ? gradient_.GetColourAt(y, h) : 0u;
    if (!GradientSourceRow(g, table, row_colour, 0, y, w, row)) continue;
    // Beyond a smaller picture the ramp is masked away.
    const CPixel* alpha_row = y < in.GetHeight() ? in.Row(y) : nullptr;
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t alpha = alpha_row && x < in.GetWidth() ? PixelAlpha(alpha_row[x]) : 0u;
      // The ramp's alpha is scaled by the picture's alpha plus one: 255 under a picture alpha of
      // 128 gives 128, and under 255 it stays 255. The product fits 32 bits, as a 24-bit value is
      // multiplied by at most 256.
      row[x] = alpha_row && x < in.GetWidth() ? (((row[x] >> 8) * (alpha + 1u)) & 0xFF000000u) | (row[x] & kPixelRGB)
                                              : 0u;
    }
  }
  return kResultSuccess;
}

gResult CWidgetEffectGradient::Render(const CRect& rect, CImage* image, int32_t opacity) {
  if (opacity <= 0) return kResultSuccess;
  // A type that gives no colour draws nothing, whichever way the colours would come.
  if (type_ < 0 || type_ > 2 || blend_ < 0 || blend_ > 6) return kResultSuccess;
  const CRect clip = rect.Intersect(rect_);
  if (IsEmptyRect(clip)) return kResultSuccess;
  CImNav nav(image, &clip);
  if (!nav.IsLocked()) return kResultOutOfMemory;
  const uint32_t a = static_cast<uint32_t>(std::min(opacity, 255)) + 1u;
  const CPoint origin = image->GetOrigin();
  const int32_t left = nav.GetRect().left - origin.x;
  const int32_t top = nav.GetRect().top - origin.y;
  if (rendered_) {
    // The rendered image starts at the owner's corner, so owner coordinates address it directly.
    const CRect local(left, top, left + nav.GetWidth(), top + nav.GetHeight());
    CImNav source(rendered_.get(), &local);
    if (!source.IsLocked()) return kResultOutOfMemory;
    // The rendered ramp covers the frame; the effect's rectangle is the same frame.
    const int32_t w = std::min(nav.GetWidth(), source.GetWidth());
    const int32_t h = std::min(nav.GetHeight(), source.GetHeight());
    for (int32_t y = 0; y < h; ++y) GradientBlendRow(blend_, nav.Row(y), source.Row(y), w, a);
    return kResultSuccess;
  }
  const uint32_t* table = gradient_.GetTable();
  // The geometry comes from the whole rectangle and not from the clip; otherwise the ramp would
  // shift with the part being repainted. With a height of 100 and a clip starting at row 40, its
  // row 5 is looked up as row 45 of 100.
  const CGradientGeometry g = MakeGradientGeometry(type_, angle_, centre_x_, centre_y_, rect_.Width(), rect_.Height());
  CPixel colours[kChunk];
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    const int32_t ly = top + y;
    const uint32_t row_colour = g.type == 0 && g.by_row ? gradient_.GetColourAt(ly, rect_.Height()) : 0u;
    CPixel* row = nav.Row(y);
    for (int32_t x = 0; x < nav.GetWidth(); x += kChunk) {
      const int32_t n = std::min(kChunk, nav.GetWidth() - x);
      // The start column moves on with x, so the ramp continues across runs without a seam. The
      // result needs no test, because the check at the top lets only types 0 to 2 through.
      GradientSourceRow(g, table, row_colour, left + x, ly, n, colours);
      GradientBlendRow(blend_, row + x, colours, n, a);
    }
  }
  return kResultSuccess;
}

gResult CWidgetEffectGradient::SetAngle(float angle, int32_t refresh) {
  // The angle is in turns and is stored as given, so 0.25 is a quarter turn.
  angle_ = angle;
  return Reapply(refresh);
}

gResult CWidgetEffectGradient::SetBlend(int32_t mode, int32_t refresh) {
  // The mode is read only while drawing; the rendered ramp does not depend on it. A mode outside 0
  // to 6 is stored too, and Render then draws nothing.
  blend_ = mode;
  return Reapply(refresh);
}

gResult CWidgetEffectGradient::SetType(int32_t type, int32_t refresh) {
  // A type outside 0 to 2 is kept as well and makes Render return without drawing.
  type_ = type;
  return Reapply(refresh);
}

gResult CWidgetEffectGradient::SetCentreX(float centre, int32_t refresh) {
  // The centre is a fraction of the width, 0.5 being the middle, so it keeps its relative place
  // when the owner is resized.
  centre_x_ = centre;
  return Reapply(refresh);
}

gResult CWidgetEffectGradient::SetCentreY(float centre, int32_t refresh) {
  centre_y_ = centre;
  return Reapply(refresh);
}
