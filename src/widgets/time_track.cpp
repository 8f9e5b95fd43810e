/*
 * Turns the clock into an animated value: elapsed time becomes a phase from 0 to 1 by mode, which
 * is cut into steps, eased and laid over the range. GetValue changes no field but the running
 * flag, which it clears when a once-track ends.
 */
#include "widgets/time_track.h"

#include <cmath>

#include "foundation/math_tables.h"
#include "host/clock.h"

CTimeTrack::CTimeTrack(float from_value, float to_value, float duration_ms, float step_count, int32_t track_mode,
                       int32_t start)
    : from(from_value), to(to_value), duration(duration_ms), steps(step_count), mode(track_mode), running(start) {
  if (start) timer.Restart();
}

float CTimeTrack::GetValue() {
  // Unsigned elapsed milliseconds, also across the wrap of the 32-bit counter.
  const uint32_t difference = host::GetClock().Milliseconds() - timer.GetStartMilliseconds();
  // The signed cast makes a difference of 2147483648 or more negative; adding 4294967296 brings it
  // back.
  float t = static_cast<float>(static_cast<int32_t>(difference));
  if (t < 0.0f) t += 4294967296.0f;
  // Overshoot runs at 0.8 speed, so a duration of 1000 ends near 1250 ms.
  if (easing_curve == kOvershoot && mode == kOnce) t *= 0.8f;
  const float range = to - from;
  if (range == 0.0f) return to;
  // No duration: already at the end (the phase would be infinite or undefined).
  if (!(duration > 0.0f)) {
    if (mode == kOnce) running = 0;
    return to;
  }
  float p = 0.0f;
  bool back = false;
  if (mode == kOnce) {
    p = t / duration;
    if (p >= 0.9999f) {
      running = 0;
      return to;
    }
  } else if (mode == kRepeat) {
    const float x = t / duration;
    p = x - std::trunc(x);
  } else if (mode == kPingPong) {
    const float half = t * 0.5f / duration;
    const float q = half - std::trunc(half);
    if (q <= 0.5f) {
      p = 2.0f * q;
    } else {
      p = 1.0f - 2.0f * (q - 0.5f);
      back = true;
    }
  }
  if (steps > 0.0f) p = std::trunc(p * steps) / steps;
  // The way back is eased from its own start: with duration 1000 and t 1250 the falling p of 0.75
  // becomes 0.25, is eased, and is mirrored again below.
  if (back) p = 1.0f - p;
  const float a = easing_parameter;
  float e = p;
  switch (easing_curve) {
    case kSmoothstep:
      e = p * p * (3.0f - 2.0f * p);
      break;
    case kOvershoot:
      e = EaseOvershoot(p, a);
      break;
    case kBias:
      e = p / ((1.0f / a - 2.0f) * (1.0f - p) + 1.0f);
      break;
    case kGain:
      if (p < 0.5f) {
        e = p / ((1.0f / a - 2.0f) * (1.0f - 2.0f * p) + 1.0f);
      } else {
        const float n = (1.0f / a - 2.0f) * (1.0f - 2.0f * p);
        e = (n - p) / (n - 1.0f);
      }
      break;
    default:
      break;
  }
  if (back) e = 1.0f - e;
  const float v = from + e * range;
  // Overshoot is left out because it may pass the end before it is over.
  if (mode == kOnce && easing_curve != kOvershoot && ((range > 0.0f && v >= to) || (range < 0.0f && v <= to))) {
    running = 0;
    return to;
  }
  return v;
}
