#include "setup_panes/floating_colour.h"

#include <cmath>

#include "foundation/keep_ticking.h"
#include "foundation/timer.h"
#include "host/clock.h"
#include "panes/button.h"
#include "widgets/backdrop.h"
#include "widgets/widget.h"
#include "widgets/widget_effect.h"

namespace {

CTimeStep* Step(CWidget* bar, int32_t slot) { return dynamic_cast<CTimeStep*>(bar->GetTimeStep(slot)); }

float Now(CTimeStep* step) { return step->IsRunning() ? step->GetValue() : step->GetCurrent(); }

}  // namespace

gResult CLM2FloatingColour::ConfirmBarHeartbeat(void*, CWidget* bar) {
  if (!bar) return kResultSuccess;
  CTimeStep* steps[2] = {Step(bar, 0), Step(bar, 1)};
  if (!steps[0] || !steps[1]) return kResultSuccess;
  auto* backdrop = dynamic_cast<CBackdrop*>(bar->GetRoot());
  float targets[2] = {0.0f, 0.0f};
  if (backdrop && backdrop->GetRolloverWidget() == bar) {
    const bool right = CLM2Button::PointerIn(bar).x > bar->GetWidth() / 2;
    targets[right ? 0 : 1] = kDimLevel;
  }
  bool changed = false;
  for (int32_t slot = 0; slot < 2; ++slot) {
    CTimeStep* step = steps[slot];
    if (step->GetTarget() != targets[slot]) {
      const float from = Now(step);
      step->SetTarget(targets[slot]);
      KeepTickingUntil(host::GetClock().Milliseconds() +
                       static_cast<uint32_t>(std::ceil(std::fabs(targets[slot] - from) * 2.0f)) + 10);
    }
    CWidgetEffectBase* effect = bar->GetFrontEffect(slot + 1);
    const int32_t opacity = static_cast<int32_t>(std::lround(Now(step)));
    if (effect && effect->GetOpacity() != opacity) {
      effect->SetOpacity(opacity, 0);
      changed = true;
    }
  }
  if (changed) bar->Refresh();
  return kResultSuccess;
}
