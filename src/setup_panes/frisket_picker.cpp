/*
 * Lists the stencils on the canvas, the recent ones and those in collection folders, and turns a
 * press on a listed file into a stencil on the canvas. PrepareShow rescans the collections and
 * ends in SelectView, which fills stencil_files_ through ListViewEntries and has BuildStencilRows
 * make the rows. A row knows its entry only by the index in its user data slot 0, so rows and the
 * list behind them must be rebuilt together. Buttons live in arrays apart from the widgets they
 * are attached to and are deleted before them. Control messages come in through OnMessage, which
 * starts PickStencil on a press and sends clicks to OnClick.
 */
#include "setup_panes/frisket_picker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "app/root_backdrop.h"
#include "foundation/command_messages.h"
#include "foundation/resources/resource_lists_app.h"
#include "imaging/codecs/codecs.h"
#include "imaging/image.h"
#include "imaging/image_loaders.h"
#include "imaging/image_nav.h"
#include "imaging/pixel.h"
#include "imaging/resample.h"
#include "imaging/skin.h"
#include "panes/button.h"
#include "panes/popup_manager.h"
#include "panes/popup_menu.h"
#include "panes/string_prompt_setup.h"
#include "platform/app_base.h"
#include "tools/frisket_widget.h"
#include "tools/stencil_manager.h"
#include "widgets/backdrop.h"
#include "widgets/colour_widget.h"
#include "widgets/image_widget.h"
#include "widgets/mask_widget.h"
#include "widgets/text_widget.h"

namespace {

constexpr uint32_t kCanvasViewText = 0xB2D05F44u;
constexpr uint32_t kRecentViewText = 0xB2D05F43u;
// The show/hide button's caption while the stencil is shown / hidden (the ids the group rows
// use for their captions are theirs).
constexpr uint32_t kShownText = 3000000943u;
constexpr uint32_t kHiddenText = 3000000944u;
constexpr uint32_t kNewCollectionDefault = 0xB2D05F53u;
constexpr uint32_t kNewCollectionTitle = 0xB2D05F54u;
// The row ids are above INT32_MAX, so the cast makes them negative. The int32_t value that
// OnMenuItem switches on has the same form, and both sides must keep it to match.
constexpr int32_t kNewCollectionRow = static_cast<int32_t>(0xB2D05F52u);
constexpr int32_t kHideAllRow = static_cast<int32_t>(0xB2D05F55u);
constexpr int32_t kShowAllRow = static_cast<int32_t>(0xB2D05F56u);
constexpr int32_t kFromFileRow = static_cast<int32_t>(0xB2D05F57u);
constexpr int32_t kDeleteAllRow = static_cast<int32_t>(0xB2D05F5Au);
constexpr int32_t kOpenFolderRow = static_cast<int32_t>(0xB2D05FA9u);
constexpr int32_t kActiveRows[] = {static_cast<int32_t>(0xB2D05F50u), static_cast<int32_t>(0xB2D05F51u)};
constexpr int32_t kHiddenRow = static_cast<int32_t>(0xB2D05F58u);
// Indexed by the stencil's mode, 0 to 2. The ids are not in numeric order, so the order of the
// entries matters.
constexpr int32_t kModeRows[] = {static_cast<int32_t>(0xB2D05F4Cu), static_cast<int32_t>(0xB2D05F4Bu),
                                 static_cast<int32_t>(0xB2D05F4Du)};
// The chosen row's label over its highlight, the others quieter.
constexpr uint32_t kChosenLabel = 0xFFE6E6E6u;
constexpr uint32_t kOtherLabel = 0xFFA0A0A0u;
constexpr float kRowHoverAlpha = 100.0f;
constexpr float kChosenAlpha = 255.0f;
constexpr float kGripHoverAlpha = 128.0f;
// Stencil rows fill the list from (3, 4), a new line when a row would come within 3 of the side.
constexpr int32_t kRowInset = 3;
constexpr int32_t kFirstRowTop = 4;
// Picture rows rest dimmed and light up under the pointer.
constexpr int32_t kThumbnailOpacity = 160;

template <class T>
void DeleteAll(CArrayT<T*>& items) {
  // The array holds plain pointers, so its items are deleted one by one; Free then empties it, and
  // a second call finds nothing to delete.
  for (int32_t i = 0; i < items.GetCount(); ++i) delete items[i];
  items.Free();
}

CGSBBackdrop* Root() { return CGSBBackdrop::GetMain(); }

// The row's label y for its final point size: a smaller text sits lower.
int32_t LabelY(float size) {
  // The size is rounded before the lookup, so 12.4 counts as 12 and gives y 8. Sizes in none of
  // the ranges, below 10 or above 17, get 4.
  const auto rounded = static_cast<int32_t>(std::lround(size));
  static constexpr struct {
    int32_t low, high, y;
  } kRows[] = {{10, 10, 9}, {11, 12, 8}, {13, 15, 7}, {16, 16, 6}, {17, 17, 5}};
  for (const auto& row : kRows)
    if (rounded >= row.low && rounded <= row.high) return row.y;
  return 4;
}

// The film a picture makes: dark, opaque pixels cover.
std::unique_ptr<CImage8> FilmOf(CImage* picture) {
  // Coverage is the inverted grey scaled by alpha. Opaque black gives 255 and white gives 0; black
  // at alpha 128 gives 128, and an opaque grey of 55 gives 200. Null comes back when the film has
  // no pixels or either image cannot be locked, so callers must test for it.
  auto film = std::make_unique<CImage8>(picture->GetWidth(), picture->GetHeight());
  CImNav in(picture);
  CImNav8 out(film.get());
  if (!film->HasPixels() || !in.IsLocked() || !out.IsLocked()) return nullptr;
  for (int32_t y = 0; y < in.GetHeight(); ++y) {
    for (int32_t x = 0; x < in.GetWidth(); ++x) {
      const CPixel p = in.Row(y)[x];
      out.Row(y)[x] = static_cast<uint8_t>((255u - GreyOfPixel(p)) * PixelAlpha(p) / 255u);
    }
  }
  return film;
}

// The bottom-left corner of the widget in backdrop coordinates.
CPoint BottomLeftInBackdrop(CWidget* widget) {
  // The frame is relative to the parent, so the parent does the conversion. A widget without a
  // parent keeps its frame's own numbers.
  CPoint point(widget->GetFrame().left, widget->GetFrame().bottom);
  if (CWidget* parent = widget->GetParent()) parent->LocalToRoot(point);
  return point;
}

}  // namespace

