// The right half of the menu bar: the zoom group, the undo group and the window buttons; the zoom
// entry; the tab press that slides or drags the bar; the bar's place across backdrop resizes.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/root_backdrop.h"
#include "app/undo_manager.h"
#include "foundation/command_messages.h"
#include "host/keys.h"
#include "panes/button.h"
#include "panes/menu_bar.h"
#include "platform/app_base.h"
#include "widgets/backdrop.h"
#include "widgets/text_edit_widget.h"
#include "widgets/text_widget.h"

namespace {

// Builds the right half from the widgets found under the bar and answers its buttons.
// BuildRightSide places the window buttons inwards from the right end, puts the zoom group after
// the centre skin and fits the undo group into the gap between, so the later steps need the edges
// the earlier ones leave behind. Clicks go through OnButtonClick, which may start the zoom entry;
// a key or an outside press then ends it in EndZoomEntry. Dragging the tab and resizing the
// backdrop both move the bar through PlaceAt, which keeps it inside its parent.
constexpr int32_t kWindowButtonMargin = 12;
constexpr int32_t kButtonGap = 2;
constexpr int32_t kUndoDivider = 20;
// The pointer must pass this distance: 4 pixels is still a click, 5 is a drag.
constexpr int32_t kDragSlop = 4;
constexpr int32_t kTabSlop = 4;
constexpr float kZoomButtonHoverAlpha = 64.0f;
constexpr float kMinimumZoom = 0.05f;
constexpr float kMaximumZoom = 8.0f;
constexpr int32_t kCentred = 2;

// Rows that are one message to the core, its result the answer.
struct CButtonMessage {
  int32_t id;
  uint32_t message;
};
const CButtonMessage kButtonMessages[] = {
    {CLM2MenuBar::kZoomOut, MsgZoomOut},
    {CLM2MenuBar::kZoomIn, MsgZoomIn},
    {CLM2MenuBar::kUndoButton, MsgUndo},
    {CLM2MenuBar::kRedoButton, MsgRedo},
};

// Rounds to the nearest whole percent, so 0.667 gives 67, and leaves out the sign, which ShowZoom
// adds and the entry field goes without. The zoom has to be finite, which both callers check
// first, because lround has no defined result otherwise.
gCString Percent(float zoom) {
  char text[32];
  std::snprintf(text, sizeof text, "%d", static_cast<int32_t>(std::lround(zoom * 100.0f)));
  gCString out;
  out.SetAscii(text);
  return out;
}

CBackdrop* BackdropOf(CWidget* widget) { return widget ? dynamic_cast<CBackdrop*>(widget->GetRoot()) : nullptr; }

}  // namespace

CWidget* CLM2MenuBar::Child(int32_t id) const {
  CWidget* child = widget_->FindChildById(id);
  return child != widget_ ? child : nullptr;
}

gResult CLM2MenuBar::AddBarButton(CWidget* widget, int32_t id, float hover_alpha) {
  if (!widget) return kResultCreateObject;
  auto* control = new CLM2Button();
  if (!control) return kResultCreateObject;
  const gResult attached = control->Attach(widget, this, id, nullptr);
  // The control belongs to this method until it is in bar_controls_; a failure of either step
  // deletes it, and the caller sees the same code for both.
  if (attached != kResultSuccess || bar_controls_.Append(control) != kResultSuccess) {
    delete control;
    return kResultCreateObject;
  }
  if (hover_alpha > 0.0f) control->SetHoverAlpha(hover_alpha);
  return kResultSuccess;
}

