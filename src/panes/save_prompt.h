#pragma once
// CSavePrompt: asks whether to save the changed painting before an action (the follow-up code it
// is shown with). Return, Y or Save answers yes and N or Don't Save no, both closing at once so
// that the action starts without waiting; Escape or Cancel fades out. The answer goes to the
// backdrop with the follow-up, after the answer's sound.

#include <cstdint>

#include "panes/prompt.h"

class CSavePrompt : public CLM2Prompt {
 public:
  static constexpr int32_t kPaneId = 1000;
  static constexpr int32_t kQuestionId = 1005;
  static constexpr int32_t kExplanationId = 1007;
  static constexpr int32_t kYesId = 1031;
  static constexpr int32_t kNoId = 1032;
  static constexpr int32_t kCancelId = 1033;
  static constexpr float kGlowLevel = 50.0f;

  CSavePrompt();
  ~CSavePrompt() override;

  gResult Build() override;
  gResult PrepareShow(int32_t fade, int32_t refresh, int64_t data) override;
  gResult OnResult(int64_t result) override;

  int32_t GetFollowUp() const { return follow_up_; }

 protected:
  int32_t FadesOnClose(int32_t id) const override { return id == kCancelId ? 1 : 0; }

 private:
  static gResult PaneKey(void* prompt, CWidget* widget, intptr_t* taken, int32_t key);
  // The texts' and captions' sizes and places for the interface language.
  void LayOutForLanguage();

  int32_t follow_up_ = -1;
};
