/*
 * Gives value controls their common parts: a round backing widget, hover fading, pointer positions
 * and dragging a value by its text. Hover works by polling: InstallHoverStep puts a time step on a
 * widget, and HoverLevel, called repeatedly with the IsRollover answer, steers it and returns the
 * level to draw. TrackTextPress instead keeps control until the button is released, sending values
 * through OnTextDrag.
 */
#include "panes/value_control.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/command_messages.h"
#include "foundation/keep_ticking.h"
#include "foundation/timer.h"
#include "host/clock.h"
#include "platform/app_base.h"
#include "widgets/backdrop.h"
#include "widgets/effects/widget_effect_cutout.h"
#include "widgets/image_widget.h"

namespace {
constexpr float kHoverTop = 255.0f;
constexpr int32_t kRoundSize = 50;
constexpr int32_t kRoundTop = 14;
constexpr uint32_t kCutoutColour = 0xFF000000u;
constexpr float kCutoutRadius = 2.0f;
constexpr int32_t kCutoutOpacity = 128;
}  // namespace

// Takes the caller's pointer by reference so that it can be nulled when the widget is deleted
// here.
gResult CLM2ValueControl::AddRoundWidget(CImWidget*& round) {
  if (!round) return kResultOutOfMemory;
  round->SetSize(kRoundSize, kRoundSize, 0);
  round->GetLayout()->xcnt = 1;
  round->GetLayout()->ypos = static_cast<float>(kRoundTop);
  round->SetVisible(1, 0);
  const gResult added = widget_->AddChild(round, 0);
  if (added != kResultSuccess) {
    // A failed add may still have left the widget among the children; it is deleted only when it
    // is not there, since otherwise the parent owns it.
    if (widget_->IndexOfChild(round) < 0) {
      delete round;
      round = nullptr;
    }
    return added;
  }
  round->SendToBack(0);
  auto* cutout = new CWidgetEffectCutout();
  cutout->SetColour(kCutoutColour, 0);
  cutout->SetOffset(CPoint(1, 1), 0);
  cutout->SetRadius(kCutoutRadius, 0);
  cutout->SetOpacity(kCutoutOpacity, 0);
  // If the effect is refused, only the effect is deleted: the round widget stays attached although
  // the call reports failure.
  if (round->SetFrontEffect(cutout, 0, 0) != kResultSuccess) {
    delete cutout;
    return kResultOutOfMemory;
  }
  return kResultSuccess;
}

gResult CLM2ValueControl::Enable(int32_t enable, int32_t, int32_t refresh) {
  if (!widget_ || (enable ? 1 : 0) == IsEnabled()) return kResultSuccess;
  widget_->SetActive(enable ? 1 : 0);
  if (refresh) widget_->InvalidateArea(1);
  return kResultSuccess;
}

// A callback is cleared only if it is still the one given, so one installed later by someone else
// survives.
void CLM2ValueControl::UnhookChild(CWidget* child, CWidgetPointCallback press, CWidgetHeartbeatCallback heartbeat) {
  if (!child) return;
  if (press && child->GetCallback(kCallbackLButtonDown) == reinterpret_cast<CWidgetCallbackFn>(press))
    child->SetLButtonDownCallback(nullptr, nullptr);
  if (heartbeat && child->GetCallback(kCallbackHeartbeat) == reinterpret_cast<CWidgetCallbackFn>(heartbeat))
    child->SetHeartbeatCallback(nullptr, nullptr);
}

int32_t CLM2ValueControl::IsEnabled() { return widget_ && widget_->IsActive() ? 1 : 0; }

CBackdrop* CLM2ValueControl::BackdropOf(CWidget* widget) {
  return widget ? dynamic_cast<CBackdrop*>(widget->GetRoot()) : nullptr;
}

bool CLM2ValueControl::IsRollover(CWidget* widget) {
  CBackdrop* backdrop = BackdropOf(widget);
  return backdrop && backdrop->GetRolloverWidget() == widget;
}

// Returns null when the widget refuses the step; HoverLevel does not check for that, so the caller
// must.
CTimeStep* CLM2ValueControl::InstallHoverStep(CWidget* widget) {
  auto* step = new CTimeStep(0.0f, 0.0f, 1.0f, 1.0f, 0);
  if (!widget->SetTimeStep(0, step)) {
    delete step;
    return nullptr;
  }
  return step;
}

int32_t CLM2ValueControl::HoverLevel(CTimeStep* step, bool over) {
  const float target = over ? kHoverTop : 0.0f;
  const float now = step->GetValueNow();
  if (step->GetTarget() != target) {
    step->SetTarget(target);
    // The wait follows the distance left: a full rise from 0 takes 255 + 10 = 265 ms of ticks, a
    // fall from 100 just 110.
    KeepTickingUntil(host::GetClock().Milliseconds() + static_cast<uint32_t>(std::ceil(std::fabs(target - now))) + 10);
  }
  return std::clamp(static_cast<int32_t>(std::lround(now)), 0, 255);
}

CPoint CLM2ValueControl::PointerIn(CWidget* widget) {
  CAppBase* app = CAppBase::GetApp();
  CPoint point = app ? app->GetMousePosition() : CPoint();
  return widget->ScreenToLocal(point);
}

CPoint CLM2ValueControl::TopLeftInBackdrop(CWidget* widget) {
  CPoint point(0, 0);
  widget->LocalToRoot(point);
  return point;
}

// The message carries the address of this parameter, so a receiver must read the value during the
// call and not keep the pointer.
gResult CLM2ValueControl::NotifyValue(float value) { return Notify(MsgControlChanged, PointerToMessageData(&value)); }

// Returns true only if the press became a drag, so false means a plain click or a press that could
// not be tracked. low must not exceed high, as std::clamp requires.
bool CLM2ValueControl::TrackTextPress(CWidget* area, float start, float low, float high) {
  CAppBase* app = CAppBase::GetApp();
  CBackdrop* backdrop = BackdropOf(area);
  if (!app || !backdrop || backdrop->PushModalKeepHeartbeat(area) != kResultSuccess) return false;
  const CPoint press = app->GetMousePosition();
  CPoint last = press;
  bool dragging = false;
  int32_t origin = 0;
  while (app->IsPrimaryButtonHeld()) {
    app->TickOnce();
    const CPoint now = app->GetMousePosition();
    if (now == last) continue;
    last = now;
    if (!dragging) {
      if (std::abs(now.y - press.y) <= kDragThreshold) continue;
      dragging = true;
      // Measuring starts where the threshold was crossed, not at the press, so the value does not
      // jump when the drag begins.
      origin = now.y;
      continue;
    }
    // Moving up raises the value: with origin 200 and the pointer at 190, start grows by 10 *
    // kDragPerPixel. It is computed from start each time, so rounding does not build up.
    OnTextDrag(std::clamp(start + static_cast<float>(origin - now.y) * kDragPerPixel, low, high));
  }
  backdrop->PopModal();
  return dragging;
}
