#pragma once
// CLM3LayerTransformPanel: the modal strip over the canvas while one layer (or every layer, -1) is
// moved, turned, scaled and flipped. While it is up the other panes fade out, the layer shows,
// the transform tools point at it and a press on the canvas runs the selected one; every change of
// the renderer's transform record goes into a history to step back and forward through. Closing
// brings back the previous tool and the panes; accepting (Return, the close buttons) makes the
// cells take the record as one undo step, Escape puts back the record of the opening.

#include <cstdint>

#include "foundation/array.h"
#include "paint/compose/renderer.h"
#include "panes/pane.h"

class CLM2Button;
class CLM2PopupMenu;
class CCanvas;

class CLM3LayerTransformPanel : public CLM2Pane {
 public:
  static constexpr int32_t kResourceId = 53200;
  static constexpr int32_t kTabId = 53210;
  static constexpr int32_t kFirstToolButtonId = 51726;
  static constexpr int32_t kSeparatorId = 53220;
  static constexpr int32_t kTextButtonListId = 53230;
  static constexpr int32_t kTextButtonId = 53231;
  static constexpr int32_t kOptionsId = 53250;
  static constexpr int32_t kOptionsListId = 53252;
  static constexpr int32_t kSkinId = 4151;
  static constexpr int32_t kTargetSetting = static_cast<int32_t>(3000000354u);
  static constexpr int32_t kCloseId = static_cast<int32_t>(3000000009u);
  static constexpr int32_t kDoneId = static_cast<int32_t>(3000000010u);
  static constexpr int32_t kBackId = static_cast<int32_t>(3000000100u);
  static constexpr int32_t kForwardId = static_cast<int32_t>(3000000101u);
  // The history buttons' caption opacity when usable and not.
  static constexpr int32_t kUsableOpacity = 150;
  static constexpr int32_t kUnusableOpacity = 75;
  // The options highlight's opacity while the pointer is over the button.
  static constexpr int32_t kOptionsGlow = 128;

  CLM3LayerTransformPanel();
  ~CLM3LayerTransformPanel() override;

  gResult Build() override;
  gResult OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;
  gResult PrepareShow(int32_t fade, int32_t refresh, int64_t data) override;
  gResult PrepareHide(int32_t fade, int32_t refresh, int64_t result) override;
  gResult OnBackdropResized(int32_t old_width, int32_t old_height, int32_t refresh) override;

  gResult RecordTransform(int32_t refresh);
  gResult StepHistory(int32_t back);
  gResult UpdateHistoryButtons(int32_t refresh);
  gResult ToggleFlip(int32_t horizontal);
  gResult ResetHighlight();
  gResult OnButtonClick(CLM2Control* control);
  gResult OnMenuItem(CLM2PopupMenu* menu, int32_t value);

  static gResult OnKeyDown(void* panel, CWidget* widget, intptr_t* taken, int32_t key);
  static gResult OnWidgetMessage(void* panel, CWidget* widget, uint32_t id, gCCmdTarget* from, int64_t data);
  static gResult OnHeartbeat(void* panel, CWidget* widget);
  static gResult OnTabPress(void* panel, CWidget* widget, intptr_t* taken, CPoint* point);

  const CArrayT<CViewRecord>& GetHistory() const { return history_; }
  int32_t GetHistoryIndex() const { return history_index_; }
  int32_t GetLayer() const { return layer_; }
  int32_t GetSavedTool() const { return saved_tool_; }
  const CArrayT<CLM2Button*>& GetButtons() const { return buttons_; }
  CLM2Button* GetOptionsButton() const { return options_button_; }
  CLM2Button* ButtonOf(int32_t id) const;

 private:
  gResult KeyDown(int32_t key);
  gResult SelectTool(int32_t tool);
  // The core's renderer and canvas, null without a core that has them.
  CLM3Renderer* Renderer() const;
  CCanvas* Canvas() const;
  // The whole picture drawn again after the record changed.
  void RedrawPicture();
  // On closing: the cells take the record (`keep`), or the record goes back to where it was at
  // the opening.
  void FinishTransform(bool keep);
  // A button on the widget, kept in the list; the hover opacity when given (negative: default).
  CLM2Button* AddButton(CWidget* widget, float hover_alpha);
  gResult AddTextButtons(int32_t* x);
  gResult DragPanel(CWidget* tab);
  CPoint ClampedPosition(CPoint point) const;

  CArrayT<CLM2Button*> buttons_;
  CLM2Button* options_button_ = nullptr;
  int32_t saved_tool_ = 0;
  int32_t layer_ = -1;
  CArrayT<CViewRecord> history_;
  int32_t history_index_ = -1;
};
