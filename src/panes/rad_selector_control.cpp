/*
 * A selector that picks one of several segments by a round wheel, by dragging on the picture area,
 * or from a pop-up list. wheel_ holds the current selection; the picture and the value sent
 * through NotifyValue follow it. A press on the wheel runs its own tracking loop, while a press on
 * the area is either a drag, which arrives in OnTextDrag, or a click, which opens the menu whose
 * choice returns through OnMessage. Segment index, image index and list row are the same number,
 * so the image list and the text list must be in segment order.
 */
#include "panes/rad_selector_control.h"

#include <algorithm>
#include <cmath>

#include "app/root_backdrop.h"
#include "foundation/command_messages.h"
#include "foundation/resources/resource_lists.h"
#include "foundation/timer.h"
#include "imaging/image_list.h"
#include "panes/popup_manager.h"
#include "panes/popup_menu.h"
#include "panes/rad_widget.h"
#include "platform/app_base.h"
#include "tools/tool_base.h"
#include "widgets/backdrop.h"
#include "widgets/text_widget.h"

// The wheel and the area hold callbacks that point to this control, so they are unhooked before it
// goes.
CLM3RadSelectorControl::~CLM3RadSelectorControl() {
  if (!widget_) return;
  UnhookChild(wheel_, WheelPress, WheelHeartbeat);
  UnhookChild(widget_->FindChildById(kPictureAreaId), TextPress, nullptr);
}

// The argument is a CToolProperty: first_id_ is the menu's text list (0 for no menu), count_ the
// number of segments and last_id_ the image list.
gResult CLM3RadSelectorControl::Build(const void* argument) {
  if (!argument) return kResultBadParameter;
  const auto* property = static_cast<const CToolProperty*>(argument);
  menu_list_id_ = property->first_id_;
  CImWidget* round = new CLM3RadWidget();
  const gResult added = AddRoundWidget(round);
  wheel_ = static_cast<CLM3RadWidget*>(round);
  if (added != kResultSuccess) return added;
  wheel_->SetLButtonDownCallback(WheelPress, this);
  wheel_->SetHeartbeatCallback(WheelHeartbeat, this);
  wheel_->SetSegmentCount(property->count_);
  InstallHoverStep(wheel_);
  CWidget* area = widget_->FindChildById(kPictureAreaId);
  if (area) area->SetLButtonDownCallback(TextPress, this);
  label_string_id_ = control_id_;
  gCString label;
  if (CAppBase* app = CAppBase::GetApp()) app->GetString(label, static_cast<uint32_t>(label_string_id_), 0);
  auto* label_widget = dynamic_cast<CTxWidget*>(widget_->FindChildById(kLabelId));
  // A string starting with two percent signs is not shown as a label; the widget then keeps the
  // text it had.
  if (label_widget && !(label.GetChar(0) == u'%' && label.GetChar(1) == u'%')) label_widget->SetTextString(label, 1, 0);
  widget_->SetWidth(label_widget && label_widget->GetWidth() > kMinimumWidth ? label_widget->GetWidth() : kMinimumWidth, 0);
  // The percentage widget has no use here. If it cannot be removed from its parent it is hidden
  // instead.
  if (CWidget* percent = widget_->FindChildById(kPercentId)) {
    CWidget* parent = percent->GetParent();
    if (!parent || parent->DeleteChild(percent, 0) != kResultSuccess) percent->SetVisible(0, 0);
  }
  if (area) AddPicture(property->last_id_);
  return kResultSuccess;
}

void CLM3RadSelectorControl::AddPicture(int32_t image_list_id) {
  // The picture keeps its cell's size, centred in the area: an image widget sized by the layout
  // would paint a blank picture of its own over the cell whenever the pane widens the area.
  auto* picture = new CImWidget();
  picture->GetLayout()->xcnt = 1;
  picture->GetLayout()->ycnt = 1;
  picture->SetVisible(1, 0);
  gCImageList* list = gCImageList::NewFromId(image_list_id, nullptr, nullptr);
  CWidget* area = widget_->FindChildById(kPictureAreaId);
  if (!list || picture->SetImageList(list) != kResultSuccess || area->AddChild(picture, 0) != kResultSuccess) {
    // Cleanup follows how far the setup got: the list is deleted here only if the picture did not
    // take it, and the picture only if the area did not. The list is tested first because that
    // test still reads the picture.
    if (picture->GetImageList() != list) delete list;
    if (!area || area->IndexOfChild(picture) < 0) delete picture;
    return;
  }
  ShowPicture(wheel_->GetSelected(), 0);
}

