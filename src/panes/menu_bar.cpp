/*
 * Builds a bar of equally wide menu titles beside a centre skin, and turns presses on them into
 * popup menus. A title's list value serves as its control id and as the id of the menu it opens,
 * so one number links the row, the button and the menu. Build must load the skins and make the
 * titles before it can fix the bar's width, and the right divider and background depend on that
 * width. Afterwards OnMessage directs presses, clicks, chosen items, zoom and undo changes to
 * their handlers.
 */
#include "panes/menu_bar.h"

#include <algorithm>

#include "app/root_backdrop.h"
#include "app/undo_manager.h"
#include "foundation/command_messages.h"
#include "foundation/resources/resource_lists.h"
#include "imaging/image.h"
#include "imaging/image_copy.h"
#include "imaging/image_loaders.h"
#include "imaging/image_nav.h"
#include "imaging/tile.h"
#include "panes/button.h"
#include "panes/popup_manager.h"
#include "panes/popup_menu.h"
#include "panes/skinned_widget.h"
#include "platform/app_base.h"
#include "widgets/colour_widget.h"
#include "widgets/image_widget.h"
#include "widgets/text_edit_widget.h"
#include "widgets/text_widget.h"

namespace {

constexpr int32_t kTitleRoom = 10;
constexpr int32_t kMenuDrop = 5;
constexpr int32_t kLeftDivider = 10;
constexpr int32_t kRightDivider = 12;
// Gives the frame in root coordinates, which TitleAt compares points with and OnTitlePress uses to
// place the menu. A widget without a parent keeps its own frame.
CRect FrameInBackdrop(CWidget* widget) {
  CRect frame = widget->GetFrame();
  if (CWidget* parent = widget->GetParent()) parent->LocalToRootRect(frame);
  return frame;
}

}  // namespace

CLM2MenuBar::CLM2MenuBar() : CLM2Pane(kResourceId, kTabId, kKindImage, 0) {
  SetPositions({0.0f, -6.0f}, {0.0f, -29.0f});
}

CLM2MenuBar::~CLM2MenuBar() {
  // Build registered this callback with the pane as its user pointer, so it must not stay behind
  // once the pane is gone.
  if (tab_widget_) tab_widget_->SetLButtonDownCallback(nullptr, nullptr);
  if (zoom_field_) {
    zoom_field_->SetKeyDownCallback(nullptr, nullptr);
    zoom_field_->SetMessageCallback(nullptr, nullptr);
  }
  for (int32_t i = 0; i < title_controls_.GetCount(); ++i) delete title_controls_[i];
  for (int32_t i = 0; i < bar_controls_.GetCount(); ++i) delete bar_controls_[i];
  delete title_list_;
}

// Takes a point in root coordinates and returns the title's control id, or -1 when none is hit.
// All four edges count as inside, and if two frames share an edge the earlier title wins.
int32_t CLM2MenuBar::TitleAt(int32_t x, int32_t y) {
  for (int32_t i = 0; i < title_controls_.GetCount(); ++i) {
    const CRect frame = FrameInBackdrop(title_controls_[i]->GetWidget());
    if (x >= frame.left && x <= frame.right && y >= frame.top && y <= frame.bottom)
      return title_controls_[i]->GetControlId();
  }
  return -1;
}

gResult CLM2MenuBar::Build() {
  if (!left_skin_) left_skin_ = FindOrLoadImageRes(kLeftSkin, nullptr, nullptr);
  if (!right_skin_) right_skin_ = FindOrLoadImageRes(kRightSkin, nullptr, nullptr);
  if (!centre_skin_) centre_skin_ = FindOrLoadImageRes(kCentreSkin, nullptr, nullptr);
  // All three skins are needed from here on: FitWidth reads the centre one and DrawBackground
  // reads the size of each without another test.
  if (!left_skin_ || !right_skin_ || !centre_skin_) return kResultCreateObject;
  gResult result = BuildTitles();
  if (result != kResultSuccess) return result;
  // Needs the title count and title_width_ from BuildTitles, and must come before anything placed
  // from the bar's right side.
  FitWidth();
  if ((result = AddDivider(kLeftDivider)) != kResultSuccess) return result;
  // Measured from the finished width: a bar 800 wide gets this divider at 788.
  if ((result = AddDivider(widget_->GetWidth() - kRightDivider)) != kResultSuccess) return result;
  if ((result = BuildRightSide()) != kResultSuccess) return result;
  ShowZoom(0, kAskCoreZoom);
  if ((result = DrawBackground()) != kResultSuccess) return result;
  if (tab_widget_) tab_widget_->SetLButtonDownCallback(OnTabPress, this);
  // Centres the bar in its parent: 1200 / 2 - 800 / 2 puts its left edge at 200.
  if (CWidget* parent = widget_->GetParent()) PlaceAt(parent->GetWidth() / 2 - widget_->GetWidth() / 2, 0);
  return kResultSuccess;
}

