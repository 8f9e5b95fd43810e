// Event masks, callbacks, dispatch through the tree, hit finding and the focus chain.

#include "platform/window_base.h"
#include "widgets/widget.h"

// Delivers input, timer, heartbeat and message events through a tree of widgets, and finds widgets
// by point or by focus. The dispatchers for pointer events and the wheel each describe their event
// in one constant record and share RoutePointer, which offers it to the children before the widget
// itself. Keys go down the chain of focus_child_ links instead, and messages reach the widget
// before its children. At each widget an installed callback replaces the On handler. For events
// that carry a taken value, a nonzero value ends the walk, and a result other than success ends
// every walk.
struct CWidget::CPointerEvent {
  uint32_t bit;
  int32_t callback;
  // The children's dispatcher and the widget's handler; both null for the wheel, whose
  // signatures carry the two wheel values.
  gResult (CWidget::*dispatch)(intptr_t*, CPoint*);
  // Called only when the widget has no callback stored for the event.
  gResult (CWidget::*handle)(intptr_t*, CPoint*);
  // When set, a widget that can get the focus takes it before its handler runs, and the event then
  // counts as taken.
  bool takes_focus;
};

namespace {

// Callbacks of every signature are stored as one function type, so a call must first cast back to
// the exact type the setter accepted; calling through another signature is undefined behaviour.
template <class Fn>
Fn CallbackAs(CWidgetCallbackFn function) {
  return reinterpret_cast<Fn>(function);
}

// The tree form of a setter: nothing below a widget that does not listen for the event.
template <class Fn>
void SetCallbackTree(CWidget* widget, uint32_t bit, Fn function, void* user, int32_t skip_self,
                     void (CWidget::*setter)(Fn, void*), void (CWidget::*tree)(Fn, void*, int32_t)) {
  // Tested before the setter runs, because the setter itself turns the bit on. A widget without
  // the bit also shields its descendants, even those that have it.
  if (!(widget->GetEventMask() & bit)) return;
  if (!skip_self) (widget->*setter)(function, user);
  // The children get 0 for skip_self, so only the top widget of the call can be left out.
  for (int32_t i = 0; i < widget->GetChildCount(); ++i) (widget->GetChild(i)->*tree)(function, user, 0);
}

// Inside the frame, right and bottom edges included.
bool FrameHolds(const CRect& frame, const CPoint& point) {
  // Siblings that meet at x = 20 both hold a point there; the one earlier in the child list is
  // asked first.
  return point.x >= frame.left && point.x <= frame.right && point.y >= frame.top && point.y <= frame.bottom;
}

}  // namespace

// ---- Handlers: the base takes nothing.

gResult CWidget::OnKeyDown(intptr_t*, int32_t) { return kResultSuccess; }
// Success with taken left at 0 means the event was not used, so the walk goes on to the next
// sibling or back to the parent.
gResult CWidget::OnKeyUp(intptr_t*, int32_t) { return kResultSuccess; }
gResult CWidget::OnTimer(intptr_t*, int32_t) { return kResultSuccess; }
gResult CWidget::OnHeartbeat() { return kResultSuccess; }
gResult CWidget::OnMouseMove(intptr_t*, CPoint*) { return kResultSuccess; }
gResult CWidget::OnLButtonDown(intptr_t*, CPoint*) { return kResultSuccess; }
gResult CWidget::OnLButtonUp(intptr_t*, CPoint*) { return kResultSuccess; }
gResult CWidget::OnMButtonDown(intptr_t*, CPoint*) { return kResultSuccess; }
gResult CWidget::OnMButtonUp(intptr_t*, CPoint*) { return kResultSuccess; }
gResult CWidget::OnWheel(intptr_t*, int32_t, int32_t, CPoint*) { return kResultSuccess; }
gResult CWidget::OnRButtonDown(intptr_t*, CPoint*) { return kResultSuccess; }
gResult CWidget::OnRButtonUp(intptr_t*, CPoint*) { return kResultSuccess; }

// ---- Masks and callbacks.

