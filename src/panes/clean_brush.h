#pragma once
// CCleanBrush: the brush-clean indicator (900), a brush icon (910) at the bottom edge of the window
// that slides into view while the current tool can be cleaned and cleans itself only by hand, and
// out of view otherwise or while the panes are tucked away. A click cleans the brush; the icon's
// paint (tint 912 under shade 911) moves part of the way toward the current colour.

#include <cstdint>

#include "panes/pane.h"

class CImage;

class CCleanBrush : public CLM2Pane {
 public:
  static constexpr int32_t kResourceId = 900;
  static constexpr int32_t kIconId = 910;
  static constexpr int32_t kShadeImage = 911;
  static constexpr int32_t kTintImage = 912;
  static constexpr int32_t kSlideSlot = 7;
  // From the window's bottom edge to the indicator's: in view, out of view.
  static constexpr int32_t kShownY = 5;
  static constexpr int32_t kHiddenY = -100;
  static constexpr uint32_t kFirstColour = 0xFF87FFFEu;
  static constexpr int32_t kAutoCleanSetting = static_cast<int32_t>(3000000166u);
  static constexpr int64_t kCleanSound = 4;

  CCleanBrush();

  gResult Build() override;
  gResult OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;
  // Takes the flag as tucked away and open; 2: the heartbeat slides the indicator, not the base.
  gResult CanToggleOpen(int32_t flag, int32_t animate) override;
  // The icon painted with the colour (part of the way from the one shown): 22 without the icon
  // or its images, 6 when the tint cannot be written; the multiply's error.
  gResult SetColour(uint32_t colour, int32_t refresh);
  // Where the indicator slides to now.
  int32_t Target() const;

  int32_t NeedsManualClean() const { return needs_manual_clean_; }
  int32_t ToolCanClean() const { return tool_can_clean_; }
  int32_t IsTuckedAway() const { return tucked_away_; }
  uint32_t GetShownColour() const { return shown_colour_; }

 private:
  static gResult OnHeartbeat(void* pane, CWidget* widget);
  static gResult OnPress(void* pane, CWidget* widget, intptr_t* taken, CPoint* point);
  gResult Slide();
  gResult Clean();
  void AskTool();

  int32_t needs_manual_clean_ = 0;
  int32_t tool_can_clean_ = 0;
  int32_t tucked_away_ = 0;
  CWidget* icon_ = nullptr;
  CImage* tint_ = nullptr;
  CImage* shade_ = nullptr;
  uint32_t shown_colour_ = 0;
};
