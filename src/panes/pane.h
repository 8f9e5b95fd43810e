#pragma once
// CLM2Pane: the base of the panes. A pane owns no widget of its own: Create loads its widget from
// the system resource file (a plain, colour, image or rounded-rectangle widget, by its kind) and
// hosts it on the backdrop, where the widget tree keeps it. It slides between a closed and an open
// position on a press of its tab, and is shown and hidden as a pop-up, fading through a transition
// widget, on the backdrop's modal stack while shown when it is modal. The root backdrop reaches it
// as a CBackdropPane. pane.cpp holds creation, sliding and the tab; pane_popup.cpp the pop-up.

#include <cstdint>

#include "app/app_panes.h"
#include "foundation/array.h"
#include "foundation/geometry.h"

class CBackdrop;
class CLM2Control;
class CTransitionWidget;
class CWidget;

class CLM2Pane : public CBackdropPane {
 public:
  static constexpr uint32_t kKindWidget = 0x77646774;       // 'wdgt'
  static constexpr uint32_t kKindColour = 0x636F7767;       // 'cowg'
  static constexpr uint32_t kKindImage = 0x696D7767;        // 'imwg'
  static constexpr uint32_t kKindRoundedRect = 0x72727767;  // 'rrwg'
  // Milliseconds per pixel of a slide; pixels a held tab moves the pane; the tab's grown frame.
  static constexpr float kSlideInterval = 1.5f;
  static constexpr float kNudge = 3.0f;
  static constexpr int32_t kTabSlop = 4;
  // The fade's transition covers the pane's area grown by this much.
  static constexpr int32_t kFadeMargin = 30;

  CLM2Pane() = default;
  CLM2Pane(int32_t resource_id, int32_t tab_child_id, uint32_t kind, int32_t modal);
  // Takes back every callback the pane set, so that no widget calls into a deleted pane; a fade
  // still running goes with it. The controls are the subclass's to delete.
  ~CLM2Pane() override;
  CLM2Pane(const CLM2Pane&) = delete;
  CLM2Pane& operator=(const CLM2Pane&) = delete;

  // The widget of the resource id and kind, added to the host (null: the main window's backdrop);
  // the tab child hooked, the slide steps made, then Build. 22 without an id, for an unknown kind,
  // a widget that does not load or a missing tab child; 24 when a step cannot be made; the add's
  // error. A failure after the callbacks are set takes the widget out of the host again.
  gResult Create(gCCmdTarget* owner, CWidget* host) override;
  // Stores the flag, asks CanToggleOpen (2: stop quietly) and slides, or moves at once.
  gResult SetOpen(int32_t open, int32_t animate) override;
  int32_t IsOpen() const override { return is_open_; }
  // 1 when the widget exists and is visible.
  int32_t IsShown() const;
  CWidget* GetWidget() const override { return widget_; }
  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;
  // Every control of the list back to its normal look, in list order; 0.
  gResult ResetControls();

  // --- The pop-up (pane_popup.cpp). A show or hide while a fade runs ends that fade first.
  // 2 without a widget, 0 when shown already; PrepareShow's error; else shown at once or fading.
  gResult ShowPopup(int32_t fade, int32_t refresh, int64_t data, gCCmdTarget* owner) override;
  // 2 without a widget, 0 when hidden already; PrepareHide's or OnResult's error.
  gResult HidePopup(int32_t fade, int32_t refresh, int64_t result) override;
  // A full-window pane's hide from PrepareHide: off the modal stack (with whatever lies on it above
  // the pane), the keys back to the backdrop, hidden and shrunk to a pixel, the window under it
  // redrawn when asked. kResultHandled: nothing fades.
  gResult HideFullWindow(int32_t refresh);