void CWidget::EnableEvents(uint32_t bits, int32_t propagate) {
  event_mask_ |= bits;
  if (!propagate) return;
  // Ancestors only gain bits here. DisableEvents clears just its own widget's mask, so bits passed
  // upward stay set there.
  for (CWidget* w = parent_; w; w = w->parent_) w->event_mask_ |= bits;
}

void CWidget::DisableEvents(uint32_t bits) { event_mask_ &= ~bits; }

// The index is not checked, so it must lie below kCallbackCount. Storing null brings the On
// handler back but still turns the bit on. Ancestors' masks are not touched; a caller that needs
// them set must call EnableEvents with propagate.
void CWidget::StoreCallback(int32_t index, CWidgetCallbackFn function, void* user, uint32_t bit) {
  callbacks_[index].function = function;
  callbacks_[index].user = user;
  if (bit) EnableEvents(bit, 0);
}

// An index out of range gives null, the same answer as an empty entry. The function comes back in
// its storage type and needs a cast to its own signature before a call.
CWidgetCallbackFn CWidget::GetCallback(int32_t index) const {
  return index >= 0 && index < kCallbackCount ? callbacks_[index].function : nullptr;
}

#define LM_CALLBACK_SETTER(Name, Fn, index, bit)                                    \
  void CWidget::Set##Name##Callback(Fn function, void* user) {                      \
    StoreCallback(index, reinterpret_cast<CWidgetCallbackFn>(function), user, bit); \
  }
// The generated method passes its own address along, so each child re-enters the tree form of the
// same event.
#define LM_CALLBACK_TREE(Name, Fn, bit)                                                                           \
  void CWidget::Set##Name##CallbackTree(Fn function, void* user, int32_t skip_self) {                             \
    SetCallbackTree<Fn>(this, bit, function, user, skip_self, &CWidget::Set##Name##Callback,                      \
                        &CWidget::Set##Name##CallbackTree);                                                       \
  }
// Render gets only the setter: its bit is 0, and the tree form's mask test would stop at the first
// widget.
#define LM_CALLBACK_PAIR(Name, Fn, index, bit) LM_CALLBACK_SETTER(Name, Fn, index, bit) LM_CALLBACK_TREE(Name, Fn, bit)

// Down and up forms share one bit, so disabling eKeyEvent or a button's event silences both. The
// signature given here must match the CallbackAs cast in the dispatcher.
LM_CALLBACK_PAIR(KeyDown, CWidgetKeyCallback, kCallbackKeyDown, eKeyEvent)
LM_CALLBACK_PAIR(KeyUp, CWidgetKeyCallback, kCallbackKeyUp, eKeyEvent)
LM_CALLBACK_PAIR(Timer, CWidgetTimerCallback, kCallbackTimer, eTimerEvent)
LM_CALLBACK_PAIR(Heartbeat, CWidgetHeartbeatCallback, kCallbackHeartbeat, eHeartbeatEvent)
LM_CALLBACK_PAIR(MouseMove, CWidgetPointCallback, kCallbackMouseMove, eMouseMoveEvent)
LM_CALLBACK_PAIR(LButtonDown, CWidgetPointCallback, kCallbackLButtonDown, eLButtonEvent)
LM_CALLBACK_PAIR(LButtonUp, CWidgetPointCallback, kCallbackLButtonUp, eLButtonEvent)
LM_CALLBACK_PAIR(MButtonDown, CWidgetPointCallback, kCallbackMButtonDown, eMButtonEvent)
LM_CALLBACK_PAIR(MButtonUp, CWidgetPointCallback, kCallbackMButtonUp, eMButtonEvent)
LM_CALLBACK_PAIR(RButtonDown, CWidgetPointCallback, kCallbackRButtonDown, eRButtonEvent)
LM_CALLBACK_PAIR(RButtonUp, CWidgetPointCallback, kCallbackRButtonUp, eRButtonEvent)
LM_CALLBACK_PAIR(Message, CWidgetMessageCallback, kCallbackMessage, eMessageEvent)
LM_CALLBACK_SETTER(Render, CWidgetRenderCallback, kCallbackRender, 0)
LM_CALLBACK_PAIR(Wheel, CWidgetWheelCallback, kCallbackWheel, eMouseWheelEvent)

