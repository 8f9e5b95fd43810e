#pragma once
// CLM2GrainPicker: the modal pop-up that offers the three paper grains as rows of a swatch and a
// label. A click on a row closes it and hands the opener the grain's name (the resource name of
// its picture) in MsgGrainPicked; the close widget, Return and Escape close it without one.

#include <cstdint>

#include "panes/pane.h"

class CLM2GrainPicker : public CLM2Pane {
 public:
  static constexpr int32_t kPaneId = 100950;
  static constexpr int32_t kCloseId = 100957;
  static constexpr int32_t kFirstRowId = 100960;
  static constexpr int32_t kRowCount = 3;
  static constexpr int32_t kSwatchId = 100743;
  static constexpr int32_t kLabelId = 100744;
  static constexpr int32_t kButtonId = 100746;
  // Grain i is picture kFirstGrainImage + i, labelled by string kFirstRowId + i.
  static constexpr int32_t kFirstGrainImage = 80;
  static constexpr int32_t kSkinId = 4151;
  static constexpr int32_t kGlowEffect = 2;
  static constexpr float kGlowLevel = 80.0f;
  static constexpr float kGlowInInterval = 2.6f;
  static constexpr float kGlowOutInterval = 3.6f;
  static constexpr int64_t kSoundClose = 0;
  static constexpr int64_t kSoundOpen = 2;

  CLM2GrainPicker();
  ~CLM2GrainPicker() override;

  gResult Build() override;
  gResult OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;
  // Sound, glow and buttons reset; with a point (backdrop coordinates) the pane's top-left there.
  gResult PrepareShow(int32_t fade, int32_t refresh, int64_t data) override;
  // A grain's name (non-zero result) goes to the owner.
  gResult OnResult(int64_t result) override;

  CWidget* GetCloseWidget() const { return close_; }

  // The close widget's hover drives the pane's glow (its front effect 2).
  static gResult PaneHoverFadeCallback(void* pane, CWidget* widget);
  static gResult OnClosePress(void* pane, CWidget* widget, intptr_t* taken, CPoint* point);

 private:
  gResult Skin();
  gResult BuildRow(int32_t index);
  gResult OnGrainClick(gCCmdTarget* control);
  void ResetLook();

  CWidget* close_ = nullptr;
};