CImWidget* CLM3RadSelectorControl::Picture() const {
  CWidget* area = widget_ ? widget_->FindChildById(kPictureAreaId) : nullptr;
  // The picture is found as the area's first child, so nothing may be inserted before it.
  return area ? dynamic_cast<CImWidget*>(area->GetChild(0)) : nullptr;
}

void CLM3RadSelectorControl::ShowPicture(int32_t index, int32_t refresh) {
  CImWidget* picture = Picture();
  gCImageList* list = picture ? picture->GetImageList() : nullptr;
  // An index without an image leaves the previous picture showing.
  if (!list || index < 0 || index >= list->GetCount()) return;
  picture->SetImageListIndex(index, 1, refresh);
}

void CLM3RadSelectorControl::Choose(int32_t index, int32_t refresh) {
  wheel_->SetSelected(index, refresh);
  ShowPicture(wheel_->GetSelected(), refresh);
  // Choices by the user are announced; a value set through MsgSetControlValue is not, so its
  // sender gets no echo.
  NotifyValue(static_cast<float>(wheel_->GetSelected()));
}

gResult CLM3RadSelectorControl::OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) {
  if (id == MsgSetControlValue) {
    auto* value = MessageDataToPointer<float>(data);
    if (!wheel_) return kResultHandled;
    if (!value) return kResultBadParameter;
    if (!set) {
      *value = static_cast<float>(wheel_->GetSelected());
      return kResultSuccess;
    }
    // The value is a segment index carried as a float and is rounded to the nearest: 1.6 selects
    // segment 2.
    const int32_t n = static_cast<int32_t>(std::lround(*value));
    wheel_->SetSelected(n, 0);
    ShowPicture(n, 0);
    return kResultSuccess;
  }
  auto* menu = dynamic_cast<CLM2PopupMenu*>(sender);
  // Only a choice from a menu built on this control's own list counts; other messages pass with
  // success and no effect.
  if (id != MsgMenuItem || !menu || !wheel_ || menu_list_id_ == 0 || menu->GetListId() != menu_list_id_) return kResultSuccess;
  CTextList* list = GetTextListById(menu_list_id_, nullptr, nullptr);
  for (int32_t row = 0; list && row < list->GetRowCount(); ++row) {
    // The message carries the row's value, not its position. With row values 10, 20 and 30, data
    // 20 selects segment 1. The first match wins if values repeat.
    if (list->GetRowValue(row) != static_cast<int32_t>(data)) continue;
    Choose(row, 0);
    break;
  }
  return kResultSuccess;
}

gResult CLM3RadSelectorControl::WheelPress(void* control, CWidget* widget, intptr_t* taken, CPoint* point) {
  *taken = reinterpret_cast<intptr_t>(widget);
  static_cast<CLM3RadSelectorControl*>(control)->TrackWheel(*point);
  return kResultSuccess;
}

void CLM3RadSelectorControl::TrackWheel(CPoint press) {
  const int32_t first = wheel_->SegmentAt(press);
  // The press itself selects, before any movement, and a press on the segment already selected
  // sends no notice.
  if (first != wheel_->GetSelected()) {
    wheel_->SelectAt(press);
    ShowPicture(first, 0);
    NotifyValue(static_cast<float>(wheel_->GetSelected()));
  }
  CAppBase* app = CAppBase::GetApp();
  CBackdrop* backdrop = BackdropOf(wheel_);
  // The wheel is made modal for the length of the drag. Each path past this line must reach
  // PopModal, so a return added inside the loop would leave the wheel modal.
  if (!app || !backdrop || backdrop->PushModal(wheel_) != kResultSuccess) return;
  CPoint last = press;
  while (app->IsPrimaryButtonHeld()) {
    // The loop blocks its caller until the button is released; TickOnce keeps the application
    // running meanwhile.
    app->TickOnce();
    const CPoint point = PointerIn(wheel_);
    if (point == last) continue;
    last = point;
    // Positions off either end stick to the nearest segment: with 5 segments, 7 becomes 4 and -1
    // becomes 0.
    const int32_t segment = std::clamp(wheel_->SegmentAt(point), 0, wheel_->GetSegmentCount() - 1);
    if (segment == wheel_->GetSelected()) continue;
    wheel_->SetSelected(segment, 1);
    ShowPicture(segment, 0);
    NotifyValue(static_cast<float>(wheel_->GetSelected()));
  }
  backdrop->PopModal();
}