#undef LM_CALLBACK_PAIR
#undef LM_CALLBACK_TREE
#undef LM_CALLBACK_SETTER

// ---- Dispatch.

gResult CWidget::RoutePointer(const CPointerEvent& event, intptr_t* taken, CPoint* point, int32_t first,
                              int32_t second) {
  // The point is in the parent's coordinates, as frame_ is. Children outside this frame are never
  // reached, since the test comes before the loop.
  if (!TakesPart(event.bit) || !FrameHolds(frame_, *point)) return kResultSuccess;
  // For a widget at (30, 30), the point (50, 40) becomes (20, 10), the form its children and its
  // own handler expect.
  const CPoint local = point->Subtract(GetPosition());
  // A handler may add or remove children: the count is read again for every child.
  for (int32_t i = 0; i < children_.GetCount(); ++i) {
    // Each child gets a fresh copy, so one that changes its point cannot shift it for the next
    // sibling.
    CPoint child_point = local;
    CWidget* child = children_[i];
    const gResult result = event.dispatch ? (child->*event.dispatch)(taken, &child_point)
                                          : child->DispatchWheel(taken, first, second, &child_point);
    if (result != kResultSuccess) return result;
    if (*taken) return kResultSuccess;
  }
  CPoint own_point = local;
  // Tested after the children: a widget that fails its own hit test still lets them have the
  // event, and then leaves it to whatever lies behind.
  if (!HitTest(own_point)) return kResultSuccess;
  const bool took_focus = event.takes_focus && can_get_focus_;
  // The focus moves before the handler runs, so the handler already sees the new focus chain.
  if (took_focus) TakeFocus(1);
  const CCallback& callback = callbacks_[event.callback];
  gResult result;
  if (!event.dispatch) {
    result = callback.function
                 ? CallbackAs<CWidgetWheelCallback>(callback.function)(callback.user, this, taken, &own_point, first, second)
                 : OnWheel(taken, first, second, &own_point);
  } else {
    result = callback.function ? CallbackAs<CWidgetPointCallback>(callback.function)(callback.user, this, taken, &own_point)
                               : (this->*event.handle)(taken, &own_point);
  }
  if (result != kResultSuccess) return result;
  // A press on a focusable widget counts as taken even if its handler ignored it; otherwise a
  // later sibling or the parent could take the focus away again. A value the handler wrote is
  // kept.
  if (took_focus && *taken == 0) *taken = reinterpret_cast<intptr_t>(this);
  return kResultSuccess;
}

gResult CWidget::DispatchMouseMove(intptr_t* taken, CPoint* point) {
  static const CPointerEvent kEvent{eMouseMoveEvent, kCallbackMouseMove, &CWidget::DispatchMouseMove,
                                    &CWidget::OnMouseMove, false};
  return RoutePointer(kEvent, taken, point, 0, 0);
}

gResult CWidget::DispatchLButtonDown(intptr_t* taken, CPoint* point) {
  // The left press is the only event here that moves the focus.
  static const CPointerEvent kEvent{eLButtonEvent, kCallbackLButtonDown, &CWidget::DispatchLButtonDown,
                                    &CWidget::OnLButtonDown, true};
  return RoutePointer(kEvent, taken, point, 0, 0);
}

gResult CWidget::DispatchLButtonUp(intptr_t* taken, CPoint* point) {
  // A release is routed by where the pointer is now; no record is kept of which widget took the
  // press.
  static const CPointerEvent kEvent{eLButtonEvent, kCallbackLButtonUp, &CWidget::DispatchLButtonUp,
                                    &CWidget::OnLButtonUp, false};
  return RoutePointer(kEvent, taken, point, 0, 0);
}

