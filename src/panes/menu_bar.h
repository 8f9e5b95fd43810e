#pragma once
// CLM2MenuBar: the menu bar pane, hanging from the top edge of the backdrop. Its titles open the
// menus of their text lists under them through the pop-up manager, with the rows the core cannot
// run greyed and the current options ticked; a chosen row becomes a command to the core or the
// backdrop. The pop-up manager asks it which title lies under a press that ends an activation, so
// that a press on another title opens that title's menu. Its right half holds the zoom group (out,
// in, and the display that turns into an entry field when clicked), the undo and redo buttons that
// follow the journal, and the close, maximise and minimise buttons; the tab slides the bar and,
// dragged sideways, moves it along the top edge.

#include <cstdint>

#include "foundation/array.h"
#include "panes/pane.h"

class CImage;
class CLM2Button;
class CTextList;
class CTxEdWidget;
class CTxWidget;

class CLM2MenuBar : public CLM2Pane {
 public:
  static constexpr int32_t kResourceId = 8000;
  static constexpr int32_t kTabId = 8010;
  static constexpr int32_t kTitleListId = 8020;
  static constexpr int32_t kTitleId = 8022;
  static constexpr int32_t kTitleLabelId = 8023;
  static constexpr int32_t kDividerId = 8024;
  enum : int32_t { kLeftSkin = 8001, kRightSkin = 8002, kCentreSkin = 8003 };
  enum : int32_t { kFileList = 8040, kEditList = 8041, kPaintingList = 8042, kHelpList = 8045 };
  enum : int32_t { kToolList = 8043, kOptionsList = 8091, kRecentList = 9034, kBlendList = 9037, kBlendModes = 9038 };
  enum : int32_t { kReliefModes = 9039, kTracingList = 51790, kColourModes = 50510 };
  enum : int32_t { kStencilList = 50296, kLanguageList = 54200 };
  static constexpr int32_t kMaxRecent = 10;
  static constexpr int32_t kMinimumTitleWidth = 56;
  static constexpr int32_t kTitleMargin = 12;
  static constexpr int32_t kTitleGap = 2;
  static constexpr float kTitleHoverAlpha = 64.0f;
  // The right half: window buttons (holders and their buttons), the zoom and undo groups.
  enum : int32_t { kCloseHolder = 8047, kMaximiseHolder = 8048, kMinimiseHolder = 8049 };
  enum : int32_t { kCloseButton = 8051, kMaximiseButton = 8052, kMinimiseButton = 8053 };
  enum : int32_t { kZoomGroup = 8060, kZoomOut = 8062, kZoomIn = 8063, kZoomDisplay = 8070, kZoomField = 8072 };
  enum : int32_t { kUndoGroup = 8080, kUndoHolder = 8081, kRedoHolder = 8082, kUndoButton = 8083, kRedoButton = 8084 };
  static constexpr int32_t kDisabledOpacity = 48;
  static constexpr float kAskCoreZoom = 99999.0f;

  CLM2MenuBar();
  ~CLM2MenuBar() override;

  // The id of the title whose widget frame (backdrop coordinates, edges included) holds the
  // point, or -1.
  virtual int32_t TitleAt(int32_t x, int32_t y);

  gResult Build() override;
  gResult OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;

  // The menu of the title under the pressed control; 2 when one opened, 0 for another control.
  gResult OnTitlePress(CLM2Button* control);
  // The command of the row `value` of the list; "answer" commands return their failure.
  gResult RunCommand(int32_t list_id, int32_t value);
  // List 9034 rebuilt from the core's recent files (a row per file name, then a separator and the
  // clear row); the count of recent files.
  int32_t FillRecentList();
  // Opens recent file `index`: a missing file is reported and dropped from the list.
  gResult OpenRecent(int32_t index);
  // The command of a bar button (window, zoom, undo); other controls do nothing.
  gResult OnButtonClick(CLM2Button* control);
  // The zoom as a percentage in the display; kAskCoreZoom asks the core first.
  gResult ShowZoom(int32_t refresh, float zoom);
  // The undo and redo buttons enabled as the core can undo and redo, dimmed when not.
  void UpdateUndoButtons(int32_t refresh);
  // The display turns into the entry field holding the zoom, modal and all selected.
  gResult BeginZoomEntry();
  // Hides the field; an accepted number (percent, clamped to 5 ... 800) zooms the view.
  gResult EndZoomEntry(int32_t accept);
  // Keeps the bar's centre where it was relative to the backdrop's width.
  gResult OnBackdropResized(int32_t old_width, int32_t old_height, int32_t refresh) override;

  const CArrayT<CLM2Button*>& GetTitleControls() const { return title_controls_; }
  const CArrayT<CLM2Button*>& GetBarControls() const { return bar_controls_; }
  CTxWidget* GetZoomDisplay() const { return zoom_display_; }
  CTxEdWidget* GetZoomField() const { return zoom_field_; }
  int32_t GetTitleWidth() const { return title_width_; }

 private:
  gResult BuildTitles();
  void FitWidth();
  gResult AddDivider(int32_t x);
  gResult DrawBackground();
  gResult BuildRightSide();
  // A button control on the widget, kept in bar_controls_.
  gResult AddBarButton(CWidget* widget, int32_t id, float hover_alpha);
  CWidget* Child(int32_t id) const;
  // Press on the tab: a click slides the bar, a sideways drag moves it.
  static gResult OnTabPress(void* bar, CWidget* widget, intptr_t* taken, CPoint* point);
  gResult TrackTab(CWidget* tab);
  // Centre x of the bar kept; x clamped into the parent.
  void PlaceAt(int32_t x, int32_t refresh);
  static gResult OnZoomFieldKey(void* bar, CWidget* widget, intptr_t* taken, int32_t key);
  static gResult OnZoomFieldMessage(void* bar, CWidget* widget, uint32_t id, gCCmdTarget* sender, int64_t data);
  // The rows of the title's menu to grey out and to tick.
  void StateOf(int32_t title, CArrayT<int32_t>* disabled, CArrayT<int32_t>* checked);
  void PaintingState(CArrayT<int32_t>* disabled, CArrayT<int32_t>* checked);
  // The commands that are more than one message or call; kResultHandled when the pair is none of them.
  gResult RunViewCommand(int32_t value);
  gResult RunOptionCommand(int32_t value);
  gResult RunTracingCommand(int32_t value);
  gResult RunModeCommand(int32_t list_id, int32_t value);
  void StopTitleAnimations();

  CImage* left_skin_ = nullptr;
  CImage* right_skin_ = nullptr;
  CImage* centre_skin_ = nullptr;
  CArrayT<CLM2Button*> title_controls_;
  CArrayT<CLM2Button*> bar_controls_;
  CTxWidget* zoom_display_ = nullptr;
  CTxEdWidget* zoom_field_ = nullptr;
  CTextList* title_list_ = nullptr;
  int32_t title_width_ = kMinimumTitleWidth;
};
