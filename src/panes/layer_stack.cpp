/*
 * Turns the core's layer state into a sliding, scrolling pane, and turns presses, clicks and menu
 * picks back into core messages. A click on a row control sends its change to the core and leaves
 * the rows to the message that comes back through OnMessage. Build must succeed first, because it
 * finds the list and scroll thumb that layout and scrolling work on. Thumb and list positions are
 * derived from each other, in PlaceScrollThumb one way and in Layout and ScrollThumbDrag the
 * other, so their formulas must agree. RequestRebuild, OnMessage and ListHeartbeat share
 * rebuild_pending_ and row_event_depth_ to hold a rebuild back until no row event runs and no
 * mouse button is down.
 */
#include "panes/layer_stack.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/root_backdrop.h"
#include "app/project_info.h"
#include "foundation/command_messages.h"
#include "foundation/keep_ticking.h"
#include "foundation/timer.h"
#include "app/undo_manager.h"
#include "host/clock.h"
#include "imaging/image.h"
#include "imaging/image_copy.h"
#include "imaging/image_loaders.h"
#include "imaging/image_nav.h"
#include "imaging/tile.h"
#include "paint/layers/layer_base.h"
#include "paint/layers/layer_messages.h"
#include "panes/button.h"
#include "panes/layer_commands.h"
#include "panes/popup_manager.h"
#include "panes/popup_menu.h"
#include "panes/skinned_widget.h"
#include "platform/app_base.h"
#include "widgets/backdrop.h"
#include "widgets/effects/widget_effect_gradient.h"
#include "widgets/image_widget.h"

namespace {

// Room around the list: the pane is the list plus this wide and at most the list plus `kChrome`
// high; the pane's parent keeps `kParentMargin` free.
constexpr int32_t kSideRoom = 21;
constexpr int32_t kChrome = 44;
constexpr int32_t kParentMargin = 55;
// The x of an open pane is this minus its width: that much stays on screen.
constexpr float kOpenReach = 12.0f;
constexpr float kClosedX = -6.0f;
// The scroll thumb runs this far inside its track's ends.
constexpr int32_t kTrackInset = 5;
// Lower bound of the thumb's height, so that a very long list still leaves something to grab.
constexpr int32_t kMinThumb = 20;
constexpr int32_t kBlendMenuShift = 7;

// Null when there is no main backdrop or the pane in that slot has another type; the callers then
// open no menu.
CLM2PopupManager* PopupManager() {
  CGSBBackdrop* root = CGSBBackdrop::GetMain();
  return root ? dynamic_cast<CLM2PopupManager*>(root->GetPane(CStartPane::kPopupManager)) : nullptr;
}

// A frame is in the parent's coordinates, so the parent does the conversion. A widget without a
// parent keeps its frame as it is.
CRect FrameInBackdrop(CWidget* widget) {
  CRect frame = widget->GetFrame();
  if (CWidget* parent = widget->GetParent()) parent->LocalToRootRect(frame);
  return frame;
}

// Time step 0 is the one that drives the pane's x; Layout needs it to move an open pane without a
// slide.
CTimeStep* SlideStepX(CWidget* widget) { return widget ? dynamic_cast<CTimeStep*>(widget->GetTimeStep(0)) : nullptr; }

}  // namespace

CLM2LayerStack::CLM2LayerStack() : CLM2Pane(kResourceId, kTabId, kKindImage, 0) {
  // The open x of -29 is provisional: Layout replaces it as soon as the pane's real width is
  // known.
  SetPositions({kClosedX, 0.0f}, {-29.0f, 0.0f});
}

CLM2LayerStack::~CLM2LayerStack() {
  ClearRows();
  // These controls were made with new in Build and belong to the pane, so they are deleted here
  // before the array is freed.
  for (int32_t i = 0; i < pane_controls_.GetCount(); ++i) delete pane_controls_[i];
  pane_controls_.Free();
  // The widgets outlive the pane in the backdrop's tree: they must not call back into it.
  if (tab_widget_) tab_widget_->SetLButtonDownCallback(nullptr, nullptr);
  if (list_) {
    list_->SetRButtonDownCallback(nullptr, nullptr);
    list_->SetHeartbeatCallback(nullptr, nullptr);
  }
  if (scroll_thumb_) scroll_thumb_->SetLButtonDownCallback(nullptr, nullptr);
}

// Scales the picture to 60 high and clamps the width. 1920 x 1080 gives a scale of 18 and 1920 /
// 18 = 106.67, so 107 x 60; a tall 500 x 1000 picture would be 30 wide and is raised to 60. The
// clamp is done on the double, so an extreme ratio can't overflow the integer cast.
CPoint CLM2LayerStack::ThumbnailSizeFor(int32_t width, int32_t height) {
  const double scale = static_cast<double>(height) / static_cast<double>(kThumbnailHeight);
  // A height of zero or less gives no usable scale; the widest thumbnail is taken instead of
  // dividing by it.
  const double w = scale > 0.0 ? std::nearbyint(static_cast<double>(width) / scale) : kMaxThumbnailWidth;
  const int32_t clamped = w <= kMinThumbnailWidth ? kMinThumbnailWidth
                          : w > kMaxThumbnailWidth ? kMaxThumbnailWidth
                                                   : static_cast<int32_t>(w);
  return CPoint(clamped, kThumbnailHeight);
}

