#pragma once
// CTimeTrack: a value animated from `from` to `to` over a duration in milliseconds, once,
// repeating or back and forth, optionally in steps and through an easing curve. It keeps only its
// start time; owners ask GetValue from their heartbeat and stop once a once-track stops running.

#include <cstdint>

#include "foundation/resources/resource_object.h"
#include "foundation/timer.h"

class CTimeTrack : public gCResourceObject {
 public:
  enum Mode : int32_t { kOnce = 0, kRepeat = 1, kPingPong = 2 };
  enum Curve : int32_t { kSmoothstep = 1, kOvershoot = 2, kBias = 3, kGain = 4 };

  // Measured from now; `start` sets the running flag.
  CTimeTrack(float from, float to, float duration, float steps, int32_t mode, int32_t start);
  ~CTimeTrack() override = default;

  // The value now. A once-track clears running at its end; a track of no duration is at its end
  // at once. Computed from the start whatever the running flag.
  float GetValue();
  // Measures from now again and sets running.
  void Restart() {
    timer.Restart();
    running = 1;
  }

  float from;
  float to;
  float duration;
  float steps;  // 0 or less: continuous
  int32_t mode;
  int32_t running;
  CTimer timer;
  int32_t easing_curve = kSmoothstep;  // any other value: linear
  float easing_parameter = 0.75f;
};
