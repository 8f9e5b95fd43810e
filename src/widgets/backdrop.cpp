#include "widgets/backdrop.h"

#include "foundation/error_report.h"
#include "imaging/image.h"
#include "platform/app_base.h"
#include "platform/window_base.h"

namespace {

void DeleteUnlessPooled(CImage* image) {
  if (image && !image->IsPooled()) delete image;
}

// A window made without content shows a plain backdrop wherever the widget toolkit is linked.
CWindowContent* NewPlainBackdrop() { return new CBackdrop; }
[[maybe_unused]] const bool gPlainBackdropRegistered = (SetDefaultWindowContentMaker(&NewPlainBackdrop), true);

}  // namespace

CBackdrop::CBackdrop() { event_mask_ = eAllEvents; }

CPoint CBackdrop::GetLayoutSize() {
  return CPoint(static_cast<int32_t>(GetLayout()->xsiz), static_cast<int32_t>(GetLayout()->ysiz));
}

CBackdrop::~CBackdrop() {
  delete offscreen_image_;
  DeleteUnlessPooled(background_image_);
}

gResult CBackdrop::SetSize(int32_t width, int32_t height, int32_t refresh) {
  if (offscreen_image_) {
    const gResult result = offscreen_image_->SetSize(width, height);
    if (result != kResultSuccess) return result;
  } else {
    auto* image = new CImage(width, height, true);
    if (!image || !image->HasPixels()) {
      delete image;
      return kResultOutOfMemory;
    }
    offscreen_image_ = image;
    SetVisible(1, 1);
  }
  // The whole new area is invalidated below; older rectangles may lie outside it.
  dirty_region_.Clear();
  return CWidget::SetSize(width, height, refresh);
}

CPoint CBackdrop::LocalToScreen(CPoint point) {
  return window_ ? point.Add(window_->GetClientOrigin()) : point;
}

CPoint& CBackdrop::ScreenToLocal(CPoint& point) {
  if (window_) point = point.Subtract(window_->GetClientOrigin());
  return point;
}

void CBackdrop::Invalidate(const CRect& rect, int32_t refresh) {
  const CRect clipped = rect.Intersect(frame_);
  // Out of memory the rectangle is lost from the repaint; the next full repaint brings it back.
  if (clipped.right > clipped.left && clipped.bottom > clipped.top) dirty_region_.AddRect(clipped);
  if (refresh) Refresh();
}

void CBackdrop::Refresh() {
  if (!refresh_enabled_) return;
  for (int32_t i = 0; i < dirty_region_.GetRectCount(); ++i) {
    const CRect rect = dirty_region_.GetRect(i);
    gResult result = RenderRect(rect, offscreen_image_, 255);
    if (result == kResultSuccess) result = ComposeRect(rect);
    if (result != kResultSuccess) {
      ReportError(result, nullptr);
      break;
    }
  }
  scroll_blits_.Free();
  dirty_region_.Clear();
  ++draw_count_;
}

gResult CBackdrop::ComposeRect(const CRect& rect) { return ComposeInto(rect, this, offscreen_image_); }

gResult CBackdrop::QueueScrollBlit(const CRect& rect, CPoint offset) {
  return scroll_blits_.Append(CScrollBlit{rect, offset}) == kResultSuccess ? kResultSuccess : kResultOutOfMemory;
}

void CBackdrop::HideCursor() {
  if (CAppBase* app = CAppBase::GetApp()) app->HideSystemCursor();
}

void CBackdrop::ShowCursor() {
  if (CAppBase* app = CAppBase::GetApp()) app->ShowSystemCursor();
}

int32_t CBackdrop::IsCursorShown() {
  CAppBase* app = CAppBase::GetApp();
  return app ? app->IsSystemCursorShown() : 1;
}

void CBackdrop::SetRolloverEnabled(int32_t enabled) {
  rollover_enabled_ = enabled;
  rollover_widget_ = nullptr;
}

void CBackdrop::UpdateRollover() {
  CAppBase* app = CAppBase::GetApp();
  if (!rollover_enabled_ || !app) return;
  rollover_widget_ = nullptr;
  CPoint point = app->GetMousePosition();
  FindWidgetAt(&rollover_widget_, ScreenToLocal(point));
}

gResult CBackdrop::SetBackgroundImage(CImage* image, int32_t refresh) {
  if (background_image_ != image) DeleteUnlessPooled(background_image_);
  background_image_ = image;
  return InvalidateFrame(refresh);
}
