#pragma once
// CStringPrompt: asks for a line of text. Shown with a CStringPromptSetup as its data; Return or
// OK hands the text (empty too) to the owner as MsgStringEntered, once; Escape or Cancel hands
// over nothing. The pane sizes itself to the prompt text: 240 wide at least, as wide as the
// text up to min(400, backdrop width - 20), wrapping beyond.

#include <cstdint>
#include <memory>

#include "foundation/wide_string.h"
#include "panes/prompt.h"

class CLM2TextEdit;
class CTxEdWidget;

class CStringPrompt : public CLM2Prompt {
 public:
  static constexpr int32_t kPaneId = 101000;
  static constexpr int32_t kTextId = 101005;
  static constexpr int32_t kFieldId = 101006;
  static constexpr int32_t kOkId = 101015;
  static constexpr int32_t kCancelId = 101016;
  static constexpr float kGlowLevel = 80.0f;
  static constexpr int32_t kMinimumWidth = 240;
  static constexpr int32_t kMaximumWidth = 400;
  static constexpr int32_t kHeight = 96;
  // Room beside the text, and below a wrapped text for the field and the buttons.
  static constexpr int32_t kTextRoom = 20;
  static constexpr int32_t kBelowText = 76;

  CStringPrompt();
  ~CStringPrompt() override;

  gResult Build() override;
  gResult PrepareShow(int32_t fade, int32_t refresh, int64_t data) override;
  gResult OnResult(int64_t result) override;
  gResult OnShown() override;

  CTxEdWidget* GetField() const;

 private:
  static gResult PaneKey(void* prompt, CWidget* widget, intptr_t* taken, int32_t key);
  static gResult FieldKey(void* prompt, CWidget* widget, intptr_t* taken, int32_t key);
  // Return and Escape close the prompt; true when the key was one of them.
  bool CloseByKey(int32_t key);
  // Sizes the pane and the text to the prompt text.
  void FitToText(const gCString& text);

  std::unique_ptr<CLM2TextEdit> text_edit_;
};
