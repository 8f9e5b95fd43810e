#pragma once
// CLM2FloatingColour: the modal pop-up that lets another pane pick a colour from five swatches.
// Opened by a press on the owner's swatch, it follows a drag once the pointer has moved more than
// 10 pixels, reporting the colour under it to the owner live as MsgColourPicked, and closes on the
// release; opened by a click, it stays with its confirm bar, whose right half (or Return) accepts
// and left half (or Escape) cancels, sending the colour the owner had back.

#include <cstdint>

#include "app/app_panes.h"
#include "panes/pane.h"

class CTimeStep;

class CLM2FloatingColour : public CLM2Pane, public CFloatingColourTracking {
 public:
  static constexpr int32_t kPaneId = 100600;
  static constexpr int32_t kFirstSwatchId = 100622;
  static constexpr int32_t kLastSwatchId = 100626;
  static constexpr int32_t kConfirmBarId = 100630;
  static constexpr int32_t kSkinId = 4151;
  // A drag starts beyond this many pixels on either axis.
  static constexpr int32_t kDragThreshold = 10;
  // The dimmed half's overlay opacity, and the steps' pace (milliseconds per unit).
  static constexpr float kDimOpacity = 80.0f;
  static constexpr float kStepInterval = 2.0f;
  // Result words of the hide.
  static constexpr int64_t kResultClosed = 0;
  static constexpr int64_t kResultAccept = 1;
  static constexpr int64_t kResultCancel = 2;

  CLM2FloatingColour();
  ~CLM2FloatingColour() override;

  gResult Build() override;
  gResult OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;
  gResult PrepareShow(int32_t fade, int32_t refresh, int64_t data) override;
  gResult OnShown() override;
  gResult OnResult(int64_t result) override;
  // The pointer loop right after the show, while the opening press is held; 0.
  gResult TrackPointer() override;

  int32_t GetStayOpen() const { return stay_open_; }
  uint32_t GetInitialColour() const { return initial_colour_; }
  uint32_t GetCurrentColour() const { return current_colour_; }
  CWidget* GetConfirmBar() const { return confirm_bar_; }

  // Hover feedback of a confirm bar (its steps 0 and 1 driving its front effects 1 and 2): the
  // half under the pointer stays clear, the other dims. Any confirm bar may use it.
  static gResult ConfirmBarHeartbeat(void* user, CWidget* bar);
  static gResult OnSwatchPress(void* pane, CWidget* widget, intptr_t* taken, CPoint* point);
  static gResult OnConfirmBarPress(void* pane, CWidget* widget, intptr_t* taken, CPoint* point);
  static gResult FloatingColourKeyCallback(void* pane, CWidget* widget, intptr_t* taken, int32_t key);

 private:
  gResult DrawConfirmBar();
  gResult AddBarSteps();
  gResult SetUpHalves();
  // The colour sent to the owner (none without one) and kept as the current colour.
  void Send(uint32_t colour);
  // What the pointer over `widget` at the backdrop point picks: a swatch's pixel as read, or
  // the initial colour over anything else.
  void SampleAt(CWidget* widget, CPoint point);
  void ShowConfirmBar();
  CPoint PointerInBackdrop() const;

  int32_t stay_open_ = 0;
  uint32_t initial_colour_ = 0;
  uint32_t current_colour_ = 0;
  CWidget* confirm_bar_ = nullptr;
};
