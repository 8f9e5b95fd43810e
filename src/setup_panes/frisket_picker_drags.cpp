// The stencil picker's nested drags: the pane by its tab, its height by the grips, and the lists
// by their scroll thumbs.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/root_backdrop.h"
#include "foundation/modal_guards.h"
#include "imaging/image.h"
#include "imaging/skin.h"
#include "panes/control.h"
#include "platform/app_base.h"
#include "setup_panes/frisket_picker.h"
#include "widgets/effects/widget_effect_shadow.h"
#include "widgets/image_widget.h"

namespace {

constexpr int32_t kThumbInset = 5;
constexpr int32_t kMinThumb = 20;
// How much of the pane stays above the parent's bottom edge.
constexpr int32_t kKeptTop = 20;

CPoint Pointer() {
  CAppBase* app = CAppBase::GetApp();
  return app ? app->GetMousePosition() : CPoint();
}

// The drop shadow lifts while the pane is carried.
void SetShadow(CWidget* pane, float radius, int32_t offset) {
  auto* shadow = dynamic_cast<CWidgetEffectShadow*>(pane->GetBehindEffect(0));
  if (!shadow) return;
  shadow->SetRadius(radius, 0);
  pane->ApplyEffect(shadow, 0);
  shadow->SetOffset(CPoint(offset, offset), 1);
}

}  // namespace

// Carries the pane with the pointer in a loop of its own, ticking the app until the button is
// released, so the call returns after the drag is over. The modal push is matched by the pop after
// the loop; a return added in between would leave the widget modal.
gResult CLM3FrisketPicker::OnPaneDrag(void* user, CWidget* widget, intptr_t* taken, CPoint*) {
  *taken = reinterpret_cast<intptr_t>(widget);
  auto* picker = static_cast<CLM3FrisketPicker*>(user);
  CWidget* pane = picker->widget_;
  CBackdrop* backdrop = picker->Backdrop();
  CAppBase* app = CAppBase::GetApp();
  CWidget* parent = pane->GetParent();
  if (!backdrop || !app || !parent) return kResultSuccess;
  CCursorGuard hidden;
  pane->BringToFront(0);
  SetShadow(pane, 8.0f, 5);
  if (backdrop->PushModal(widget) != kResultSuccess) return kResultSuccess;
  CPoint last = Pointer();
  while (app->IsPrimaryButtonHeld()) {
    app->TickOnce();
    const CPoint now = Pointer();
    if (now.x == last.x && now.y == last.y) continue;
    const CPoint moved = pane->GetPosition().Add(now.Subtract(last));
    // The pane stays wholly inside the parent sideways: in a parent 800 wide, a pane 200 wide gets
    // x from 0 to 600. The inner max keeps the upper bound from going negative when the pane is
    // the wider one, since std::clamp needs ordered bounds.
    const int32_t x = std::clamp(moved.x, 0, std::max(0, parent->GetWidth() - pane->GetWidth()));
    // Downwards the pane may hang over the edge: with a parent 600 high, y stops at 580.
    const int32_t y = std::clamp(moved.y, 0, std::max(0, parent->GetHeight() - kKeptTop));
    pane->SetPositionPoint(CPoint(x, y), 1);
    last = now;
  }
  backdrop->PopModal();
  pane->InvalidateArea(0);
  SetShadow(pane, 5.0f, 3);
  return kResultSuccess;
}

gResult CLM3FrisketPicker::OnResizeGrip(CLM2Control* control) {
  const int32_t id = control->GetControlId();
  if (id != kTopGripId && id != kBottomGripId) return kResultSuccess;
  CBackdrop* backdrop = Backdrop();
  CAppBase* app = CAppBase::GetApp();
  if (!backdrop || !app) return kResultHandled;
  CCursorGuard hidden;
  if (backdrop->PushModal(control->GetWidget()) != kResultSuccess) return kResultHandled;
  int32_t last = Pointer().y;
  while (app->IsPrimaryButtonHeld()) {
    app->TickOnce();
    const int32_t now = Pointer().y;
    if (now == last) continue;
    // The bottom cap is applied after the minimum and so wins over it: with a backdrop 600 high
    // and the top at 500, the height is at most 100.
    int32_t height = std::max(kMinHeight, widget_->GetHeight() + now - last);
    if (widget_->GetFrame().top + height > backdrop->GetHeight()) height = backdrop->GetHeight() - widget_->GetFrame().top;
    last = now;
    if (height == widget_->GetHeight()) continue;
    widget_->SetHeight(height, 0);
    RelayoutLists();
  }
  backdrop->PopModal();
  return kResultHandled;
}