// Works in two passes because all titles share one width. The first makes the widgets and finds
// the widest label; the second sizes and places them. Any failure stops the build with its result.
gResult CLM2MenuBar::BuildTitles() {
  title_list_ = CTextList::NewFromId(kTitleListId, nullptr, nullptr);
  if (!title_list_) return kResultResourceNotFound;
  int32_t widest = 0;
  for (int32_t i = 0; i < title_list_->GetRowCount(); ++i) {
    CCoWidget* title = CCoWidget::NewFromResId(kTitleId, nullptr, nullptr);
    if (!title) return kResultCreateObject;
    if (widget_->AddChild(title, 0) != kResultSuccess) {
      delete title;
      return kResultCreateObject;
    }
    const int32_t value = title_list_->GetRowValue(i);
    title->SetUserData(0, value);
    if (auto* label = dynamic_cast<CTxWidget*>(title->FindChildById(kTitleLabelId))) {
      label->SetTextString(title_list_->GetRowText(i), 1, 0);
      widest = std::max(widest, label->GetWidth());
    }
    auto* control = new CLM2Button();
    const gResult attached = control->Attach(title, this, value, nullptr);
    // When attaching worked but appending did not, attached still says success, so
    // kResultCreateObject is returned in its place.
    if (attached != kResultSuccess || title_controls_.Append(control) != kResultSuccess) {
      delete control;
      return attached != kResultSuccess ? attached : kResultCreateObject;
    }
    control->SetHoverAlpha(kTitleHoverAlpha);
  }
  // A widest label of 52 gives 62, unless kMinimumTitleWidth is larger.
  title_width_ = std::max(widest + kTitleRoom, kMinimumTitleWidth);
  int32_t x = kTitleMargin;
  for (int32_t i = 0; i < title_controls_.GetCount(); ++i) {
    CWidget* title = title_controls_[i]->GetWidget();
    title->SetWidth(title_width_, 0);
    title->SetX(x, 0);
    // The label was placed for the template's width.
    if (CWidget* label = title->FindChildById(kTitleLabelId)) label->SetX((title_width_ - label->GetWidth()) / 2, 0);
    x += title_width_ + kTitleGap;
    // x already points at the next title, so taking the gap off again puts the divider on this
    // title's right edge.
    const gResult divided = AddDivider(x - kTitleGap);
    if (divided != kResultSuccess) return divided;
  }
  return kResultSuccess;
}

// One side is the margin plus a width and a gap for each title. It is counted twice, so the right
// side gets as much room as the titles take and the centre skin begins exactly where the left side
// ends.
void CLM2MenuBar::FitWidth() {
  const int32_t side = kTitleMargin + title_controls_.GetCount() * (title_width_ + kTitleGap);
  widget_->SetWidth(centre_skin_->GetWidth() + 2 * side, 0);
}

gResult CLM2MenuBar::AddDivider(int32_t x) {
  CCoWidget* divider = CCoWidget::NewFromResId(kDividerId, nullptr, nullptr);
  if (!divider) return kResultCreateObject;
  if (widget_->AddChild(divider, 0) != kResultSuccess) {
    delete divider;
    return kResultCreateObject;
  }
  // Puts the divider behind the bar's other children, including the title whose edge it sits on.
  divider->SendToBack(0);
  divider->SetX(x, 0);
  return kResultSuccess;
}

