/*
 * Lets the user pick a tool and its size. Build turns the resource's children into buttons and a
 * preview canvas; after that OnMessage drives the pane. Clicks and presses go out to the core as
 * MsgSelectTool or MsgToolSize, and the sample, percentage and highlight are redrawn when those
 * messages arrive in OnMessage. Presses on the sample and on the step buttons run their own loops
 * until the primary button is released, with the pressed widget modal meanwhile. The step buttons
 * share tool_buttons_ with the tool buttons, so loops over that list tell them apart by control
 * id.
 */
#include "panes/tool_picker.h"

#include <algorithm>
#include <cmath>

#include "app/backbone.h"
#include "app/root_backdrop.h"
#include "foundation/command_messages.h"
#include "host/clock.h"
#include "paint/canvas/proxy_canvas.h"
#include "panes/button.h"
#include "panes/string_prompt_setup.h"
#include "platform/app_base.h"
#include "platform/pen_input.h"
#include "platform/window_base.h"
#include "tools/tool_base.h"
#include "widgets/text_widget.h"
#include "widgets/time_track.h"

namespace {

// Tool id by button index. Buttons 3, 5, 6 and 7 carry the airbrush, tube, roller and glitter.
constexpr int32_t kToolByButton[CLM2ToolPicker::kToolButtonCount] = {4900, 4901, 4905, 4914, 4903, 4908,
                                                                     4915, 4913, 4909, 4904, 4902, 4906};
// A tool button whose tool the core lacks rests at this opacity (about 40 %).
constexpr float kDisabledOpacity = 100.0f;
// The step buttons' repeat: the first pause, the pause that follows it, and how much each
// following pause shortens.
constexpr float kFirstRepeatMs = 340.0f;
constexpr float kRepeatDelayMs = 260.0f;
constexpr float kRepeatSpeedUpMs = 20.0f;

// The mouse position is in screen coordinates; the result is relative to the widget, so positions
// from successive calls can be compared while it stays in place.
CPoint PointerInWidget(CWidget* widget) {
  CAppBase* app = CAppBase::GetApp();
  CPoint point = app ? app->GetMousePosition() : CPoint();
  return widget->ScreenToLocal(point);
}

void* MainWindowHandle() { return GetMainWindow(); }

// Drags and steps never push a size past 1, nor lower one that was above 1 at the press.
float ClampStep(float value, float size_at_press) { return std::clamp(value, 0.0f, std::max(1.0f, size_at_press)); }

}  // namespace

CLM2ToolPicker::CLM2ToolPicker() : CLM2Pane(kResourceId, kTabId, kKindWidget, 0) {
  SetPositions({-3.0f, -3.0f}, {-133.0f, -133.0f});
}

// Only the button objects and the canvas belong to the pane. preview_widget_ and size_text_ point
// into the widget tree and are not deleted here.
CLM2ToolPicker::~CLM2ToolPicker() {
  for (int32_t i = 0; i < tool_buttons_.GetCount(); ++i) delete tool_buttons_[i];
  for (int32_t i = 0; i < other_buttons_.GetCount(); ++i) delete other_buttons_[i];
  delete preview_canvas_;
}

// The range check lets callers pass any control id minus kFirstToolButtonId: the size-up button
// gives 100775 - 100731 = 44 and so -1, as does the -1 that OnMessage uses for a foreign sender.
int32_t CLM2ToolPicker::ToolForButton(int32_t index) {
  return index >= 0 && index < kToolButtonCount ? kToolByButton[index] : -1;
}

// The inverse of ToolForButton, by linear search: 4905 stands third in the table and gives 2.
int32_t CLM2ToolPicker::ButtonForTool(int32_t tool_id) {
  const int32_t* end = kToolByButton + kToolButtonCount;
  const int32_t* found = std::find(kToolByButton, end, tool_id);
  return found == end ? -1 : static_cast<int32_t>(found - kToolByButton);
}

// The list owns the button once Append succeeds; until then each failure deletes it here. As an
// optional button may be dropped with a success result, a position in tool_buttons_ need not equal
// the button's index, and callers must go by GetControlId.
gResult CLM2ToolPicker::AddButton(int32_t id, CArrayT<CLM2Button*>* list, bool required) {
  CWidget* child = widget_->FindChildById(id);
  if (!child) return kResultResourceNotFound;
  auto* button = new CLM2Button();
  const gResult built = button->Attach(child, this, id, nullptr);
  if (built != kResultSuccess) {
    delete button;
    return required ? built : kResultSuccess;
  }
  if (list->Append(button) != kResultSuccess) {
    delete button;
    return kResultCreateObject;
  }
  return kResultSuccess;
}

