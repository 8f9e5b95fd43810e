/*
 * Runs a dial whose value lives in the pie widget; the percentage text is derived from it and must
 * be set again after each change. Build hooks the press and heartbeat callbacks, passing the
 * control as their user pointer. A press on the pie runs a modal loop in TrackPie until the button
 * is released, and a press on the text either drags the value or opens the string prompt, whose
 * answer comes back through OnMessage. User changes end in NotifyValue, but a value set by message
 * does not.
 */
#include "panes/radial_control.h"

#include <algorithm>
#include <cmath>

#include "app/root_backdrop.h"
#include "foundation/command_messages.h"
#include "foundation/timer.h"
#include "panes/disc_pixels.h"
#include "panes/pie_widget.h"
#include "panes/string_prompt_setup.h"
#include "platform/app_base.h"
#include "widgets/backdrop.h"
#include "widgets/text_widget.h"

namespace {

// The quarters of the range a pie drag visited last, by sequence number.
struct CQuarterRecord {
  uint64_t visited[4] = {};
  uint64_t counter = 0;
  bool first = true;
};

gCString AppString(uint32_t id) {
  gCString text;
  if (CAppBase* app = CAppBase::GetApp()) app->GetString(text, id, 0);
  return text;
}

// A text starting with two percent signs counts as not found, and Build then leaves the label as
// it was.
bool IsMissing(const gCString& text) { return text.GetChar(0) == u'%' && text.GetChar(1) == u'%'; }

// Rounds to the nearest whole percent, halves away from zero: 0.256 gives 26 and -0.125 gives -13.
int32_t Percent(float value) { return static_cast<int32_t>(std::lround(value * 100.0f)); }

}  // namespace

// The callbacks hold a pointer to this control, so they are taken off before it goes.
CLM2RadialControl::~CLM2RadialControl() {
  if (!widget_) return;
  UnhookChild(pie_, PiePress, PieHeartbeat);
  UnhookChild(widget_->FindChildById(kTextAreaId), TextPress, nullptr);
}

gResult CLM2RadialControl::Build(const void* argument) {
  CImWidget* round = new CLM2PieWidget();
  const gResult added = AddRoundWidget(round);
  pie_ = static_cast<CLM2PieWidget*>(round);
  if (added != kResultSuccess) return added;
  pie_->SetLButtonDownCallback(PiePress, this);
  // The heartbeat is only hooked when the hover step was installed, since PieHeartbeat reads its
  // level from that step.
  if (InstallHoverStep(pie_)) pie_->SetHeartbeatCallback(PieHeartbeat, this);
  if (CWidget* area = widget_->FindChildById(kTextAreaId)) area->SetLButtonDownCallback(TextPress, this);
  const int32_t label_id = argument ? *static_cast<const int32_t*>(argument) : 0;
  if (label_id != 0) {
    label_string_id_ = label_id;
    const gCString label = AppString(static_cast<uint32_t>(label_id));
    if (!IsMissing(label)) {
      if (auto* text = dynamic_cast<CTxWidget*>(widget_->FindChildById(kLabelId))) text->SetTextString(label, 1, 0);
    }
  }
  // The width follows the label, so this has to come after the label text is set.
  FitWidthToLabel();
  SetPercentText(0);
  return kResultSuccess;
}

void CLM2RadialControl::FitWidthToLabel() {
  CWidget* label = widget_->FindChildById(kLabelId);
  const int32_t width = label && label->GetWidth() > kMinimumWidth ? label->GetWidth() : kMinimumWidth;
  widget_->SetWidth(width, 0);
}

gResult CLM2RadialControl::SetLabel(const gCString& text, int32_t refresh) {
  auto* label = widget_ ? dynamic_cast<CTxWidget*>(widget_->FindChildById(kLabelId)) : nullptr;
  if (!label) return kResultSuccess;
  label->SetTextString(text, 1, 0);
  FitWidthToLabel();
  if (refresh) widget_->InvalidateArea(1);
  return kResultSuccess;
}

