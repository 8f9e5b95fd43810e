/*
 * Runs a switch whose only state is the row its caption shows: CaptionRow reads it and a set
 * message writes it, with no separate field to keep in step. Build fits the widget to its label,
 * attaches the button and gives its caption the list of rows. A click is turned into the opposite
 * value, applied through the same set message, and then reported to the owner.
 */
#include "panes/toggle_control.h"

#include <algorithm>

#include "foundation/command_messages.h"
#include "foundation/resources/resource_lists.h"
#include "panes/free_button.h"
#include "platform/app_base.h"
#include "widgets/text_widget.h"

CLM2ToggleControl::CLM2ToggleControl() : CLM2ValueControl(kToggle) {}

CLM2ToggleControl::~CLM2ToggleControl() = default;

gResult CLM2ToggleControl::Build(const void* argument) {
  auto* label = dynamic_cast<CTxWidget*>(widget_->FindChildById(kLabelId));
  if (label && argument) {
    gCString text;
    if (CAppBase* app = CAppBase::GetApp()) app->GetString(text, static_cast<uint32_t>(*static_cast<const int32_t*>(argument)), 0);
    // A looked-up text starting with two percent signs is dropped, and the label keeps the text it
    // had.
    if (!(text.GetChar(0) == u'%' && text.GetChar(1) == u'%')) label->SetTextString(text, 1, 0);
  }
  // A label 60 wide asks for 70 and one 30 wide for the minimum of 54; a widget that is already
  // wider is not shrunk.
  const int32_t width = std::max((label ? label->GetWidth() : 0) + kButtonRoom, kMinimumWidth);
  if (widget_->GetWidth() < width) widget_->SetWidth(width, 0);
  CWidget* area = widget_->FindChildById(kButtonId);
  if (!area) return kResultResourceNotFound;
  area->SetWidth(width - kButtonRoom, 0);
  button_ = std::make_unique<CLM2FreeButton>();
  if (button_->Attach(area, this, kButtonId, nullptr) != kResultSuccess) {
    button_.reset();
    return kResultOutOfMemory;
  }
  CTextList* captions = CTextList::NewFromId(kCaptionListId, nullptr, nullptr);
  auto* caption = dynamic_cast<CTxWidget*>(area->FindChildById(CLM2FreeButton::kLabelId));
  if (!captions || !caption) {
    delete captions;
    button_.reset();
    return kResultOutOfMemory;
  }
  caption->SetTextList(captions);
  caption->SetTextFromList(0, 1, 0);
  // The button widened itself to the template's caption; it keeps the toggle's width.
  return Refit(0);
}

gResult CLM2ToggleControl::Refit(int32_t refresh) {
  CWidget* area = widget_ ? widget_->FindChildById(kButtonId) : nullptr;
  if (!area) return kResultSuccess;
  area->SetWidth(widget_->GetWidth() - kButtonRoom, 0);
  if (button_) button_->RenderStates(0);
  if (refresh) widget_->InvalidateArea(1);
  return kResultSuccess;
}

int32_t CLM2ToggleControl::CaptionRow() const {
  CWidget* area = button_ ? button_->GetWidget() : nullptr;
  auto* caption = area ? dynamic_cast<CTxWidget*>(area->FindChildById(CLM2FreeButton::kLabelId)) : nullptr;
  return caption ? caption->GetTextListRow() : -1;
}

gResult CLM2ToggleControl::OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) {
  if (id == MsgControlClick && button_ && sender == button_.get()) {
    // Row 0 gives 1.0 and row 1 gives 0.0. The caption is changed before the owner hears of it, so
    // an owner that asks back reads the new value.
    float value = CaptionRow() == 0 ? 1.0f : 0.0f;
    HandleMessage(MsgSetControlValue, this, PointerToMessageData(&value), 1);
    NotifyValue(value);
    widget_->InvalidateArea(1);
    return kResultSuccess;
  }
  if (id != MsgSetControlValue) return kResultSuccess;
  auto* value = MessageDataToPointer<float>(data);
  const int32_t row = CaptionRow();
  if (!value || row < 0) return kResultSuccess;
  if (!set) {
    *value = static_cast<float>(row);
    return kResultSuccess;
  }
  // A row of 0 or more has shown that the button and its caption exist, so neither is tested
  // again.
  auto* caption = dynamic_cast<CTxWidget*>(button_->GetWidget()->FindChildById(CLM2FreeButton::kLabelId));
  // Any nonzero value selects row 1, so a 0.5 that is set reads back as 1.0.
  caption->SetTextFromList(*value == 0.0f ? 0 : 1, 1, 0);
  return kResultSuccess;
}