// ---- Build and placement.

gResult CLM2LayerStack::Build() {
  // Skins already loaded are kept, so a second call doesn't fetch them again.
  if (!top_skin_) top_skin_ = FindOrLoadImageRes(kTopSkinId, nullptr, nullptr);
  if (!bottom_skin_) bottom_skin_ = FindOrLoadImageRes(kBottomSkinId, nullptr, nullptr);
  if (!top_skin_ || !bottom_skin_) return kResultCreateObject;
  list_ = widget_->FindChildById(kListId);
  // A search that hands back the pane's own widget counts as not found; otherwise the scroll code
  // would move the whole pane as if it were the list. The thumb and the menu holder get the same
  // test.
  if (!list_ || list_ == widget_) return kResultResourceNotFound;
  list_->SetRButtonDownCallback(ListDragScroll, this);
  list_->SetHeartbeatCallback(ListHeartbeat, this);
  scroll_thumb_ = widget_->FindChildById(kThumbId);
  if (!scroll_thumb_ || scroll_thumb_ == widget_) return kResultResourceNotFound;
  scroll_thumb_->SetLButtonDownCallback(ScrollThumbDrag, this);
  if (!thumb_skin_) thumb_skin_ = FindOrLoadImageRes(kThumbSkinId, nullptr, nullptr);
  if (!thumb_skin_) return kResultResourceNotFound;
  if (auto* sheen = new CWidgetEffectGradient()) {
    sheen->SetOpacity(25, 0);
    sheen->GetGradient().AddPoint(0xFFFFFFFFu, 0.0f);
    sheen->GetGradient().AddPoint(0xFF000000u, 1.0f);
    // The effect is deleted here only when the widget refuses it; after a success it must not be
    // touched.
    if (widget_->SetOverEffect(sheen, 0, 0) != kResultSuccess) delete sheen;
  }
  if (tab_widget_) tab_widget_->SetLButtonDownCallback(OnTabPress, this);
  // A missing holder is accepted and the pane simply has no menu button, but a holder without a
  // first child makes the build fail.
  if (CWidget* holder = widget_->FindChildById(kMenuHolderId); holder && holder != widget_) {
    CWidget* button = holder->GetChild(0);
    auto* control = button ? new CLM2Button() : nullptr;
    if (!control) return kResultCreateObject;
    // Until Append succeeds nothing else owns the control, so either failure has to delete it.
    // Once appended, the destructor does.
    if (control->Attach(button, this, button->GetId(), nullptr) != kResultSuccess ||
        pane_controls_.Append(control) != kResultSuccess) {
      delete control;
      return kResultCreateObject;
    }
  }
  // First placement above the picker: with a backdrop of 900, a picker of 200 and a pane of 400, y
  // is 900 - 200 - 40 - 400 = 260. Without a picker the y set before stays.
  if (PickerHeight() > 0) widget_->SetY(BackdropHeight() - PickerHeight() - kPickerGap - widget_->GetHeight(), 0);
  return kResultSuccess;
}

// Yields 0 when the backdrop, the pane or its widget is absent, so callers can subtract it without
// a test of their own.
int32_t CLM2LayerStack::PickerHeight() const {
  CGSBBackdrop* root = CGSBBackdrop::GetMain();
  CBackdropPane* picker = root ? root->GetPane(CStartPane::kColourPicker) : nullptr;
  CWidget* widget = picker ? picker->GetWidget() : nullptr;
  return widget ? widget->GetHeight() : 0;
}

// Measures the widget's parent, and gives 0 while the pane has no widget or parent.
int32_t CLM2LayerStack::BackdropHeight() const {
  CWidget* parent = widget_ ? widget_->GetParent() : nullptr;
  return parent ? parent->GetHeight() : 0;
}

// The edge is first capped at the picker's top, then the pane's top at 0, and the second rule
// wins: a pane taller than the room starts at 0 and reaches past the limit. With a backdrop of
// 900, a picker of 200 and a pane of 400, y = 800 is cut to 700 and the top becomes 300.
gResult CLM2LayerStack::SetBottom(int32_t y) {
  if (!widget_) return kResultSuccess;
  const int32_t height = widget_->GetHeight();
  const int32_t limit = BackdropHeight() - PickerHeight();
  int32_t top = (y > limit ? limit : y) - height;
  if (top < 0) top = 0;
  widget_->SetY(top, 0);
  return kResultSuccess;
}

int32_t CLM2LayerStack::GetBottom() const { return widget_ ? widget_->GetFrame().bottom : 0; }

