/*
 * Checks CTimeTrack against a clock that the tests move by hand. A test builds a track, which
 * counts time from its construction, sets its curve, moves the clock on and reads GetValue. The
 * running flag is tested beside the value, because a finished or idle track still gives one.
 */
#include "widgets/time_track.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/math_tables.h"
#include "support/test_host.h"

namespace {

class TimeTrackTest : public lmtest::HeadlessTest {};

TEST_F(TimeTrackTest, ValuesAlongTheTrack) {
  // at_ms counts from the track's construction, not from zero. The bias row works out to 0.5 /
  // 0.6667 = 0.75 and the gain row to 0.25 / 0.6667 = 0.375.
  struct Case {
    const char* what;
    float from, to, duration, steps;
    int32_t mode, curve;
    int64_t at_ms;
    float value;
    int32_t running;
  } const kCases[] = {
      {"once, half way", 1, 0, 200, 0, CTimeTrack::kOnce, CTimeTrack::kSmoothstep, 100, 0.5f, 1},
      {"once, at the end", 1, 0, 200, 0, CTimeTrack::kOnce, CTimeTrack::kSmoothstep, 200, 0.0f, 0},
      {"once, past the end", 1, 0, 200, 0, CTimeTrack::kOnce, CTimeTrack::kSmoothstep, 5000, 0.0f, 0},
      {"once, smoothstep near the end", 0, 1, 1000, 0, CTimeTrack::kOnce, CTimeTrack::kSmoothstep, 999, 0.999997f, 1},
      {"repeat, phase 0.5", 0, 10, 1000, 0, CTimeTrack::kRepeat, 0, 2500, 5.0f, 1},
      {"ping-pong, climbing", 0, 10, 1000, 0, CTimeTrack::kPingPong, 0, 500, 5.0f, 1},
      {"ping-pong, at the top", 0, 10, 1000, 0, CTimeTrack::kPingPong, 0, 1000, 10.0f, 1},
      {"ping-pong, returning", 0, 10, 1000, 0, CTimeTrack::kPingPong, 0, 1500, 5.0f, 1},
      {"ping-pong, back at the start", 0, 10, 1000, 0, CTimeTrack::kPingPong, 0, 2000, 0.0f, 1},
      {"steps of a quarter", 0, 1, 1000, 4, CTimeTrack::kOnce, 0, 300, 0.25f, 1},
      {"no range", 3, 3, 1000, 0, CTimeTrack::kOnce, 0, 10, 3.0f, 1},
      {"no duration", 0, 1, 0, 0, CTimeTrack::kOnce, CTimeTrack::kSmoothstep, 0, 1.0f, 0},
      {"no duration, later", 0, 1, 0, 0, CTimeTrack::kRepeat, 0, 50, 1.0f, 1},
      {"unknown mode", 2, 4, 1000, 0, 7, 0, 500, 2.0f, 1},
      {"bias", 0, 1, 1000, 0, CTimeTrack::kRepeat, CTimeTrack::kBias, 500, 0.5f / (0.5f * (1.0f / 0.75f - 2.0f) + 1.0f), 1},
      {"gain, first half", 0, 1, 1000, 0, CTimeTrack::kRepeat, CTimeTrack::kGain, 250,
       0.25f / ((1.0f / 0.75f - 2.0f) * 0.5f + 1.0f), 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    CTimeTrack track(c.from, c.to, c.duration, c.steps, c.mode, 1);
    track.easing_curve = c.curve;
    clock().AdvanceMs(c.at_ms);
    const float value = track.GetValue();
    EXPECT_FALSE(std::isnan(value));
    EXPECT_NEAR(value, c.value, 1e-5f);
    EXPECT_EQ(track.running, c.running);
  }
}

TEST_F(TimeTrackTest, ElapsedTimeSurvivesTheMillisecondWrap) {
  // Ten milliseconds before the low 32 bits wrap. After 20 ms they read 10, and 10 - 0xFFFFFFF6 in
  // unsigned 32-bit arithmetic is again 20, so the value is 100 * 20 / 1000 = 2.
  clock().SetMs(0xFFFFFFFFu - 9);
  CTimeTrack track(0, 100, 1000, 0, CTimeTrack::kRepeat, 1);
  track.easing_curve = 0;
  clock().AdvanceMs(20);
  EXPECT_NEAR(track.GetValue(), 2.0f, 1e-4f);

  // 2^31 ms and more is still elapsed time forward.
  clock().SetMs(0);
  CTimeTrack late(0, 1, 1000, 0, CTimeTrack::kOnce, 1);
  // Taken as a signed 32-bit difference this would be negative, and the track would not count as
  // finished.
  clock().SetMs(0x80000000u);
  EXPECT_EQ(late.GetValue(), 1.0f);
  EXPECT_EQ(late.running, 0);
}

TEST_F(TimeTrackTest, TracksRunFromTheirStartWhateverTheFlag) {
  CTimeTrack idle(0, 1, 100, 0, CTimeTrack::kOnce, 0);
  idle.easing_curve = 0;
  clock().AdvanceMs(50);
  EXPECT_NEAR(idle.GetValue(), 0.5f, 1e-6f);
  EXPECT_EQ(idle.running, 0);
  // Restart sets the flag and counts from the present time, so the 50 ms already passed drop out.
  idle.Restart();
  EXPECT_EQ(idle.running, 1);
  EXPECT_NEAR(idle.GetValue(), 0.0f, 1e-6f);
  // The overshooting curve takes a quarter longer in once mode.
  CTimeTrack overshoot(0, 1, 100, 0, CTimeTrack::kOnce, 1);
  overshoot.easing_curve = CTimeTrack::kOvershoot;
  clock().AdvanceMs(100);
  EXPECT_EQ(overshoot.running, 1);
  // The run lasts 125 ms here, so after 100 ms the curve is read at 100 / 125 = 0.8.
  EXPECT_NEAR(overshoot.GetValue(), EaseOvershoot(0.8f, 0.75f), 1e-6f);
}

}  // namespace
