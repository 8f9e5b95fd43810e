/*
 * Creates a pane's widget, slides it between a closed and an open position, and passes messages on
 * to the subclass. Create gives a time step to each axis on which the two positions differ, so the
 * positions must be set before it runs. SetOpen only aims those steps; SlideHeartbeat then copies
 * their values into the widget's layout tick by tick. A press of the tab waits in its own loop for
 * the release and ends in SetOpen or Snap. The widget belongs to its host, so the destructor
 * unhooks callbacks and leaves the widget alone.
 */
#include "panes/pane.h"

#include <algorithm>
#include <cmath>

#include "app/root_backdrop.h"
#include "foundation/command_messages.h"
#include "foundation/keep_ticking.h"
#include "foundation/timer.h"
#include "host/clock.h"
#include "panes/control.h"
#include "platform/app_base.h"
#include "platform/window_base.h"
#include "widgets/backdrop.h"
#include "widgets/colour_widget.h"
#include "widgets/image_widget.h"
#include "widgets/rounded_rect_widget.h"
#include "widgets/transition_widget.h"
#include "widgets/widget.h"

namespace {

using CPaneWidgetFactory = CWidget* (*)(int32_t id);

struct CPaneKindRow {
  uint32_t kind;
  CPaneWidgetFactory make;
};

// A kind without a row here makes NewPaneWidget return null, which Create reports as
// kResultResourceNotFound.
const CPaneKindRow kPaneKinds[] = {
    {CLM2Pane::kKindWidget, [](int32_t id) { return CWidget::NewFromResId(id, nullptr, nullptr); }},
    {CLM2Pane::kKindColour, [](int32_t id) -> CWidget* { return CCoWidget::NewFromResId(id, nullptr, nullptr); }},
    {CLM2Pane::kKindImage, [](int32_t id) -> CWidget* { return CImWidget::NewFromResId(id, nullptr, nullptr); }},
    {CLM2Pane::kKindRoundedRect,
     [](int32_t id) -> CWidget* { return CRoRectWidget::NewFromResId(id, nullptr, nullptr); }},
};

CWidget* NewPaneWidget(uint32_t kind, int32_t id) {
  for (const CPaneKindRow& row : kPaneKinds) {
    if (row.kind == kind) return row.make(id);
  }
  return nullptr;
}

// Null when the axis has no step or holds another kind of time object, which is how the sliding
// code tells a fixed axis from a sliding one. Axis 0 is x, 1 is y.
CTimeStep* SlideStep(CWidget* widget, int32_t axis) {
  return widget ? dynamic_cast<CTimeStep*>(widget->GetTimeStep(axis)) : nullptr;
}

float Axis(CPointF point, int32_t axis) { return axis == 0 ? point.x : point.y; }
float& LayoutAxis(CWidgetLayout* layout, int32_t axis) { return axis == 0 ? layout->xpos : layout->ypos; }

// Clears the callback of `index` when it is still `function` with `user`.
template <class Fn>
void ClearCallbackOf(CWidget* widget, int32_t index, Fn function, void (CWidget::*setter)(Fn, void*)) {
  if (widget && widget->GetCallback(index) == reinterpret_cast<CWidgetCallbackFn>(function)) (widget->*setter)(nullptr, nullptr);
}

}  // namespace

CLM2Pane::CLM2Pane(int32_t resource_id, int32_t tab_child_id, uint32_t kind, int32_t modal)
    : widget_resource_id_(resource_id), tab_child_id_(tab_child_id), widget_kind_(kind), is_modal_(modal) {}