// Keeps the pane's centre at the same fraction of the backdrop's height. A pane from 300 to 500 in
// a backdrop of 1000 has its centre at 0.4; when the backdrop shrinks to 800 the centre goes to
// 320 and the top to 220. BackdropHeight must already report the new height here, while the old
// one comes in as an argument.
gResult CLM2LayerStack::OnBackdropResized(int32_t, int32_t old_height, int32_t refresh) {
  if (!widget_ || old_height <= 0) return kResultSuccess;
  const CRect frame = widget_->GetFrame();
  const double centre = (frame.top + frame.bottom) / 2.0;
  const int32_t height = frame.Height();
  // Never below 0, since std::clamp needs its upper bound to be no less than its lower one.
  const int32_t bound = std::max(0, BackdropHeight() - PickerHeight() - height);
  const int32_t top = static_cast<int32_t>(std::nearbyint(BackdropHeight() * (centre / old_height))) - height / 2;
  return widget_->SetY(std::clamp(top, 0, bound), refresh);
}

// Fits the pane to its list, then the track, the thumb and the list's offset, in that order
// because each step reads sizes set by the one before. Call it after the list's size has changed.
gResult CLM2LayerStack::Layout() {
  if (!widget_ || !list_) return kResultResourceNotFound;
  // The bottom edge is read before the resize and kept, so the pane grows and shrinks at its top.
  const int32_t bottom = widget_->GetFrame().bottom;
  int32_t height = BackdropHeight() - kParentMargin;
  // The list's height plus chrome, unless the parent is too short. In a parent of 800 a list of
  // 300 gives 344, while a list of 1000 gives 800 - 55 = 745.
  if (list_->GetHeight() + kChrome < height) height = list_->GetHeight() + kChrome;
  if (height <= kMinHeight) height = kMinHeight;
  const int32_t limit = BackdropHeight() - PickerHeight();
  // Applied after the minimum, so the room above the picker wins even when it is less than
  // kMinHeight.
  height = std::min(height, limit);
  widget_->SetSize(list_->GetWidth() + kSideRoom, height, 0);
  int32_t top = bottom - height;
  if (top + height > limit) top = limit - height;
  if (top < 0) top = 0;
  widget_->SetY(top, 0);

  // A list 180 wide makes a pane of 201 and an open x of 12 - 201 = -189.
  const float open_x = kOpenReach - static_cast<float>(widget_->GetWidth());
  SetPositions({kClosedX, 0.0f}, {open_x, 0.0f});
  // An open pane takes its new x at once. Value and target are both set, so that the slide step
  // doesn't keep heading for the x of the old width.
  if (is_open_) {
    if (CTimeStep* step = SlideStepX(widget_)) {
      step->JumpTo(open_x);
      step->SetTarget(open_x);
    }
    widget_->GetLayout()->xpos = open_x;
    widget_->Layout(0);
  }
  PaintBackground();

  auto* track = dynamic_cast<CImWidget*>(widget_->FindChildById(kTrackId));
  if (CImage* track_skin = track ? FindOrLoadImageRes(kTrackSkinId, nullptr, nullptr) : nullptr)
    SkinWidget(track, track_skin, CSkinStretch::kDown);
  // Has to be set before SizeScrollThumb and PlaceScrollThumb, which both compute with it.
  if (track) thumb_track_length_ = track->GetHeight() - 2 * kTrackInset;
  gResult result = SizeScrollThumb();
  if (result == kResultSuccess) result = PlaceScrollThumb(0);
  if (result != kResultSuccess) return result;

  CWidget* viewport = list_->GetParent();
  const int32_t v = viewport ? viewport->GetHeight() : 0;
  const int32_t l = list_->GetHeight();
  // A list that fits goes back to the top, which also clears an offset left from when it was
  // longer.
  if (v >= l || !track || !scroll_thumb_) {
    list_->SetY(0, 0);
  } else {
    const int32_t range = track->GetHeight() - scroll_thumb_->GetHeight() - 2 * kTrackInset;
    // The inverse of PlaceScrollThumb. It pulls a list that has shrunk back into range: at -600
    // with a viewport of 300 and a list now 700 high, the thumb was capped at its end, so the
    // fraction is 1 and the list lands on 300 - 700 = -400.
    const double fraction = range > 0 ? static_cast<double>(scroll_thumb_->GetFrame().top - kTrackInset) / range : 0.0;
    list_->SetY(static_cast<int32_t>(std::nearbyint(fraction * (v - l))), 0);
  }
  return kResultSuccess;
}

// Builds the background from top to bottom, then widens it. With a pane 500 high and skins of 100
// and 80, the top skin fills 0 to 100, its last row is repeated from 100 to 420, and the bottom
// skin fills 420 to 500. The widening piece must stay last because it copies a column the others
// have drawn.
gResult CLM2LayerStack::PaintBackground() {
  auto* pane = dynamic_cast<CImWidget*>(widget_);
  if (!pane || !top_skin_ || !bottom_skin_) return kResultResourceNotFound;
  const int32_t w = pane->GetWidth();
  const int32_t h = pane->GetHeight();
  const int32_t sw = std::min(w, top_skin_->GetWidth());
  const int32_t th = top_skin_->GetHeight();
  const int32_t bh = bottom_skin_->GetHeight();
  const int32_t bw = std::min(w, bottom_skin_->GetWidth());
  const gResult result = DrawSkinPieces(pane, {
      {top_skin_, {0, 0, sw, std::min(th, h)}, {0, 0, sw, std::min(th, h)}, false},
      {top_skin_, {0, th - 1, sw, th}, {0, th, sw, h - bh}, true},
      {bottom_skin_, {0, std::max(0, bh - h), bw, bh}, {0, std::max(0, h - bh), bw, h}, false},
      // The columns past the skins repeat the last one drawn.
      {nullptr, {sw - 1, 0, sw, h}, {sw, 0, w, h}, true},
  });
  if (result == kResultSuccess) pane->CompressImage();
  return result;
}

