// The faces of image stencils and ellipse templates: the widget image, drawn from the stencil's
// geometry in view pixels. Each pixel's centre is mapped back into the stencil's own unturned
// frame (an affine map), so a turned or zoomed stencil is drawn as it lies.

#include <algorithm>
#include <cmath>

#include "imaging/image_nav.h"
#include "tools/frisket_shadow.h"
#include "tools/frisket_widget.h"
#include "tools/stencil_geometry.h"
#include "tools/stencil_manager.h"
#include "tools/stencil_face_map.h"

CFaceMap CFaceMap::ForStencil(const CFrisketWidget& stencil, float units_per_pixel) {
  const CLM3FrisketManager* manager = stencil.GetManager();
  const CPointF centre = manager->CanvasCentre();
  const CPointF position = stencil.GetPosition();
  const CPointF c = manager->CanvasToView(CPointF(centre.x + position.x, centre.y + position.y));
  const float a = -kStencilTwoPi * (stencil.GetRotation() + manager->ViewTurns());
  CFaceMap map;
  const CRect& frame = stencil.GetFrame();
  // The centre of pixel (0, 0) of the widget image, relative to the stencil's centre.
  const CPointF first(static_cast<float>(frame.left) + 0.5f - c.x, static_cast<float>(frame.top) + 0.5f - c.y);
  const CPointF o = Turned(first, a);
  map.u0 = o.x * units_per_pixel;
  map.v0 = o.y * units_per_pixel;
  const CPointF dx = Turned(CPointF(1, 0), a);
  const CPointF dy = Turned(CPointF(0, 1), a);
  map.du_dx = dx.x * units_per_pixel;
  map.dv_dx = dx.y * units_per_pixel;
  map.du_dy = dy.x * units_per_pixel;
  map.dv_dy = dy.y * units_per_pixel;
  return map;
}

gResult CFrisketWidget::DrawFace() {
  gResult result = kResultSuccess;
  switch (kind_) {
    case kStencilRuler:
      result = DrawRulerFace();
      break;
    case kStencilEllipse:
      result = DrawEllipseFace();
      break;
    case kStencilImage:
      result = DrawImageFace();
      break;
    default:
      break;
  }
  if (result != kResultSuccess) return result;
  face_dragging_ = dragging_;
  return RefreshEffects(0);
}

gResult CFrisketWidget::SetSourceImage(std::unique_ptr<CImage8> source) {
  if (!source || !source->HasPixels()) return kResultBadParameter;
  source_ = std::move(source);
  kind_ = kStencilImage;
  dirty_ = 1;
  return MakeFaceImage();
}

gResult CFrisketWidget::MakeFaceImage() {
  if (!source_) return kResultSuccess;
  auto face = std::make_unique<CImage>(source_->GetWidth(), source_->GetHeight());
  if (!face->HasPixels()) return kResultOutOfMemory;
  CImNav8 in(source_.get());
  CImNav out(face.get());
  if (!in.IsLocked() || !out.IsLocked()) return kResultOutOfMemory;
  uint32_t tint = 0;
  GetColour(&tint);
  for (int32_t y = 0; y < in.GetHeight(); ++y) {
    const uint8_t* src = in.Row(y);
    CPixel* dst = out.Row(y);
    for (int32_t x = 0; x < in.GetWidth(); ++x) dst[x] = (tint & 0x00FFFFFFu) | (static_cast<uint32_t>(src[x]) << 24);
  }
  face_ = std::move(face);
  dirty_ = 1;
  return kResultSuccess;
}

gResult CFrisketWidget::DrawImageFace() {
  CImNav out(image_);
  CImNav in(face_.get());
  if (!out.IsLocked() || !in.IsLocked()) return kResultOutOfMemory;
  const float z = manager_->Zoom();
  // Face pixels per view pixel; the face's centre is the stencil's.
  const CFaceMap map = CFaceMap::ForStencil(*this, 1.0f / (z * scale_));
  const float half_w = static_cast<float>(in.GetWidth()) * 0.5f, half_h = static_cast<float>(in.GetHeight()) * 0.5f;
  for (int32_t y = 0; y < out.GetHeight(); ++y) {
    CPixel* row = out.Row(y);
    for (int32_t x = 0; x < out.GetWidth(); ++x) {
      const CPointF uv = map.At(x, y);
      const float fx = uv.x + half_w - 0.5f, fy = uv.y + half_h - 0.5f;
      row[x] = SampleStraight(in, fx, fy);
    }
  }
  return kResultSuccess;
}

gResult CFrisketWidget::DrawEllipseFace() {
  CImNav out(image_);
  if (!out.IsLocked()) return kResultOutOfMemory;
  const float z = manager_->Zoom();
  // In view pixels, so the rim's ramp is one pixel wide.
  const CFaceMap map = CFaceMap::ForStencil(*this, 1.0f);
  const CPointF h = HalfSize();
  const float a = std::max(h.x * z, 0.5f), b = std::max(h.y * z, 0.5f);
  uint32_t tint = 0;
  GetColour(&tint);
  for (int32_t y = 0; y < out.GetHeight(); ++y) {
    CPixel* row = out.Row(y);
    for (int32_t x = 0; x < out.GetWidth(); ++x) {
      const CPointF uv = map.At(x, y);
      // The distance to the rim, approximated by the normalised radius times the nearer semi-axis.
      const float r = std::sqrt((uv.x / a) * (uv.x / a) + (uv.y / b) * (uv.y / b));
      const float inside = (1.0f - r) * std::min(a, b) + 0.5f;
      const uint32_t alpha = static_cast<uint32_t>(std::lround(std::clamp(inside, 0.0f, 1.0f) * 255.0f));
      row[x] = alpha ? (tint & 0x00FFFFFFu) | (alpha << 24) : 0;
    }
  }
  return kResultSuccess;
}
