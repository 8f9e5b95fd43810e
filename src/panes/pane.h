#pragma once
// CLM2Pane: the base of the panes. A pane owns no widget of its own: Create loads its widget from
// the system resource file (a plain, colour, image or rounded-rectangle widget, by its kind) and
// hosts it on the backdrop, where the widget tree keeps it. It is shown and hidden as a pop-up
// and rests at an open or a closed position. The root backdrop reaches it as a CBackdropPane.

#include <cstdint>

#include "app/app_panes.h"
#include "foundation/geometry.h"

class CWidget;

class CLM2Pane : public CBackdropPane {
 public:
  static constexpr uint32_t kKindWidget = 0x77646774;       // 'wdgt'
  static constexpr uint32_t kKindColour = 0x636F7767;       // 'cowg'
  static constexpr uint32_t kKindImage = 0x696D7767;        // 'imwg'
  static constexpr uint32_t kKindRoundedRect = 0x72727767;  // 'rrwg'

  CLM2Pane(int32_t resource_id, int32_t tab_child_id, uint32_t kind, int32_t modal);
  ~CLM2Pane() override = default;

  // The widget of the resource id and kind, added to the host (null: the main window's backdrop);
  // its tab child found when it has one. 22 without an id, a widget or its tab child; the add's
  // error; then Build's answer.
  gResult Create(gCCmdTarget* owner, CWidget* host) override;
  // Shown at once (the owner, when given, replaces the pane's); 2 without a widget, 0 when shown
  // already. A modal pane goes on the backdrop's modal stack while shown.
  gResult ShowPopup(int32_t fade, int32_t refresh, int64_t data, gCCmdTarget* owner) override;
  // Hidden at once; 2 without a widget, 0 when hidden already.
  gResult HidePopup(int32_t fade, int32_t refresh, int64_t result) override;
  // Moves the widget to the open or the closed position (axes whose two values differ).
  gResult SetOpen(int32_t open, int32_t animate) override;
  int32_t IsOpen() const override { return is_open_; }
  CWidget* GetWidget() const override { return widget_; }
  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;

  // Builds the pane's controls once the widget exists.
  virtual gResult Build() { return kResultSuccess; }
  // The pane's own messages; non-zero stops them there.
  virtual gResult OnMessage(uint32_t, gCCmdTarget*, int64_t, int32_t) { return kResultSuccess; }

  int32_t GetResourceId() const { return resource_id_; }
  int32_t GetTabChildId() const { return tab_child_id_; }
  uint32_t GetKind() const { return kind_; }
  int32_t IsModal() const { return modal_; }
  CWidget* GetTabWidget() const { return tab_widget_; }
  gCCmdTarget* GetOwner() const { return owner_; }
  void SetPositions(CPointF closed, CPointF open) {
    closed_position_ = closed;
    open_position_ = open;
  }

 protected:
  int32_t resource_id_;
  int32_t tab_child_id_;
  uint32_t kind_;
  CWidget* widget_ = nullptr;
  CWidget* tab_widget_ = nullptr;
  gCCmdTarget* owner_ = nullptr;
  int32_t is_open_ = 0;
  CPointF closed_position_{-1.0f, -1.0f};
  CPointF open_position_{-1.0f, -1.0f};
  int32_t modal_;
};