// ---- Scrolling.

void CLM2LayerStack::SetListY(int32_t y) {
  CWidget* viewport = list_ ? list_->GetParent() : nullptr;
  if (!viewport) return;
  // The lowest offset shows the list's end: a viewport of 300 and a list of 1200 give -900. For a
  // list that fits it is 0, which pins the list to the top.
  const int32_t lowest = std::min(0, viewport->GetHeight() - list_->GetHeight());
  list_->SetY(std::clamp(y, lowest, 0), 0);
}

// The thumb's share of its track is the viewport's share of the list. A viewport of 300, a list of
// 1200 and a track length of 290 give 300 * 290 / 1200 = 72. When everything fits, the thumb is
// hidden and keeps its old height.
gResult CLM2LayerStack::SizeScrollThumb() {
  CWidget* viewport = list_ ? list_->GetParent() : nullptr;
  if (!scroll_thumb_ || !viewport) return kResultSuccess;
  const int32_t v = viewport->GetHeight();
  const int32_t l = list_->GetHeight();
  if (v >= l) {
    scroll_thumb_->SetVisible(0, 0);
    return kResultSuccess;
  }
  const int32_t size = std::max(kMinThumb, l > 0 ? v * thumb_track_length_ / l : kMinThumb);
  scroll_thumb_->SetVisible(1, 0);
  // The skin is redrawn only when the height really changes.
  if (scroll_thumb_->GetHeight() != size) {
    scroll_thumb_->SetHeight(size, 0);
    SkinWidget(dynamic_cast<CImWidget*>(scroll_thumb_), thumb_skin_, CSkinStretch::kDown);
  }
  return kResultSuccess;
}

// Maps the list's offset to the thumb. With a viewport of 300, a list of 1200, a track length of
// 290 and a thumb of 72, an offset of -450 gives 450 * 218 / 900 + 5 = 114. Call SizeScrollThumb
// first, because the thumb's height is part of the formula.
gResult CLM2LayerStack::PlaceScrollThumb(int32_t refresh) {
  CWidget* viewport = list_ ? list_->GetParent() : nullptr;
  if (!scroll_thumb_ || !viewport) return kResultSuccess;
  const int32_t v = viewport->GetHeight();
  const int32_t l = list_->GetHeight();
  // Also keeps the division below from having a divisor of zero.
  if (v >= l) return kResultSuccess;
  const int32_t t = scroll_thumb_->GetHeight();
  int32_t y = std::abs(list_->GetFrame().top) * (thumb_track_length_ - t) / (l - v) + kTrackInset;
  // Holds the thumb at the track's end when the list is scrolled further than its present height
  // allows.
  y = std::min(y, thumb_track_length_ - t + kTrackInset);
  return scroll_thumb_->SetY(y, refresh);
}

gResult CLM2LayerStack::ScrollToLayer(int32_t index, int32_t refresh) {
  CWidget* viewport = list_ ? list_->GetParent() : nullptr;
  if (!viewport) return kResultSuccess;
  CLayerGroupRecord info;
  info.word = index;
  // A head of -1 means the layer is in no group and needs no revealing. A failed query takes the
  // revealing path too.
  if (QueryCore(MsgGetLayerInfo, this, PointerToMessageData(&info)) != kResultSuccess || info.head != -1) {
    if (SendToCore(MsgRevealLayer, this, index) == kResultSuccess) LayoutRows(-1, 0);
  }
  CWidget* row = nullptr;
  for (int32_t i = 0; i < row_controls_.GetCount() && !row; ++i)
    if (row_controls_[i]->GetControlId() == index) row = row_controls_[i]->GetWidget();
  // A layer without a row isn't an error: nothing moves.
  if (!row) return kResultSuccess;
  CRect frame = row->GetFrame();
  // From here the frame is in viewport coordinates, so 0 and v are the visible edges.
  list_->RectToParent(frame);
  const int32_t v = viewport->GetHeight();
  if (frame.top > 0 && frame.bottom < v) return kResultSuccess;
  // Moves just far enough to bring the hidden edge in: a row at -30 moves the list down by 30. A
  // row that sticks out on both sides is aligned at its top.
  if (frame.top < 0) {
    list_->SetY(list_->GetFrame().top - frame.top, 0);
  } else if (frame.bottom > v) {
    list_->SetY(list_->GetFrame().top - (frame.bottom - v), 0);
  }
  PlaceScrollThumb(0);
  if (refresh) widget_->Refresh();
  return kResultSuccess;
}