gResult CLM3RadSelectorControl::WheelHeartbeat(void*, CWidget* widget) {
  auto* wheel = static_cast<CLM3RadWidget*>(widget);
  auto* step = dynamic_cast<CTimeStep*>(widget->GetTimeStep(0));
  if (!step) return kResultSuccess;
  const bool over = IsRollover(widget);
  // The hovered segment is updated only while the pointer is over the wheel, so after it leaves
  // the last one stays marked while the highlight fades.
  if (over) {
    const int32_t segment = wheel->SegmentAt(PointerIn(widget));
    if (segment != wheel->GetHover()) wheel->SetHover(segment);
  }
  const int32_t level = HoverLevel(step, over);
  wheel->SetHoverAlpha(level);
  // The mark is dropped only once the fade has ended. Testing the target too keeps it during the
  // first beat of a fade in, when the level may still be 0.
  if (level == 0 && step->GetTarget() == 0.0f && wheel->GetHover() != -1) wheel->SetHover(-1);
  return kResultSuccess;
}

gResult CLM3RadSelectorControl::TextPress(void* control, CWidget* widget, intptr_t* taken, CPoint*) {
  auto* selector = static_cast<CLM3RadSelectorControl*>(control);
  *taken = reinterpret_cast<intptr_t>(widget);
  CLM3RadWidget* wheel = selector->wheel_;
  if (!wheel) return kResultSuccess;
  // Maps the selection onto 0 to 1 as the drag's starting value: segment 3 of 5 starts at 3 / 4 =
  // 0.75.
  const float start = static_cast<float>(wheel->GetSelected()) / static_cast<float>(wheel->GetSegmentCount() - 1);
  if (!selector->TrackTextPress(widget, start, 0.0f, 1.0f) && selector->menu_list_id_ != 0) selector->OpenMenu(widget);
  return kResultSuccess;
}

void CLM3RadSelectorControl::OnTextDrag(float value) {
  const int32_t count = wheel_->GetSegmentCount();
  // Splits 0 to 1 into equal parts, one per segment. With 5 segments 0.75 gives floor(3.75) = 3,
  // so a drag begins on the segment it started from; 1.0 gives 5 and is capped to 4.
  wheel_->SetSelected(std::min(static_cast<int32_t>(std::floor(value * static_cast<float>(count))), count - 1), 1);
  ShowPicture(wheel_->GetSelected(), 1);
  NotifyValue(static_cast<float>(wheel_->GetSelected()));
}

void CLM3RadSelectorControl::OpenMenu(CWidget* area) {
  CGSBBackdrop* backdrop = CGSBBackdrop::GetMain();
  auto* manager = backdrop ? dynamic_cast<CLM2PopupManager*>(backdrop->GetPane(CStartPane::kPopupManager)) : nullptr;
  if (!manager) return;
  CTextList* list = GetTextListById(menu_list_id_, nullptr, nullptr);
  int32_t checked_value = 0;
  CIdList checked;
  // The check mark is passed as the row's value, the same number OnMessage compares. A selection
  // beyond the list's rows opens the menu with nothing checked.
  if (list && wheel_->GetSelected() < list->GetRowCount()) {
    checked_value = list->GetRowValue(wheel_->GetSelected());
    // Points at a local variable, so the list is valid only until this method returns.
    checked.items = &checked_value;
    checked.count = 1;
  }
  const CPoint corner = TopLeftInBackdrop(area);
  manager->OpenMenu(menu_list_id_, 0, CLM2PopupManager::kTopLeft, nullptr, &checked, corner.x, corner.y, this);
}