gResult CLM2MenuBar::BuildRightSide() {
  const int32_t width = widget_->GetWidth();
  // Right edge of a centre skin centred in the bar: 200 wide in a bar of 1000, it ends at 200 +
  // 400 = 600.
  const int32_t centre_right = centre_skin_->GetWidth() + (width - centre_skin_->GetWidth()) / 2;
  gResult result = AddDivider(centre_right);
  if (result != kResultSuccess) return result;

  // The window buttons from the right end inwards.
  int32_t offset = kWindowButtonMargin;
  int32_t last_left = width;
  for (int32_t holder_id : {kCloseHolder, kMaximiseHolder, kMinimiseHolder}) {
    CWidget* holder = Child(holder_id);
    CWidget* button = holder && holder->GetChildCount() > 0 ? holder->GetChild(0) : nullptr;
    if (!button) return kResultCreateObject;
    // In a bar of 1000 with holders 24 wide the lefts are 964, 938 and 912. The last one stays in
    // last_left as the right limit for the undo group.
    last_left = width - offset - holder->GetWidth();
    holder->SetX(last_left, 0);
    offset += holder->GetWidth() + kButtonGap;
    if ((result = AddBarButton(button, -1, 0.0f)) != kResultSuccess) return result;
    if ((result = AddDivider(last_left - kButtonGap)) != kResultSuccess) return result;
  }

  CWidget* zoom = Child(kZoomGroup);
  CWidget* zoom_out = Child(kZoomOut);
  CWidget* zoom_in = Child(kZoomIn);
  CWidget* display = Child(kZoomDisplay);
  zoom_field_ = dynamic_cast<CTxEdWidget*>(Child(kZoomField));
  zoom_display_ = display && display->GetChildCount() > 0 ? dynamic_cast<CTxWidget*>(display->GetChild(0)) : nullptr;
  if (!zoom || !zoom_out || !zoom_in || !display || !zoom_field_ || !zoom_display_) return kResultCreateObject;
  zoom->SetX(centre_right, 0);
  if ((result = AddBarButton(zoom_out, kZoomOut, kZoomButtonHoverAlpha)) != kResultSuccess) return result;
  if ((result = AddBarButton(zoom_in, kZoomIn, kZoomButtonHoverAlpha)) != kResultSuccess) return result;
  if ((result = AddDivider(zoom->GetFrame().right)) != kResultSuccess) return result;
  if ((result = AddBarButton(display, kZoomDisplay, 0.0f)) != kResultSuccess) return result;
  zoom_field_->SetMessageCallback(OnZoomFieldMessage, this);
  zoom_field_->SetKeyDownCallback(OnZoomFieldKey, this);
  zoom_field_->SetJustification(kCentred, 1, 0);
  // A pen writes numbers into it, as into the numeric fields; a typed word still cancels.
  zoom_field_->SetPenNumberScope(1);

  // The undo group centred between the zoom group and the window buttons.
  CWidget* undo = Child(kUndoGroup);
  CWidget* undo_holder = Child(kUndoHolder);
  CWidget* redo_holder = Child(kRedoHolder);
  if (!undo || !undo_holder || !redo_holder || undo_holder->GetChildCount() == 0 || redo_holder->GetChildCount() == 0)
    return kResultCreateObject;
  const int32_t x1 = zoom->GetFrame().right + kButtonGap;
  // The middle of the gap less half the group: from 752 to 912 with a group 60 wide, 752 + 80 - 30
  // = 802.
  const int32_t x = x1 + (last_left - x1) / 2 - undo->GetWidth() / 2;
  undo->SetX(x, 0);
  if ((result = AddBarButton(undo_holder->GetChild(0), kUndoButton, 0.0f)) != kResultSuccess) return result;
  if ((result = AddBarButton(redo_holder->GetChild(0), kRedoButton, 0.0f)) != kResultSuccess) return result;
  for (int32_t divider : {x - kButtonGap, undo->GetFrame().right, x + kUndoDivider}) {
    if ((result = AddDivider(divider)) != kResultSuccess) return result;
  }
  UpdateUndoButtons(0);
  return kResultSuccess;
}

void CLM2MenuBar::UpdateUndoButtons(int32_t refresh) {
  for (int32_t i = 0; i < bar_controls_.GetCount(); ++i) {
    CLM2Button* control = bar_controls_[i];
    const int32_t id = control->GetControlId();
    if (id != kUndoButton && id != kRedoButton) continue;
    int32_t can = 0;
    QueryCore(id == kUndoButton ? MsgCanUndo : MsgCanRedo, this, PointerToMessageData(&can));
    control->Enable(can, 0, 0);
    // Enabled, the button rests at its normal look and glows on hover.
    if (!can) control->GetWidget()->SetOpacity(kDisabledOpacity, 0);
  }
  if (refresh) widget_->Refresh();
}