// Runs its own loop until the button is released, ticking the application on each pass. The
// heights are read once before the loop; RequestRebuild holds rebuilds back while a button is
// down.
gResult CLM2LayerStack::ScrollThumbDrag(void* user, CWidget* thumb, intptr_t* taken, CPoint*) {
  *taken = 1;
  auto* pane = static_cast<CLM2LayerStack*>(user);
  CWidget* track = thumb->GetParent();
  CWidget* viewport = pane->list_ ? pane->list_->GetParent() : nullptr;
  CBackdrop* backdrop = dynamic_cast<CBackdrop*>(thumb->GetRoot());
  CAppBase* app = CAppBase::GetApp();
  // PushModal comes last in the test, so the early return never leaves a modal widget behind.
  if (!track || !viewport || !backdrop || !app || backdrop->PushModal(thumb) != kResultSuccess) return kResultSuccess;
  const int32_t range = track->GetHeight() - thumb->GetHeight() - kTrackInset;
  const int32_t v = viewport->GetHeight();
  const int32_t l = pane->list_->GetHeight();
  CPoint start = CLM2Button::PointerIn(track);
  // Where on the thumb it was grabbed; subtracting it keeps that spot under the pointer.
  const int32_t grip = start.y - thumb->GetFrame().top;
  int32_t last = start.y;
  while (app->IsPrimaryButtonHeld()) {
    app->TickOnce();
    const int32_t y = CLM2Button::PointerIn(track).y;
    if (y == last) continue;
    last = y;
    // The range already leaves out the lower inset. A track of 300 and a thumb of 72 give 300 - 72
    // - 5 = 223, so the top stays within 5 to 223.
    const int32_t top = std::clamp(y - grip, kTrackInset, std::max(kTrackInset, range));
    if (top == thumb->GetFrame().top) continue;
    thumb->SetY(top, 0);
    // The same mapping as in Layout: a top of 114 gives 109 / 218 = 0.5, half of the list's
    // travel.
    const double fraction = range - kTrackInset > 0 ? static_cast<double>(top - kTrackInset) / (range - kTrackInset) : 0.0;
    pane->list_->SetY(static_cast<int32_t>(std::nearbyint(fraction * (v - l))), 1);
    pane->widget_->Refresh();
  }
  backdrop->PopModal();
  return kResultSuccess;
}

// Drags the list itself with the secondary button, the thumb following through PlaceScrollThumb. A
// list that fits its viewport ignores the drag.
gResult CLM2LayerStack::ListDragScroll(void* user, CWidget* list, intptr_t* taken, CPoint*) {
  *taken = 1;
  auto* pane = static_cast<CLM2LayerStack*>(user);
  CWidget* viewport = list->GetParent();
  CBackdrop* backdrop = dynamic_cast<CBackdrop*>(list->GetRoot());
  CAppBase* app = CAppBase::GetApp();
  if (!viewport || !backdrop || !app || viewport->GetHeight() >= list->GetHeight()) return kResultSuccess;
  if (backdrop->PushModal(list) != kResultSuccess) return kResultSuccess;
  const int32_t start_pointer = CLM2Button::PointerIn(viewport).y;
  const int32_t start_list = list->GetFrame().top;
  int32_t last = start_pointer;
  // Each pass ticks: a loop without ticks would spin and never see the pointer move.
  while (app->IsSecondaryButtonHeld()) {
    app->TickOnce();
    const int32_t y = CLM2Button::PointerIn(viewport).y;
    if (y == last) continue;
    last = y;
    const int32_t before = list->GetFrame().top;
    // Computed from the starting point and not added up move by move, so a pointer that went 50 px
    // past an end must come back those 50 px before the list moves again.
    pane->SetListY(start_list + (y - start_pointer));
    if (list->GetFrame().top == before) continue;
    pane->PlaceScrollThumb(1);
    pane->widget_->Refresh();
  }
  backdrop->PopModal();
  return kResultSuccess;
}

// Decides between a click, which opens or closes the pane, and a vertical drag, which moves it. If
// the modal push fails the loop is skipped and the press is judged as a click straight away.
gResult CLM2LayerStack::OnTabPress(void* user, CWidget* tab, intptr_t* taken, CPoint*) {
  *taken = 1;
  auto* pane = static_cast<CLM2LayerStack*>(user);
  CWidget* widget = pane->widget_;
  CBackdrop* backdrop = dynamic_cast<CBackdrop*>(tab->GetRoot());
  CAppBase* app = CAppBase::GetApp();
  if (!widget || !backdrop || !app) return kResultSuccess;
  const int32_t picker = pane->PickerHeight();
  pane->Nudge();
  bool dragging = false;
  if (backdrop->PushModal(tab) == kResultSuccess) {
    int32_t last = CLM2Button::PointerIn(backdrop).y;
    const int32_t start = last;
    while (app->IsPrimaryButtonHeld()) {
      app->TickOnce();
      const int32_t y = CLM2Button::PointerIn(backdrop).y;
      if (!dragging) {
        // Movement of up to kDragSlop still counts as a click. Once it is exceeded, the reference
        // is reset to the present pointer, so the pane doesn't jump by the distance already
        // covered.
        if (std::abs(y - start) <= kDragSlop) continue;
        dragging = true;
        last = y;
        continue;
      }
      const int32_t d = y - last;
      if (d == 0) continue;
      // Moves are relative to the last pointer position, so after hitting a limit the pane follows
      // again as soon as the pointer turns back.
      const int32_t top = widget->GetFrame().top;
      if (d < 0) {
        widget->SetY(std::max(top + d, 0), 1);
      } else {
        // The lower limit is tested only on the way down; the outer max keeps the top at 0 when
        // the pane is taller than the room.
        widget->SetY(std::max(0, std::min(top + d, pane->BackdropHeight() - picker - widget->GetHeight())), 1);
      }
      last = y;
    }
    backdrop->PopModal();
  }
  CRect grown = tab->GetFrame();
  grown = CRect(grown.left - kTabSlop, grown.top - kTabSlop, grown.right + kTabSlop, grown.bottom + kTabSlop);
  CPoint pointer = CLM2Button::PointerIn(tab);
  // Brings the pointer into the coordinates of the tab's parent, which the tab's frame uses.
  tab->PointToParent(pointer);
  const bool inside = pointer.x >= grown.left && pointer.x <= grown.right && pointer.y >= grown.top && pointer.y <= grown.bottom;
  // Released outside the enlarged tab, even an undragged press toggles nothing and ends in Snap
  // like a drag.
  if (!dragging && inside) return pane->SetOpen(pane->is_open_ ? 0 : 1, 1);
  pane->Snap();
  return kResultSuccess;
}