CLM2Pane::~CLM2Pane() {
  // A fade cut short here is dropped without EndFade, so neither OnShown nor OnHidden is called.
  if (transition_) {
    if (CBackdrop* backdrop = Backdrop()) {
      backdrop->ForgetWidget(transition_);
      backdrop->DeleteChild(transition_, 0);
    }
    transition_ = nullptr;
  }
  ClearCallbackOf(tab_widget_, kCallbackLButtonDown, &CLM2Pane::OnTabClick, &CWidget::SetLButtonDownCallback);
  // The widget has one heartbeat slot, holding either of these two functions, so both are tried. A
  // slot that someone else has since taken over does not match and is left as it is.
  ClearCallbackOf(widget_, kCallbackHeartbeat, &CLM2Pane::SlideHeartbeat, &CWidget::SetHeartbeatCallback);
  ClearCallbackOf(widget_, kCallbackHeartbeat, &CLM2Pane::ModalHeartbeat, &CWidget::SetHeartbeatCallback);
}

CBackdrop* CLM2Pane::Backdrop() const { return widget_ ? dynamic_cast<CBackdrop*>(widget_->GetRoot()) : nullptr; }

bool CLM2Pane::FadesOn() const {
  const auto* root = widget_ ? dynamic_cast<const CGSBBackdrop*>(widget_->GetRoot()) : nullptr;
  return root ? root->GetPaneFadesOn() != 0 : true;
}

int32_t CLM2Pane::IsShown() const { return widget_ && widget_->IsVisible() ? 1 : 0; }

gResult CLM2Pane::Create(gCCmdTarget* owner, CWidget* host) {
  owner_ = owner;
  if (!host) {
    CWindowBase* window = GetMainWindow();
    host = window ? dynamic_cast<CWidget*>(window->GetBackdrop()) : nullptr;
  }
  if (widget_resource_id_ == -1 || !host) return kResultResourceNotFound;
  CWidget* widget = NewPaneWidget(widget_kind_, widget_resource_id_);
  if (!widget) return kResultResourceNotFound;
  const gResult added = host->AddChild(widget, 0);
  if (added != kResultSuccess) {
    // The host refused the widget, so it is still ours to delete. Once added, it is removed
    // through the host instead.
    delete widget;
    return added;
  }
  widget_ = widget;
  if (tab_child_id_ != -1) {
    tab_widget_ = widget->FindChildById(tab_child_id_);
    // The search can yield the pane's own widget when the ids are equal; that does not count as a
    // tab.
    if (!tab_widget_ || tab_widget_ == widget) {
      tab_widget_ = nullptr;
      return kResultResourceNotFound;
    }
    tab_widget_->SetLButtonDownCallback(OnTabClick, this);
  }
  widget->SetHeartbeatCallback(ModalHeartbeat, this);

  gResult result = kResultSuccess;
  const CPointF rest = is_open_ ? open_position_ : closed_position_;
  bool slides = false;
  for (int32_t axis = 0; axis < 2 && result == kResultSuccess; ++axis) {
    // An axis with equal positions gets no step and never slides. With closed (0, -100) and open
    // (0, 0) only y gets one.
    if (Axis(open_position_, axis) == Axis(closed_position_, axis)) continue;
    const float value = Axis(rest, axis);
    // Start and target are both the rest value, so no slide is under way after creation.
    auto* step = new CTimeStep(value, value, kSlideInterval, 1.0f, 0);
    if (!step) {
      result = kResultCreateObject;
    } else if (!widget->SetTimeStep(axis, step)) {
      delete step;
      result = kResultCreateObject;
    }
    slides = true;
  }
  // Replaces ModalHeartbeat in the slot; SlideHeartbeat calls it first, so a sliding modal pane
  // keeps its cursor updates.
  if (result == kResultSuccess && slides) widget->SetHeartbeatCallback(SlideHeartbeat, this);
  if (result == kResultSuccess) result = Build();
  if (result != kResultSuccess) {
    // The callbacks point at a pane its creator is about to delete: the widget goes first.
    host->DeleteChild(widget, 0);
    // The widget is gone; with null pointers the destructor and the later calls that test widget_
    // leave it alone.
    widget_ = nullptr;
    tab_widget_ = nullptr;
  }
  return result;
}

