#pragma once
// CLM2TextEdit: skins a one-line text field. The control's widget shows image 4132 three-sliced
// to its size; typing is the editable text widget 4131 inside it, whose text sits a little lower
// in the languages that ask for it.

#include <cstdint>

#include "panes/control.h"

class CTxEdWidget;

class CLM2TextEdit : public CLM2Control {
 public:
  static constexpr int32_t kEditId = 4131;
  static constexpr int32_t kSkinId = 4132;
  // The interface language whose field text sits lower.
  static constexpr uint32_t kLowTextLanguage = 0xB2D05E2Cu;
  static constexpr float kTextOffsetY = 0.5f;
  static constexpr float kLowTextOffsetY = 7.0f;

  CLM2TextEdit() : CLM2Control(kTextEdit) {}
  ~CLM2TextEdit() override = default;

  gResult Build(const void* argument) override;
  // 22 without the skin; a stretch that fails leaves the field white.
  gResult RenderStates(int32_t refresh) override;
  CTxEdWidget* GetEditWidget() const;
};