CLM3FrisketPicker::CLM3FrisketPicker() : CLM2Pane(kPaneId, kTabId, kKindImage, 0) {
  program_folder_.SetRelative(GetAppString(kFolderText, 0), 0);
}

// The thumbs and the tab were given this pane as user pointer, so their callbacks must not outlive
// it. Each is tested first, as Build may have stopped before finding it.
CLM3FrisketPicker::~CLM3FrisketPicker() {
  DeleteAll(controls_);
  DeleteAll(collection_rows_);
  DeleteAll(view_rows_);
  DeleteAll(stencil_rows_);
  DeleteAll(canvas_row_buttons_);
  ReleaseCollections();
  DeleteAll(recent_stencils_);
  for (CWidget* thumb : {collection_thumb_, stencil_thumb_})
    if (thumb) thumb->SetLButtonDownCallback(nullptr, nullptr);
  if (tab_widget_) tab_widget_->SetLButtonDownCallback(nullptr, nullptr);
}

// ---- Building.

CLM2Button* CLM3FrisketPicker::MakeRowButton(CWidget* row, float hover_alpha) {
  // The row's own id becomes the control id, which is what OnMessage and OnClick switch on. The
  // caller owns the button and must put it in one of the arrays; null means the attach failed and
  // nothing is left to free.
  auto* button = new CLM2Button();
  if (button->Attach(row, this, row->GetId(), nullptr) != kResultSuccess) {
    delete button;
    return nullptr;
  }
  button->SetHoverAlpha(hover_alpha);
  return button;
}

gResult CLM3FrisketPicker::BuildButtons() {
  for (int32_t id : {kCloseHolderId, kMenuHolderId}) {
    CWidget* holder = widget_->FindChildById(id);
    if (!holder || holder->GetChildCount() < 1) continue;
    // The button sits on the holder's first child but reports the holder's id, so OnClick matches
    // kCloseHolderId and kMenuHolderId rather than the child's id. A holder that is missing or
    // empty is passed over, while a failed attach ends the build.
    auto* button = new CLM2Button();
    if (button->Attach(holder->GetChild(0), this, id, nullptr) != kResultSuccess) {
      delete button;
      return kResultCreateObject;
    }
    controls_.Append(button);
  }
  for (int32_t id : {kTopGripId, kBottomGripId}) {
    CWidget* grip = widget_->FindChildById(id);
    if (!grip) continue;
    CLM2Button* button = MakeRowButton(grip, kGripHoverAlpha);
    if (!button) return kResultCreateObject;
    controls_.Append(button);
  }
  return kResultSuccess;
}

void CLM3FrisketPicker::BuildFixedRows() {
  CWidget* holder = widget_->FindChildById(kFixedRowsId);
  if (!holder) return;
  int32_t y = 0;
  for (int32_t view : {kViewCanvas, kViewRecent}) {
    CImWidget* row = CImWidget::NewFromResId(kViewRowId, nullptr, nullptr);
    if (!row) continue;
    if (holder->AddChild(row, 0) != kResultSuccess) {
      // A row the holder refused has no parent to free it, so it is deleted here. y is untouched,
      // so the next row takes its place without a gap.
      delete row;
      continue;
    }
    row->SetY(y, 0);
    y = row->GetFrame().bottom + 1;
    // Here slot 0 holds the view constant, where a collection row holds its folder index. OnClick
    // can therefore pass either kind straight to SelectView.
    row->SetUserData(0, view);
    CLM2Button* button = MakeRowButton(row, kRowHoverAlpha);
    if (!button) continue;
    view_rows_.Append(button);
    if (auto* label = dynamic_cast<CTxWidget*>(row->FindChildById(kRowLabelId)))
      label->SetTextString(GetAppString(view == kViewCanvas ? kCanvasViewText : kRecentViewText, 0), 1, 0);
  }
}