// Stops at the first error. DisableAbsentTools comes last because it walks the finished button
// list.
gResult CLM2ToolPicker::Build() {
  gResult result = kResultSuccess;
  for (int32_t i = 0; i < kToolButtonCount; ++i) {
    if ((result = AddButton(kFirstToolButtonId + i, &tool_buttons_, false)) != kResultSuccess) return result;
  }
  if ((result = AddButton(kPreviewId, &other_buttons_, true)) != kResultSuccess) return result;
  preview_widget_ = widget_->FindChildById(kPreviewId);
  size_text_ = dynamic_cast<CTxWidget*>(widget_->FindChildById(kSizeTextId));
  if (!size_text_) return kResultResourceNotFound;
  // Frees the canvas of an earlier call before the pointer is replaced. If a later step fails, the
  // new canvas stays in the member and the destructor frees it.
  delete preview_canvas_;
  preview_canvas_ = new CProxyCanvas();
  preview_canvas_->SetPreviewKind(1);
  if ((result = preview_canvas_->CreateFlatGrain()) != kResultSuccess) return result;
  if ((result = preview_canvas_->AttachWidget(preview_widget_)) != kResultSuccess) return result;
  // These join tool_buttons_ although they select no tool; their ids fall outside the tool table,
  // so ToolForButton answers -1 for them.
  for (int32_t id : {kSizeUpId, kSizeDownId}) {
    if ((result = AddButton(id, &tool_buttons_, false)) != kResultSuccess) return result;
  }
  DisableAbsentTools();
  return kResultSuccess;
}

// If the core gives no list, the buttons stay as they are. The list is only read here and remains
// the core's.
void CLM2ToolPicker::DisableAbsentTools() {
  CToolList* tools = nullptr;
  if (QueryCore(MsgGetToolList, this, PointerToMessageData(&tools)) != kResultSuccess || !tools) return;
  for (int32_t i = 0; i < tool_buttons_.GetCount(); ++i) {
    CLM2Button* button = tool_buttons_[i];
    const int32_t tool = ToolForButton(button->GetControlId() - kFirstToolButtonId);
    // Skips the two size steps, which UpdateSizeControls enables and disables instead.
    if (tool < 0) continue;
    bool present = false;
    for (int32_t t = 0; t < tools->GetCount() && !present; ++t) present = (*tools)[t] && (*tools)[t]->GetToolId() == tool;
    if (present) continue;
    button->Enable(0, 0, 0);
    // The hover step holds the dimmed look; a disabled button never follows the pointer.
    if (auto* step = dynamic_cast<CTimeStep*>(button->GetWidget()->GetTimeStep(0))) {
      step->SetTarget(kDisabledOpacity);
      step->JumpTo(kDisabledOpacity);
    }
    // Set on the widget as well, so that a button without a time step in slot 0 is dimmed too.
    button->GetWidget()->SetOpacity(static_cast<int32_t>(kDisabledOpacity), 0);
  }
}

gResult CLM2ToolPicker::HighlightTool(int32_t tool_id) {
  const int32_t index = ButtonForTool(tool_id);
  for (int32_t i = 0; i < tool_buttons_.GetCount(); ++i) {
    CLM2Button* button = tool_buttons_[i];
    // A disabled button is left alone, since StopAnimation could release the dimmed look that
    // DisableAbsentTools gave it.
    if (!button->IsEnabled()) continue;
    if (index >= 0 && button->GetControlId() == kFirstToolButtonId + index) {
      button->Highlight(1, 1, 0);
    } else {
      button->StopAnimation();
    }
  }
  widget_->Refresh();
  return kResultSuccess;
}

// Paints the sample with the backdrop's refresh suspended, then refreshes the widget once if
// asked. With `present` 0 the caller has to refresh, as HighlightTool does at the end of a tool
// change.
gResult CLM2ToolPicker::RefreshPreview(int32_t present) {
  if (!preview_canvas_ || !preview_widget_) return kResultResourceNotFound;
  CBackdrop* backdrop = Backdrop();
  const int32_t suspended = backdrop ? backdrop->IsRefreshSuspended() : 0;
  if (backdrop) backdrop->SetRefreshSuspended(1);
  const gResult result = preview_canvas_->PaintSample(present);
  // Puts back the former state instead of 0, so a suspension begun by a caller survives, and does
  // so before the error return.
  if (backdrop) backdrop->SetRefreshSuspended(suspended);
  if (result != kResultSuccess) return result;
  if (present) preview_widget_->Refresh();
  return kResultSuccess;
}

gCString CLM2ToolPicker::SizeText(float value) {
  // 0.375 becomes 37.5 and rounds to 38; 0.004 rounds to 0 and is raised to 1.
  const int32_t percent = std::max(1, static_cast<int32_t>(std::lround(value * 100.0f)));
  gCString text;
  text.SetInt(percent);
  text.Append(u"%");
  return text;
}

