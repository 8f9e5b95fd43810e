#include "panes/pane.h"

#include "platform/window_base.h"
#include "widgets/backdrop.h"
#include "widgets/colour_widget.h"
#include "widgets/image_widget.h"
#include "widgets/rounded_rect_widget.h"
#include "widgets/widget.h"

namespace {

CWidget* NewPaneWidget(uint32_t kind, int32_t id) {
  switch (kind) {
    case CLM2Pane::kKindWidget: return CWidget::NewFromResId(id, nullptr, nullptr);
    case CLM2Pane::kKindColour: return CCoWidget::NewFromResId(id, nullptr, nullptr);
    case CLM2Pane::kKindImage: return CImWidget::NewFromResId(id, nullptr, nullptr);
    case CLM2Pane::kKindRoundedRect: return CRoRectWidget::NewFromResId(id, nullptr, nullptr);
    default: return nullptr;
  }
}

CBackdrop* BackdropOf(CWidget* widget) { return widget ? dynamic_cast<CBackdrop*>(widget->GetRoot()) : nullptr; }

}  // namespace

CLM2Pane::CLM2Pane(int32_t resource_id, int32_t tab_child_id, uint32_t kind, int32_t modal)
    : resource_id_(resource_id), tab_child_id_(tab_child_id), kind_(kind), modal_(modal) {}

gResult CLM2Pane::Create(gCCmdTarget* owner, CWidget* host) {
  owner_ = owner;
  if (!host) {
    CWindowBase* window = GetMainWindow();
    host = window ? dynamic_cast<CWidget*>(window->GetBackdrop()) : nullptr;
  }
  if (resource_id_ == -1 || !host) return kResultResourceNotFound;
  CWidget* widget = NewPaneWidget(kind_, resource_id_);
  if (!widget) return kResultResourceNotFound;
  const gResult result = host->AddChild(widget, 0);
  if (result != kResultSuccess) {
    delete widget;
    return result;
  }
  widget_ = widget;
  if (tab_child_id_ != -1) {
    tab_widget_ = widget->FindChildById(tab_child_id_);
    if (!tab_widget_ || tab_widget_ == widget) return kResultResourceNotFound;
  }
  return Build();
}

gResult CLM2Pane::ShowPopup(int32_t, int32_t refresh, int64_t, gCCmdTarget* owner) {
  if (!widget_) return kResultHandled;
  if (widget_->IsVisible()) return kResultSuccess;
  if (owner) owner_ = owner;
  widget_->BringToFront(0);
  widget_->SetVisible(1, refresh);
  if (modal_) {
    if (CBackdrop* backdrop = BackdropOf(widget_)) return backdrop->PushModal(widget_);
  }
  return kResultSuccess;
}

gResult CLM2Pane::HidePopup(int32_t, int32_t refresh, int64_t) {
  if (!widget_) return kResultHandled;
  if (!widget_->IsVisible()) return kResultSuccess;
  if (modal_) {
    if (CBackdrop* backdrop = BackdropOf(widget_)) {
      while (backdrop->GetModalCount() > 0) {
        const bool ours = backdrop->GetModalTop() == widget_;
        backdrop->PopModal();
        if (ours) break;
      }
    }
  }
  widget_->SetVisible(0, refresh);
  return kResultSuccess;
}

gResult CLM2Pane::SetOpen(int32_t open, int32_t) {
  is_open_ = open;
  if (!widget_) return kResultSuccess;
  const CPointF target = open ? open_position_ : closed_position_;
  CWidgetLayout* layout = widget_->GetLayout();
  bool moved = false;
  if (open_position_.x != closed_position_.x) {
    layout->xpos = target.x;
    moved = true;
  }
  if (open_position_.y != closed_position_.y) {
    layout->ypos = target.y;
    moved = true;
  }
  return moved ? widget_->Layout(1) : kResultSuccess;
}

gResult CLM2Pane::HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) {
  return OnMessage(id, sender, data, set);
}