gResult CLM3FrisketPicker::Build() {
  if (tab_widget_) {
    // The tab draws nothing; all of it takes the press.
    tab_widget_->SetOpaqueThreshold(1);
    // The whole tab works as a drag handle for the pane, and its label is made inactive so that it
    // does not take part in the press.
    tab_widget_->SetLButtonDownCallback(OnPaneDrag, this);
    if (CWidget* label = tab_widget_->FindChildById(kTabLabelId)) label->SetActive(0);
  }
  if (CWidget* parent = widget_->GetParent()) {
    // Centres the pane in its parent: with a parent 1000 wide and a pane 300 wide, x is 500 - 150
    // = 350.
    widget_->SetPosition(parent->GetWidth() / 2 - widget_->GetWidth() / 2,
                         parent->GetHeight() / 2 - widget_->GetHeight() / 2, 0);
  }
  CWidget* stencil_track = widget_->FindChildById(kStencilTrackId);
  CWidget* collection_track = widget_->FindChildById(kCollectionTrackId);
  stencil_list_ = widget_->FindChildById(kStencilListId);
  stencil_thumb_ = stencil_track ? stencil_track->FindChildById(kThumbId) : nullptr;
  collection_list_ = widget_->FindChildById(kCollectionListId);
  collection_thumb_ = collection_track ? collection_track->FindChildById(kThumbId) : nullptr;
  thumb_skin_ = FindOrLoadImageRes(kThumbSkin, nullptr, nullptr);
  // The lists, thumbs and thumb skin are required here, because later methods such as
  // BuildCollectionRows and BuildStencilRows use the lists without testing them.
  if (!stencil_list_ || !stencil_thumb_ || !thumb_skin_ || !collection_list_ || !collection_thumb_)
    return kResultResourceNotFound;
  for (CWidget* thumb : {stencil_thumb_, collection_thumb_}) thumb->SetLButtonDownCallback(OnThumbDrag, this);
  if (auto* empty = dynamic_cast<CTxWidget*>(widget_->FindChildById(kEmptyTextId))) {
    // The message is put together from three variants of one string, 0, 1 and 2, each on its own
    // line.
    gCString text = GetAppString(kEmptyTextId, 0);
    for (int32_t variant : {1, 2}) {
      text.AppendChar(u'\n');
      text.Append(GetAppString(kEmptyTextId, variant));
    }
    empty->SetJustification(2, 0, 0);
    empty->SetTextString(text, 0, 0);
  }
  // Runs after the thumbs and their skin have been found, since it also sizes and places the
  // thumbs.
  const gResult skinned = LayoutSkin();
  if (skinned != kResultSuccess) return skinned;
  const gResult buttons = BuildButtons();
  if (buttons != kResultSuccess) return buttons;
  BuildFixedRows();
  return kResultSuccess;
}

gResult CLM3FrisketPicker::LayoutSkin() {
  auto* pane = dynamic_cast<CImWidget*>(widget_);
  CImage* skin = FindOrLoadImageRes(kSkinId, nullptr, nullptr);
  if (!pane || !skin) return kResultCreateObject;
  if (!pane->GetImage()) pane->RenderImage();
  if (CImage* image = pane->GetImage()) {
    StretchNineSlice(image, skin, 1);
    pane->RefreshEffects(0);
  }
  // The old rectangles are cleared first so that repeated layouts do not pile them up. The new one
  // leaves out 10 rows at the top and bottom: a pane 300 high gets y 10 up to 290.
  widget_->ClearRenderRects();
  widget_->AddRenderRect(CRect(0, 10, widget_->GetWidth(), widget_->GetHeight() - 10));
  const struct {
    int32_t track;
    int32_t skin;
    int32_t* length;
  } tracks[] = {{kStencilTrackId, kStencilTrackSkin, &stencil_track_length_},
                {kCollectionTrackId, kCollectionTrackSkin, &collection_track_length_}};
  for (const auto& t : tracks) {
    auto* track = dynamic_cast<CImWidget*>(widget_->FindChildById(t.track));
    // A missing track is skipped and its stored length stays as it was. A missing track skin only
    // leaves the track unpainted; its length and thumb are still brought up to date.
    if (!track) continue;
    if (CImage* track_skin = FindOrLoadImageRes(t.skin, nullptr, nullptr)) {
      if (!track->GetImage()) track->RenderImage();
      if (track->GetImage()) StretchThreeSlice(track->GetImage(), track_skin, 0, 1);
    }
    *t.length = track->GetHeight() - 10;
    UpdateThumbSize(t.track);
    UpdateThumbPosition(t.track);
  }
  return kResultSuccess;
}

// ---- Showing and hiding.

gResult CLM3FrisketPicker::ShowDefault(int32_t fade, int32_t refresh, int64_t, gCCmdTarget* owner) {
  // The 1 passed as data makes PrepareShow return at once, so the pane comes back with the rows
  // and the view it had. HideDefault is the counterpart, with 1 as its result for OnResult.
  return ShowPopup(fade, refresh, 1, owner);
}

gResult CLM3FrisketPicker::HideDefault(int32_t fade, int32_t refresh, int64_t) { return HidePopup(fade, refresh, 1); }

gResult CLM3FrisketPicker::PrepareShow(int32_t, int32_t, int64_t data) {
  // A full opening continues below: it drops the old collections, scans again and rebuilds the
  // rows before a view is selected, because the rows store indexes into the scanned list.
  if (data == 1) return kResultSuccess;
  for (int32_t i = 0; i < collection_rows_.GetCount(); ++i) {
    collection_rows_[i]->StopAnimation();
    collection_rows_[i]->SetHoverAlpha(kRowHoverAlpha);
    collection_rows_[i]->ResetNormal();
  }
  ReleaseCollections();
  // The stored paths are read only while the list is empty, so picks made since then are not
  // replaced or doubled.
  if (recent_stencils_.GetCount() == 0) {
    if (CGSBBackdrop* root = Root()) RestoreRecentStencils(root->GetStoredStencilPaths());
  }
  ScanCollections();
  BuildCollectionRows();
  if (current_collection_name_.IsEmpty()) return SelectView(kViewDefault, 0);
  // The last view is found again by name, since a new scan can give a folder another index. The
  // first folder with that name ends the loop; if none has it, Recent is opened.
  int32_t view = kViewRecent;
  for (int32_t i = 0; i < collection_folders_.GetCount() && view == kViewRecent; ++i)
    if (collection_folders_[i]->GetName() == current_collection_name_) view = i;
  return SelectView(view, 0);
}

gResult CLM3FrisketPicker::OnResult(int64_t result) {
  // Result 1 is the hide from HideDefault: the collections are kept for the matching show. Other
  // results free them, and the next full PrepareShow scans them again.
  if (result == 1) return kResultSuccess;
  if (CGSBBackdrop* root = Root()) root->TakeFocus(1);
  ReleaseCollections();
  return kResultSuccess;
}

