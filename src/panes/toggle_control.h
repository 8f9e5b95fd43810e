#pragma once
// CLM2ToggleControl: a two-state switch: a label (4161) and a text button on 4162 whose caption
// alternates between rows 0 and 1 of text list 4163; a click flips it and tells the owner the new
// value (1.0 when it leaves row 0, else 0.0) with MsgControlChanged.

#include <cstdint>
#include <memory>

#include "panes/value_control.h"

class CLM2FreeButton;

class CLM2ToggleControl : public CLM2ValueControl {
 public:
  static constexpr int32_t kLabelId = 4161;
  static constexpr int32_t kButtonId = 4162;
  static constexpr int32_t kCaptionListId = 4163;
  static constexpr int32_t kMinimumWidth = 54;
  static constexpr int32_t kButtonRoom = 10;

  CLM2ToggleControl();
  ~CLM2ToggleControl() override;

  // Argument: null, or a pointer to the int32_t label string id. 22 without 4162, 24 when the
  // button or the caption list cannot be made.
  gResult Build(const void* argument) override;
  gResult Refit(int32_t refresh) override;
  gResult OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;

  CLM2FreeButton* GetButton() const { return button_.get(); }

 private:
  // The caption's row, -1 without the button or its label.
  int32_t CaptionRow() const;

  std::unique_ptr<CLM2FreeButton> button_;
};
