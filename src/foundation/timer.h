#pragma once
// CTimer: a start instant on three clocks (calendar seconds, the wrapping millisecond clock and
// microseconds) that owners restart and subtract from. CTimeStep: a value that moves from a start
// toward a target in whole steps paced by a CTimer, read through an easing curve.

#include <cstdint>

#include "foundation/resources/resource_object.h"

// The microsecond clock, for code that needs finer time than milliseconds.
int64_t GetMicroseconds();

class CTimer : public gCResourceObject {
 public:
  CTimer() { Restart(); }
  ~CTimer() override = default;

  void Restart();
  int32_t GetStartSeconds() const { return start_seconds_; }
  uint32_t GetStartMilliseconds() const { return start_milliseconds_; }
  int64_t GetStartMicroseconds() const { return start_microseconds_; }
  // Unsigned 32-bit difference, so it stays right across the wrap of the millisecond clock.
  uint32_t GetElapsedMilliseconds() const;

 private:
  int32_t start_seconds_ = 0;
  uint32_t start_milliseconds_ = 0;
  int64_t start_microseconds_ = 0;
};

class CTimeStep : public gCResourceObject {
 public:
  enum : int32_t { kEaseSmoothstep = 1, kEaseOvershoot = 2, kEaseBias = 3, kEaseGain = 4 };

  // Moves only when `start_now` is non-zero (or after JumpTo / SetTarget).
  CTimeStep(float start, float target, float interval, float step, int32_t start_now);
  ~CTimeStep() override = default;

  // Starts a movement from `value` toward the present target.
  void JumpTo(float value);
  // Starts a movement from the present linear value toward `value`.
  void SetTarget(float value);
  // Advances the movement to the present time and answers its eased value. Nothing moves
  // between readings.
  float GetValue();

  int32_t IsRunning() const { return running_; }
  // The value now: the eased reading while it moves, else where it rests.
  float GetValueNow() { return running_ ? GetValue() : current_; }
  // The linear value as of the last reading.
  float GetCurrent() const { return current_; }
  float GetTarget() const { return target_; }
  // Milliseconds per step.
  void SetInterval(float interval) { interval_ = interval; }
  // A new pace: the movement restarts from the present linear value toward the same target,
  // `interval` milliseconds a step.
  void SetTimeScale(float interval);
  // Any mode other than 1 to 4 reads linearly.
  void SetEasingMode(int32_t mode) { easing_mode_ = mode; }
  // The parameter of modes 2 to 4.
  void SetEasingParameter(float parameter) { easing_parameter_ = parameter; }

 private:
  float Ease(float t) const;

  float interval_;
  float step_;
  float current_;
  float target_;
  int32_t running_;
  float start_;
  CTimer timer_;
  int32_t easing_mode_ = kEaseSmoothstep;
  float easing_parameter_ = 0.75f;
};
