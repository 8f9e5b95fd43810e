/*
 * Eases a widget effect's opacity towards a hover level or back to zero, retargeting the time step
 * only when the target changes.
 */
#include "panes/hover_glow.h"

#include <cmath>
#include <cstdint>

#include "foundation/keep_ticking.h"
#include "foundation/timer.h"
#include "host/clock.h"
#include "widgets/widget_effect.h"

void FollowHover(CTimeStep* step, CWidgetEffectBase* glow, bool over, const CHoverGlow& pace) {
  const float target = over ? pace.level : 0.0f;
  if (step->GetTarget() != target) {
    const float interval = over ? pace.in_interval : pace.out_interval;
    const float distance = std::fabs(target - step->GetValueNow());
    step->SetTarget(target);
    step->SetTimeScale(interval);
    // A distance of 90 at 2 ms per step asks for 180 ms of ticks, plus 10 to spare.
    KeepTickingUntil(host::GetClock().Milliseconds() + static_cast<uint32_t>(std::ceil(distance * interval)) + 10);
  }
  const auto opacity = static_cast<int32_t>(std::nearbyint(step->GetValueNow()));
  if (opacity != glow->GetOpacity()) glow->SetOpacity(opacity, 1);
}