gResult CLM2MenuBar::OnButtonClick(CLM2Button* control) {
  if (!control) return kResultSuccess;
  const int32_t id = control->GetControlId();
  for (const CButtonMessage& row : kButtonMessages) {
    if (row.id == id) return SendToCore(row.message, this, 0);
  }
  CAppBase* app = CAppBase::GetApp();
  switch (id) {
    case kCloseButton:
      if (app) app->Quit();
      return kResultSuccess;
    case kMaximiseButton:
      if (CGSBBackdrop* root = CGSBBackdrop::GetMain()) root->ToggleMaximised();
      return kResultSuccess;
    case kMinimiseButton:
      if (app) app->MinimizeMainWindow();
      return kResultSuccess;
    case kZoomDisplay:
      return BeginZoomEntry();
    default:
      return kResultSuccess;
  }
}

gResult CLM2MenuBar::ShowZoom(int32_t refresh, float zoom) {
  if (!zoom_display_) return kResultSuccess;
  // The exact comparison works for the constant itself, passed on unchanged. The query then
  // overwrites it with the real zoom; a failed one leaves the old text in place.
  if (zoom == kAskCoreZoom) {
    const gResult asked = QueryCore(MsgCanvasZoom, this, PointerToMessageData(&zoom));
    if (asked != kResultSuccess) return asked;
  }
  if (!std::isfinite(zoom)) return kResultSuccess;
  const gResult shown = zoom_display_->SetTextString(Percent(zoom).Concat(gCString(u"%")), 1, 0);
  if (shown != kResultSuccess) return shown;
  // The text keeps its place centred in the display.
  if (CWidget* display = zoom_display_->GetParent())
    zoom_display_->SetX((display->GetWidth() - zoom_display_->GetWidth()) / 2, 0);
  if (refresh) zoom_display_->InvalidateArea(1);
  return kResultSuccess;
}

gResult CLM2MenuBar::BeginZoomEntry() {
  float zoom = 1.0f;
  QueryCore(MsgCanvasZoom, this, PointerToMessageData(&zoom));
  if (!std::isfinite(zoom)) zoom = 1.0f;
  zoom_field_->SetTextString(Percent(zoom), 1, 0);
  // Centred again for the new text's width.
  zoom_field_->SetJustification(kCentred, 1, 0);
  zoom_field_->SetVisible(1, 0);
  zoom_field_->BringToFront(0);
  // As the modal widget the field hears of presses outside it, which OnZoomFieldMessage turns into
  // a cancel.
  if (CBackdrop* backdrop = BackdropOf(widget_)) backdrop->PushModalKeepHeartbeat(zoom_field_);
  zoom_field_->TakeFocus(0);
  zoom_field_->SelectAll(1);
  return kResultSuccess;
}

gResult CLM2MenuBar::EndZoomEntry(int32_t accept) {
  gCString text;
  zoom_field_->GetTextString(text);
  text = text.Trimmed(gCString(u" "));
  float zoom = 1.0f;
  if (accept && (text.IsNumber() || text.IsInteger())) {
    // 150 gives 1.5, 2 is raised to 0.05 and 9999 is lowered to 8. Text that is no number turns
    // the acceptance into a cancel below.
    zoom = std::clamp(static_cast<float>(text.ToFloat() / 100.0), kMinimumZoom, kMaximumZoom);
  } else {
    accept = 0;
  }
  CBackdrop* backdrop = BackdropOf(widget_);
  // The earlier state is kept and put back at the end, so a suspension begun by someone else
  // outlasts this call.
  const int32_t suspended = backdrop ? backdrop->IsRefreshSuspended() : 0;
  if (backdrop) {
    backdrop->SetRefreshSuspended(1);
    // Popped just when the field is on top, so that another modal widget is not removed in its
    // place.
    if (backdrop->GetModalTop() == zoom_field_) backdrop->PopModal();
  }
  zoom_field_->SetVisible(0, 0);
  if (backdrop) backdrop->TakeFocus(0);
  if (accept) {
    SendToCore(MsgViewChanging, this, 0);
    SendToCore(MsgCanvasZoom, this, PointerToMessageData(&zoom));
    SendToCore(MsgViewChanging, this, 1);
  }
  if (backdrop) backdrop->SetRefreshSuspended(suspended);
  // Comes after the suspension is restored, so one repaint shows the hidden field and the new zoom
  // together.
  widget_->Refresh();
  return kResultSuccess;
}

