/*
 * Asks for one line of text and hands it to an owner. Build hooks the keys of both the pane and
 * the edit field, and both handlers go through CloseByKey. PrepareShow refills the prompt for each
 * show, OnShown focuses the field, and OnResult reads the field back and answers. The field is
 * reached through text_edit_, so GetField is null until Build has made that control.
 */
#include "panes/string_prompt.h"

#include <algorithm>

#include "foundation/command_messages.h"
#include "panes/string_prompt_setup.h"
#include "panes/text_edit.h"
#include "platform/app_base.h"
#include "widgets/backdrop.h"
#include "widgets/text_edit_widget.h"
#include "widgets/text_widget.h"

CStringPrompt::CStringPrompt() : CLM2Prompt(kPaneId, kGlowLevel) {}

CStringPrompt::~CStringPrompt() {
  // The hooks carry this object as their data, so they are taken back here, but only where they
  // are still ours: a handler set by someone else since then stays.
  if (CTxEdWidget* field = GetField()) {
    if (field->GetCallback(kCallbackKeyDown) == reinterpret_cast<CWidgetCallbackFn>(&FieldKey))
      field->SetKeyDownCallback(nullptr, nullptr);
  }
  if (widget_ && widget_->GetCallback(kCallbackKeyDown) == reinterpret_cast<CWidgetCallbackFn>(&PaneKey))
    widget_->SetKeyDownCallback(nullptr, nullptr);
}

CTxEdWidget* CStringPrompt::GetField() const { return text_edit_ ? text_edit_->GetEditWidget() : nullptr; }

gResult CStringPrompt::Build() {
  widget_->SetKeyDownCallback(PaneKey, this);
  for (int32_t id : {kOkId, kCancelId}) {
    const gResult added = AddButton(id);
    if (added != kResultSuccess) return added;
  }
  CWidget* field_widget = widget_->FindChildById(kFieldId);
  if (!field_widget) return kResultResourceNotFound;
  text_edit_ = std::make_unique<CLM2TextEdit>();
  const gResult attached = text_edit_->Attach(field_widget, this, -1, nullptr);
  if (attached != kResultSuccess) {
    text_edit_.reset();
    return attached;
  }
  if (CTxEdWidget* field = GetField()) field->SetKeyDownCallback(FieldKey, this);
  return kResultSuccess;
}

bool CStringPrompt::CloseByKey(int32_t key) {
  if (key == kKeyReturn) {
    // OnResult compares the result with kOkId: Return passes it and the text is sent, while Escape
    // passes 0 and nothing is.
    HidePopup(1, 1, kOkId);
    return true;
  }
  if (key == kKeyEscape) {
    HidePopup(1, 1, 0);
    return true;
  }
  return false;
}

// A key that reaches the pane is reported as taken whether or not it closes the prompt.
gResult CStringPrompt::PaneKey(void* prompt, CWidget* widget, intptr_t* taken, int32_t key) {
  *taken = reinterpret_cast<intptr_t>(widget);
  static_cast<CStringPrompt*>(prompt)->CloseByKey(key);
  return kResultSuccess;
}

gResult CStringPrompt::FieldKey(void* prompt, CWidget* widget, intptr_t* taken, int32_t key) {
  // Other keys must go on to the edit widget's own handler, since this callback stands in front of
  // it; without the call they would end here.
  if (!static_cast<CStringPrompt*>(prompt)->CloseByKey(key)) return static_cast<CTxEdWidget*>(widget)->OnKeyDown(taken, key);
  *taken = reinterpret_cast<intptr_t>(widget);
  return kResultSuccess;
}