// ---- Collection and view rows.

gResult CLM3FrisketPicker::BuildCollectionRows() {
  // The buttons go before their widgets.
  DeleteAll(collection_rows_);
  // Only the widgets are left to remove at this point, and the rows are then made anew from
  // collection_folders_.
  collection_list_->DeleteAllChildren(0);
  int32_t y = 0;
  for (int32_t i = 0; i < collection_folders_.GetCount(); ++i) {
    CImWidget* row = CImWidget::NewFromResId(kViewRowId, nullptr, nullptr);
    if (!row) continue;
    if (collection_list_->AddChild(row, 0) != kResultSuccess) {
      delete row;
      continue;
    }
    row->SetY(y, 0);
    y = row->GetFrame().bottom + 1;
    // Stores the folder index and not the row's position, as the two differ once a row has failed
    // to load.
    row->SetUserData(0, i);
    if (CLM2Button* button = MakeRowButton(row, kRowHoverAlpha)) collection_rows_.Append(button);
  }
  collection_list_->SetY(0, 0);
  // y is one past the last row's bottom, and 0 without collections. The height has to be set
  // before the thumb is sized and placed from the new list.
  collection_list_->SetHeight(y, 0);
  UpdateThumbSize(kCollectionTrackId);
  UpdateThumbPosition(kCollectionTrackId);
  FitCollectionLabels();
  return kResultSuccess;
}

// Shrinks each name until it fits and then moves it to suit its final size. Rows that are hidden,
// have no label or hold an index outside collection_folders_ are left alone.
void CLM3FrisketPicker::FitCollectionLabels() {
  for (int32_t i = 0; i < collection_rows_.GetCount(); ++i) {
    CWidget* row = collection_rows_[i]->GetWidget();
    auto* label = dynamic_cast<CTxWidget*>(row->FindChildById(kRowLabelId));
    const int32_t index = row->GetUserData(0);
    if (!row->IsVisible() || !label || index < 0 || index >= collection_folders_.GetCount()) continue;
    // Size and position start afresh, so an earlier shrink does not carry over to a shorter name.
    label->SetPointSize(kLabelStartSize, 1, 0);
    label->SetY(4, 0);
    label->SetTextString(collection_folders_[index]->GetName(), 1, 0);
    // The size is tested before it is lowered, so a label at 11 can still drop to 10 and stops
    // there, where LabelY gives 9. kMaxLabelSteps bounds the loop for a name that does not fit at
    // any size.
    for (int32_t step = 0; step < kMaxLabelSteps && label->GetFrame().left < kLabelRoom && label->GetPointSize() >= 11.0f;
         ++step) {
      label->SetPointSize(label->GetPointSize() - 1.0f, 1, 0);
    }
    label->SetY(LabelY(label->GetPointSize()), 0);
  }
}

// Moves the list just far enough to show the whole row. With the list at -50 and a row from 20 to
// 44, the row's top is 30 above the viewport, so the list moves to -20. Negative views have no row
// here and return at once.
void CLM3FrisketPicker::ScrollToCollectionRow(int32_t view) {
  if (view < 0 || view >= collection_rows_.GetCount()) return;
  CWidget* viewport = collection_list_->GetParent();
  if (!viewport) return;
  const CRect row = collection_rows_[view]->GetWidget()->GetFrame();
  const int32_t list_y = collection_list_->GetFrame().top;
  int32_t moved = 0;
  if (row.top + list_y < 0) moved = -(row.top + list_y);
  else if (row.bottom + list_y > viewport->GetHeight()) moved = viewport->GetHeight() - (row.bottom + list_y);
  if (moved == 0) return;
  collection_list_->SetY(list_y + moved, 0);
  UpdateThumbPosition(kCollectionTrackId);
}

// Shows one row as chosen or not. Choosing also copies the label's text into
// current_collection_name_, the name PrepareShow searches for at the next opening, so the label
// must have its text before this runs.
void CLM3FrisketPicker::MarkRow(CLM2Button* button, bool chosen, int32_t interactive) {
  CWidget* row = button->GetWidget();
  auto* label = dynamic_cast<CCoWidget*>(row->FindChildById(kRowLabelId));
  CWidget* highlight = row->FindChildById(kRowHighlightId);
  if (chosen) {
    if (label) {
      label->SetColour(kChosenLabel, 0);
      if (auto* text = dynamic_cast<CTxWidget*>(label)) text->GetTextString(current_collection_name_);
    }
    if (highlight) highlight->SetVisible(1, 0);
    button->SetHoverAlpha(kChosenAlpha);
    button->Highlight(1, interactive ? 0 : 1, interactive);
    return;
  }
  if (label) label->SetColour(kOtherLabel, 0);
  if (highlight) highlight->SetVisible(0, 0);
  // Only the row that was held lit has to be released. The others keep their hover settings, so a
  // row under the pointer is not disturbed.
  if (button->GetHighlightMode() != CLM2Control::kHeldHover) return;
  button->SetHoverAlpha(kRowHoverAlpha);
  button->StopAnimation();
}

