#pragma once
// CLM2LayerStack: the pane docked on the right edge that lists the painting's layers top first,
// one row each (thumbnail, eye, blend mark, name, current-layer mark; group bars and ends). It
// holds no layer state: rows are rebuilt from the core's answers whenever the structure changes
// and updated in place by the echoes. layer_stack.cpp holds the pane (build, layout, scrolling,
// the tab, messages, clicks and menus), layer_rows.cpp the rows, layer_group_drag.cpp the drag
// that moves a group.

#include <cstdint>

#include "app/app_panes.h"
#include "foundation/array.h"
#include "foundation/geometry.h"
#include "foundation/wide_string.h"
#include "panes/pane.h"

class CImage;
class CLM2Button;
class CLM2Control;
class CLM2PopupMenu;
class CWidget;

class CLM2LayerStack : public CLM2Pane, public CLayerStackPlacement {
 public:
  static constexpr int32_t kResourceId = 9000;
  static constexpr int32_t kTabId = 53010;
  enum : int32_t { kViewportId = 9010, kListId = 9011, kDropMarkerId = 9012, kTrackId = 9040, kTrackSkinId = 9041 };
  enum : int32_t { kThumbId = 9042, kThumbSkinId = 9043, kMenuHolderId = 9051, kMenuButtonId = 9052 };
  enum : int32_t { kPaneMenuList = 9054, kBlendMenuList = 9037, kBlendModesList = 9038, kReliefList = 9039 };
  enum : int32_t { kTopSkinId = 53000, kBottomSkinId = 53001 };
  // Row templates and their children.
  enum : int32_t { kPaintRowId = 9015, kThumbnailId = 9016, kThumbnailFrameId = 9017, kHighlightId = 53120 };
  enum : int32_t { kEyeId = 53112, kPropertiesId = 53113, kNameId = 53090, kBlendMarkId = 50200 };
  enum : int32_t { kGroupRowId = 53040, kGroupBarId = 53041, kGroupBarSkinId = 53044, kGroupArrowId = 53050 };
  enum : int32_t { kGroupNameId = 53047, kGroupPropertiesId = 53058 };
  enum : int32_t { kGroupEndRowId = 53042, kGroupEndBarId = 53043, kGroupEndSkinId = 53045, kGroupEndButtonId = 53055 };
  enum : int32_t { kGhostId = 53100, kGhostSkinId = 53101 };
  // The row's layer index lives in this user-data slot; the thumbnail's in slot 0.
  static constexpr int32_t kIndexSlot = 7;
  static constexpr int32_t kThumbnailHeight = 60;
  static constexpr int32_t kMinThumbnailWidth = 60;
  static constexpr int32_t kMaxThumbnailWidth = 400;
  static constexpr int32_t kMinHeight = 120;
  // Room of the colour picker's pane kept below the stack when the picker is shown.
  static constexpr int32_t kPickerGap = 40;
  static constexpr int32_t kDragSlop = 4;

  CLM2LayerStack();
  ~CLM2LayerStack() override;

  // --- The pane (layer_stack.cpp).
  gResult Build() override;
  gResult OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;
  gResult PrepareShow(int32_t fade, int32_t refresh, int64_t data) override;
  gResult PrepareHide(int32_t fade, int32_t refresh, int64_t result) override;
  gResult OnBackdropResized(int32_t width, int32_t height, int32_t refresh) override;
  // The bottom edge at backdrop y, kept above the colour picker and below the top.
  gResult SetBottom(int32_t y) override;
  int32_t GetBottom() const override;
  // Sizes and places the pane for its rows: height, open position, background, scroll track.
  gResult Layout();
  gResult PaintBackground();
  // Makes a layer's row visible, opening the closed groups around it.
  gResult ScrollToLayer(int32_t index, int32_t refresh);
  gResult SizeScrollThumb();
  gResult PlaceScrollThumb(int32_t refresh);
  gResult OnControlClick(CLM2Control* control, uint32_t id);
  gResult OnMenuItem(CLM2PopupMenu* menu, int32_t value);
  // The thumbnail size of a picture of that size: 60 high, 60 to 400 wide.
  static CPoint ThumbnailSizeFor(int32_t width, int32_t height);