// The label is cast unchecked, so PrepareShow tests its type first. With a backdrop 360 wide,
// max_width is 340: a text 200 wide needs 220 and keeps the 240 by 96 pane, one of 300 gives a
// pane of 320, and one of 350 would need 370, so it wraps at 320 in a pane of 340 whose height
// follows the wrapped text.
void CStringPrompt::FitToText(const gCString& text) {
  auto* label = static_cast<CTxWidget*>(widget_->FindChildById(kTextId));
  CBackdrop* backdrop = Backdrop();
  const int32_t backdrop_width = backdrop ? backdrop->GetWidth() : kMaximumWidth + kTextRoom;
  const int32_t max_width = std::min(kMaximumWidth, backdrop_width - kTextRoom);
  CTextRenderer* renderer = label->GetTextRenderer();
  const int32_t w = renderer->GetTextWidth(text);
  int32_t pane_width = kMinimumWidth;
  int32_t pane_height = kHeight;
  int32_t text_width = kMinimumWidth - kTextRoom;
  int32_t text_height = renderer->GetTextHeight(text, w);
  if (w + kTextRoom > kMinimumWidth && w + kTextRoom <= max_width) {
    pane_width = w + kTextRoom;
    text_width = w + kTextRoom;
  } else if (w + kTextRoom > max_width) {
    text_width = max_width - kTextRoom;
    text_height = renderer->GetTextHeight(text, text_width);
    pane_width = max_width;
    pane_height = label->GetPosition().y + text_height + kBelowText;
  }
  label->SetAutoSize(0);
  label->SetMultiLine(1, 0, 0);
  label->SetSize(text_width, std::max(text_height, 1), 0);
  label->SetTextString(text, 0, 0);
  widget_->SetSize(pane_width, pane_height, 0);
}

gResult CStringPrompt::PrepareShow(int32_t, int32_t, int64_t data) {
  if (!dynamic_cast<CTxWidget*>(widget_->FindChildById(kTextId))) return kResultResourceNotFound;
  const auto* setup = MessageDataToPointer<CStringPromptSetup>(data);
  if (!setup) return kResultBadParameter;
  gCString text = setup->promptText;
  if (text.IsEmpty() && setup->promptStringId != -1) {
    if (CAppBase* app = CAppBase::GetApp()) app->GetString(text, static_cast<uint32_t>(setup->promptStringId), 0);
    // A looked-up text that starts with '%' counts as none; the caller's own promptText is not
    // tested this way.
    if (text.GetChar(0) == u'%') text = gCString();
  }
  if (setup->x != -1 && setup->y != -1) widget_->SetPosition(setup->x, setup->y, 0);
  FitToText(text);
  const gResult skinned = Skin();
  if (skinned != kResultSuccess) return skinned;
  CTxEdWidget* field = GetField();
  if (!field) return kResultOutOfMemory;
  // Has to follow FitToText, which sets the pane's width: a pane of 320 gets a field of 300.
  text_edit_->GetWidget()->SetWidth(widget_->GetWidth() - kTextRoom, 0);
  text_edit_->RenderStates(0);
  // Emptied before the mode is set: a text the mode refuses leaves the field empty, never with the
  // last show's text.
  field->SetNumericInput(0, 0);
  field->SetTextString(gCString(), 1, 0);
  field->SetNumericInput(setup->penInputScope == 1 ? 1 : 0, 0);
  field->SetTextString(setup->initialText, 1, 0);
  ResetGlows();
  PlaySound(kSoundOpen);
  return kResultSuccess;
}

gResult CStringPrompt::OnShown() {
  if (CTxEdWidget* field = GetField()) field->TakeFocusAndSelect(1);
  return kResultSuccess;
}

gResult CStringPrompt::OnResult(int64_t result) {
  // The owner is answered once; a later show without an owner answers nobody.
  gCCmdTarget* owner = owner_;
  owner_ = nullptr;
  CTxEdWidget* field = GetField();
  if (result != kOkId || !owner || !field) return kResultSuccess;
  gCString text;
  field->GetTextString(text);
  // The text lives on this stack frame, so an owner that keeps it must copy it before returning.
  owner->HandleMessage(MsgStringEntered, this, PointerToMessageData(&text), 1);
  return kResultSuccess;
}
