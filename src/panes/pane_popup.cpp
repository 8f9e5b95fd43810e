// CLM2Pane as a pop-up: shown and hidden at once or through a fading transition widget, on the
// backdrop's modal stack while shown when the pane is modal.
#include <cmath>

#include "foundation/command_messages.h"
#include "foundation/keep_ticking.h"
#include "host/clock.h"
#include "panes/pane.h"
#include "widgets/backdrop.h"
#include "widgets/time_track.h"
#include "widgets/transition_widget.h"

namespace {

// Kept in the transition's user data 0, where a hide stores 0. FinishFade and EndFade learn the
// fade's direction from it.
constexpr int32_t kMarksShow = 1;

CTimeTrack* FadeTrack(CWidget* transition) { return dynamic_cast<CTimeTrack*>(transition->GetTimeStep(0)); }

// Pops the backdrop's modal stack down to (and with) `widget`, or until it is empty.
void PopDownTo(CBackdrop* backdrop, CWidget* widget) {
  // With A, the pane and B on the stack, B and the pane go and A stays. If the pane is not on the
  // stack, all of it is emptied.
  while (backdrop->GetModalCount() > 0) {
    const bool ours = backdrop->GetModalTop() == widget;
    backdrop->PopModal();
    if (ours) break;
  }
}

}  // namespace

gResult CLM2Pane::ShowPopup(int32_t fade, int32_t refresh, int64_t data, gCCmdTarget* owner) {
  if (!widget_) return kResultHandled;
  // Ending a fade-in leaves the pane visible, so the next test returns. Ending a fade-out leaves
  // it hidden, and the show goes on.
  if (transition_) EndFade();
  if (widget_->IsVisible()) return kResultSuccess;
  // A null owner keeps the earlier one. It is stored before PrepareShow, which may already use it.
  if (owner) owner_ = owner;
  if (!FadesOn()) fade = 0;
  const gResult prepared = PrepareShow(0, refresh, data);
  if (prepared == kResultHandled) return kResultSuccess;
  if (prepared != kResultSuccess) return prepared;
  widget_->BringToFront(0);
  if (!fade) return ShowAtOnce(refresh);
  CBackdrop* backdrop = Backdrop();
  {
    // The braces end the lock before the Refresh below. The pane itself stays hidden on this path
    // until EndFade makes it visible.
    CRefreshLock lock(backdrop);
    transition_ = StartTransition(kMarksShow);
  }
  if (!transition_) return ShowAtOnce(refresh);
  if (backdrop) backdrop->Refresh();
  return kResultSuccess;
}

// Returning kResultHandled from PrepareHide makes HidePopup stop with success, so OnResult and
// OnHidden are not called.
gResult CLM2Pane::HideFullWindow(int32_t refresh) {
  if (!widget_) return kResultHandled;
  CBackdrop* backdrop = Backdrop();
  if (backdrop) {
    PopDownTo(backdrop, widget_);
    backdrop->TakeFocus(1);
  }
  widget_->SetVisible(0, 0);
  widget_->SetSize(1, 1, 0);
  if (refresh) {
    if (CWidget* under = widget_->GetParent() ? widget_->GetParent() : backdrop) under->Refresh();
  }
  return kResultHandled;
}

gResult CLM2Pane::HidePopup(int32_t fade, int32_t refresh, int64_t result) {
  if (!widget_) return kResultHandled;
  if (transition_) EndFade();
  if (!widget_->IsVisible()) return kResultSuccess;
  if (!FadesOn()) fade = 0;
  // Sent before PrepareHide is asked, so it goes out even when the hide is then stopped.
  SendToCore(MsgRefreshCursor, this, 0);
  const gResult prepared = PrepareHide(fade, refresh, result);
  if (prepared == kResultHandled) return kResultSuccess;
  if (prepared != kResultSuccess) return prepared;
  CBackdrop* backdrop = Backdrop();
  // Must come before StartTransition, which pushes the transition of a modal pane; popping
  // afterwards would take that off too.
  if (is_modal_ && backdrop) PopDownTo(backdrop, widget_);
  if (fade) {
    {
      CRefreshLock lock(backdrop);
      transition_ = StartTransition(0);
      // Hidden only after StartTransition has captured the pane's picture, and under the same
      // lock.
      if (transition_) widget_->SetVisible(0, 0);
    }
    if (transition_) {
      if (backdrop) backdrop->Refresh();
      // The result is delivered as the fade starts; OnHidden follows when it ends. An error is
      // returned but does not stop the fade.
      const gResult answer = OnResult(result);
      return answer == kResultCompleted ? kResultSuccess : answer;
    }
  }
  return HideAtOnce(refresh, result);
}

gResult CLM2Pane::ShowAtOnce(int32_t refresh) {
  widget_->SetVisible(1, refresh);
  if (is_modal_) {
    if (CBackdrop* backdrop = Backdrop()) backdrop->PushModal(widget_);
  }
  return OnShown();
}

