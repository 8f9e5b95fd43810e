/*
 * Reads the host's clocks for start instants and elapsed time, and turns elapsed time into a
 * stepped, eased value. The CTimeStep setters that begin a movement fix start_ and restart the
 * timer; GetValue then derives the linear position from the elapsed time and passes it through
 * Ease. Only the linear position is stored, so easing never feeds back into the movement.
 */
#include "foundation/timer.h"

#include <cmath>

#include "foundation/math_tables.h"
#include "host/clock.h"

int64_t GetMicroseconds() { return host::GetClock().Microseconds(); }

void CTimer::Restart() {
  host::Clock& clock = host::GetClock();
  start_seconds_ = static_cast<int32_t>(clock.CalendarSeconds());
  start_milliseconds_ = clock.Milliseconds();
  start_microseconds_ = clock.Microseconds();
}

uint32_t CTimer::GetElapsedMilliseconds() const { return host::GetClock().Milliseconds() - start_milliseconds_; }

CTimeStep::CTimeStep(float start, float target, float interval, float step, int32_t start_now)
    : interval_(interval), step_(step), current_(start), target_(target), running_(start_now), start_(start) {
  if (start_now) timer_.Restart();
}

void CTimeStep::JumpTo(float value) {
  start_ = current_ = value;
  timer_.Restart();
  running_ = 1;
}

void CTimeStep::SetTimeScale(float interval) {
  start_ = current_;
  interval_ = interval;
  timer_.Restart();
  running_ = 1;
}

void CTimeStep::SetTarget(float value) {
  // Steps that fell due since the last GetValue are not counted: current_ is as old as that
  // reading.
  start_ = current_;
  target_ = value;
  timer_.Restart();
  running_ = 1;
}

float CTimeStep::GetValue() {
  if (current_ == target_) {
    running_ = 0;
    return current_;
  }
  float elapsed = static_cast<float>(timer_.GetElapsedMilliseconds());
  // The overshoot takes a quarter longer to arrive.
  if (easing_mode_ == kEaseOvershoot) elapsed *= 0.8f;
  // The sign of step_ is ignored; the direction comes from the target. With start 0, target 10,
  // step 2, interval 100 and 350 ms elapsed, three whole steps give 6.
  const float s = target_ > current_ ? std::fabs(step_) : -std::fabs(step_);
  // A zero or negative interval would give 0/0 or move away from the target for ever; such a
  // movement arrives at once.
  const bool arrived_at_once = !(interval_ > 0.0f);
  if (!arrived_at_once) current_ = start_ + std::trunc(elapsed / interval_) * s;
  if (arrived_at_once || (s >= 0 && current_ >= target_) || (s < 0 && current_ <= target_)) {
    running_ = 0;
    current_ = target_;
    return target_;
  }
  return Ease((current_ - start_) / (target_ - start_));
}

float CTimeStep::Ease(float t) const {
  const float range = target_ - start_;
  const float p = easing_parameter_;
  switch (easing_mode_) {
    case kEaseSmoothstep:
      return start_ + range * (3.0f - 2.0f * t) * t * t;
    case kEaseOvershoot:
      return start_ + EaseOvershoot(t, p) * range;
    case kEaseBias:
      return start_ + range * t / ((1.0f / p - 2.0f) * (1.0f - t) + 1.0f);
    case kEaseGain: {
      // A parameter of 0.5 makes q zero, and both halves become linear.
      const float q = (1.0f - 2.0f * t) * (1.0f / p - 2.0f);
      return t < 0.5f ? start_ + range * t / (q + 1.0f) : start_ + range * (q - t) / (q - 1.0f);
    }
    default:
      return current_;
  }
}
