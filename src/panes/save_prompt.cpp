/*
 * Asks a yes, no or cancel question and passes the answer to the backdrop as a message. Build
 * skins the pane, adds the three buttons and adjusts texts for some interface languages.
 * PrepareShow keeps the caller's number in follow_up_; an answer key hides the popup with a button
 * id as its result, and OnResult turns such an id into the matching message, sent with that
 * number.
 */
#include "panes/save_prompt.h"

#include "app/app.h"
#include "foundation/command_messages.h"
#include "widgets/text_widget.h"

namespace {

// Languages with their own layout: text point size and the two texts' places.
struct CTextLayout {
  uint32_t language;
  float point_size;
  CPoint question;
  CPoint explanation;
};
constexpr CTextLayout kTextLayouts[] = {
    {0xB2D05E27u, 16.0f, CPoint(8, 18), CPoint(8, 44)},
    {0xB2D05E28u, 18.0f, CPoint(15, 15), CPoint(15, 43)},
    {0xB2D05E2Du, 18.0f, CPoint(15, 15), CPoint(15, 43)},
};
// Languages whose button captions are larger.
constexpr uint32_t kLargeCaptionLanguages[] = {0xB2D05E28u, 0xB2D05E29u, 0xB2D05E2Du};
constexpr float kLargeCaptionPoints = 30.0f;
constexpr int32_t kLargeCaptionTop = 3;

// Gives 0 when there is no application of this type; no table holds 0, so the layout then stays as
// it was loaded.
uint32_t InterfaceLanguage() {
  auto* app = dynamic_cast<CGSBApp*>(CAppBase::GetApp());
  return app ? app->GetLanguageId() : 0;
}

}  // namespace

CSavePrompt::CSavePrompt() : CLM2Prompt(kPaneId, kGlowLevel) {}

CSavePrompt::~CSavePrompt() {
  // The key callback is removed only if it is still this prompt's own, so one set later by other
  // code stays.
  if (widget_ && widget_->GetCallback(kCallbackKeyDown) == reinterpret_cast<CWidgetCallbackFn>(&PaneKey))
    widget_->SetKeyDownCallback(nullptr, nullptr);
}

gResult CSavePrompt::Build() {
  widget_->SetKeyDownCallback(PaneKey, this);
  const gResult skinned = Skin();
  if (skinned != kResultSuccess) return skinned;
  for (int32_t id : {kYesId, kNoId, kCancelId}) {
    const gResult added = AddButton(id);
    if (added != kResultSuccess) return added;
  }
  // Comes after the buttons are added, because it changes the captions inside them.
  LayOutForLanguage();
  return kResultSuccess;
}

// The two tables are applied independently: 0xB2D05E27 changes only the texts, 0xB2D05E29 only the
// captions, and 0xB2D05E28 both. Widgets that are not found are skipped.
void CSavePrompt::LayOutForLanguage() {
  const uint32_t language = InterfaceLanguage();
  for (const CTextLayout& layout : kTextLayouts) {
    if (layout.language != language) continue;
    const struct {
      int32_t id;
      CPoint place;
    } texts[] = {{kQuestionId, layout.question}, {kExplanationId, layout.explanation}};
    for (const auto& text : texts) {
      auto* widget = dynamic_cast<CTxWidget*>(widget_->FindChildById(text.id));
      if (!widget) continue;
      widget->SetPointSize(layout.point_size, 1, 0);
      widget->SetPosition(text.place.x, text.place.y, 0);
    }
  }
  for (uint32_t large : kLargeCaptionLanguages) {
    if (large != language) continue;
    for (int32_t k = 1; k <= 3; ++k) {
      CWidget* button = GetButton(k);
      auto* caption = button ? dynamic_cast<CTxWidget*>(button->GetChild(0)) : nullptr;
      if (!caption) continue;
      caption->SetPointSize(kLargeCaptionPoints, 1, 0);
      caption->SetY(kLargeCaptionTop, 0);
    }
  }
}

// The key is marked as taken before it is examined, so keys without a meaning here are swallowed
// too. Return answers yes and Escape cancels.
gResult CSavePrompt::PaneKey(void* user, CWidget* widget, intptr_t* taken, int32_t key) {
  *taken = reinterpret_cast<intptr_t>(widget);
  auto* prompt = static_cast<CSavePrompt*>(user);
  switch (key) {
    case kKeyReturn:
    case 'Y':
    case 'y':
      return prompt->HidePopup(0, 1, kYesId);
    case 'N':
    case 'n':
      return prompt->HidePopup(0, 1, kNoId);
    case kKeyEscape:
      return prompt->HidePopup(1, 1, kCancelId);
    default:
      return kResultSuccess;
  }
}

gResult CSavePrompt::PrepareShow(int32_t, int32_t, int64_t data) {
  // Narrowed to 32 bits and kept until OnResult sends it back, so the caller's number must fit.
  follow_up_ = static_cast<int32_t>(data);
  ResetGlows();
  PlaySound(kSoundOpen);
  return kResultSuccess;
}

gResult CSavePrompt::OnResult(int64_t result) {
  const struct {
    int32_t button;
    uint32_t message;
  } kAnswers[] = {{kYesId, MsgSavePromptYes}, {kNoId, MsgSavePromptNo}, {kCancelId, MsgSavePromptCancel}};
  for (const auto& answer : kAnswers) {
    // A result that matches none of the buttons plays no sound, sends nothing and still counts as
    // completed.
    if (result != answer.button) continue;
    PlaySound(kSoundAnswer);
    const gResult reply = SendToBackdrop(answer.message, this, follow_up_);
    // A plain success from the backdrop is reported as completed; only other codes are passed on
    // as they are.
    return reply != kResultSuccess && reply != kResultCompleted ? reply : kResultCompleted;
  }
  return kResultCompleted;
}