gResult CLM3FrisketPicker::SelectView(int32_t view, int32_t interactive) {
  CGSBBackdrop* root = Root();
  std::unique_ptr<CRefreshLock> lock;
  // While opening, the steps below are kept from refreshing the backdrop one by one. An
  // interactive change takes no lock and refreshes the widget once at the end.
  if (root && !interactive) lock = std::make_unique<CRefreshLock>(root);
  ScrollToCollectionRow(view);
  // The default is resolved before the rows are compared, as they carry real views or folder
  // indexes in slot 0.
  if (view == kViewDefault) view = ResolveDefaultView();
  for (int32_t i = 0; i < collection_rows_.GetCount(); ++i)
    MarkRow(collection_rows_[i], collection_rows_[i]->GetWidget()->GetUserData(0) == view, interactive);
  for (int32_t i = 0; i < view_rows_.GetCount(); ++i)
    MarkRow(view_rows_[i], view_rows_[i]->GetWidget()->GetUserData(0) == view, interactive);
  // The order matters: BuildStencilRows reads the entries listed here, and UpdateShownLabel, which
  // it calls for canvas rows, gives up unless current_view_ is already the canvas.
  ListViewEntries(view);
  current_view_ = view;
  BuildStencilRows(view);
  UpdateThumbSize(kStencilTrackId);
  UpdateThumbPosition(kStencilTrackId);
  lock.reset();
  if (interactive) widget_->Refresh();
  return kResultSuccess;
}

// ---- Stencil rows.

int32_t CLM3FrisketPicker::StencilCount() {
  int32_t count = 0;
  // The answer is written through the pointer in the message, so count stays 0 when the query is
  // not answered.
  QueryBackdrop(MsgGetStencilCount, this, PointerToMessageData(&count));
  return count;
}

// Null means an index out of range or a failed query, and callers test for it. The count is asked
// for each time, so an index left over from before a deletion is caught if it is now past the end.
CFrisketWidget* CLM3FrisketPicker::StencilAt(int32_t index) {
  if (index < 0 || index >= StencilCount()) return nullptr;
  CStencilQueryRecord record;
  record.index = index;
  if (QueryBackdrop(MsgGetStencil, this, PointerToMessageData(&record)) != kResultSuccess) return nullptr;
  return record.stencil;
}

void CLM3FrisketPicker::BuildStencilRows(int32_t view) {
  // Both button arrays go before the widgets they are attached to.
  DeleteAll(stencil_rows_);
  DeleteAll(canvas_row_buttons_);
  stencil_list_->DeleteAllChildren(0);
  stencil_list_->SetHeight(0, 0);
  stencil_list_->SetY(0, 0);
  // Canvas rows are numbered by the stencils present and the other views by stencil_files_. The
  // same i ends up in slot 0, so it must be read against the list that belongs to current_view_.
  const int32_t count = view == kViewCanvas ? StencilCount() : stencil_files_.GetCount();
  CPoint place(kRowInset, kFirstRowTop);
  for (int32_t i = 0; i < count; ++i) {
    CWidget* row = CWidget::NewFromResId(view == kViewCanvas ? kCanvasRowId : kStencilRowId, nullptr, nullptr);
    if (!row) continue;
    if (stencil_list_->AddChild(row, 0) != kResultSuccess) {
      delete row;
      continue;
    }
    row->SetUserData(0, i);
    // The whole row takes the press, not only what it draws.
    row->SetOpaqueThreshold(1);
    // UpdateShownLabel ignores an index that stencil_rows_ does not reach yet, so this append has
    // to come before the call below.
    if (CLM2Button* button = MakeRowButton(row, CLM2Button::kHoverAlpha)) stencil_rows_.Append(button);
    if (view == kViewCanvas) {
      MakeCanvasThumbnail(row);
      for (int32_t id : {kShowButtonId, kMenuButtonId}) {
        CWidget* child = row->FindChildById(id);
        CLM2Button* button = child ? MakeRowButton(child, CLM2Button::kHoverAlpha) : nullptr;
        // The show and menu buttons carry the stencil's index themselves, so OnClick does not have
        // to look up the row around them.
        if (child) child->SetUserData(0, i);
        if (button) canvas_row_buttons_.Append(button);
      }
      UpdateShownLabel(i, nullptr, nullptr);
    } else {
      MakeFileThumbnail(row);
    }
    row->SetPositionPoint(place, 0);
    const CRect frame = row->GetFrame();
    // Looks ahead one row width. In a list 200 wide with rows 60 wide, the rows start at x 3, 63
    // and 123; after the third, 183 + 60 + 3 = 246 is over 200, so the fourth starts a new line at
    // x 3.
    place = frame.right + row->GetWidth() + kRowInset > stencil_list_->GetWidth() ? CPoint(kRowInset, frame.bottom)
                                                                                   : CPoint(frame.right, frame.top);
    if (i == count - 1) stencil_list_->SetHeight(frame.bottom, 0);
    auto* label = dynamic_cast<CTxWidget*>(row->FindChildById(kStencilLabelId));
    if (label && i < stencil_files_.GetCount()) {
      const gCFRef* entry = stencil_files_[i];
      label->SetTextString(IsBuiltIn(*entry) ? GetAppString(kBuiltInText, 1) : entry->GetBaseName(), 1, 0);
    }
  }
  if (CWidget* empty = widget_->FindChildById(kEmptyTextId)) empty->SetVisible(count == 0 ? 1 : 0, 0);
}