// ---- Show and hide.

gResult CLM2LayerStack::PrepareShow(int32_t, int32_t, int64_t) {
  gResult result = ClearRows();
  if (result == kResultSuccess) result = RebuildRows();
  int32_t current = 0;
  if (result == kResultSuccess) result = QueryCore(MsgCurrentLayer, this, PointerToMessageData(&current));
  if (result == kResultSuccess) result = ScrollToLayer(current, 0);
  if (result != kResultSuccess) return result;
  SendToBackdrop(MsgLayerStackShown, this, 1);
  return kResultSuccess;
}

gResult CLM2LayerStack::PrepareHide(int32_t, int32_t, int64_t) {
  SendToBackdrop(MsgLayerStackShown, this, 0);
  return kResultSuccess;
}

// ---- Messages.

gResult CLM2LayerStack::OnNewCanvas(int64_t data) {
  const auto* info = MessageDataToPointer<CProjectInfo>(data);
  if (!info) return kResultBadParameter;
  const CPoint size = ThumbnailSizeFor(info->width, info->height);
  CLayerIndexRecord record;
  record.index = size.x;
  record.value = size.y;
  const gResult result = SendToCore(MsgThumbnailSize, this, PointerToMessageData(&record));
  if (result != kResultSuccess) return result;
  thumbnail_width_ = size.x;
  thumbnail_height_ = size.y;
  return IsShown() ? RequestRebuild() : kResultSuccess;
}

// Rebuilds at once only when no row event runs and neither mouse button is held; otherwise the
// rows would be replaced under the control or drag still using them. A blocked request sets the
// flag and asks for 20 ms more of ticking, so that ListHeartbeat gets to try again.
gResult CLM2LayerStack::RequestRebuild() {
  CAppBase* app = CAppBase::GetApp();
  const bool held = app && (app->IsPrimaryButtonHeld() || app->IsSecondaryButtonHeld());
  if (row_event_depth_ == 0 && !held) {
    rebuild_pending_ = false;
    return RebuildRows();
  }
  rebuild_pending_ = true;
  KeepTickingUntil(host::GetClock().Milliseconds() + 20);
  return kResultSuccess;
}

gResult CLM2LayerStack::ListHeartbeat(void* user, CWidget*) {
  auto* pane = static_cast<CLM2LayerStack*>(user);
  if (!pane->rebuild_pending_) return kResultSuccess;
  pane->RequestRebuild();
  // The flag is cleared only when the rebuild was run; while it is still set, the next heartbeat
  // tries again.
  if (!pane->rebuild_pending_) {
    int32_t layer = pane->pending_scroll_;
    // The target is used once. Reset to -1, it makes later deferred rebuilds go to the current
    // layer.
    pane->pending_scroll_ = -1;
    if (layer >= 0 || pane->QueryCore(MsgCurrentLayer, pane, PointerToMessageData(&layer)) == kResultSuccess)
      pane->ScrollToLayer(layer, 0);
    pane->widget_->Refresh();
  }
  return kResultSuccess;
}

