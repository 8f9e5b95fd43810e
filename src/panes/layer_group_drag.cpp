// The drag of a group bar: a ghost of the bar follows the pointer, a marker shows where the group
// would land, the list scrolls while the ghost is past either end, and the drop moves the whole
// group (head, members, end marker) with one MsgMoveLayer.

#include <algorithm>
#include <cstdlib>

#include "foundation/command_messages.h"
#include "foundation/timer.h"
#include "imaging/image_loaders.h"
#include "paint/layers/layer_base.h"
#include "paint/layers/layer_messages.h"
#include "panes/button.h"
#include "panes/control.h"
#include "panes/layer_stack.h"
#include "panes/skinned_widget.h"
#include "platform/app_base.h"
#include "widgets/backdrop.h"
#include "widgets/image_widget.h"
#include "widgets/mask_widget.h"
#include "widgets/text_widget.h"

namespace {

constexpr int32_t kFirstSpeed = 4;
constexpr int32_t kSpeedStep = 2;
constexpr int32_t kStepsPerRaise = 5;
constexpr int32_t kTopSpeed = 40;
// Least time between two scroll steps, so that the speed does not follow the tick rate.
constexpr uint32_t kScrollStepMs = 20;

}  // namespace

// Pixels per scroll step: steps 0 to 4 move 4, steps 5 to 9 move 6, and from step 90 on the speed
// stays at 40.
int32_t CLM2LayerStack::ScrollSpeedAfter(int32_t steps) {
  return std::min(kTopSpeed, kFirstSpeed + kSpeedStep * (steps / kStepsPerRaise));
}

// Walks down from the head, since a group's members and end marker have lower indices. Matching
// the marker's head passes over the ends of nested groups. Answers -1 without a marker or when a
// query fails.
int32_t CLM2LayerStack::FindGroupEnd(int32_t head) {
  for (int32_t j = head - 1; j >= 0; --j) {
    CLayerGroupRecord info;
    info.word = j;
    if (QueryCore(MsgGetLayerInfo, this, PointerToMessageData(&info)) != kResultSuccess) return -1;
    if (info.kind == kLayerKindGroupEnd && info.head == head) return j;
  }
  return -1;
}

// Answers the gap at list height y: gap d lies below layer d and above layer d - 1, so the layer
// count is the gap on top. A row from 40 to 80 with index 3 gives 4 for y 50 and 3 for y 70.
int32_t CLM2LayerStack::DropIndexAt(CWidget* ghost, int32_t y, CWidget** hit) {
  if (hit) *hit = nullptr;
  CWidget* viewport = list_ ? list_->GetParent() : nullptr;
  if (!viewport) return 0;
  // A ghost at the viewport's edge means the end of the whole list, however far it is scrolled.
  if (ghost && ghost->GetFrame().top <= 0) y = 0;
  if (ghost && ghost->GetFrame().bottom >= viewport->GetHeight()) y = list_->GetHeight();
  for (int32_t i = 0; i < list_->GetChildCount(); ++i) {
    CWidget* row = list_->GetChild(i);
    if (!row || row->GetId() == kDropMarkerId || !row->IsVisible()) continue;
    const CRect frame = row->GetFrame();
    if (frame.left > 0 || frame.right < 0) continue;
    if (frame.top <= y && y <= frame.bottom) {
      if (hit) *hit = row;
      const int32_t index = row->GetUserData(kIndexSlot);
      return y > (frame.top + frame.bottom) / 2 ? index : index + 1;
    }
  }
  return 0;
}

gResult CLM2LayerStack::PlaceDropMarker(CWidget* marker, CWidget* ghost, int32_t refresh, int32_t head, int32_t end) {
  if (!marker || !ghost) return kResultSuccess;
  int32_t count = 0;
  QueryCore(MsgGetLayerCount, this, PointerToMessageData(&count));
  CWidget* row = nullptr;
  const CRect g = ghost->GetFrame();
  // A scrolled list has a negative top, whose absolute value is the scrolled distance: top -100
  // and a ghost from 20 to 60 give y 140.
  const int32_t d = DropIndexAt(ghost, std::abs(list_->GetFrame().top) + (g.top + g.bottom) / 2, &row);
  // Gaps from the end marker to the head are the group's own place and would move nothing, so the
  // marker is hidden.
  marker->SetVisible(end <= d && d <= head ? 0 : 1, 0);
  int32_t y = marker->GetFrame().top + marker->GetHeight() / 2;
  if (d == count) {
    y = 0;
  } else if (row) {
    // The gap with the row's own index is under it, the next one above it.
    y = d == row->GetUserData(kIndexSlot) ? row->GetFrame().bottom : row->GetFrame().top;
  }
  const int32_t top = y - marker->GetHeight() / 2;
  if (top != marker->GetFrame().top) marker->SetY(top, refresh);
  return kResultSuccess;
}