gResult CLM2RadialControl::SetBipolar(int32_t flag, int32_t refresh) {
  if (!pie_) return kResultSuccess;
  is_bipolar_ = flag ? 1 : 0;
  if (is_bipolar_) return pie_->SetRange(refresh, -1.0f, 1.0f);
  // The old value is read before the range narrows, as the new range could clamp a negative one to
  // 0. This way -0.4 becomes 0.4.
  const float previous = pie_->GetValue();
  pie_->SetRange(0, 0.0f, 1.0f);
  return pie_->SetValue(refresh, std::fabs(previous));
}

void CLM2RadialControl::SetPercentText(int32_t refresh) {
  auto* percent = widget_ && pie_ ? dynamic_cast<CTxWidget*>(widget_->FindChildById(kPercentId)) : nullptr;
  if (!percent) return;
  gCString text;
  text.SetInt(Percent(pie_->GetValue()));
  const gCString sign = AppString(kPercentText);
  // Only the first character of the string is used as the sign; an empty string leaves the bare
  // number.
  if (!sign.IsEmpty()) text.AppendChar(sign.GetChar(0));
  percent->SetTextString(text, 1, refresh);
}

gResult CLM2RadialControl::OnMessage(uint32_t id, gCCmdTarget*, int64_t data, int32_t set) {
  if (id == MsgSetControlValue) {
    auto* value = MessageDataToPointer<float>(data);
    if (!pie_) return kResultHandled;
    if (!value) return kResultBadParameter;
    // The same message writes or reads: with set the float goes into the pie, without a redraw or
    // a notification, otherwise the pie's value is stored through the pointer.
    if (set) {
      pie_->SetValue(0, *value);
      SetPercentText(0);
    } else {
      *value = pie_->GetValue();
    }
    return kResultSuccess;
  }
  if (id == MsgStringEntered) {
    const auto* text = MessageDataToPointer<gCString>(data);
    return text ? TakeEnteredText(*text) : kResultSuccess;
  }
  return kResultSuccess;
}

gResult CLM2RadialControl::TakeEnteredText(const gCString& text) {
  if (!pie_ || !text.IsInteger()) return kResultSuccess;
  // Out-of-range numbers are pulled to the nearest limit: 150 becomes 100, and -30 becomes 0
  // unless the dial is bipolar. Text that is not an integer changes nothing.
  const int32_t n = std::clamp(text.ToInt(), is_bipolar_ ? -100 : 0, 100);
  pie_->SetValue(1, static_cast<float>(n) / 100.0f);
  SetPercentText(1);
  return NotifyValue(pie_->GetValue());
}

gResult CLM2RadialControl::PiePress(void* control, CWidget*, intptr_t* taken, CPoint*) {
  auto* dial = static_cast<CLM2RadialControl*>(control);
  *taken = reinterpret_cast<intptr_t>(dial->pie_);
  dial->TrackPie();
  return kResultSuccess;
}