gResult CLM2LayerStack::OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) {
  // Only a view of the data: several messages carry a plain number in it, so the record may be
  // read only in the cases that really receive one.
  const auto* record = MessageDataToPointer<CLayerIndexRecord>(data);
  auto* control = dynamic_cast<CLM2Control*>(sender);
  CWidget* control_widget = control ? control->GetWidget() : nullptr;
  const int32_t control_kind = control_widget ? control_widget->GetId() : -1;
  switch (id) {
    case MsgNewCanvas:
      return OnNewCanvas(data);
    case MsgStrokeDone:
    case MsgLayerStackRefresh:
    case MsgClearLayer:
      return RefreshThumbnail(static_cast<int32_t>(data));
    case MsgTracingToLayer:
      return RefreshThumbnail(-1);
    case MsgRedrawCanvas:
      // A zero in the data means the rows can stay as they are.
      return data != 0 ? RequestRebuild() : kResultSuccess;
    case MsgCurrentLayerChanged:
      return IsShown() ? ShowCurrentLayer(static_cast<int32_t>(data)) : kResultSuccess;
    case MsgLayerOpacity:
      return record ? RefreshThumbnail(record->index) : kResultSuccess;
    case MsgLayerVisible:
      // A number of -1 concerns more than the named layer, so -1 is passed on in place of its
      // index. The eye sends it on an Alt click.
      return record ? UpdateVisibilityIcons(record->number == -1.0f ? -1 : record->index) : kResultSuccess;
    case MsgAddLayer: {
      int32_t current = 0;
      const gResult result = QueryCore(MsgCurrentLayer, this, PointerToMessageData(&current));
      if (result != kResultSuccess) return result;
      // With a rebuild pending, the new layer may have no row yet; ListHeartbeat scrolls once the
      // rows are made.
      return rebuild_pending_ ? kResultSuccess : ScrollToLayer(current, 0);
    }
    case MsgLayerBlendModeName:
      if (set && record) SetBlendIcon(nullptr, record->index, 1);
      return kResultSuccess;
    case MsgLayerName:
      return record ? SetRowName(record->index, record->text ? *record->text : gCString(), 1, nullptr) : kResultSuccess;
    case MsgGroupOpen:
      return set && record ? LayoutRows(record->index, 1) : kResultSuccess;
    case MsgControlPress:
      // The kind is -1 without a control, so the first test also guards the GetOwner call after
      // it.
      if (control_kind != kGroupBarId || control->GetOwner() != this) return kResultSuccess;
      {
        // Raised for as long as the drag runs, so a rebuild asked for by the messages it causes
        // waits. The clicks below do the same.
        ++row_event_depth_;
        const gResult result = DragGroup(control, data ? *MessageDataToPointer<CPoint>(data) : CPoint());
        --row_event_depth_;
        return result;
      }
    case MsgControlClick:
    case MsgControlClick2: {
      if (!control || control->GetOwner() != this) return kResultSuccess;
      ++row_event_depth_;
      const gResult result = OnControlClick(control, id);
      --row_event_depth_;
      return result;
    }
    case MsgMenuItem:
      return sender ? OnMenuItem(dynamic_cast<CLM2PopupMenu*>(sender), static_cast<int32_t>(data)) : kResultSuccess;
    case MsgNumberEntered:
      // The number dialog's answer names no layer, so the one noted beforehand is used. It is
      // cleared before sending, so a later number can't reach the same layer; an answer without
      // data leaves it in place.
      if (pending_opacity_layer_ != -1 && data) {
        CLayerIndexRecord opacity;
        opacity.index = pending_opacity_layer_;
        opacity.number = *MessageDataToPointer<float>(data);
        pending_opacity_layer_ = -1;
        SendToCore(MsgLayerOpacity, this, PointerToMessageData(&opacity));
      }
      return kResultSuccess;
    case MsgLayerPaperChanged:
      return CopyThumbnails(static_cast<int32_t>(data));
    default:
      return kResultSuccess;
  }
}

// ---- Clicks and menus.

void CLM2LayerStack::ToggleGroup(int32_t head) {
  CLayerIndexRecord state;
  state.index = head;
  if (QueryCore(MsgGroupOpen, this, PointerToMessageData(&state)) != kResultSuccess) return;
  state.value = state.value == kLayerKindClosedGroup ? kLayerKindOpenGroup : kLayerKindClosedGroup;
  SendToCore(MsgGroupOpen, this, PointerToMessageData(&state));
}

gResult CLM2LayerStack::OpenPaneMenu(CWidget* button) {
  CLM2PopupManager* manager = PopupManager();
  if (!manager) return kResultSuccess;
  int32_t count = 0;
  QueryCore(MsgGetLayerCount, this, PointerToMessageData(&count));
  int32_t flatten = kLayerCommandFlatten;
  // Flattening is greyed out below two layers, and also when the query fails, because the count
  // then stays 0.
  const CIdList disabled{count < 2 ? &flatten : nullptr, count < 2 ? 1 : 0};
  const CRect frame = FrameInBackdrop(button);
  return manager->OpenMenu(kPaneMenuList, kMenuHolderId, CLM2PopupManager::kTopRight, &disabled, nullptr, frame.right,
                           frame.bottom, this);
}

gResult CLM2LayerStack::OpenBlendMenu(CWidget* indicator, int32_t index) {
  CLM2PopupManager* manager = PopupManager();
  if (!manager || index == 0) return kResultSuccess;
  CLayerIndexRecord blend;
  blend.index = index;
  CLayerIndexRecord relief;
  relief.index = index;
  QueryCore(MsgLayerBlendModeName, this, PointerToMessageData(&blend));
  QueryCore(MsgLayerHeightModeName, this, PointerToMessageData(&relief));
  // Two entries are ticked at once, the blend mode and the relief mode, as the menu offers both.
  int32_t ticked[2] = {blend.value, relief.value};
  const CIdList none{};
  const CIdList checked{ticked, 2};
  const CRect frame = FrameInBackdrop(indicator);
  // The layer index goes in as the menu's id because OnMenuItem later takes its layer from the
  // manager's title id.
  return manager->OpenMenu(kBlendMenuList, index, CLM2PopupManager::kTopRight, &none, &checked,
                           frame.left - kBlendMenuShift, frame.top, this);
}

