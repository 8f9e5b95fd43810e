#pragma once
// CLM2Prompt: what the three prompts share. A modal pop-up skinned from image 4151 whose buttons
// glow (the pane widget's front effect k lights button k, shown only over it) and close the pane
// with their id when clicked; sounds 2 when it opens and 0 on a click go to the backdrop.

#include <cstdint>

#include "panes/pane.h"

class CTimeStep;
class CWidgetEffectBase;

class CLM2Prompt : public CLM2Pane {
 public:
  static constexpr int32_t kSkinId = 4151;
  static constexpr int32_t kMaxButtons = 3;
  // Milliseconds per glow unit, rising and falling.
  static constexpr float kGlowInInterval = 2.6f;
  static constexpr float kGlowOutInterval = 3.6f;
  // Sounds.
  static constexpr int64_t kSoundClick = 0;
  static constexpr int64_t kSoundOpen = 2;
  static constexpr int64_t kSoundAnswer = 3;
  // Return and Escape.
  static constexpr int32_t kKeyReturn = 13;
  static constexpr int32_t kKeyEscape = 27;

  CLM2Prompt(int32_t resource_id, float glow_level);
  ~CLM2Prompt() override;

  // The glow of button k (1..) as its effect shows it.
  CWidgetEffectBase* GetGlow(int32_t k) const;
  CWidget* GetButton(int32_t k) const;

 protected:
  // Button k (1..): its glow step and heartbeat and the press that closes the pane with its id.
  // 22 without the widget, 24 when the step cannot be made.
  gResult AddButton(int32_t widget_id);
  // Every glow back to 0, each shown only over its button again.
  void ResetGlows();
  // Image 4151 nine-sliced into the pane's picture and the effects re-applied: 24 without it.
  gResult Skin();
  gResult PlaySound(int64_t sound);
  // Whether the close by the button fades.
  virtual int32_t FadesOnClose(int32_t) const { return 1; }

 private:
  static gResult ButtonPress(void* prompt, CWidget* widget, intptr_t* taken, CPoint* point);
  static gResult GlowHeartbeat(void* prompt, CWidget* widget);
  int32_t SlotOf(const CWidget* button) const;

  float glow_level_;
  CWidget* buttons_[kMaxButtons] = {};
  int32_t button_count_ = 0;
};