// Follows the pointer until the button is released, ticking the application itself meanwhile. The
// quarter record tells a drag through the whole range from a jump across the top gap, where the
// minimum and the maximum meet.
void CLM2RadialControl::TrackPie() {
  CAppBase* app = CAppBase::GetApp();
  CBackdrop* backdrop = BackdropOf(pie_);
  // PopModal below must match a successful PushModal, so a failed push leaves before the loop.
  if (!app || !backdrop || backdrop->PushModal(pie_) != kResultSuccess) return;
  CQuarterRecord record;
  const float low = pie_->GetMinimum();
  const float high = pie_->GetMaximum();
  bool have_last = false;
  CPoint last;
  while (app->IsPrimaryButtonHeld()) {
    app->TickOnce();
    const CPoint point = PointerIn(pie_);
    // A still pointer is skipped after the tick, so the application keeps running but the owner
    // gets no repeated values.
    if (have_last && point == last) continue;
    have_last = true;
    last = point;
    float value = pie_->ValueAtPoint(point);
    // The factor just under 4 keeps the top of the range in quarter 3. On a 0..1 dial 0.6 gives 2,
    // and 1.0 gives 3 rather than 4.
    int32_t quarter = static_cast<int32_t>(std::floor(std::clamp((value - low) / (high - low), 0.0f, 1.0f) * 3.9999f));
    if (record.first) {
      record.first = false;
    } else if (quarter == 3 && record.visited[2] < record.visited[0]) {
      // Backwards across the top gap from the start: the dial stays at its minimum.
      value = low;
      quarter = 0;
    } else if (quarter == 0 && record.visited[1] < record.visited[3]) {
      // Forwards across the gap from the end: it stays at its maximum.
      value = high;
      quarter = 3;
    }
    // The corrected quarter is recorded, which keeps the dial pinned. Starting at 0.1 sets
    // visited[0] to 1; a move to 0.9 finds visited[2] still 0, so the value becomes the minimum
    // and visited[0] becomes 2. Only after passing through quarter 2 is quarter 3 accepted.
    // Counting from 1 leaves 0 to mean not visited.
    record.visited[quarter] = ++record.counter;
    pie_->SetValue(1, value);
    SetPercentText(1);
    if (notify_while_dragging_) NotifyValue(pie_->GetValue());
  }
  backdrop->PopModal();
  // With notifications during the drag switched off, the owner hears once, after the release, even
  // if the value did not change.
  if (!notify_while_dragging_) NotifyValue(pie_->GetValue());
}

gResult CLM2RadialControl::PieHeartbeat(void*, CWidget* widget) {
  auto* pie = static_cast<CLM2PieWidget*>(widget);
  auto* step = dynamic_cast<CTimeStep*>(widget->GetTimeStep(0));
  if (!step) return kResultSuccess;
  const int32_t level = HoverLevel(step, IsRollover(widget));
  pie->SetValueColour(BlendArgb(CLM2PieWidget::kValueColour, kHoverColour, level), 1);
  return kResultSuccess;
}

gResult CLM2RadialControl::TextPress(void* control, CWidget* widget, intptr_t* taken, CPoint*) {
  auto* dial = static_cast<CLM2RadialControl*>(control);
  *taken = reinterpret_cast<intptr_t>(widget);
  if (!dial->pie_) return kResultSuccess;
  const float low = dial->is_bipolar_ ? -1.0f : 0.0f;
  // When TrackTextPress answers zero, the press counts as a click and opens the prompt.
  if (!dial->TrackTextPress(widget, dial->pie_->GetValue(), low, 1.0f)) dial->OpenPrompt(widget);
  return kResultSuccess;
}

// Notifies on each call, whatever notify_while_dragging_ says; that flag governs only the pie
// drag.
void CLM2RadialControl::OnTextDrag(float value) {
  pie_->SetValue(1, value);
  SetPercentText(1);
  NotifyValue(pie_->GetValue());
}

void CLM2RadialControl::OpenPrompt(CWidget* area) {
  CGSBBackdrop* backdrop = CGSBBackdrop::GetMain();
  CBackdropPane* prompt = backdrop ? backdrop->GetPane(CStartPane::kTextPrompt) : nullptr;
  if (!prompt) return;
  const CPoint corner = TopLeftInBackdrop(area);
  gCString initial;
  initial.SetInt(Percent(pie_->GetValue()));
  gCString text = label_string_id_ != 0 ? AppString(static_cast<uint32_t>(label_string_id_)) : gCString();
  text.AppendChar(u' ');
  text.Append(AppString(kPercentText));
  // The setup is a local object passed by pointer, so it is valid only until this function
  // returns. The control itself is passed as the last argument, and its OnMessage takes the
  // entered text.
  CStringPromptSetup setup(-1, corner.x, corner.y, initial, 1, text);
  prompt->ShowPopup(1, 1, PointerToMessageData(&setup), this);
}