// Draws the file as a film scaled into the thumbnail's box, with its proportions kept. When the
// picture cannot be loaded or turned into a film, the row stays without a preview but can still be
// picked.
void CLM3FrisketPicker::MakeFileThumbnail(CWidget* row) {
  auto* thumbnail = dynamic_cast<CMaskWidget*>(row->FindChildById(kStencilThumbnailId));
  const int32_t index = row->GetUserData(0);
  if (!thumbnail || index < 0 || index >= stencil_files_.GetCount()) return;
  if (IsBuiltIn(*stencil_files_[index])) {
    // A built-in entry has no file to load, so a fixed picture from the resources takes the mask
    // thumbnail's place.
    CImWidget* picture = CImWidget::NewFromResId(kBuiltInPictureId, nullptr, nullptr);
    CWidget* parent = thumbnail->GetParent();
    if (picture && parent->AddChild(picture, 0) != kResultSuccess) {
      delete picture;
      return;
    }
    parent->DeleteChild(thumbnail, 0);
    row->SetOpacity(kThumbnailOpacity, 0);
    return;
  }
  CImage picture;
  if (LoadImageFromFileRef(stencil_files_[index], &picture) != kResultSuccess) return;
  std::unique_ptr<CImage8> film = FilmOf(&picture);
  if (!film || thumbnail->GetWidth() <= 0 || thumbnail->GetHeight() <= 0) return;
  // The larger ratio decides, so both sides fit. A film of 400 x 200 in a box of 100 x 100 gives s
  // = 4 and a size of 100 x 50; a film smaller than the box is scaled up in the same way.
  const double s = std::max(static_cast<double>(film->GetWidth()) / thumbnail->GetWidth(),
                            static_cast<double>(film->GetHeight()) / thumbnail->GetHeight());
  // Taken before SetSize, because the centring below needs the box as it was: a height of 50 in a
  // box of 100 moves the top down by 25.
  const CRect frame = thumbnail->GetFrame();
  // A very flat film could round to 0. With 1000 x 2 in a box of 100 x 100 the height is 0.2, and
  // the minimum keeps it at 1.
  const auto w = std::max(1, static_cast<int32_t>(std::lround(film->GetWidth() / s)));
  const auto h = std::max(1, static_cast<int32_t>(std::lround(film->GetHeight() / s)));
  thumbnail->SetSize(w, h, 0);
  // Centred where the resource placed the thumbnail's box.
  thumbnail->SetPosition(frame.left + (frame.Width() - w) / 2, frame.top + (frame.Height() - h) / 2, 0);
  if (!thumbnail->GetImage()) thumbnail->RenderImage();
  if (!thumbnail->GetImage() || ResampleImage(thumbnail->GetImage(), film.get(), 1) != kResultSuccess) return;
  thumbnail->RefreshEffects(0);
  thumbnail->SetVisible(1, 0);
  row->SetOpacity(kThumbnailOpacity, 0);
}

// The stencil on the canvas draws its own preview into the thumbnail's image, so calling this
// again, as RefreshCanvasRow does, brings an existing row up to date.
void CLM3FrisketPicker::MakeCanvasThumbnail(CWidget* row) {
  auto* thumbnail = dynamic_cast<CImWidget*>(row->FindChildById(kCanvasThumbnailId));
  CFrisketWidget* stencil = StencilAt(row->GetUserData(0));
  if (!thumbnail || !stencil) return;
  if (!thumbnail->GetImage()) thumbnail->RenderImage();
  if (!thumbnail->GetImage() || stencil->DrawPreview(thumbnail->GetImage()) != kResultSuccess) return;
  thumbnail->RefreshEffects(0);
  thumbnail->SetVisible(1, 0);
}

// Takes the stencil, its index or both, and finds the missing one; index -1 means not known. A
// null stencil with -1 returns without doing anything, and so does a stencil the manager does not
// know.
void CLM3FrisketPicker::UpdateShownLabel(int32_t index, CFrisketWidget* stencil, CLM2Button* button) {
  if (!IsShown() && !widget_->IsVisible()) return;
  if (current_view_ != kViewCanvas) return;
  if (!stencil) {
    if (index == -1) return;
    stencil = StencilAt(index);
    if (!stencil) return;
  } else if (index == -1) {
    CGSBBackdrop* root = Root();
    index = root ? root->GetStencilManager()->IndexOf(stencil) : -1;
    if (index == -1) return;
  }
  if (index >= stencil_rows_.GetCount()) return;
  CWidget* show = button ? button->GetWidget() : nullptr;
  if (!show) {
    for (int32_t i = 0; i < canvas_row_buttons_.GetCount() && !show; ++i) {
      CWidget* w = canvas_row_buttons_[i]->GetWidget();
      // The array also holds the menu buttons, which carry the same index, so the id has to match
      // as well.
      if (w->GetId() == kShowButtonId && w->GetUserData(0) == index) show = w;
    }
  }
  auto* label = show ? dynamic_cast<CTxWidget*>(show->FindChildById(kShowLabelId)) : nullptr;
  if (label) label->SetTextString(GetAppString(stencil->IsVisible() ? kShownText : kHiddenText, 0), 1, 1);
}

// An index of -1 is looked up from the stencil. If that fails it stays -1, which no row holds, so
// the loop changes nothing.
void CLM3FrisketPicker::RefreshCanvasRow(int32_t index, CFrisketWidget* stencil) {
  if (current_view_ != kViewCanvas || !IsShown()) return;
  if (index == -1) {
    CGSBBackdrop* root = Root();
    index = root && stencil ? root->GetStencilManager()->IndexOf(stencil) : -1;
  }
  for (int32_t i = 0; i < stencil_rows_.GetCount(); ++i) {
    CWidget* row = stencil_rows_[i]->GetWidget();
    if (row->GetUserData(0) == index) MakeCanvasThumbnail(row);
  }
}

void CLM3FrisketPicker::ToggleStencilShown(int32_t index) {
  CFrisketWidget* stencil = StencilAt(index);
  if (!stencil) return;
  // The undo record is made before the change, so it is given the stencil in its old state.
  SendToCore(MsgUndoRecordStencil, this, PointerToMessageData(stencil));
  stencil->SetShown(stencil->IsVisible() ? 0 : 1, 1, 1);
}

// ---- Messages, clicks and menus.

