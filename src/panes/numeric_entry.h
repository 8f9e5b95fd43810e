#pragma once
// CNumericEntry: asks for a percentage with a dial. OK hands the dial's value to the owner as
// MsgNumberEntered; with live updates each change goes at once, and a cancel after changes hands
// back the starting value so that the owner can undo what it followed.

#include <cstdint>
#include <memory>

#include "panes/prompt.h"

class CLM2RadialControl;

// What a numeric entry is shown with; read during the show only.
struct NumericEntrySetup {
  int32_t reserved = 0;
  // The dial's label string id; -1: no label.
  int32_t labelStringId = -1;
  // The pane's top-left in backdrop coordinates; -1 (either) keeps its position.
  int32_t x = -1;
  int32_t y = -1;
  int32_t initialPercent = 0;
  // 1: every change of the dial goes to the owner at once.
  int32_t liveUpdates = 0;
};

class CNumericEntry : public CLM2Prompt {
 public:
  static constexpr int32_t kPaneId = 105000;
  static constexpr int32_t kOkId = 105010;
  static constexpr int32_t kCancelId = 105011;
  static constexpr int32_t kDialId = 105020;
  static constexpr int32_t kLabelStringId = 100753;
  static constexpr float kGlowLevel = 80.0f;
  static constexpr int32_t kMinimumWidth = 70;

  CNumericEntry();
  ~CNumericEntry() override;

  gResult Build() override;
  gResult OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;
  gResult PrepareShow(int32_t fade, int32_t refresh, int64_t data) override;
  gResult OnResult(int64_t result) override;

  CLM2RadialControl* GetDial() const { return dial_.get(); }

 private:
  static gResult PaneKey(void* entry, CWidget* widget, intptr_t* taken, int32_t key);
  float DialValue() const;
  void Answer(gCCmdTarget* owner, float value);

  std::unique_ptr<CLM2RadialControl> dial_;
  int32_t live_updates_ = 0;
  int32_t initial_percent_ = 0;
};