gResult CLM2ToolPicker::AskSize(float* value) { return QueryCore(MsgToolSize, this, PointerToMessageData(value)); }

// The message carries the address of this call's own copy, which is gone once the call returns, so
// a receiver must read it at once.
gResult CLM2ToolPicker::SendSize(float value) { return SendToCore(MsgToolSize, this, PointerToMessageData(&value)); }

gResult CLM2ToolPicker::ShowToolSize(float value, int32_t present) {
  // The exact comparison works because callers pass the literal -1.0f; AskSize then overwrites it
  // with the real size.
  if (value == -1.0f) {
    const gResult asked = AskSize(&value);
    if (asked != kResultSuccess) return asked;
  }
  if (!size_text_) return kResultResourceNotFound;
  const gResult set = size_text_->SetTextString(SizeText(value), 0, 0);
  if (set != kResultSuccess) return set;
  return size_text_->RefreshEffects(present);
}

// Only the number of records matters here. The query hands the records over, so they are deleted
// before the list is freed; if it yields none, the tool counts as having no settings.
gResult CLM2ToolPicker::UpdateSizeControls() {
  CToolPropertyList list;
  QueryCore(MsgGetToolControls, this, PointerToMessageData(&list));
  const int32_t has_settings = list.GetCount() > 0 ? 1 : 0;
  for (int32_t i = 0; i < list.GetCount(); ++i) delete list[i];
  list.Free();
  if (size_text_) size_text_->SetVisible(has_settings, 0);
  for (int32_t i = 0; i < tool_buttons_.GetCount(); ++i) {
    const int32_t id = tool_buttons_[i]->GetControlId();
    if (id == kSizeUpId || id == kSizeDownId) tool_buttons_[i]->Enable(has_settings, 1, 0);
  }
  return kResultSuccess;
}

int32_t CLM2ToolPicker::TypedPercent(const gCString& text) {
  if (!text.IsInteger()) return -1;
  if (text.GetChar(0) == u'-') return 0;
  // Saturates instead of wrapping: a number too long for 32 bits is simply too large.
  int32_t percent = 0;
  // Stopping above 500 keeps the number at 5009 or less: "99999" ends at 999 after three digits
  // and is then cut to 500, while "250" passes unchanged.
  for (int32_t i = 0; i < text.GetLength() && percent <= kMaxTypedPercent; ++i)
    percent = percent * 10 + (text.GetChar(i) - u'0');
  return std::min(percent, kMaxTypedPercent);
}