void CLM2LayerStack::EndDragWidgets(CWidget** ghost, CWidget** marker) {
  if (*ghost && (*ghost)->GetParent()) (*ghost)->GetParent()->DeleteChild(*ghost, 0);
  if (*marker && (*marker)->GetParent()) (*marker)->GetParent()->DeleteChild(*marker, 0);
  *ghost = nullptr;
  *marker = nullptr;
}

// Runs its own loop until the button is released, ticking the application meanwhile.
// kResultSuccess means no drag began, kResultHandled that one did, even if nothing moved.
gResult CLM2LayerStack::DragGroup(CLM2Control* bar_control, CPoint press) {
  CWidget* bar = bar_control ? bar_control->GetWidget() : nullptr;
  CWidget* viewport = widget_ ? widget_->FindChildById(kViewportId) : nullptr;
  int32_t count = 0;
  if (!bar || !viewport || !list_ || QueryCore(MsgGetLayerCount, this, PointerToMessageData(&count)) != kResultSuccess)
    return kResultSuccess;
  auto* backdrop = dynamic_cast<CBackdrop*>(widget_->GetRoot());
  CAppBase* app = CAppBase::GetApp();
  if (!backdrop || !app || backdrop->PushModal(bar) != kResultSuccess) return kResultSuccess;
  // The list's top when scrolled fully down: a viewport of 300 and a list of 500 give -200.
  const int32_t lowest = viewport->GetHeight() - list_->GetHeight();
  const int32_t start_y = CLM2Button::PointerIn(viewport).y;
  const int32_t head = bar->GetUserData(kIndexSlot);
  int32_t end = -1;
  bool dragging = false;
  // Ends the loop instead of a return, so that PopModal still runs.
  bool refused = false;
  CImWidget* ghost = nullptr;
  CWidget* marker = nullptr;
  CWidget* ghost_widget = nullptr;
  int32_t last_y = start_y;
  while (app->IsPrimaryButtonHeld() && !refused) {
    app->TickOnce();
    const int32_t y = CLM2Button::PointerIn(viewport).y;
    if (count < 2) continue;
    if (!dragging) {
      if (std::abs(y - start_y) <= kDragSlop) continue;
      end = FindGroupEnd(head);
      CImage* skin = end >= 0 ? FindOrLoadImageRes(kGhostSkinId, nullptr, nullptr) : nullptr;
      ghost = skin ? CImWidget::NewFromResId(kGhostId, nullptr, nullptr) : nullptr;
      if (!ghost) {
        refused = true;
        continue;
      }
      ghost->SetSize(bar->GetWidth(), skin->GetHeight(), 0);
      SkinWidget(ghost, skin, CSkinStretch::kAcross);
      ghost->SetStayInParent(1);
      ghost->SetVisible(1, 0);
      CRect bar_frame = bar->GetFrame();
      bar->GetParent()->RectToParent(bar_frame);
      list_->RectToParent(bar_frame);
      // Subtracting the press offset keeps the pointer at a fixed height on the ghost.
      ghost->SetPosition(bar_frame.left, y - press.y, 0);
      auto* label = dynamic_cast<CTxWidget*>(bar->GetParent()->FindChildById(kGroupNameId));
      auto* ghost_label = dynamic_cast<CTxWidget*>(ghost->FindChildById(kGroupNameId));
      if (label && ghost_label && static_cast<CWidget*>(ghost_label) != ghost) {
        gCString text;
        label->GetTextString(text);
        ghost_label->SetTextString(text, 1, 0);
      }
      marker = CMaskWidget::NewFromResId(kDropMarkerId, nullptr, nullptr);
      // The drag goes on without a marker if it cannot be added; PlaceDropMarker accepts null.
      if (marker && list_->AddChild(marker, 0) != kResultSuccess) {
        delete marker;
        marker = nullptr;
      }
      if (marker) marker->SetVisible(1, 0);
      if (viewport->AddChild(ghost, 1) != kResultSuccess) {
        delete ghost;
        ghost = nullptr;
        EndDragWidgets(&ghost_widget, &marker);
        refused = true;
        continue;
      }
      // Set only once the viewport owns the ghost, so EndDragWidgets deletes it through its
      // parent.
      ghost_widget = ghost;
      dragging = true;
      last_y = y;
      PlaceDropMarker(marker, ghost, 1, head, end);
      continue;
    }
    if (y != last_y) {
      ghost->SetY(y - press.y, 1);
      last_y = y;
    }
    const bool fits = viewport->GetHeight() >= list_->GetHeight();
    const int32_t edge = fits ? 0 : ghost->GetFrame().top < 0 ? -1 : ghost->GetFrame().bottom > viewport->GetHeight() ? 1 : 0;
    if (edge == 0) {
      PlaceDropMarker(marker, ghost, 1, head, end);
      continue;
    }
    // Past an end: the list scrolls towards it, faster the longer the ghost stays there.
    int32_t steps = 0;
    CTimer pace;
    while (app->IsPrimaryButtonHeld()) {
      // The ghost is not moved in this loop, so its place is worked out from the pointer.
      const int32_t pointer = CLM2Button::PointerIn(viewport).y - press.y;
      const bool beyond = edge < 0 ? pointer < 0 : pointer + ghost->GetHeight() > viewport->GetHeight();
      if (!beyond) break;
      app->TickOnce();
      if (pace.GetElapsedMilliseconds() < kScrollStepMs) continue;
      pace.Restart();
      const int32_t speed = ScrollSpeedAfter(steps++);
      const int32_t top = list_->GetFrame().top;
      // The last step is cut to the list's limits: from -6 at speed 10 the top stops at 0.
      const int32_t moved = edge < 0 ? std::min(top + speed, 0) : std::max(top - speed, lowest);
      if (moved == top) continue;
      list_->SetY(moved, 0);
      PlaceDropMarker(marker, ghost, 0, head, end);
      PlaceScrollThumb(1);
      widget_->Refresh();
    }
  }
  backdrop->PopModal();
  if (!dragging) {
    EndDragWidgets(&ghost_widget, &marker);
    return kResultSuccess;
  }
  const CRect g = ghost->GetFrame();
  int32_t target = DropIndexAt(ghost, std::abs(list_->GetFrame().top) + (g.top + g.bottom) / 2, nullptr);
  // A drop inside the group counts as the head's own gap, which the test below answers without a
  // move.
  if (end <= target && target <= head) target = head;
  EndDragWidgets(&ghost_widget, &marker);
  widget_->Refresh();
  if (target == head || target == head + 1) return kResultHandled;
  // Upwards, the layers passed close up below the group: head 5 dropped in gap 8 ends at 7.
  int32_t to = target - 1;
  if (target < head) {
    const int32_t j = FindGroupEnd(head);
    if (j < 0) return kResultHandled;
    // Downwards, the group's lowest layer takes the gap: head 5 with its end at 3 dropped in gap 1
    // puts the head at 1 + 2 = 3.
    to = target + (head - j);
  }
  gResult moved;
  {
    // The block ends the refresh hold before the rebuild below.
    CRefreshLock hold(backdrop);
    CLayerPairRecord pair{head, to};
    moved = SendToCore(MsgMoveLayer, this, PointerToMessageData(&pair));
  }
  if (moved == kResultSuccess) {
    // The bar under the pointer belongs to the rows the rebuild replaces: it waits for the
    // heartbeat (RequestRebuild), and the moved group scrolls into view then.
    RequestRebuild();
    if (rebuild_pending_) {
      pending_scroll_ = to;
    } else {
      ScrollToLayer(to, 0);
    }
    widget_->Refresh();
  } else {
    bar->SetVisible(1, 1);
  }
  return kResultHandled;
}