// The flag is stored before CanToggleOpen is asked, and a refusal does not take it back. A pane
// without steps changes only the flag.
gResult CLM2Pane::SetOpen(int32_t open, int32_t animate) {
  is_open_ = open;
  const gResult asked = CanToggleOpen(open, animate);
  if (asked == kResultHandled) return kResultSuccess;
  if (asked != kResultSuccess) return asked;
  CTimeStep* steps[2] = {SlideStep(widget_, 0), SlideStep(widget_, 1)};
  if (!steps[0] && !steps[1]) return kResultSuccess;
  const gResult started = OnSlideStart(open);
  if (started != kResultSuccess) return started;
  const CPointF target = open ? open_position_ : closed_position_;
  CWidgetLayout* layout = widget_->GetLayout();
  float longest = 0.0f;
  for (int32_t axis = 0; axis < 2; ++axis) {
    if (!steps[axis]) continue;
    // An animated slide starts from where the pane is now, so a toggle in mid-slide turns round
    // without a jump. Otherwise start and target are the same, and the step agrees with the layout
    // that is set below.
    const float from = animate ? LayoutAxis(layout, axis) : Axis(target, axis);
    steps[axis]->SetTarget(Axis(target, axis));
    steps[axis]->JumpTo(from);
    longest = std::max(longest, std::fabs(Axis(target, axis) - from));
    if (!animate) LayoutAxis(layout, axis) = Axis(target, axis);
  }
  if (!animate) return widget_->Layout(0);
  // Ticking must go on until the longer axis arrives: 200 pixels at 1.5 ms each take 300 ms, and
  // 10 ms are added as margin.
  KeepTickingUntil(host::GetClock().Milliseconds() + static_cast<uint32_t>(std::ceil(longest * kSlideInterval)) + 10);
  return kResultSuccess;
}

// Runs on each heartbeat of a sliding pane and copies the steps' current values into the layout.
gResult CLM2Pane::SlideHeartbeat(void* user, CWidget* widget) {
  ModalHeartbeat(user, widget);
  auto* pane = static_cast<CLM2Pane*>(user);
  CTimeStep* steps[2] = {SlideStep(widget, 0), SlideStep(widget, 1)};
  if (!steps[0] && !steps[1]) return kResultSuccess;
  CWidgetLayout* layout = widget->GetLayout();
  float values[2] = {layout->xpos, layout->ypos};
  bool moved = false;
  bool finished = true;
  for (int32_t axis = 0; axis < 2; ++axis) {
    if (!steps[axis]) continue;
    const float value = steps[axis]->GetValueNow();
    if (value == values[axis]) {
      finished = false;
      continue;
    }
    moved = true;
    values[axis] = value;
    finished = finished && value == steps[axis]->GetTarget();
  }
  // At rest the steps and the layout agree, so the pane is not laid out again on every tick.
  if (!moved) return kResultSuccess;
  layout->xpos = values[0];
  layout->ypos = values[1];
  if (finished) pane->OnSlideEnd();
  return widget->Layout(1);
}

gResult CLM2Pane::PlaceSlidingAxes(CPointF point) {
  if (!widget_) return kResultSuccess;
  CWidgetLayout* layout = widget_->GetLayout();
  for (int32_t axis = 0; axis < 2; ++axis) {
    // Only the layout changes, not the step's target, and a fixed axis keeps its coordinate.
    if (SlideStep(widget_, axis)) LayoutAxis(layout, axis) = Axis(point, axis);
  }
  return widget_->Layout(1);
}

// The signs are fixed: an open pane moves by -3 on its sliding axes and a closed one by +3. With
// closed y 480 and open y 300 that gives 483 and 297, each away from the other position.
gResult CLM2Pane::Nudge() {
  const CPointF nudged = is_open_ ? CPointF(open_position_.x - kNudge, open_position_.y - kNudge)
                                  : CPointF(closed_position_.x + kNudge, closed_position_.y + kNudge);
  return PlaceSlidingAxes(nudged);
}