// Only opens the prompt; the typed text comes back to this pane as MsgStringEntered. Without a
// prompt pane the click does nothing.
gResult CLM2ToolPicker::PromptSize(float size) {
  auto* backdrop = dynamic_cast<CGSBBackdrop*>(Backdrop());
  CBackdropPane* prompt = backdrop ? backdrop->GetPane(CStartPane::kTextPrompt) : nullptr;
  if (!prompt) return kResultSuccess;
  CRect frame = preview_widget_->GetFrame();
  // The frame is in the parent's coordinates, so the parent converts its centre to root
  // coordinates for the popup.
  CPoint centre((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
  if (CWidget* parent = preview_widget_->GetParent()) parent->LocalToRoot(centre);
  gCString initial;
  initial.SetInt(static_cast<int32_t>(std::lround(size * 100.0f)));
  CStringPromptSetup setup(kSizePromptStringId, centre.x, centre.y, initial, 1, gCString());
  return prompt->ShowPopup(1, 1, PointerToMessageData(&setup), this);
}

// Each size is worked out from the size at the press, not from the last one sent, so rounding does
// not add up and dragging back restores the size. Pressed at x 100 with size 0.5, the drag starts
// at 103; at 110 it has (110 - 103) / 2 = 3 steps and sends 0.62.
gResult CLM2ToolPicker::TrackPreviewDrag() {
  float size = 0.0f;
  gResult result = AskSize(&size);
  if (result != kResultSuccess) return result;
  CBackdrop* backdrop = Backdrop();
  CAppBase* app = CAppBase::GetApp();
  if (!backdrop || !app || !preview_widget_) return kResultSuccess;
  const int32_t x0 = PointerInWidget(preview_widget_).x;
  backdrop->PushModal(preview_widget_);
  bool dragging = false;
  int32_t start = x0;
  int32_t last = x0;
  while (app->IsPrimaryButtonHeld()) {
    app->TickOnce();
    const int32_t x = PointerInWidget(preview_widget_).x;
    if (!dragging) {
      if (x >= x0 - kClickSlop && x <= x0 + kClickSlop) continue;
      dragging = true;
      // Counting from here rather than from x0 keeps the size from jumping when the drag begins.
      start = last = x;
      continue;
    }
    if (x == last) continue;
    last = x;
    const int32_t steps = (x - start) / kDragPixelsPerStep;
    if ((result = SendSize(ClampStep(size + static_cast<float>(steps) * kDragStep, size))) != kResultSuccess) break;
  }
  // A failed send leaves the loop by break, so the modal widget is popped on that path too.
  backdrop->PopModal();
  if (result != kResultSuccess) return result;
  return dragging ? kResultSuccess : PromptSize(size);
}

// Steps once at the start of the hold and then each time the track runs out. The size is asked
// only once; after that `value` follows the steps the core accepted.
gResult CLM2ToolPicker::RepeatSizeStep(int32_t up, CWidget* button) {
  float value = 0.0f;
  const gResult asked = AskSize(&value);
  if (asked != kResultSuccess) return asked;
  CBackdrop* backdrop = Backdrop();
  CAppBase* app = CAppBase::GetApp();
  if (!backdrop || !app || !button) return kResultSuccess;
  const float at_press = value;
  const float step = up ? kRepeatStep : -kRepeatStep;
  CTimeTrack track(0.0f, 1.0f, kFirstRepeatMs, 0.0f, CTimeTrack::kOnce, 0);
  float delay = kRepeatDelayMs;
  bool first = true;
  backdrop->PushModal(button);
  while (app->IsPrimaryButtonHeld()) {
    app->TickOnce();
    if (!first && !(track.running && track.GetValue() >= 1.0f)) continue;
    const float next = ClampStep(value + step, at_press);
    if (SendSize(next) == kResultSuccess) {
      value = next;
      if (!first) {
        // The delay is shortened before it is used, so the pauses run 340, 240, 220 ms and so on;
        // the test keeps it from going below 0.
        if (delay >= kRepeatSpeedUpMs) delay -= kRepeatSpeedUpMs;
        track.duration = delay;
      }
      track.Restart();
    }
    first = false;
  }
  backdrop->PopModal();
  return kResultSuccess;
}

gResult CLM2ToolPicker::OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) {
  auto* control = dynamic_cast<CLM2Control*>(sender);
  // Stays -1 unless the sender is a control of this pane, so the id comparisons below also check
  // for a null or foreign sender.
  const int32_t control_id = control && control->GetOwner() == this ? control->GetControlId() : -1;
  switch (id) {
    case MsgPressureBias:
    case MsgToolValue2:
    case MsgToolSettingsChanged:
      if (set) RefreshPreview(1);
      return kResultSuccess;
    case MsgToolSize:
      if (set && data) {
        RefreshPreview(1);
        ShowToolSize(*MessageDataToPointer<float>(data), 1);
      }
      return kResultSuccess;
    case MsgSelectTool:
      // The canvas must get the new tool before RefreshPreview paints with it. The calls up to
      // HighlightTool do not present, because its final refresh shows all the changes together.
      if (preview_canvas_) preview_canvas_->HandleMessage(id, sender, data, set);
      RefreshPreview(0);
      UpdateSizeControls();
      ShowToolSize(-1.0f, 0);
      return HighlightTool(static_cast<int32_t>(data));
    case MsgControlPress:
      if (control_id == kPreviewId) {
        TrackPreviewDrag();
        return kResultHandled;
      }
      if (control_id == kSizeUpId || control_id == kSizeDownId) {
        RepeatSizeStep(control_id == kSizeUpId ? 1 : 0, control->GetWidget());
        return kResultHandled;
      }
      return kResultSuccess;
    case MsgControlClick: {
      const int32_t tool = ToolForButton(control_id - kFirstToolButtonId);
      // A tool of 0 or more implies a control of this pane, so `control` is not null here.
      if (tool < 0 || !control->IsEnabled()) return kResultSuccess;
      return SendToCore(MsgSelectTool, this, tool);
    }
    case MsgControlHover:
    case MsgControlLeave:
      // Press-and-hold is off while the pointer is over a step button, which is held down to
      // repeat, and on again once it leaves.
      if (control_id == kSizeUpId || control_id == kSizeDownId)
        EnablePenPressAndHold(MainWindowHandle(), &press_and_hold_atom_, id == MsgControlLeave ? 1 : 0);
      return kResultSuccess;
    case MsgQueryCursor:
      if (data && preview_widget_ && sender == preview_widget_) *MessageDataToPointer<int32_t>(data) = kPreviewCursor;
      return kResultSuccess;
    case MsgStringEntered: {
      const int32_t percent = data ? TypedPercent(*MessageDataToPointer<gCString>(data)) : -1;
      if (percent < 0) return kResultSuccess;
      // A typed size may exceed 1, unlike a drag: "250" sends 2.5. Text that is no integer sends
      // nothing.
      return SendSize(static_cast<float>(percent) / 100.0f);
    }
    default:
      return kResultSuccess;
  }
}