gResult CLM3FrisketPicker::OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t) {
  switch (id) {
    case MsgNewCanvas:
    case MsgStencilAdded:
    case MsgEnsureStencil:
    case MsgDeleteStencil:
    case MsgStencilListChanged:
      if (current_view_ == kViewCanvas && IsShown()) {
        // The whole view is rebuilt, because adding or deleting a stencil shifts the indexes
        // stored in the rows after it.
        SelectView(kViewCanvas, 1);
        widget_->Refresh();
      }
      return kResultSuccess;
    case MsgControlPress: {
      auto* control = dynamic_cast<CLM2Control*>(sender);
      // Controls that belong to another pane are ignored; a null sender fails the cast and ends
      // here too.
      if (!control || control->GetOwner() != this) return kResultSuccess;
      // File rows act on the press and not on the click, since the same press may become a drag
      // onto the canvas. A press on another control goes to OnResizeGrip.
      if (control->GetControlId() == kStencilRowId) {
        PickStencil(dynamic_cast<CLM2Button*>(control));
        return kResultHandled;
      }
      return OnResizeGrip(control);
    }
    case MsgControlClick:
      return OnClick(dynamic_cast<CLM2Control*>(sender));
    case MsgMenuItem:
      OnMenuItem(dynamic_cast<CLM2PopupMenu*>(sender), static_cast<int32_t>(data));
      return kResultHandled;
    case MsgStringEntered:
      // The answer to the prompt opened by AskNewCollectionName; without a string no collection is
      // made.
      if (data) NewCollection(*MessageDataToPointer<gCString>(data));
      return kResultSuccess;
    case MsgStencilToggle1:
    case MsgStencilToggle2:
    case MsgStencilToggle3:
      if (const auto* record = MessageDataToPointer<CStencilQueryRecord>(data))
        RefreshCanvasRow(record->index, record->stencil);
      return kResultSuccess;
    case MsgStencilLayoutChanged:
      RefreshCanvasRow(-1, dynamic_cast<CFrisketWidget*>(sender));
      return kResultSuccess;
    case MsgStencilShown:
      UpdateShownLabel(-1, MessageDataToPointer<CFrisketWidget>(data), nullptr);
      return kResultSuccess;
    case MsgStencilChanged:
      // The cast data is the changed stencil, and its row is found through the manager's index.
      if (data) RefreshCanvasRow(-1, MessageDataToPointer<CFrisketWidget>(data));
      return kResultSuccess;
    default:
      return kResultSuccess;
  }
}

// Switches on the control id, which is the widget's own id for rows and the holder's id for the
// close and menu buttons. File rows have no case here because OnMessage deals with them on the
// press.
gResult CLM3FrisketPicker::OnClick(CLM2Control* control) {
  if (!control || control->GetOwner() != this) return kResultSuccess;
  CWidget* widget = control->GetWidget();
  switch (control->GetControlId()) {
    case kCloseHolderId:
      return HidePopup(1, 1, 0);
    case kMenuHolderId:
      return OpenPickerMenu(widget);
    case kViewRowId:
      return SelectView(widget->GetUserData(0), 1);
    case kCanvasRowId:
      if (CFrisketWidget* stencil = StencilAt(widget->GetUserData(0))) stencil->SetAnimated(1);
      return kResultSuccess;
    case kShowButtonId:
      ToggleStencilShown(widget->GetUserData(0));
      return kResultSuccess;
    case kMenuButtonId:
      return OpenStencilMenu(widget);
    default:
      return kResultSuccess;
  }
}

gResult CLM3FrisketPicker::OpenPickerMenu(CWidget* button) {
  CGSBBackdrop* root = Root();
  auto* manager = root ? dynamic_cast<CLM2PopupManager*>(root->GetPane(CStartPane::kPopupManager)) : nullptr;
  if (!manager) return kResultSuccess;
  int32_t disabled_items[] = {kHideAllRow, kShowAllRow, kDeleteAllRow};
  // The list points at all three rows and the count decides whether they apply: 3 without stencils
  // on the canvas, otherwise 0.
  CIdList disabled{disabled_items, StencilCount() < 1 ? 3 : 0};
  const CPoint anchor = BottomLeftInBackdrop(button);
  return manager->OpenMenu(kPickerMenuList, 0, CLM2PopupManager::kTopLeft, &disabled, nullptr, anchor.x, anchor.y,
                           this);
}

gResult CLM3FrisketPicker::OpenStencilMenu(CWidget* button) {
  CGSBBackdrop* root = Root();
  auto* manager = root ? dynamic_cast<CLM2PopupManager*>(root->GetPane(CStartPane::kPopupManager)) : nullptr;
  CFrisketWidget* stencil = StencilAt(button->GetUserData(0));
  if (!manager || !stencil) return kResultSuccess;
  int32_t disabled_items[] = {kActiveRows[0], kActiveRows[1]};
  CIdList disabled{disabled_items, stencil->IsActiveForPainting() ? 2 : 0};
  int32_t checked_items[2] = {};
  CIdList checked{checked_items, 0};
  // checked.count serves as both the write position and the length. At most two entries are added,
  // the hidden mark and one mode, which is the size of the array.
  if (!stencil->IsVisible()) checked_items[checked.count++] = kHiddenRow;
  // The range test guards the lookup in kModeRows, and a mode outside 0 to 2 leaves the mode rows
  // unchecked.
  if (stencil->GetMode() >= 0 && stencil->GetMode() < 3) checked_items[checked.count++] = kModeRows[stencil->GetMode()];
  const CPoint anchor = BottomLeftInBackdrop(button);
  // The stencil and not this pane is passed as the menu's owner, unlike in OpenPickerMenu, and
  // OnMenuItem accepts only kPickerMenuList.
  return manager->OpenMenu(kStencilMenuList, 0, CLM2PopupManager::kTopLeft, &disabled, &checked, anchor.x, anchor.y,
                           stencil);
}

