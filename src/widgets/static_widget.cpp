/*
 * Takes a snapshot by having the tree drawn normally and copying the result. Capture raises a flag
 * and renders the root backdrop under the widget's frame; when that pass reaches Draw, the data
 * flows backwards, from the target into the widget's own picture. Once captured, Draw hands over
 * to the image widget, until a resize or another Capture drops the snapshot.
 */
#include "widgets/static_widget.h"

#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "widgets/backdrop.h"

CStaticWidget::CStaticWidget() { type_tag_ = kTypeStaticWidget; }

gResult CStaticWidget::Draw(const CRect& rect, CImage* image, int32_t opacity) {
  if (captured_) return CImWidget::Draw(rect, image, opacity);
  if (!capturing_ || !image_) return kResultSuccess;
  if (image_->IsCompressed() && image_->Decompress() != kResultSuccess) return kResultOutOfMemory;
  const CRect part = rect.Intersect(CRect(0, 0, image_->GetWidth(), image_->GetHeight()));
  if (IsEmptyRect(part)) return kResultSuccess;
  CImNav from(image, &part);
  CImNav to(image_, &part);
  if (!from.IsLocked() || !to.IsLocked()) return kResultOutOfMemory;
  // The target may have clipped the rectangle: only what both hold is copied, each at its place.
  const CPoint origin = image->GetOrigin();
  // Offset between the two clipped views. If part starts at 10 and the target, with its origin at
  // 100, is clipped to start at 115 rather than 110, dx is 5: column 0 read goes to column 5 of
  // the picture's view.
  const int32_t dx = from.GetRect().left - origin.x - to.GetRect().left;
  const int32_t dy = from.GetRect().top - origin.y - to.GetRect().top;
  for (int32_t y = 0; y < from.GetHeight(); ++y) {
    const int32_t ty = y + dy;
    if (ty < 0 || ty >= to.GetHeight()) continue;
    for (int32_t x = 0; x < from.GetWidth(); ++x) {
      const int32_t tx = x + dx;
      if (tx >= 0 && tx < to.GetWidth()) to.Row(ty)[tx] = from.Row(y)[x];
    }
  }
  return kResultSuccess;
}

gResult CStaticWidget::OnResized() {
  captured_ = 0;
  opaque_blit_ = 0;
  return CImWidget::OnResized();
}

gResult CStaticWidget::Capture() {
  // The flag falls on every way out, so a failed render cannot leave Draw copying.
  struct CCapturing {
    explicit CCapturing(int32_t& flag) : flag_(flag) { flag_ = 1; }
    ~CCapturing() { flag_ = 0; }
    int32_t& flag_;
  } capturing(capturing_);
  if (!parent_) return kResultSuccess;
  CRect rect(frame_);
  parent_->LocalToRootRect(rect);
  auto* root = dynamic_cast<CBackdrop*>(GetRoot());
  if (!root) return kResultSuccess;
  // Every capture takes a new snapshot: the old one must not hide what lies beneath.
  captured_ = 0;
  opaque_blit_ = 0;
  gResult result = root->RenderRect(rect, root->GetOffscreenImage(), 255);
  if (result == kResultSuccess) result = root->ComposeRect(rect);
  if (result != kResultSuccess) return result;
  opaque_blit_ = 1;
  captured_ = 1;
  return kResultSuccess;
}