gResult CWidget::DispatchMButtonDown(intptr_t* taken, CPoint* point) {
  static const CPointerEvent kEvent{eMButtonEvent, kCallbackMButtonDown, &CWidget::DispatchMButtonDown,
                                    &CWidget::OnMButtonDown, false};
  return RoutePointer(kEvent, taken, point, 0, 0);
}

gResult CWidget::DispatchMButtonUp(intptr_t* taken, CPoint* point) {
  static const CPointerEvent kEvent{eMButtonEvent, kCallbackMButtonUp, &CWidget::DispatchMButtonUp,
                                    &CWidget::OnMButtonUp, false};
  return RoutePointer(kEvent, taken, point, 0, 0);
}

gResult CWidget::DispatchRButtonDown(intptr_t* taken, CPoint* point) {
  static const CPointerEvent kEvent{eRButtonEvent, kCallbackRButtonDown, &CWidget::DispatchRButtonDown,
                                    &CWidget::OnRButtonDown, false};
  return RoutePointer(kEvent, taken, point, 0, 0);
}

gResult CWidget::DispatchRButtonUp(intptr_t* taken, CPoint* point) {
  static const CPointerEvent kEvent{eRButtonEvent, kCallbackRButtonUp, &CWidget::DispatchRButtonUp,
                                    &CWidget::OnRButtonUp, false};
  return RoutePointer(kEvent, taken, point, 0, 0);
}

gResult CWidget::DispatchWheel(intptr_t* taken, int32_t first, int32_t second, CPoint* point) {
  // The null dispatch pointer makes RoutePointer use the wheel's calls, which pass both wheel
  // values on.
  static const CPointerEvent kEvent{eMouseWheelEvent, kCallbackWheel, nullptr, nullptr, false};
  return RoutePointer(kEvent, taken, point, first, second);
}

gResult CWidget::RouteKey(bool down, intptr_t* taken, int32_t key) {
  if (!TakesPart(eKeyEvent)) return kResultSuccess;
  // A link to the widget itself marks the end of the focus chain, so the key is handled here;
  // following it would recurse without end.
  if (focus_child_ && focus_child_ != this) {
    for (int32_t i = 0; i < children_.GetCount(); ++i) {
      // The link is only compared until it matches a current child, so one left over from a
      // removed child is never followed.
      if (children_[i] != focus_child_) continue;
      const gResult result =
          down ? children_[i]->DispatchKeyDown(taken, key) : children_[i]->DispatchKeyUp(taken, key);
      if (result != kResultSuccess) return result;
      if (*taken) return kResultSuccess;
      // The focused child did not take the key, so it falls to this widget's handler and, if still
      // not taken, to each ancestor in turn.
      break;
    }
  }
  const CCallback& callback = callbacks_[down ? kCallbackKeyDown : kCallbackKeyUp];
  if (callback.function) return CallbackAs<CWidgetKeyCallback>(callback.function)(callback.user, this, taken, key);
  return down ? OnKeyDown(taken, key) : OnKeyUp(taken, key);
}

gResult CWidget::DispatchKeyDown(intptr_t* taken, int32_t key) { return RouteKey(true, taken, key); }

gResult CWidget::DispatchKeyUp(intptr_t* taken, int32_t key) { return RouteKey(false, taken, key); }

gResult CWidget::DispatchTimer(intptr_t* taken, int32_t value) {
  if (!TakesPart(eTimerEvent)) return kResultSuccess;
  // Children come first, so one that takes the timer keeps it from its later siblings and from
  // this widget.
  for (int32_t i = 0; i < children_.GetCount(); ++i) {
    const gResult result = children_[i]->DispatchTimer(taken, value);
    if (result != kResultSuccess) return result;
    if (*taken) return kResultSuccess;
  }
  const CCallback& callback = callbacks_[kCallbackTimer];
  if (callback.function) return CallbackAs<CWidgetTimerCallback>(callback.function)(callback.user, this, taken, value);
  return OnTimer(taken, value);
}

