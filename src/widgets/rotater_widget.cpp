/*
 * Keeps a source picture and its reduced copies, and redraws the widget's own picture from them
 * when a draw finds the dirty flag set. SetImage takes the source over, decodes it, builds the
 * pyramid and only then sets the flag; Draw calls RenderImage before handing on to the base class.
 * RenderImage clears the picture, picks the source or a pyramid level, and walks the target with
 * the shared row function.
 */
#include "widgets/rotater_widget.h"

#include <cmath>

#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "widgets/rotated_drawing.h"

namespace {

void DeleteUnlessPooled(CImage* image) {
  if (image && !image->IsPooled()) delete image;
}

// Nearest integer of a finite value held to a range that no 16.16 walk overflows.
int64_t Fixed(float v) { return static_cast<int64_t>(std::nearbyint(std::fmax(-1e15f, std::fmin(v * 65536.0f, 1e15f)))); }

}  // namespace

CRotaterWidget::CRotaterWidget() { type_tag_ = kTypeRotaterWidget; }

CRotaterWidget::~CRotaterWidget() {
  DeleteUnlessPooled(source_);
  source_ = nullptr;
}

gResult CRotaterWidget::SetImage(CImage* source, int32_t refresh) {
  // Setting the same picture again must not delete it, as it stays in use.
  if (source != source_) DeleteUnlessPooled(source_);
  source_ = source;
  // Levels of the previous source must never be sampled for this one.
  pyramid_.Clear();
  if (source_ && source_->IsCompressed()) {
    const gResult result = source_->Decompress();
    if (result != kResultSuccess) return result;
  }
  if (source_ && source_->HasPixels()) {
    const gResult result = pyramid_.Build(source_);
    if (result != kResultSuccess) return result;
    dirty_ = 1;
    InvalidateFrame(0);
  }
  if (refresh) Refresh();
  return kResultSuccess;
}

gResult CRotaterWidget::Draw(const CRect& rect, CImage* image, int32_t opacity) {
  if (dirty_) {
    const gResult result = RenderImage();
    if (result != kResultSuccess) return result;
  }
  return CImWidget::Draw(rect, image, opacity);
}

gResult CRotaterWidget::RenderImage() {
  if (!image_ || !image_->HasPixels() || !source_ || !source_->HasPixels()) return kResultSuccess;
  const int32_t wt = image_->GetWidth(), ht = image_->GetHeight();
  const int32_t ws = source_->GetWidth(), hs = source_->GetHeight();
  {
    // The whole picture is cleared because the later walk writes just the rotated extent. The
    // block ends this navigator before another is opened on the same picture.
    CImNav clear(image_);
    if (!clear.IsLocked()) return kResultOutOfMemory;
    clear.Fill(0);
  }
  dirty_ = 0;
  const float k = static_cast<float>(wt) / static_cast<float>(ws) * scale_;
  // Much smaller than its size, the picture is sampled from a reduced copy.
  CImage* sampled = k > 0.5f ? source_ : pyramid_.GetLevelForScale(k);
  if (!sampled) return kResultSuccess;
  // The negated angle makes the picture turn the opposite way from DrawImageRotated at the same
  // angle.
  const float s = std::sin(-angle_), c = std::cos(-angle_);
  const float inv = 1.0f / k;
  const float cx = static_cast<float>(wt) * 0.5f, cy = static_cast<float>(ht) * 0.5f;
  CRect rect;
  if (!RotatedBounds(cx, cy, static_cast<float>(ws) * 0.5f * k, static_cast<float>(hs) * 0.5f * k, s, c,
                     static_cast<float>(wt), static_cast<float>(ht), rect) ||
      rect.left >= rect.right || rect.top >= rect.bottom) {
    return RefreshEffects(0);
  }
  const int32_t lw = sampled->GetWidth(), lh = sampled->GetHeight();
  // Steps are in pixels of the sampled picture. A source 400 wide shown at k = 0.25 has inv = 4;
  // from a level 100 wide inv_x is 1. Width and height are scaled apart since a level's sizes need
  // not keep the exact proportion.
  const float inv_x = sampled == source_ ? inv : inv * static_cast<float>(lw) / static_cast<float>(ws);
  const float inv_y = sampled == source_ ? inv : inv * static_cast<float>(lh) / static_cast<float>(hs);
  const CRect local = rect.SubtractPoint(image_->GetOrigin());
  {
    CImNav out(image_, &local);
    CImNav in(sampled);
    if (!out.IsLocked() || !in.IsLocked()) return kResultOutOfMemory;
    const CSourcePixels pixels{in.GetFirstPixel(), in.GetByteStride(), in.GetWidth(), in.GetHeight()};
    const float dx = static_cast<float>(rect.left) - cx;
    const float dy = static_cast<float>(rect.top) - cy;
    int64_t u = Fixed((static_cast<float>(lw) * 0.5f - 0.5f) + (dx * c - dy * s) * inv_x);
    int64_t v = Fixed((static_cast<float>(lh) * 0.5f - 0.5f) + (dx * s + dy * c) * inv_y);
    const int64_t du_x = Fixed(c * inv_x), dv_x = Fixed(s * inv_y), du_y = Fixed(-s * inv_x), dv_y = Fixed(c * inv_y);
    for (int32_t y = 0; y < out.GetHeight(); ++y, u += du_y, v += dv_y) {
      // Plain copying is enough on a picture just cleared.
      DrawRotatedRow(out.Row(y), out.GetWidth(), pixels, u, v, du_x, dv_x, 0);
    }
  }
  return RefreshEffects(0);
}