  // --- What subclasses override.
  virtual gResult Build() { return kResultSuccess; }
  // The pane's own messages; non-zero stops them there.
  virtual gResult OnMessage(uint32_t, gCCmdTarget*, int64_t, int32_t) { return kResultSuccess; }
  // The panes that read the transfer reports' texts (carried in the sender) say so.
  virtual bool ReadsTextSenders() const { return false; }
  // Move the sliding axes by kNudge away from the other position / back to the rest position.
  virtual gResult Nudge();
  virtual gResult Snap();
  // 2 cancels a slide quietly; another non-zero answer is returned.
  virtual gResult CanToggleOpen(int32_t, int32_t) { return kResultSuccess; }
  virtual gResult OnSlideStart(int32_t) { return kResultSuccess; }
  virtual gResult OnSlideEnd() { return kResultSuccess; }
  // 2 cancels the show quietly.
  virtual gResult PrepareShow(int32_t, int32_t, int64_t) { return kResultSuccess; }
  // 2 stops the hide quietly.
  virtual gResult PrepareHide(int32_t, int32_t, int64_t) { return kResultSuccess; }
  // The hide's result word; 3 means "completed" and skips OnHidden on a hide without fade.
  virtual gResult OnResult(int64_t) { return kResultSuccess; }
  virtual gResult OnHidden() { return kResultSuccess; }
  virtual gResult OnShown() { return kResultSuccess; }
  virtual gResult OnBackdropResized(int32_t, int32_t, int32_t) { return kResultSuccess; }

  // --- Callbacks, with the pane as user data.
  static gResult OnTabClick(void* pane, CWidget* widget, intptr_t* taken, CPoint* point);
  static gResult ModalHeartbeat(void* pane, CWidget* widget);
  static gResult SlideHeartbeat(void* pane, CWidget* widget);
  static gResult FinishFade(void* pane, CWidget* widget);
  // Takes every key; Return and Escape hide the pane (fade, refresh, result 0).
  static gResult PaneCloseKeyCallback(void* pane, CWidget* widget, intptr_t* taken, int32_t key);
  // Takes every key and does nothing with it.
  static gResult SwallowKeyCallback(void* user, CWidget* widget, intptr_t* taken, int32_t key);

  int32_t GetResourceId() const { return widget_resource_id_; }
  int32_t GetTabChildId() const { return tab_child_id_; }
  uint32_t GetKind() const { return widget_kind_; }
  int32_t IsModal() const { return is_modal_; }
  CWidget* GetTabWidget() const { return tab_widget_; }
  gCCmdTarget* GetOwner() const { return owner_; }
  CPointF GetClosedPosition() const { return closed_position_; }
  CPointF GetOpenPosition() const { return open_position_; }
  void SetPositions(CPointF closed, CPointF open) {
    closed_position_ = closed;
    open_position_ = open;
  }
  // The running fade's transition widget, or null.
  CTransitionWidget* GetTransition() const { return transition_; }
  const CArrayT<CLM2Control*>& GetControls() const { return controls_; }

 protected:
  // The backdrop the widget lives on, or null.
  CBackdrop* Backdrop() const;
  // Whether fades are on: the root backdrop's switch, on for any other host.
  bool FadesOn() const;
  // Sets both sliding axes (those with a step) to the point's values and lays out with refresh.
  gResult PlaceSlidingAxes(CPointF point);
  // Ends a running fade as if it had arrived (OnShown or OnHidden).
  gResult EndFade();
  // The steps of a show or hide without a fade.
  gResult ShowAtOnce(int32_t refresh);
  gResult HideAtOnce(int32_t refresh, int64_t result);
  // The fade's transition over the pane's area, capturing the pane; null when it cannot be made.
  CTransitionWidget* StartTransition(int32_t show);

  // Fields as the panes share them.
  int32_t widget_resource_id_ = -1;
  int32_t tab_child_id_ = -1;
  uint32_t widget_kind_ = kKindWidget;
  CWidget* widget_ = nullptr;
  CWidget* tab_widget_ = nullptr;
  gCCmdTarget* owner_ = nullptr;
  int32_t is_open_ = 0;
  CPointF closed_position_{-1.0f, -1.0f};
  CPointF open_position_{-1.0f, -1.0f};
  int32_t is_modal_ = 0;
  float fade_in_seconds_ = 0.4f;
  float fade_out_seconds_ = 0.25f;
  // 1 the scale swap; any other value the noise warp.
  int32_t transition_style_ = 0;
  // The controls ResetControls walks; subclasses fill the list and own the controls.
  CArrayT<CLM2Control*> controls_;

 private:
  CTransitionWidget* transition_ = nullptr;
};
