// The colour picker's drags on the wheel and the strip, and its mode menu.

#include <algorithm>

#include "app/root_backdrop.h"
#include "foundation/command_messages.h"
#include "panes/button.h"
#include "panes/popup_manager.h"
#include "panes/popup_menu.h"
#include "platform/app_base.h"
#include "setup_panes/colour_picker.h"
#include "widgets/backdrop.h"
#include "widgets/image_widget.h"

// Both press callbacks store the pressed widget in `taken` and run TrackDrag, which stays inside
// the callback until the button is up or a send fails, editing colour_ in place and sending it to
// the core. The menu works in two steps: OpenModeMenu collects the greyed and ticked rows and
// opens the menu with the picker as its owner; OnModeMenuItem later turns the reported row into a
// SetMode call or a flipped tracing setting.
gResult CColPick::OnWheelPress(void* pane, CWidget* widget, intptr_t* taken, CPoint*) {
  *taken = reinterpret_cast<intptr_t>(widget);
  auto* picker = static_cast<CColPick*>(pane);
  return picker->TrackDrag(picker->wheel_widget_, true);
}

gResult CColPick::OnStripPress(void* pane, CWidget* widget, intptr_t* taken, CPoint*) {
  *taken = reinterpret_cast<intptr_t>(widget);
  auto* picker = static_cast<CColPick*>(pane);
  return picker->TrackDrag(picker->strip_widget_, false);
}

gResult CColPick::TrackDrag(CWidget* widget, bool wheel) {
  CAppBase* app = CAppBase::GetApp();
  if (!app || !widget) return kResultSuccess;
  // The pressed widget is held on the modal stack, heartbeats going on, for the whole loop.
  auto* backdrop = dynamic_cast<CBackdrop*>(widget->GetRoot());
  // Remembered so that PopModal runs only for a push that succeeded; otherwise it would take off
  // an entry this loop never added.
  const bool pushed = backdrop && backdrop->PushModalKeepHeartbeat(widget) == kResultSuccess;
  // No clamped point can equal (-1, -1), so the first pass picks a colour even when the pointer
  // never moves.
  CPoint last(-1, -1);
  gResult result = kResultSuccess;
  do {
    app->TickOnce();
    CPoint point = app->GetMousePosition();
    widget->ScreenToLocal(point);
    // A pointer dragged off the widget keeps picking along its edge: at width 200, x = 250 becomes
    // 199 and x = -5 becomes 0. The inner max keeps the upper bound from falling below 0, which
    // std::clamp requires.
    point.x = std::clamp(point.x, 0, std::max(widget->GetWidth() - 1, 0));
    point.y = std::clamp(point.y, 0, std::max(widget->GetHeight() - 1, 0));
    if (point != last) {
      if (wheel) {
        PickOnWheel(wheel_mode_, widget->GetWidth(), widget->GetHeight(), point, &colour_);
      } else {
        PickOnStrip(wheel_mode_, widget->GetHeight(), point.y, &colour_);
        app->TickOnce();
      }
      last = point;
    }
    result = SendToCore(MsgColourChanged, this, colour_.word);
  } while (result == kResultSuccess && app->IsPrimaryButtonHeld());
  if (pushed) backdrop->PopModal();
  return result;
}

gResult CColPick::OpenModeMenu() {
  // One slot for the tracing row, and two for the ticks of the tracing row and the current mode; a
  // further row that can be disabled or ticked needs a larger array.
  int32_t disabled_items[1];
  int32_t checked_items[2];
  CIdList disabled{disabled_items, 0};
  CIdList checked{checked_items, 0};
  if (!HasTracingImage()) disabled_items[disabled.count++] = kTracingColourItem;
  if (QueryTracingSetting() != 0) checked_items[checked.count++] = kTracingColourItem;
  checked_items[checked.count++] = kFirstModeItem + wheel_mode_;
  CWidget* button = mode_button_ ? mode_button_->GetWidget() : nullptr;
  auto* root = dynamic_cast<CGSBBackdrop*>(widget_ ? widget_->GetRoot() : nullptr);
  auto* manager = root ? dynamic_cast<CLM2PopupManager*>(root->GetPane(CStartPane::kPopupManager)) : nullptr;
  if (!button || !manager) return kResultSuccess;
  // The frame is in the parent's coordinates, so the parent, not the button, converts the corner
  // to root coordinates.
  CPoint anchor(button->GetFrame().right, button->GetFrame().top);
  if (CWidget* parent = button->GetParent()) parent->LocalToRoot(anchor);
  return manager->OpenMenu(kModeListId, 0, CLM2PopupManager::kBottomRight, &disabled, &checked, anchor.x, anchor.y,
                           this);
}

gResult CColPick::OnModeMenuItem(CLM2PopupMenu* menu, int64_t data) {
  // The row ids have their top bit set and are negative as int32_t; narrowing first lets them
  // match whether the 64-bit value was sign-extended or zero-extended.
  const auto value = static_cast<int32_t>(data);
  if (!menu || value == -1) return kResultSuccess;
  CAppBase* app = CAppBase::GetApp();
  if (!app) return kResultSuccess;
  // Only the mode menu's own choices count: other menus report to their owners too.
  gCString name;
  app->GetString(name, static_cast<uint32_t>(kModeListId), 0);
  if (menu->GetName() != name) return kResultSuccess;
  if (value >= kFirstModeItem && value < kFirstModeItem + kWheelModeCount) {
    SetMode(value - kFirstModeItem);
    return kResultSuccess;
  }
  if (value != kTracingColourItem) return kResultSuccess;
  // The setting is asked for again at the time of the choice, not remembered from when the menu
  // opened: 0 becomes 1, anything else 0. If the query fails, nothing is sent.
  int32_t setting = 0;
  const gResult asked = QueryCore(MsgTracingSetting, this, PointerToMessageData(&setting));
  if (asked != kResultSuccess) return asked;
  return SendTracingSetting(setting == 0 ? 1 : 0);
}
