#pragma once
// CLM3FrisketPicker: the floating stencil picker. Its left side lists the views (the stencils on
// the canvas, the recently used stencils, one row per collection of stencil pictures); its right
// side shows the chosen view's stencils as thumbnails. A press on a stencil puts it on the canvas:
// a click at the stencil manager's default place, a drag with the pointer. The stencils belong
// to the stencil manager; the picker asks it and is told of every change.
//
// frisket_picker.cpp: building, showing, the view rows and the stencil rows, the menus and the
// pick; frisket_picker_collections.cpp: the folders and collections, the entries of a view, the
// recently used stencils and new collections; frisket_picker_drags.cpp: the pane drag, the height
// grips and the scroll thumbs.

#include <cstdint>

#include "app/app_panes.h"
#include "foundation/array.h"
#include "foundation/files/file_ref.h"
#include "foundation/wide_string.h"
#include "panes/pane.h"

class CFrisketWidget;
class CImage;
class CLM2Button;
class CLM2PopupMenu;

class CLM3FrisketPicker : public CLM2Pane, public CStencilPathSource {
 public:
  static constexpr int32_t kPaneId = 52000;
  static constexpr int32_t kTabId = 52001;
  static constexpr int32_t kTabLabelId = 51008;
  static constexpr int32_t kCloseHolderId = 51050;
  static constexpr int32_t kMenuHolderId = 51051;
  static constexpr int32_t kTopGripId = 51055;
  static constexpr int32_t kBottomGripId = 51056;
  static constexpr int32_t kCollectionListId = 52041;
  static constexpr int32_t kViewRowId = 52042;
  static constexpr int32_t kRowLabelId = 52044;
  static constexpr int32_t kRowHighlightId = 52045;
  static constexpr int32_t kCollectionTrackId = 52048;
  static constexpr int32_t kCollectionTrackSkin = 52049;
  static constexpr int32_t kStencilListId = 52051;
  static constexpr int32_t kStencilRowId = 52052;
  static constexpr int32_t kStencilLabelId = 52055;
  static constexpr int32_t kStencilThumbnailId = 52056;
  static constexpr int32_t kStencilTrackId = 52065;
  static constexpr int32_t kStencilTrackSkin = 51026;
  static constexpr int32_t kEmptyTextId = 52068;
  static constexpr int32_t kFixedRowsId = 52070;
  static constexpr int32_t kCanvasRowId = 52080;
  static constexpr int32_t kCanvasThumbnailId = 52082;
  static constexpr int32_t kShowButtonId = 52083;
  static constexpr int32_t kMenuButtonId = 52084;
  static constexpr int32_t kShowLabelId = 52089;
  static constexpr int32_t kBuiltInPictureId = 52090;
  static constexpr int32_t kThumbId = 9042;
  static constexpr int32_t kThumbSkin = 9043;
  static constexpr int32_t kSkinId = 4151;
  static constexpr int32_t kPickerMenuList = 50295;
  static constexpr int32_t kStencilMenuList = 51200;
  // A press that moves further than this on either axis becomes a drag.
  static constexpr int32_t kClickSlop = 4;
  static constexpr int32_t kMinHeight = 200;
  // Label fitting: from 18 points down by one while the label's left edge is nearer than 20.
  static constexpr float kLabelStartSize = 18.0f;
  static constexpr int32_t kLabelRoom = 20;
  static constexpr int32_t kMaxLabelSteps = 20;
  // At most this many recently used stencils, oldest first.
  static constexpr int32_t kMaxRecent = 10;
  // The views that are not collections.
  enum : int32_t { kViewDefault = -4, kViewCanvas = -2, kViewRecent = -1 };
  // Texts: the stencil folder (a relative-folder text), the default collection's name, the
  // built-in stencil (variant 0 its stored name, 1 its label), the reports.
  static constexpr uint32_t kFolderText = 0xB2D05F19u;
  static constexpr uint32_t kDefaultCollectionText = 0xB2D05F1Au;
  static constexpr uint32_t kBuiltInText = 0xB2D05F49u;
  static constexpr uint32_t kFoldersUnusableText = 0xB2D05F40u;
  static constexpr uint32_t kNewCollectionFailedText = 0xB2D05F46u;
  static constexpr uint32_t kOpenFolderFailedText = 0xB2D05FAAu;

  CLM3FrisketPicker();
  ~CLM3FrisketPicker() override;

  // --- The pane (frisket_picker.cpp).
  gResult Build() override;
  gResult OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;
  // Data 1 (show-all bringing it back) shows it as it was; else the folders are scanned again,
  // the rows rebuilt and the view of the last opening chosen.
  gResult PrepareShow(int32_t fade, int32_t refresh, int64_t data) override;
  gResult OnResult(int64_t result) override;
  // Hide-all and show-all keep the lists and the view.
  gResult ShowDefault(int32_t fade, int32_t refresh, int64_t data, gCCmdTarget* owner) override;
  gResult HideDefault(int32_t fade, int32_t refresh, int64_t result) override;

  // Shows the view (-4 default, -2 canvas, -1 recent, a collection); the window presents during
  // an interactive change and is held back during another.
  gResult SelectView(int32_t view, int32_t interactive);
  gResult BuildCollectionRows();
  // A stencil row's press: a click puts it at the default place, a drag carries it on.
  gResult PickStencil(CLM2Button* row);
  gResult OnClick(CLM2Control* control);
  gResult OnMenuItem(CLM2PopupMenu* menu, int32_t value);
  gResult LayoutSkin();
  void UpdateThumbSize(int32_t track);
  void UpdateThumbPosition(int32_t track);
  void RelayoutLists();

