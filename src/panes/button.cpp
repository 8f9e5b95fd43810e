/*
 * Runs a press on a widget in a nested tick loop and moves the widget's opacity through a
 * CTimeStep in slot 0. Build picks the press callbacks from the widget's event mask and adds the
 * step and its heartbeat only below full opacity. A press goes through TrackPress, which notifies
 * the owner, waits in HoldPress and then reports the click. The heartbeat copies the step's value
 * to the widget whatever highlight_mode_ is, but chooses a new target only in kTrackHover, so the
 * mode decides whether the pointer or Highlight sets the look.
 */
#include "panes/button.h"

#include <cmath>

#include "foundation/command_messages.h"
#include "foundation/keep_ticking.h"
#include "foundation/timer.h"
#include "host/clock.h"
#include "platform/app_base.h"
#include "widgets/backdrop.h"
#include "widgets/widget.h"

namespace {

CBackdrop* BackdropOf(CWidget* widget) { return widget ? dynamic_cast<CBackdrop*>(widget->GetRoot()) : nullptr; }

CWidget* Rollover(CWidget* widget) {
  CBackdrop* backdrop = BackdropOf(widget);
  return backdrop ? backdrop->GetRolloverWidget() : nullptr;
}

}  // namespace

// When the modal push is refused, the wait is skipped and the answer comes from whatever the
// rollover is now. Without an application the loop ends at once, but the push is still popped.
bool CLM2Button::HoldPress(CWidget* widget, int32_t right) {
  CAppBase* app = CAppBase::GetApp();
  CBackdrop* backdrop = BackdropOf(widget);
  if (backdrop && backdrop->PushModal(widget) == kResultSuccess) {
    while (app && (right ? app->IsSecondaryButtonHeld() : app->IsPrimaryButtonHeld())) app->TickOnce();
    backdrop->PopModal();
    // A move, press and release can all come between two heartbeats, which alone find the widget
    // under the pointer: without this a quick click counts as released elsewhere.
    backdrop->UpdateRollover();
  }
  return Rollover(widget) == widget;
}

CPoint CLM2Button::PointerIn(CWidget* widget) {
  CAppBase* app = CAppBase::GetApp();
  CPoint point = app ? app->GetMousePosition() : CPoint();
  return widget->ScreenToLocal(point);
}

gResult CLM2Button::Build(const void*) {
  if (widget_->GetEventMask() & eLButtonEvent) HookPress(kCallbackLButtonDown, TrackLeft);
  if (widget_->GetEventMask() & eRButtonEvent) HookPress(kCallbackRButtonDown, TrackRight);
  // At 255 no step is made, so Step() stays null and Highlight, ResetNormal and StopAnimation do
  // nothing.
  if (widget_->GetOpacity() >= 255) return kResultSuccess;
  normal_alpha_ = static_cast<float>(widget_->GetOpacity());
  auto* step = new CTimeStep(normal_alpha_, normal_alpha_, fade_interval_, 1.0f, 1);
  // Without its step the button works, without the glow.
  if (!step) return kResultSuccess;
  if (!widget_->SetTimeStep(0, step)) {
    // A refused step was not taken over by the widget and has to be freed here.
    delete step;
    return kResultSuccess;
  }
  HookHeartbeat(HoverHeartbeat);
  return kResultSuccess;
}

CTimeStep* CLM2Button::Step() const { return widget_ ? dynamic_cast<CTimeStep*>(widget_->GetTimeStep(0)) : nullptr; }

gResult CLM2Button::TrackLeft(void* control, CWidget*, intptr_t* taken, CPoint* point) {
  return static_cast<CLM2Button*>(control)->TrackPress(taken, point, 0);
}

gResult CLM2Button::TrackRight(void* control, CWidget*, intptr_t* taken, CPoint* point) {
  return static_cast<CLM2Button*>(control)->TrackPress(taken, point, 1);
}