void CLM3FrisketPicker::RelayoutLists() {
  for (CWidget* list : {collection_list_, stencil_list_}) {
    CWidget* viewport = list->GetParent();
    if (!viewport) continue;
    // The order matters. A list of 500 scrolled to -250 in a viewport of 300 ends at 250, so it is
    // moved to -200. A list of 100 at 0 is first pushed to 200 by the same test, and the next line
    // brings it back to 0.
    if (list->GetFrame().bottom < viewport->GetHeight()) list->SetY(viewport->GetHeight() - list->GetHeight(), 0);
    if (list->GetFrame().top > 0) list->SetY(0, 0);
  }
  if (LayoutSkin() == kResultSuccess) widget_->Refresh();
}

void CLM3FrisketPicker::UpdateThumbSize(int32_t track) {
  CWidget* list = ListOfTrack(track);
  auto* thumb = dynamic_cast<CImWidget*>(GetThumb(track));
  CWidget* viewport = list ? list->GetParent() : nullptr;
  if (!thumb || !thumb_skin_ || !viewport) return;
  const int32_t length = track == kCollectionTrackId ? collection_track_length_ : stencil_track_length_;
  if (list->GetHeight() <= viewport->GetHeight()) {
    thumb->SetVisible(0, 0);
    return;
  }
  // The thumb is to the track as the viewport is to the list: a track length of 200, a viewport of
  // 300 and a list of 600 give 100. A list of 6000 would give 10, which is raised to 20.
  const int32_t size = std::max(kMinThumb, length * viewport->GetHeight() / list->GetHeight());
  thumb->SetVisible(1, 0);
  if (thumb->GetHeight() == size && thumb->GetImage()) return;
  thumb->SetHeight(size, 0);
  if (!thumb->GetImage()) thumb->RenderImage();
  if (thumb->GetImage()) StretchThreeSlice(thumb->GetImage(), thumb_skin_, 0, 1);
  thumb->RefreshEffects(0);
}

void CLM3FrisketPicker::UpdateThumbPosition(int32_t track) {
  CWidget* list = ListOfTrack(track);
  CWidget* thumb = GetThumb(track);
  CWidget* viewport = list ? list->GetParent() : nullptr;
  if (!thumb || !viewport) return;
  const int32_t spare = list->GetHeight() - viewport->GetHeight();
  // There is nothing to scroll, and the division below would have a zero divisor for a list that
  // just fits.
  if (spare <= 0) return;
  const int32_t length = track == kCollectionTrackId ? collection_track_length_ : stencil_track_length_;
  const int32_t room = length - thumb->GetHeight();
  // A scrolled list has a negative top, hence the abs. With a spare of 300, a room of 100 and the
  // top at -150, y is 50 plus the inset, 55.
  int32_t y = std::abs(list->GetFrame().top) * room / spare + kThumbInset;
  // Within 5 pixels of the bottom the thumb snaps there.
  if (y > room) y = room + kThumbInset;
  thumb->SetY(y, 0);
}

gResult CLM3FrisketPicker::OnThumbDrag(void* user, CWidget* widget, intptr_t* taken, CPoint* point) {
  *taken = reinterpret_cast<intptr_t>(widget);
  auto* picker = static_cast<CLM3FrisketPicker*>(user);
  CWidget* track = widget->GetParent();
  CWidget* list = track ? picker->ListOfTrack(track->GetId()) : nullptr;
  CWidget* viewport = list ? list->GetParent() : nullptr;
  CBackdrop* backdrop = picker->Backdrop();
  CAppBase* app = CAppBase::GetApp();
  if (!viewport || !backdrop || !app) return kResultSuccess;
  const int32_t max_y = track->GetHeight() - widget->GetHeight() - kThumbInset;
  // Where the thumb was gripped, subtracted below so that its top does not jump to the pointer.
  const int32_t grab = point ? point->y : 0;
  if (backdrop->PushModal(widget) != kResultSuccess) return kResultSuccess;
  int32_t last = -1;
  while (app->IsPrimaryButtonHeld()) {
    app->TickOnce();
    CPoint pointer = Pointer();
    track->ScreenToLocal(pointer);
    if (pointer.y == last) continue;
    last = pointer.y;
    // std::clamp would be undefined with max_y below the inset; this form yields max_y, and the
    // next test then skips the step, which also keeps the division from a zero divisor.
    const int32_t y = std::min(std::max(pointer.y - grab, kThumbInset), max_y);
    if (y == widget->GetFrame().top || max_y <= kThumbInset) continue;
    widget->SetY(y, 0);
    // Maps the thumb's travel onto the list's: with max_y 105, y 55 gives 0.5, and a list of 600
    // in a viewport of 300 moves to -150.
    const double fraction = static_cast<double>(y - kThumbInset) / (max_y - kThumbInset);
    list->SetY(static_cast<int32_t>(std::lround(fraction * (viewport->GetHeight() - list->GetHeight()))), 1);
  }
  backdrop->PopModal();
  return kResultSuccess;
}