  int32_t GetCurrentView() const { return current_view_; }
  const gCString& GetCurrentCollectionName() const { return current_collection_name_; }
  const CArrayT<CLM2Button*>& GetCollectionRows() const { return collection_rows_; }
  const CArrayT<CLM2Button*>& GetViewRows() const { return view_rows_; }
  const CArrayT<CLM2Button*>& GetStencilRows() const { return stencil_rows_; }
  CWidget* GetCollectionList() const { return collection_list_; }
  CWidget* GetStencilList() const { return stencil_list_; }
  CWidget* GetThumb(int32_t track) const { return track == kCollectionTrackId ? collection_thumb_ : stencil_thumb_; }

  static gResult OnPaneDrag(void* picker, CWidget* widget, intptr_t* taken, CPoint* point);
  static gResult OnThumbDrag(void* picker, CWidget* widget, intptr_t* taken, CPoint* point);

  // --- Collections and files (frisket_picker_collections.cpp).
  // Rebuilds the collections from the disk: the default collection first (the shipped one, else
  // the user's folder of its name, made when missing), then the shipped stencil folder and its
  // sub-folders, each paired with the user's folder of the same name (letter case aside), then
  // the user's other folders. Nothing is made in the program folder. 0.
  gResult ScanCollections();
  // Fills the entries for the view: -1 the recent stencils, -2 none, a collection's pictures
  // (shipped files first; the default collection's built-in stencil before them).
  gResult ListViewEntries(int32_t view);
  // -4 resolved: the recent view when it has entries, else the default collection (or -1).
  int32_t ResolveDefaultView();
  // The first collection of the name, letter case aside; -1.
  int32_t FindCollectionByName(const gCString& name) const;
  // A copy of the entry joins the recent stencils unless its path is there already. 0.
  gResult AddRecentStencil(const gCFRef* entry);
  // The stored paths of an earlier run: the built-in stencil and files that still exist.
  void RestoreRecentStencils(const CArrayT<gCString>& stored);
  gResult GetStencilPaths(CArrayT<gCString>* paths) override;
  // A user collection of the name (':' nests folders); a level that is no plain name is refused
  // (reported, nothing made). 0.
  gResult NewCollection(gCString name);
  // Opens the user's stencil folder in the system shell, making it when missing. 0.
  gResult OpenUserStencilFolder();
  // Releases the collections and the entries (the recent stencils stay).
  void ReleaseCollections();

  // 1 when the entry is the built-in stencil (its path is the built-in name exactly).
  static bool IsBuiltIn(const gCBasePath& entry);
  static gCString BuiltInName();

  // The shipped stencil folder; the program folder's by default (tests point it elsewhere).
  void SetProgramStencilFolder(const gCFolderRef& folder) { program_folder_ = folder; }
  const CArrayT<gCFolderRef*>& GetCollectionFolders() const { return collection_folders_; }
  const CArrayT<gCFolderRef*>& GetUserFolders() const { return user_folders_; }
  const CArrayT<gCFRef*>& GetStencilFiles() const { return stencil_files_; }
  const CArrayT<gCFRef*>& GetRecentStencils() const { return recent_stencils_; }

 private:
  // The collection rows again after a new collection, and the new one shown.
  void ShowNewCollection(int32_t index);
  gResult BuildButtons();
  void BuildFixedRows();
  CLM2Button* MakeRowButton(CWidget* row, float hover_alpha);
  void FitCollectionLabels();
  void ScrollToCollectionRow(int32_t view);
  void MarkRow(CLM2Button* button, bool chosen, int32_t interactive);
  void BuildStencilRows(int32_t view);
  void MakeFileThumbnail(CWidget* row);
  void MakeCanvasThumbnail(CWidget* row);
  // The row's show/hide label for the stencil (or the one at the index), in the canvas view.
  void UpdateShownLabel(int32_t index, CFrisketWidget* stencil, CLM2Button* button);
  void RefreshCanvasRow(int32_t index, CFrisketWidget* stencil);
  void ToggleStencilShown(int32_t index);
  gResult OpenPickerMenu(CWidget* button);
  gResult OpenStencilMenu(CWidget* button);
  gResult AskNewCollectionName();
  gResult OnResizeGrip(CLM2Control* control);
  int32_t StencilCount();
  CFrisketWidget* StencilAt(int32_t index);
  // The new stencil for the entry at the place (-1 the default, -2 the pointer), recorded for undo.
  CFrisketWidget* MakeStencil(const gCFRef& entry, int32_t place);
  CWidget* ListOfTrack(int32_t track) const;

  // The user's stencil folder, made when missing; the lookup's code (0 when found).
  gResult UserStencilFolder(gCFolderRef& folder) const;
  void PairUserFolders(const gCFolderRef& user_root);
  void PutDefaultCollectionFirst(const gCFolderRef& user_root);
  void KeepOnlyPictures();

  gCFolderRef program_folder_;
  CArrayT<CLM2Button*> collection_rows_;
  CArrayT<CLM2Button*> view_rows_;
  CArrayT<CLM2Button*> stencil_rows_;
  CArrayT<CLM2Button*> canvas_row_buttons_;
  CWidget* collection_list_ = nullptr;
  CWidget* stencil_list_ = nullptr;
  CWidget* collection_thumb_ = nullptr;
  CWidget* stencil_thumb_ = nullptr;
  CImage* thumb_skin_ = nullptr;
  int32_t current_view_ = kViewRecent;
  int32_t collection_track_length_ = 0;
  int32_t stencil_track_length_ = 0;
  CArrayT<gCFolderRef*> collection_folders_;
  CArrayT<gCFolderRef*> user_folders_;
  CArrayT<gCFRef*> stencil_files_;
  gCString current_collection_name_;
  CArrayT<gCFRef*> recent_stencils_;
};