gResult CLM2Pane::Snap() { return PlaceSlidingAxes(is_open_ ? open_position_ : closed_position_); }

// Handles the whole press, from button down to release, in one call. The pane toggles only when
// the release lands on or near the tab, so dragging off cancels.
gResult CLM2Pane::OnTabClick(void* user, CWidget* widget, intptr_t* taken, CPoint*) {
  *taken = reinterpret_cast<intptr_t>(widget);
  auto* pane = static_cast<CLM2Pane*>(user);
  pane->Nudge();
  CAppBase* app = CAppBase::GetApp();
  CBackdrop* backdrop = dynamic_cast<CBackdrop*>(widget->GetRoot());
  if (backdrop && backdrop->PushModal(widget) == kResultSuccess) {
    while (app && app->IsPrimaryButtonHeld()) app->TickOnce();
    // Reached only after a successful push, which keeps the modal stack balanced.
    backdrop->PopModal();
  }
  CPoint point = app ? app->GetMousePosition() : CPoint();
  // The frame is compared in the parent's coordinates, so the pointer is converted to them first.
  if (CWidget* parent = widget->GetParent()) parent->ScreenToLocal(point);
  const CRect& frame = widget->GetFrame();
  // The edges count as inside: a frame from 10 to 30 accepts 6 to 34.
  const bool inside = point.x >= frame.left - kTabSlop && point.x <= frame.right + kTabSlop &&
                      point.y >= frame.top - kTabSlop && point.y <= frame.bottom + kTabSlop;
  if (inside) {
    pane->SetOpen(pane->is_open_ ? 0 : 1, 1);
  } else {
    pane->Snap();
  }
  return kResultSuccess;
}

gResult CLM2Pane::ModalHeartbeat(void* user, CWidget* widget) {
  auto* pane = static_cast<CLM2Pane*>(user);
  // Does nothing for a pane that is not modal or not visible, though the callback stays set.
  if (!pane->is_modal_ || !widget->IsVisible()) return kResultSuccess;
  if (auto* root = dynamic_cast<CGSBBackdrop*>(widget->GetRoot())) root->UpdateCursorFor(widget);
  return kResultSuccess;
}

// OnMessage sees each message first; a non-zero answer also keeps OnBackdropResized from being
// called.
gResult CLM2Pane::HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) {
  // A pane that looks at its senders as command targets must never see a text there.
  if (CarriesTextAsSender(id) && !ReadsTextSenders()) sender = nullptr;
  const gResult result = OnMessage(id, sender, data, set);
  if (result != kResultSuccess) return result;
  if (id == MsgBackdropResized && data) {
    // The message data points to two integers, passed on in the order they lie there.
    const auto* size = MessageDataToPointer<int32_t>(data);
    OnBackdropResized(size[0], size[1], 0);
  }
  return kResultSuccess;
}

gResult CLM2Pane::ResetControls() {
  for (int32_t i = 0; i < controls_.GetCount(); ++i) {
    // Empty slots in the list are allowed and skipped.
    if (controls_[i]) controls_[i]->ResetNormal();
  }
  return kResultSuccess;
}

gResult CLM2Pane::PaneCloseKeyCallback(void* user, CWidget* widget, intptr_t* taken, int32_t key) {
  *taken = reinterpret_cast<intptr_t>(widget);
  constexpr int32_t kReturn = 13;
  constexpr int32_t kEscape = 27;
  if (key != kReturn && key != kEscape) return kResultSuccess;
  return static_cast<CLM2Pane*>(user)->HidePopup(1, 1, 0);
}

gResult CLM2Pane::SwallowKeyCallback(void*, CWidget* widget, intptr_t* taken, int32_t) {
  *taken = reinterpret_cast<intptr_t>(widget);
  return kResultSuccess;
}