gResult CLM2MenuBar::OnZoomFieldKey(void* user, CWidget* widget, intptr_t* taken, int32_t key) {
  auto* bar = static_cast<CLM2MenuBar*>(user);
  if (key == host::kVkTab || key == host::kVkReturn || key == host::kVkEscape) {
    *taken = reinterpret_cast<intptr_t>(widget);
    return bar->EndZoomEntry(key != host::kVkEscape ? 1 : 0);
  }
  return widget->OnKeyDown(taken, key);
}

gResult CLM2MenuBar::OnZoomFieldMessage(void* user, CWidget* widget, uint32_t id, gCCmdTarget* sender, int64_t data) {
  if (id == MsgModalClickOutside || id == MsgModalMClickOutside || id == MsgModalRClickOutside)
    return static_cast<CLM2MenuBar*>(user)->EndZoomEntry(0);
  return widget->HandleNotification(id, sender, data);
}

gResult CLM2MenuBar::OnTabPress(void* user, CWidget* widget, intptr_t* taken, CPoint*) {
  *taken = reinterpret_cast<intptr_t>(widget);
  return static_cast<CLM2MenuBar*>(user)->TrackTab(widget);
}

gResult CLM2MenuBar::TrackTab(CWidget* tab) {
  Nudge();
  CAppBase* app = CAppBase::GetApp();
  CBackdrop* backdrop = BackdropOf(tab);
  const int32_t press_x = app ? app->GetMousePosition().x : 0;
  int32_t last_x = press_x;
  bool dragging = false;
  // If the tab cannot become modal the loop is skipped and the press is treated as a click.
  if (app && backdrop && backdrop->PushModal(tab) == kResultSuccess) {
    while (app->IsPrimaryButtonHeld()) {
      app->TickOnce();
      const int32_t x = app->GetMousePosition().x;
      if (!dragging && std::abs(x - press_x) > kDragSlop) dragging = true;
      // Moves by the step since the last reading, which is tracked before the drag starts too.
      // Going 100, 104, 106 the bar moves 2 and not 6, so it does not jump when the slop is
      // passed.
      if (dragging && x != last_x) PlaceAt(widget_->GetFrame().left + (x - last_x), 1);
      last_x = x;
    }
    backdrop->PopModal();
  }
  if (!dragging) {
    // The tab's frame is in its parent's coordinates, so the screen position is converted through
    // the parent. A release off the tab toggles nothing and ends in Snap, as a drag does.
    CPoint point = app ? app->GetMousePosition() : CPoint();
    if (CWidget* parent = tab->GetParent()) parent->ScreenToLocal(point);
    const CRect& frame = tab->GetFrame();
    if (point.x >= frame.left - kTabSlop && point.x <= frame.right + kTabSlop && point.y >= frame.top - kTabSlop &&
        point.y <= frame.bottom + kTabSlop) {
      return SetOpen(IsOpen() ? 0 : 1, 1);
    }
  }
  return Snap();
}

void CLM2MenuBar::PlaceAt(int32_t x, int32_t refresh) {
  CWidget* parent = widget_->GetParent();
  if (!parent) return;
  // The lower bound is applied last, so a bar wider than its parent sits at 0: 1000 in 800 gives a
  // limit of -200, then 0.
  x = std::max(0, std::min(x, parent->GetWidth() - widget_->GetWidth()));
  widget_->SetX(x, refresh);
  // Both resting places take the new x and keep their own y; otherwise the next slide would head
  // back to the old x.
  SetPositions({static_cast<float>(x), GetClosedPosition().y}, {static_cast<float>(x), GetOpenPosition().y});
}

gResult CLM2MenuBar::OnBackdropResized(int32_t old_width, int32_t, int32_t refresh) {
  CWidget* parent = widget_ ? widget_->GetParent() : nullptr;
  if (!parent || old_width <= 0) return kResultSuccess;
  // The parent is expected to have its new width already. A bar 200 wide at 300 in a backdrop of
  // 1000 has its centre at 0.4 of the width; at 1600 that is 640, so the bar goes to 540.
  const double centre = widget_->GetFrame().left + widget_->GetWidth() / 2.0;
  const auto x = static_cast<int32_t>(std::lround(parent->GetWidth() * (centre / old_width))) - widget_->GetWidth() / 2;
  PlaceAt(x, refresh);
  return kResultSuccess;
}
