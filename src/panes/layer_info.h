#pragma once
// CLM3LayerInfo: the modal pop-up beside a layer's row that shows one layer's name, opacity and
// blend mode and runs its commands: a paint layer's (mode 0, list 9035) or a group's (mode 1,
// list 54052). It keeps only the layer's index and the name it showed; every value is asked of
// the core at each show and every change is a message to it.

#include <cstdint>

#include "foundation/wide_string.h"
#include "panes/pane.h"

class CLM2Control;
class CLM2PopupMenu;
class CLM2TextEdit;
class CTxEdWidget;

class CLM3LayerInfo : public CLM2Pane {
 public:
  static constexpr int32_t kResourceId = 54000;
  enum : int32_t { kNameSection = 54011, kNameLabel = 54020, kNameField = 54030 };
  enum : int32_t { kOpacitySection = 54012, kOpacityLabel = 54021, kOpacityBar = 54040, kOpacityButton = 54041 };
  enum : int32_t { kBlendSection = 54013, kBlendLabel = 54022, kBlendBar = 54050, kBlendButton = 54051 };
  static constexpr int32_t kBarValueId = 54042;
  static constexpr int32_t kBarSkinId = 4132;
  static constexpr int32_t kGroupList = 54052;
  static constexpr int32_t kMinWidth = 180;
  static constexpr int32_t kDragSlop = 5;

  explicit CLM3LayerInfo(int32_t mode = 0);
  ~CLM3LayerInfo() override;

  gResult Build() override;
  gResult OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;
  gResult PrepareShow(int32_t fade, int32_t refresh, int64_t data) override;
  gResult PrepareHide(int32_t fade, int32_t refresh, int64_t result) override;
  gResult OnShown() override;

  // Right edge at x, the opacity section's middle at y.
  gResult PlaceAt(int32_t refresh, int32_t x, int32_t y);
  gResult ShowName(const gCString& name, int32_t refresh);
  gResult ShowOpacity(int32_t percent, int32_t refresh);
  gResult ShowBlendMode(int32_t string_id, int32_t refresh);
  gResult CommitName(const gCString& text);
  // Follows the pointer over the opacity bar, the layer taking each new value and the whole drag
  // one undo step; 0 when it was a click, 2 after a drag.
  gResult DragOpacity();
  gResult OnControlClick(CLM2Control* control);
  gResult OnMenuItem(CLM2PopupMenu* menu, int32_t value);

  static gResult NameKeyCallback(void* pane, CWidget* widget, intptr_t* taken, int32_t key);
  static gResult OnWidgetMessage(void* pane, CWidget* widget, uint32_t id, gCCmdTarget* sender, int64_t data);

  int32_t GetMode() const { return mode_; }
  int32_t GetLayerIndex() const { return layer_index_; }
  const gCString& GetLayerName() const { return layer_name_; }
  CTxEdWidget* GetNameField() const;

 private:
  gResult BuildBar(int32_t section, int32_t bar, int32_t* width, int32_t* y);
  gResult AddSeparator(int32_t* y);
  gResult AddCommandRow(const gCString& text, int32_t value, int32_t* width, int32_t* y);
  void EnableControl(CLM2Control* control, int32_t enable);
  // The command of a row, with its sender; closes the pane unless the command keeps it open.
  gResult RunCommand(int32_t value);
  gResult OpenOpacityPrompt();
  gResult OpenBlendMenu(CWidget* bar);
  gCString DefaultName() const;
  gCCmdTarget* LayerStack() const;

  int32_t mode_;
  int32_t layer_index_ = -1;
  gCString layer_name_;
  CLM2TextEdit* name_edit_ = nullptr;
};