// OnHidden runs only when OnResult answers success; an error skips it and is returned.
gResult CLM2Pane::HideAtOnce(int32_t refresh, int64_t result) {
  widget_->SetVisible(0, refresh);
  const gResult answer = OnResult(result);
  if (answer == kResultSuccess) return OnHidden();
  return answer == kResultCompleted ? kResultSuccess : answer;
}

CTransitionWidget* CLM2Pane::StartTransition(int32_t show) {
  CBackdrop* backdrop = Backdrop();
  CWidget* parent = widget_->GetParent();
  if (!backdrop || !parent) return nullptr;
  auto* transition = new CTransitionWidget;
  if (!transition) return nullptr;
  transition->SetKeyDownCallback(SwallowKeyCallback, nullptr);
  if (backdrop->AddChild(transition, 0) != kResultSuccess) {
    delete transition;
    return nullptr;
  }
  CRect area = widget_->GetArea();
  // A pane of 200 by 100 gets a transition of 260 by 160.
  area = CRect(area.left - kFadeMargin, area.top - kFadeMargin, area.right + kFadeMargin, area.bottom + kFadeMargin);
  // The transition is a child of the backdrop, while the pane may sit deeper, so the area is
  // converted to root coordinates.
  parent->LocalToRootRect(area);
  transition->SetPosition(area.left, area.top, 0);
  transition->SetSize(area.Width(), area.Height(), 0);
  if (show) {
    transition->renderer = transition_style_ == 1 ? TransitionScaleSwap : TransitionNoiseWarp;
  } else {
    transition->renderer = TransitionCrossFade;
  }
  transition->renderer_user_data = 0;
  transition->parameter1 = -1.0f;
  // Progress runs from 1 to 0 for a show and from 0 to 1 for a hide. The default times make that
  // 400 ms and 250 ms.
  const float from = show ? 1.0f : 0.0f;
  const float seconds = show ? fade_in_seconds_ : fade_out_seconds_;
  auto* track = new CTimeTrack(from, 1.0f - from, seconds * 1000.0f, 0.0f, CTimeTrack::kOnce, 1);
  // SetTimeStep must stay last in this chain: on any failure the track is then not attached, and
  // deleting it here is right.
  if (!track || transition->CaptureWidget(widget_, 0) != kResultSuccess ||
      transition->SetProgress(from, 0) != kResultSuccess || !transition->SetTimeStep(0, track)) {
    delete track;
    backdrop->DeleteChild(transition, 0);
    return nullptr;
  }
  transition->SetVisible(1, 0);
  transition->SetUserData(0, show);
  // The transition holds the modal place during the fade; after a show EndFade pops it and pushes
  // the pane instead.
  if (is_modal_) backdrop->PushModalKeepHeartbeat(transition);
  transition->SetHeartbeatCallback(FinishFade, this);
  KeepTickingUntil(host::GetClock().Milliseconds() + static_cast<uint32_t>(std::ceil(seconds * 1000.0f)) + 10);
  return transition;
}

// Heartbeat of the transition: draws the current progress and ends the fade once the track has
// arrived.
gResult CLM2Pane::FinishFade(void* user, CWidget* widget) {
  auto* pane = static_cast<CLM2Pane*>(user);
  auto* transition = static_cast<CTransitionWidget*>(widget);
  CTimeTrack* track = FadeTrack(transition);
  if (!track) return kResultSuccess;
  const float value = track->GetValue();
  transition->SetProgress(value, 1);
  const bool show = transition->GetUserData(0) == kMarksShow;
  // EndFade deletes the transition this heartbeat runs on, so nothing may use its pointer
  // afterwards.
  if ((show && value <= 0.0f) || (!show && value >= 1.0f)) return pane->EndFade();
  return kResultSuccess;
}

gResult CLM2Pane::EndFade() {
  CTransitionWidget* transition = transition_;
  if (!transition) return kResultSuccess;
  // Cleared before OnShown or OnHidden run, so a show or hide started from them does not try to
  // end this fade again.
  transition_ = nullptr;
  const bool show = transition->GetUserData(0) == kMarksShow;
  transition->renderer = nullptr;
  transition->parameter1 = -1.0f;
  transition->renderer_user_data = 0;
  if (CBackdrop* backdrop = Backdrop()) {
    if (is_modal_ && backdrop->GetModalTop() == transition) backdrop->PopModal();
    backdrop->ForgetWidget(transition);
    backdrop->DeleteChild(transition, 0);
  }
  if (!show) {
    widget_->SetVisible(0, 0);
    return OnHidden();
  }
  widget_->SetVisible(1, 0);
  if (is_modal_) {
    // Takes the place the transition held, now that the pane is visible.
    if (CBackdrop* backdrop = Backdrop()) backdrop->PushModal(widget_);
  }
  return OnShown();
}