// Handles both click messages, the second of which only opens the layer menu of a paint row. Group
// bars and ends read their layer from the kIndexSlot user data, the other row parts from the
// control's id.
gResult CLM2LayerStack::OnControlClick(CLM2Control* control, uint32_t id) {
  CWidget* widget = control->GetWidget();
  const int32_t index = control->GetControlId();
  CGSBBackdrop* root = CGSBBackdrop::GetMain();
  const CRect frame = FrameInBackdrop(widget);
  const CPoint beside(frame.left, (frame.top + frame.bottom) / 2);
  if (id == MsgControlClick2) {
    if (widget->GetId() != kPaintRowId) return kResultSuccess;
    CLM2PopupManager* manager = PopupManager();
    if (!manager) return kResultSuccess;
    CArrayT<int32_t> disabled;
    DisabledLayerCommands(this, index, 0, &disabled);
    const CIdList disabled_ids{disabled.GetItems(), disabled.GetCount()};
    CPoint pointer = CLM2Button::PointerIn(widget);
    widget->LocalToRoot(pointer);
    return manager->OpenMenu(kLayerMenuList, index, CLM2PopupManager::kTopRight, &disabled_ids, nullptr, pointer.x,
                             pointer.y, this);
  }
  switch (widget->GetId()) {
    case kPaintRowId: {
      int32_t current = index;
      return SendToCore(MsgCurrentLayer, this, PointerToMessageData(&current));
    }
    case kMenuButtonId:
      return OpenPaneMenu(widget);
    case kBlendMarkId:
      return OpenBlendMenu(widget, index);
    case kGroupBarId:
      ToggleGroup(widget->GetUserData(kIndexSlot));
      return kResultSuccess;
    case kGroupEndButtonId: {
      CLayerGroupRecord info;
      info.word = widget->GetUserData(kIndexSlot);
      // The end row knows only its own index; the core supplies the head, which is what
      // ToggleGroup needs.
      if (QueryCore(MsgGetLayerInfo, this, PointerToMessageData(&info)) == kResultSuccess) ToggleGroup(info.head);
      return kResultSuccess;
    }
    case kGroupPropertiesId:
      if (root) root->ShowLayerInfoAlt(widget->GetUserData(kIndexSlot), this, beside);
      return kResultSuccess;
    case kEyeId: {
      CLayerIndexRecord visible;
      visible.index = index;
      QueryCore(MsgLayerVisible, this, PointerToMessageData(&visible));
      // Shown (1) becomes 0 and anything else becomes 1. With Alt held, the 0 becomes -1, so Alt
      // has an effect only on a layer that was shown.
      visible.number = visible.number == 1.0f ? 0.0f : 1.0f;
      CAppBase* app = CAppBase::GetApp();
      if (app && app->IsAltDown() && visible.number == 0.0f) visible.number = -1.0f;
      return SendToCore(MsgLayerVisible, this, PointerToMessageData(&visible));
    }
    case kPropertiesId:
      if (root) root->ShowLayerInfo(index, this, beside);
      return kResultSuccess;
    default:
      return kResultSuccess;
  }
}

// The list the menu came from decides how the value is read; lists not named here fall through to
// the layer commands.
gResult CLM2LayerStack::OnMenuItem(CLM2PopupMenu* menu, int32_t value) {
  if (!menu) return kResultSuccess;
  CLM2PopupManager* manager = PopupManager();
  const int32_t index = manager ? manager->GetTitleId() : 0;
  CLayerIndexRecord mode;
  mode.index = index;
  mode.value = value;
  switch (menu->GetListId()) {
    case kBlendMenuList:
    case kBlendModesList:
      return SendToCore(MsgLayerBlendModeName, this, PointerToMessageData(&mode));
    case kReliefList:
      return SendToCore(MsgLayerHeightModeName, this, PointerToMessageData(&mode));
    case kPaneMenuList:
      if (value == kLayerCommandNewGroup) {
        // A new group is an added layer of the closed group kind.
        if (SendToCore(MsgAddLayer, this, kLayerKindClosedGroup) == kResultSuccess) widget_->Refresh();
      } else if (value == kLayerCommandShowCurrent) {
        int32_t current = 0;
        QueryCore(MsgCurrentLayer, this, PointerToMessageData(&current));
        ScrollToLayer(current, 1);
      } else if (value == kLayerCommandFlatten) {
        SendToCore(MsgFlattenLayers, this, 0);
        widget_->Refresh();
      }
      return kResultSuccess;
    default:
      break;
  }
  // Values that aren't layer commands are dropped here, before they reach RunLayerCommand.
  if (!IsLayerCommand(value)) return kResultSuccess;
  RunLayerCommand(this, value, index);
  // Clearing also brings the layer's thumbnail up to date, ahead of the refresh below.
  if (value == kLayerCommandClear) CopyThumbnails(index);
  if (widget_) widget_->Refresh();
  return kResultSuccess;
}