gResult CLM2Button::TrackPress(intptr_t* taken, CPoint* point, int32_t right) {
  *taken = reinterpret_cast<intptr_t>(widget_);
  CPoint press = *point;
  if (Notify(right ? MsgControlPress2 : MsgControlPress, PointerToMessageData(&press)) == kResultHandled)
    return kResultSuccess;
  if (!HoldPress(widget_, right)) return kResultSuccess;
  // Read after the hold, so the click carries the place of the release, not of the press.
  CPoint release = PointerIn(widget_);
  Notify(right ? MsgControlClick2 : MsgControlClick, PointerToMessageData(&release));
  return kResultSuccess;
}

// The interval is counted in milliseconds per unit of opacity: from 200 to 240 at interval 1 asks
// for 40 ms of ticks, plus 10 to spare. The distance starts at the present value, so a fade turned
// round halfway asks only for the way back.
void CLM2Button::FadeTo(CTimeStep* step, float target, float interval) {
  const float distance = std::fabs(target - step->GetValueNow());
  step->SetTarget(target);
  KeepTickingUntil(host::GetClock().Milliseconds() + static_cast<uint32_t>(std::ceil(distance * interval)) + 10);
}

gResult CLM2Button::HoverHeartbeat(void* user, CWidget* widget) {
  auto* button = static_cast<CLM2Button*>(user);
  CTimeStep* step = button->Step();
  if (!step) return kResultSuccess;
  if (button->highlight_mode_ == kTrackHover) {
    const bool over = Rollover(widget) == widget;
    // Comparing the target, not the value, makes the fade and its message happen once per entry
    // instead of on each heartbeat. With hovering disabled the leave branch still works, so a lit
    // button can fade back.
    if (button->hover_enabled_ && over && step->GetTarget() != button->hover_alpha_) {
      button->FadeTo(step, button->hover_alpha_, button->fade_interval_);
      button->Notify(MsgControlHover, 0);
    } else if (!over && step->GetTarget() != button->normal_alpha_) {
      button->FadeTo(step, button->normal_alpha_, button->fade_interval_);
      button->Notify(MsgControlLeave, 0);
    }
  }
  const int32_t opacity = static_cast<int32_t>(std::nearbyint(step->GetValueNow()));
  // A resting button keeps the same rounded opacity and is not set again.
  if (opacity != widget->GetOpacity()) widget->SetOpacity(opacity, 1);
  return kResultSuccess;
}

gResult CLM2Button::ResetNormal() {
  CTimeStep* step = Step();
  if (!step) return kResultSuccess;
  highlight_mode_ = kTrackHover;
  step->SetTarget(normal_alpha_);
  step->JumpTo(normal_alpha_);
  widget_->SetOpacity(static_cast<int32_t>(std::nearbyint(normal_alpha_)), 0);
  return kResultSuccess;
}

// With apply at 0 the widget keeps its opacity for now; the next heartbeat brings it to the step's
// value.
gResult CLM2Button::Highlight(int32_t on, int32_t apply, int32_t refresh) {
  CTimeStep* step = Step();
  if (!step) return kResultSuccess;
  highlight_mode_ = on ? kHeldHover : kHeldNormal;
  const float value = on ? hover_alpha_ : normal_alpha_;
  step->SetTarget(value);
  step->JumpTo(value);
  if (apply) widget_->SetOpacity(static_cast<int32_t>(std::nearbyint(step->GetValueNow())), refresh);
  return kResultSuccess;
}

// Only the mode changes. The next heartbeat compares the pointer with the held target and fades,
// with its message, if they disagree.
gResult CLM2Button::StopAnimation() {
  if (Step()) highlight_mode_ = kTrackHover;
  return kResultSuccess;
}

gResult CLM2Button::Enable(int32_t enable, int32_t apply, int32_t refresh) {
  // Any nonzero enable counts as 1, so asking for the present state changes nothing.
  if (!widget_ || (enable ? 1 : 0) == IsEnabled()) return kResultSuccess;
  widget_->SetActive(enable ? 1 : 0);
  if (enable) {
    StopAnimation();
  } else {
    // Refresh is passed as 0 because the area is invalidated once below, if at all.
    Highlight(0, apply, 0);
  }
  if (refresh) widget_->InvalidateArea(1);
  return kResultSuccess;
}

int32_t CLM2Button::IsEnabled() { return widget_ && widget_->IsActive() ? 1 : 0; }
