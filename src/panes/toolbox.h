#pragma once
// CLM3Toolbox: the small pane hanging from the bottom edge between the tool picker and the colour
// picker: the three view tools (move, zoom and rotate the view) and two buttons that rise while the
// pointer is over them, one for the stencil picker and one for the tracing image (loaded when
// there is none, else its menu). It slides on its tab and can be dragged sideways between the two
// corner panes.

#include <cstdint>

#include "foundation/array.h"
#include "panes/pane.h"

class CImage;
class CLM2Button;
class CLM2PopupMenu;

class CLM3Toolbox : public CLM2Pane {
 public:
  static constexpr int32_t kResourceId = 51700;
  static constexpr int32_t kTabId = 51701;
  static constexpr int32_t kFirstLabelId = 51720;
  static constexpr int32_t kMoveButtonId = 51726;
  static constexpr int32_t kZoomButtonId = 51727;
  static constexpr int32_t kRotateButtonId = 51728;
  static constexpr int32_t kSeparatorId = 51740;
  static constexpr int32_t kStencilGroupId = 51770;
  static constexpr int32_t kTracingGroupId = 51771;
  static constexpr int32_t kGroupLabelId = 51751;
  static constexpr int32_t kStencilButtonId = 51773;
  static constexpr int32_t kTracingButtonId = 51774;
  static constexpr int32_t kLeftEndId = 51710;
  static constexpr int32_t kRightEndId = 51711;
  static constexpr int32_t kFillId = 51712;
  static constexpr int32_t kTracingListId = 51790;
  // How far a slide-up button rises while hovered, and how fast.
  static constexpr int32_t kRise = 10;
  static constexpr float kRiseInterval = 10.0f;
  // How far the pane may overlap the corner panes while dragged.
  static constexpr int32_t kDragOverlap = 15;

  CLM3Toolbox();
  ~CLM3Toolbox() override;

  gResult Build() override;
  gResult OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;
  gResult OnBackdropResized(int32_t old_width, int32_t old_height, int32_t refresh) override;

  // The button of the view tool held in its hover look, every other control of the list
  // following the pointer again, then the widget refreshed. The transform panel shares it.
  static gResult ShowTool(const CArrayT<CLM2Button*>& controls, int32_t tool_id, CWidget* refresh);
  // A slide-up group's width for its label's: the label's plus room when it is wide, else 60.
  static int32_t GroupWidth(int32_t label_width);
  // A view tool's label widened to its text when that is longer than the record's width, the
  // button centred over it again; the width it has now.
  static int32_t FitViewTool(CWidget* label, CWidget* button);
  // The view tool of a button id, or -1.
  static int32_t ToolForButton(int32_t button_id);
  gResult ButtonClick(CLM2Control* control);
  gResult TracingMenu(CWidget* button);
  gResult TracingCommand(CLM2PopupMenu* menu, int32_t value);
  gResult DrawBackground();
  static gResult SlideHeartbeat(void* toolbox, CWidget* widget);
  static gResult OnTabPress(void* toolbox, CWidget* widget, intptr_t* taken, CPoint* point);

  const CArrayT<CLM2Button*>& GetToolboxControls() const { return toolbox_controls_; }

 private:
  // The widths of the backdrop's tool picker and colour picker (0 for one that is missing).
  int32_t CornerWidth(CStartPane pane) const;
  // Lays out a slide-up group at x; the x after it.
  int32_t BuildGroup(int32_t group_id, int32_t button_id, int32_t x);
  gResult AddControl(CWidget* widget);
  gResult DragSideways(CWidget* tab);
  // Both slide positions' x.
  void SetPaneX(int32_t x);
  // What the core answers to a tracing query (0 when it does not).
  int32_t AskTracing(uint32_t id);

  CArrayT<CLM2Button*> toolbox_controls_;
};
