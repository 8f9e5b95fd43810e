#pragma once
// CLM2ToolControls: the left-edge pane above the tool picker with the current tool's own settings.
// Whenever the tool changes or is reset it asks the tool (through the core) for its setting
// records and builds one control per record (dial, toggle, text button or picture selector),
// stacked in a column; it sizes itself around them and draws its background from two pieces.
// Changes on a control go to the tool as setting messages; changes from elsewhere move the
// control. It hides while the tool has no settings.

#include <cstdint>

#include "foundation/array.h"
#include "panes/pane.h"

class CImage;
class CToolProperty;
struct CToolSettingRecord;

class CLM2ToolControls : public CLM2Pane {
 public:
  static constexpr int32_t kResourceId = 100800;
  static constexpr int32_t kTabId = 100805;
  static constexpr int32_t kTopPieceId = 100801;
  static constexpr int32_t kBottomPieceId = 100802;
  static constexpr int32_t kErrorTextId = static_cast<int32_t>(3000000069u);
  static constexpr int32_t kResetSettingId = static_cast<int32_t>(3000000168u);
  // The pane's least size and the room around its controls.
  static constexpr int32_t kMinimumWidth = 82;
  static constexpr int32_t kMinimumHeight = 92;
  static constexpr int32_t kRightRoom = 25;
  static constexpr int32_t kBottomRoom = 8;
  static constexpr int32_t kFirstTop = 4;
  static constexpr int32_t kGap = 5;
  // A text button stands 5 pixels lower and 10 narrower than the others.
  static constexpr int32_t kTextButtonNarrower = 10;
  // Pixels the tab may move before a press becomes a drag.
  static constexpr int32_t kDragSlop = 4;

  CLM2ToolControls();
  ~CLM2ToolControls() override;

  int32_t CanOpen() override { return controls_.GetCount() > 0 ? 1 : 0; }
  // Without settings the pane stays hidden when the panes come back.
  gResult ShowDefault(int32_t fade, int32_t refresh, int64_t data, gCCmdTarget* owner) override {
    return CanOpen() ? CLM2Pane::ShowDefault(fade, refresh, data, owner) : kResultSuccess;
  }
  gResult Build() override;
  gResult OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;
  gResult OnBackdropResized(int32_t old_width, int32_t old_height, int32_t refresh) override;

  // Replaces the controls by those of the current tool. Asked while one of the pane's controls is
  // delivering its message (the reset button), it runs once that message has been handled, so
  // that the control is not deleted under itself.
  gResult Rebuild();
  // The first error of the widgets' removal.
  gResult ClearControls();
  // The control's widget for one record, or null.
  CWidget* CreateControl(const CToolProperty& record);
  gResult SizePane();
  gResult DrawBackground();
  gResult SetControlValue(const CToolSettingRecord& setting);
  static gResult OnTabPress(void* pane, CWidget* widget, intptr_t* taken, CPoint* point);

 private:
  // The tool picker's widget height (0 without one): the pane stays above it.
  int32_t ToolPickerHeight() const;
  // The lowest top that keeps the pane above the tool picker (0 when there is no room).
  int32_t LowestTop() const;
  void ShowError(gResult code) const;
  gResult DragTab(CWidget* tab);
  gResult OnControlMessage(uint32_t id, CLM2Control* control, int64_t data);

  CImage* top_piece_ = nullptr;
  CImage* bottom_piece_ = nullptr;
  // Depth of control messages being handled, and a rebuild asked meanwhile.
  int32_t delivering_ = 0;
  bool rebuild_pending_ = false;
};