gResult CWidget::DispatchHeartbeat() {
  if (!TakesPart(eHeartbeatEvent)) return kResultSuccess;
  // Running backwards, a child that removes itself shifts only children already visited.
  for (int32_t i = children_.GetCount() - 1; i >= 0; --i) {
    // With five children, if the one at index 4 removes three, the count is 2: indexes 3 and 2 are
    // skipped and the walk resumes at 1.
    if (i >= children_.GetCount()) continue;  // a heartbeat removed children behind it
    const gResult result = children_[i]->DispatchHeartbeat();
    if (result != kResultSuccess) return result;
    // A heartbeat may end the program; the tree may be gone with the window.
    if (!GetMainWindow()) return kResultSuccess;
  }
  const CCallback& callback = callbacks_[kCallbackHeartbeat];
  if (callback.function) return CallbackAs<CWidgetHeartbeatCallback>(callback.function)(callback.user, this);
  return OnHeartbeat();
}

gResult CWidget::DispatchMessageEvent(uint32_t id, gCCmdTarget* sender, int64_t data) {
  if (!TakesPart(eMessageEvent)) return kResultSuccess;
  const CCallback& callback = callbacks_[kCallbackMessage];
  // The widget acts before its children, unlike in the other dispatchers, and there is no taken
  // value: a message stops only on a failure, which also keeps it from the remaining widgets.
  gResult result = callback.function
                       ? CallbackAs<CWidgetMessageCallback>(callback.function)(callback.user, this, id, sender, data)
                       : HandleNotification(id, sender, data);
  for (int32_t i = 0; result == kResultSuccess && i < children_.GetCount(); ++i) {
    result = children_[i]->DispatchMessageEvent(id, sender, data);
  }
  return result;
}

// ---- Hits.

int32_t CWidget::HitTest(CPoint) { return opaque_threshold_ != 0 ? 1 : 0; }

// Takes the point in the parent's coordinates. The caller must set *found to null first: a value
// already there stops the search and is left as it is. Event masks play no part.
void CWidget::FindWidgetAt(CWidget** found, CPoint point) {
  if (!visible_ || !active_ || !FrameHolds(frame_, point)) return;
  const CPoint local = point.Subtract(GetPosition());
  for (int32_t i = 0; i < children_.GetCount() && !*found; ++i) children_[i]->FindWidgetAt(found, local);
  if (!*found && HitTest(local)) *found = this;
}

CWidget* CWidget::HitWidgetAt(CPoint point) {
  // Here the point is in the widget's own coordinates, unlike in FindWidgetAt, so the frame is
  // rebuilt at the origin and each child's position is subtracted before the call.
  if (!visible_ || !active_ || !FrameHolds(CRect(0, 0, GetWidth(), GetHeight()), point)) return nullptr;
  for (int32_t i = 0; i < children_.GetCount(); ++i) {
    if (CWidget* hit = children_[i]->HitWidgetAt(point.Subtract(children_[i]->GetPosition()))) return hit;
  }
  return HitTest(point) ? this : nullptr;
}

// ---- Focus.

void CWidget::TakeFocus(int32_t flag) {
  // Passing itself as the child makes the widget's link point to itself, which ends the chain.
  if (visible_ && active_) SetFocus(this, this, flag);
}

void CWidget::TakeFocusAndSelect(int32_t flag) { TakeFocus(flag); }

void CWidget::SetFocus(CWidget* child, CWidget* originator, int32_t flag) {
  if (!visible_ || !active_) return;
  // For a root holding a panel holding a field, focusing the field links field to field, panel to
  // field and root to panel. A hidden or inactive ancestor stops the climb, leaving the links
  // above it on their old path.
  focus_child_ = child;
  if (parent_) parent_->SetFocus(this, originator, flag);
}

// Walks down from the root, so links left in a branch that lost the focus do not count. Every
// widget on the path answers 1, not just the last, and the root therefore always does.
int32_t CWidget::IsFocused() {
  for (CWidget* w = GetRoot();;) {
    if (w == this) return 1;
    CWidget* next = w->focus_child_;
    if (!next || next == w) return 0;
    w = next;
  }
}
