/*
 * Binds a control to one widget and one owner, and keeps a table of the callbacks it installs.
 * Attach has to come first, because the hook functions and LabelFromResourceId use widget_ without
 * testing it. Hooks go in through HookPress and HookHeartbeat, which record them with Remember,
 * and the destructor walks that record to take them out.
 */
#include "panes/control.h"

#include "platform/app_base.h"
#include "widgets/text_widget.h"
#include "widgets/widget.h"

gResult CLM2Control::Attach(CWidget* widget, gCCmdTarget* owner, int32_t id, const void* build_argument) {
  if (!widget || !owner) return kResultResourceNotFound;
  widget_ = widget;
  owner_ = owner;
  control_id_ = id == -1 ? widget->GetId() : id;
  // The widget, owner and id are set before this call because Build may hook callbacks or notify.
  // They stay bound even if Build fails.
  return Build(build_argument);
}

gResult CLM2Control::HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) {
  const gResult result = OnMessage(id, sender, data, set);
  return result == kResultHandled ? kResultSuccess : result;
}

gResult CLM2Control::Notify(uint32_t id, int64_t data) {
  return owner_ ? owner_->HandleMessage(id, this, data, 1) : kResultSuccess;
}

gResult CLM2Control::LabelFromResourceId(int32_t label_id) {
  auto* label = dynamic_cast<CTxWidget*>(widget_->FindChildById(label_id));
  CAppBase* app = CAppBase::GetApp();
  if (!label || !app) return kResultSuccess;
  gCString text;
  app->GetString(text, static_cast<uint32_t>(widget_->GetId()), 0);
  if (text.GetChar(0) == u'%' && text.GetChar(1) == u'%') return kResultSuccess;
  return label->SetTextString(text, 1, 0);
}

CLM2Control::~CLM2Control() {
  for (int32_t i = 0; i < hook_count_; ++i) {
    // A callback that has since been replaced by another function is left in place.
    if (!widget_ || widget_->GetCallback(hooks_[i].index) != hooks_[i].function) continue;
    switch (hooks_[i].index) {
      case kCallbackLButtonDown: widget_->SetLButtonDownCallback(nullptr, nullptr); break;
      case kCallbackRButtonDown: widget_->SetRButtonDownCallback(nullptr, nullptr); break;
      default: widget_->SetHeartbeatCallback(nullptr, nullptr); break;
    }
  }
}

// Hooking the same index again replaces its entry, so the limit of kMaxHooks counts different
// indexes, not calls.
void CLM2Control::Remember(int32_t index, CWidgetCallbackFn function) {
  for (int32_t i = 0; i < hook_count_; ++i) {
    if (hooks_[i].index == index) {
      hooks_[i].function = function;
      return;
    }
  }
  if (hook_count_ < kMaxHooks) hooks_[hook_count_++] = {index, function};
}

void CLM2Control::HookPress(int32_t index, CWidgetPointCallback function) {
  if (index == kCallbackRButtonDown) {
    widget_->SetRButtonDownCallback(function, this);
  } else {
    widget_->SetLButtonDownCallback(function, this);
  }
  Remember(index, reinterpret_cast<CWidgetCallbackFn>(function));
}

void CLM2Control::HookHeartbeat(CWidgetHeartbeatCallback function) {
  widget_->SetHeartbeatCallback(function, this);
  Remember(kCallbackHeartbeat, reinterpret_cast<CWidgetCallbackFn>(function));
}