gResult CLM3FrisketPicker::AskNewCollectionName() {
  CGSBBackdrop* root = Root();
  CBackdropPane* prompt = root ? root->GetPane(CStartPane::kTextPrompt) : nullptr;
  CAppBase* app = CAppBase::GetApp();
  if (!prompt || !app) return kResultSuccess;
  // The prompt opens at the pointer, so the screen position is converted to backdrop coordinates
  // first.
  CPoint point = app->GetMousePosition();
  root->ScreenToLocal(point);
  CStringPromptSetup setup(static_cast<int32_t>(kNewCollectionTitle), point.x, point.y,
                           GetAppString(kNewCollectionDefault, 0), 0, gCString());
  // setup lives on the stack, so its address is good only until this call returns. This pane is
  // given as owner and takes the entered name as MsgStringEntered in OnMessage.
  return prompt->ShowPopup(1, 1, PointerToMessageData(&setup), this);
}

gResult CLM3FrisketPicker::OnMenuItem(CLM2PopupMenu* menu, int32_t value) {
  if (!menu || menu->GetListId() != kPickerMenuList) return kResultSuccess;
  CGSBBackdrop* root = Root();
  switch (value) {
    case kNewCollectionRow:
      return AskNewCollectionName();
    case kHideAllRow:
    case kShowAllRow:
      // One call serves both rows: 1 shows all stencils and 0 hides them.
      if (root) root->ShowAllStencils(value == kShowAllRow ? 1 : 0);
      return kResultSuccess;
    case kFromFileRow:
      if (root) {
        // Undo is recorded only when a stencil comes back; null means there is nothing to record.
        if (CFrisketWidget* stencil = root->VerifyImageFile(nullptr, -1, -1))
          SendToCore(MsgUndoRecordStencilAdd, this, PointerToMessageData(stencil));
      }
      return kResultSuccess;
    case kDeleteAllRow:
      return SendToCore(MsgDeleteStencil, this, 0);
    case kOpenFolderRow:
      return OpenUserStencilFolder();
    default:
      return kResultSuccess;
  }
}

void CLM3FrisketPicker::ShowNewCollection(int32_t index) {
  if (!widget_) return;
  // The new collection must already be in collection_folders_, because the rows are made from that
  // list. The selection is then limited to the last row, in case fewer rows than folders could be
  // built.
  BuildCollectionRows();
  SelectView(std::min(index, static_cast<int32_t>(collection_rows_.GetCount()) - 1), 1);
}

// ---- The pick.

CFrisketWidget* CLM3FrisketPicker::MakeStencil(const gCFRef& entry, int32_t place) {
  CGSBBackdrop* root = Root();
  if (!root) return nullptr;
  CFrisketWidget* stencil = nullptr;
  if (IsBuiltIn(entry)) {
    stencil = root->GetStencilManager()->CreateStencil(0, 1, 1, place, place);
  } else {
    // VerifyImageFile takes a pointer it could write through, so it gets a copy and the const
    // entry stays as it is.
    gCFRef file(entry);
    stencil = root->VerifyImageFile(&file, place, place);
  }
  if (stencil) SendToCore(MsgUndoRecordStencilAdd, this, PointerToMessageData(stencil));
  return stencil;
}

// A press that stays within kClickSlop on both axes makes the stencil after the release. A longer
// move makes it at once, with the panes hidden, and the manager carries it on. Both ways end by
// adding the entry to the recent stencils.
gResult CLM3FrisketPicker::PickStencil(CLM2Button* button) {
  CWidget* row = button ? button->GetWidget() : nullptr;
  const int32_t index = row ? row->GetUserData(0) : -1;
  CGSBBackdrop* root = Root();
  CAppBase* app = CAppBase::GetApp();
  if (index < 0 || index >= stencil_files_.GetCount() || !root || !app) return kResultSuccess;
  // The entry outlives a rebuild of the rows while the panes come back.
  const gCFRef entry(*stencil_files_[index]);
  const CPoint press = app->GetMousePosition();
  // The row is modal while the press lasts, and the test before PopModal removes it only if it is
  // still on top.
  root->PushModalKeepHeartbeat(row);
  bool dragging = false;
  CFrisketWidget* stencil = nullptr;
  CPoint last = press;
  while (app->IsPrimaryButtonHeld()) {
    app->TickOnce();
    const CPoint now = app->GetMousePosition();
    if (!dragging) {
      if (std::abs(now.x - press.x) <= kClickSlop && std::abs(now.y - press.y) <= kClickSlop) continue;
      dragging = true;
      // The panes are hidden and placing is switched on before the stencil is made, so it is
      // created with the canvas uncovered.
      root->SetPanesShown(0, 1);
      root->GetStencilManager()->SetPlacing(1);
      stencil = MakeStencil(entry, -2);
      // Leaves only the loop, so placing is still switched off and the panes still come back
      // below.
      if (!stencil) break;
      continue;
    }
    if (now.x == last.x && now.y == last.y) continue;
    // The manager follows the pointer until the release.
    CPoint local = now;
    // The stencil's pointer handler expects a point in the stencil's own coordinates, so a copy of
    // the screen position is converted.
    stencil->ScreenToLocal(local);
    intptr_t taken = 0;
    CLM3FrisketManager::OnStencilPointer(root->GetStencilManager(), stencil, &taken, &local);
    break;
  }
  if (root->GetModalTop() == row) root->PopModal();
  if (dragging) {
    root->GetStencilManager()->SetPlacing(0);
    root->SetPanesShown(1, 1);
  } else {
    MakeStencil(entry, -1);
  }
  AddRecentStencil(&entry);
  return kResultSuccess;
}

CWidget* CLM3FrisketPicker::ListOfTrack(int32_t track) const {
  // Any id other than kCollectionTrackId is taken as the stencil track, so callers should pass
  // only one of the two track ids.
  return track == kCollectionTrackId ? collection_list_ : stencil_list_;
}