// The centre skin keeps its size in the middle. Each side skin is cut in half: the outer half
// keeps its size at the bar's end, and the inner half covers the stretch up to the centre. With a
// left skin 40 wide and the centre at 300, source 0 to 20 stays at 0 to 20, and source 20 to 40
// covers 20 to 300.
gResult CLM2MenuBar::DrawBackground() {
  auto* bar = dynamic_cast<CImWidget*>(widget_);
  if (!bar) return kResultCreateObject;
  const int32_t width = bar->GetWidth();
  const int32_t cw = centre_skin_->GetWidth();
  const int32_t cx = width / 2 - cw / 2;
  const int32_t lw = left_skin_->GetWidth();
  const int32_t rw = right_skin_->GetWidth();
  const int32_t ch = centre_skin_->GetHeight(), lh = left_skin_->GetHeight(), rh = right_skin_->GetHeight();
  // Takes off the larger half when the width is odd. For a right skin 15 wide this is width - 8,
  // matching the 8 columns of source 7 to 15.
  const int32_t right_end = width - (rw - rw / 2);
  return DrawSkinPieces(bar, {
      {centre_skin_, {0, 0, cw, ch}, {cx, 0, cx + cw, ch}, false},
      {left_skin_, {0, 0, lw / 2, lh}, {0, 0, lw / 2, lh}, false},
      {left_skin_, {lw / 2, 0, lw, lh}, {lw / 2, 0, cx, lh}, true},
      {right_skin_, {rw / 2, 0, rw, rh}, {right_end, 0, width, rh}, false},
      {right_skin_, {0, 0, rw / 2, rh}, {cx + cw, 0, right_end, rh}, true},
  });
}

// Senders are cast to the expected type, and a wrong one becomes null, which is ignored.
// MsgRunMenuCommand is the exception: its sender is a number in pointer form and must not be used
// as an object.
gResult CLM2MenuBar::OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t) {
  switch (id) {
    case MsgNewCanvas:
      ShowZoom(0, kAskCoreZoom);
      return kResultSuccess;
    case MsgControlPress:
      return OnTitlePress(dynamic_cast<CLM2Button*>(sender));
    case MsgControlClick:
      return OnButtonClick(dynamic_cast<CLM2Button*>(sender));
    case MsgMenuItem: {
      // Runs before the sender is checked, so the highlighted title is cleared even if no command
      // follows.
      StopTitleAnimations();
      auto* menu = dynamic_cast<CLM2PopupMenu*>(sender);
      return menu ? RunCommand(menu->GetListId(), static_cast<int32_t>(data)) : kResultSuccess;
    }
    case MsgRunMenuCommand:
      // The sender word carries the list id.
      return RunCommand(static_cast<int32_t>(reinterpret_cast<intptr_t>(sender)), static_cast<int32_t>(data));
    case MsgCanvasZoom:
      // The message carries a pointer to the zoom, and a null one leaves the display as it is.
      if (const float* zoom = MessageDataToPointer<float>(data)) return ShowZoom(1, *zoom);
      return kResultSuccess;
    case MsgUndoChanged:
      UpdateUndoButtons(1);
      return kResultSuccess;
    default:
      return kResultSuccess;
  }
}

void CLM2MenuBar::StopTitleAnimations() {
  for (int32_t i = 0; i < title_controls_.GetCount(); ++i) title_controls_[i]->StopAnimation();
}

// Highlights the pressed title and stops the animation of the others, so only one stands out. A
// button that is not a title also stops them all, but opens no menu. kResultHandled is returned
// only once OpenMenu has been called.
gResult CLM2MenuBar::OnTitlePress(CLM2Button* control) {
  if (!control) return kResultSuccess;
  const int32_t title = control->GetControlId();
  bool is_title = false;
  for (int32_t i = 0; i < title_controls_.GetCount(); ++i) {
    if (title_controls_[i] == control) {
      is_title = true;
      control->Highlight(1, 1, 0);
    } else {
      title_controls_[i]->StopAnimation();
    }
  }
  CGSBBackdrop* root = CGSBBackdrop::GetMain();
  auto* manager = root ? dynamic_cast<CLM2PopupManager*>(root->GetPane(CStartPane::kPopupManager)) : nullptr;
  if (!is_title || !manager) return kResultSuccess;
  CArrayT<int32_t> disabled;
  CArrayT<int32_t> checked;
  StateOf(title, &disabled, &checked);
  // These id lists point into the two local arrays, so the arrays must stay alive and unchanged
  // until OpenMenu returns.
  const CIdList disabled_ids{disabled.GetItems(), disabled.GetCount()};
  const CIdList checked_ids{checked.GetItems(), checked.GetCount()};
  const CRect frame = FrameInBackdrop(control->GetWidget());
  // The menu lines up with the title's left edge and starts 5 below it, so a title whose bottom is
  // at 24 gets its menu at 29.
  manager->OpenMenu(title, title, CLM2PopupManager::kTopLeft, &disabled_ids, &checked_ids, frame.left,
                    frame.bottom + kMenuDrop, this);
  return kResultHandled;
}
