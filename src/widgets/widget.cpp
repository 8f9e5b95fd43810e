#include "widgets/widget.h"

#include <algorithm>

#include "platform/window_base.h"

CWidget::CWidget() : gCResourceObject(kTypeWidget) {}

CWidget::~CWidget() {
  for (int32_t i = 0; i < children_.GetCount(); ++i) delete children_[i];
}

gResult CWidget::AddChild(CWidget* child, int32_t refresh) {
  if (children_.InsertAt(0, child) != kResultSuccess) return kResultOutOfMemory;
  child->SetParent(this);
  if (child->IsVisible()) Invalidate(child->GetFrame(), 0);
  if (refresh) Refresh();
  return kResultSuccess;
}

gResult CWidget::SetSize(int32_t width, int32_t height, int32_t refresh) {
  layout_.xsiz = static_cast<float>(width);
  layout_.ysiz = static_cast<float>(height);
  layout_.relative_width = layout_.relative_height = 0;
  layout_.parent_minus_width = layout_.parent_minus_height = 0;
  frame_.right = frame_.left + std::max(width, 0);
  frame_.bottom = frame_.top + std::max(height, 0);
  return InvalidateFrame(refresh);
}

void CWidget::SetVisible(int32_t visible, int32_t refresh) {
  if ((visible != 0) != (visible_ != 0)) {
    // Hidden last, shown first, so that the repaint sees the widget where it is drawn.
    if (visible_) InvalidateFrame(0);
    visible_ = visible ? 1 : 0;
    if (visible_) InvalidateFrame(0);
  }
  if (refresh) Refresh();
}

CPoint CWidget::LocalToScreen(CPoint point) {
  return parent_ ? parent_->LocalToScreen(point.Add(frame_.TopLeft())) : point;
}

CPoint& CWidget::ScreenToLocal(CPoint& point) {
  if (!parent_) return point;
  parent_->ScreenToLocal(point);
  point = point.Subtract(frame_.TopLeft());
  return point;
}

void CWidget::Invalidate(const CRect& rect, int32_t refresh) {
  if (parent_) {
    parent_->Invalidate(rect.AddPoint(frame_.TopLeft()), refresh);
  } else if (refresh) {
    Refresh();
  }
}

gResult CWidget::InvalidateFrame(int32_t refresh) {
  Invalidate(CRect(0, 0, GetWidth(), GetHeight()), refresh);
  return kResultSuccess;
}

void CWidget::Refresh() {
  if (parent_) parent_->Refresh();
}

gResult CWidget::RenderRect(const CRect&, CImage*, int32_t) { return kResultSuccess; }

gResult CWidget::DispatchMessageEvent(uint32_t code, gCCmdTarget* sender, int32_t data) {
  if (!visible_ || !(event_mask_ & eMessageEvent)) return kResultSuccess;
  gResult result = HandleNotification(code, sender, data);
  for (int32_t i = 0; result == kResultSuccess && i < children_.GetCount(); ++i) {
    result = children_[i]->DispatchMessageEvent(code, sender, data);
  }
  return result;
}

gResult CWidget::DispatchHeartbeat() {
  if (!visible_ || !(event_mask_ & eHeartbeatEvent)) return kResultSuccess;
  for (int32_t i = children_.GetCount() - 1; i >= 0; --i) {
    const gResult result = children_[i]->DispatchHeartbeat();
    if (result != kResultSuccess) return result;
    // A heartbeat may end the program; the tree may be gone with the window.
    if (!GetMainWindow()) return kResultSuccess;
  }
  return kResultSuccess;
}

// No widget of the toolkit's base takes keys, timers or pointer events of its own; the widget
// classes that do override these.
gResult CWidget::DispatchKeyDown(intptr_t*, int32_t) { return kResultSuccess; }
gResult CWidget::DispatchKeyUp(intptr_t*, int32_t) { return kResultSuccess; }
gResult CWidget::DispatchTimer(intptr_t*, int32_t) { return kResultSuccess; }
gResult CWidget::DispatchMouseMove(intptr_t*, CPoint*) { return kResultSuccess; }
gResult CWidget::DispatchLButtonDown(intptr_t*, CPoint*) { return kResultSuccess; }
gResult CWidget::DispatchLButtonUp(intptr_t*, CPoint*) { return kResultSuccess; }
gResult CWidget::DispatchMButtonDown(intptr_t*, CPoint*) { return kResultSuccess; }
gResult CWidget::DispatchMButtonUp(intptr_t*, CPoint*) { return kResultSuccess; }
gResult CWidget::DispatchRButtonDown(intptr_t*, CPoint*) { return kResultSuccess; }
gResult CWidget::DispatchRButtonUp(intptr_t*, CPoint*) { return kResultSuccess; }
gResult CWidget::DispatchWheel(intptr_t*, int32_t, int32_t, CPoint*) { return kResultSuccess; }

void CWidget::FindWidgetAt(CWidget** found, CPoint point) {
  if (!visible_ || !FrameContains(point)) return;
  const CPoint local = point.Subtract(frame_.TopLeft());
  for (int32_t i = 0; i < children_.GetCount() && !*found; ++i) children_[i]->FindWidgetAt(found, local);
  if (!*found && HitTest(local)) *found = this;
}

int32_t CWidget::HitTest(CPoint) { return 0; }

bool CWidget::FrameContains(const CPoint& point) const {
  return point.x >= frame_.left && point.x <= frame_.right && point.y >= frame_.top && point.y <= frame_.bottom;
}