  // --- Rows (layer_rows.cpp).
  gResult RebuildRows();
  gResult ClearRows();
  CWidget* FindRow(int32_t index) const;
  gResult LayoutRows(int32_t start, int32_t refresh);
  gResult SetRowName(int32_t index, const gCString& name, int32_t refresh, CWidget* row);
  gResult ShowCurrentLayer(int32_t index);
  gResult SetBlendIcon(CWidget* indicator, int32_t index, int32_t refresh);
  gResult UpdateVisibilityIcons(int32_t index);
  gResult RefreshThumbnail(int32_t index);
  gResult CopyThumbnails(int32_t index);

  // --- The group drag (layer_group_drag.cpp): 0 when it was a click, 2 after a drag.
  gResult DragGroup(CLM2Control* bar, CPoint press);
  int32_t DropIndexAt(CWidget* ghost, int32_t y, CWidget** row);
  gResult PlaceDropMarker(CWidget* marker, CWidget* ghost, int32_t refresh, int32_t head, int32_t end);
  // The auto-scroll's speed after `steps` steps: 4 px, 2 more every fifth step, at most 40.
  static int32_t ScrollSpeedAfter(int32_t steps);

  // --- Callbacks, with the pane as user data.
  static gResult OnTabPress(void* pane, CWidget* widget, intptr_t* taken, CPoint* point);
  static gResult ScrollThumbDrag(void* pane, CWidget* widget, intptr_t* taken, CPoint* point);
  static gResult ListDragScroll(void* pane, CWidget* widget, intptr_t* taken, CPoint* point);
  static gResult ThumbnailRightPress(void* pane, CWidget* widget, intptr_t* taken, CPoint* point);
  static gResult ListHeartbeat(void* pane, CWidget* widget);

  int32_t GetThumbnailWidth() const { return thumbnail_width_; }
  int32_t GetThumbnailHeight() const { return thumbnail_height_; }
  CWidget* GetList() const { return list_; }
  const CArrayT<CLM2Button*>& GetRowControls() const { return row_controls_; }
  const CArrayT<CLM2Control*>& GetItemControls() const { return item_controls_; }
  int32_t GetPendingOpacityLayer() const { return pending_opacity_layer_; }
  void SetPendingOpacityLayer(int32_t index) { pending_opacity_layer_ = index; }
  // Whether a rebuild waits for the next heartbeat.
  bool RebuildPending() const { return rebuild_pending_; }

 private:
  // A row's eye, properties, blend mark, group bar and end controls: a button bound to the child,
  // owner this pane, id the layer index, kept in the item controls.
  CLM2Button* BindItem(CWidget* widget, int32_t index);
  gResult AddPaintRow(int32_t index, int32_t current, int32_t width);
  gResult AddGroupRow(int32_t index, int32_t kind, int32_t width);
  gResult AddGroupEndRow(int32_t index, int32_t width);
  // The template's row in front of the list; null (and nothing added) when it cannot be made.
  CWidget* AddRowWidget(int32_t template_id, uint32_t kind, int32_t width, int32_t height);
  // A rebuild, now or (while a row control's event runs) at the next heartbeat.
  gResult RequestRebuild();
  void ToggleGroup(int32_t head);
  gResult OpenPaneMenu(CWidget* button);
  gResult OpenBlendMenu(CWidget* indicator, int32_t index);
  gResult OnNewCanvas(int64_t data);
  int32_t PickerHeight() const;
  int32_t BackdropHeight() const;
  // Moves the list (no refresh) within [viewport - list, 0].
  void SetListY(int32_t y);
  // The ghost and marker of a group drag, taken down.
  void EndDragWidgets(CWidget** ghost, CWidget** marker);
  int32_t FindGroupEnd(int32_t head);

  CImage* top_skin_ = nullptr;
  CImage* bottom_skin_ = nullptr;
  CImage* thumb_skin_ = nullptr;
  CArrayT<CLM2Button*> row_controls_;
  CArrayT<CLM2Control*> item_controls_;
  CArrayT<CLM2Control*> pane_controls_;
  CWidget* list_ = nullptr;
  CWidget* scroll_thumb_ = nullptr;
  int32_t thumb_track_length_ = 0;
  int32_t thumbnail_width_ = -1;
  int32_t thumbnail_height_ = -1;
  int32_t pending_opacity_layer_ = -1;
  // Depth of row-control events running now; a rebuild asked meanwhile waits.
  int32_t row_event_depth_ = 0;
  bool rebuild_pending_ = false;
  // The layer a deferred rebuild scrolls to; -1 the current one.
  int32_t pending_scroll_ = -1;
};
