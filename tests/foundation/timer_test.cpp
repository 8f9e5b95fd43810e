/*
 * Checks CTimer and CTimeStep on a clock that the test moves by hand, so elapsed times are exact.
 * A step moves from its start to its target by one step amount per interval, timed from when it
 * was built. The tests move the clock on, call GetValue for the eased value, then read GetCurrent
 * for the linear one and IsRunning for whether the target is still ahead.
 */
#include "foundation/timer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/test_host.h"

namespace {

class TimerTest : public lmtest::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    clock().SetMs(1000000);
  }
  // A movement from 0 to 10 in steps of 1 every 100 ms, started now.
  static CTimeStep ZeroToTen(int32_t mode) {
    CTimeStep step(0, 10, 100, 1, 1);
    step.SetEasingMode(mode);
    return step;
  }
};

// The wall clock is the epoch plus the whole seconds of the millisecond clock: 1700000005 at 5000
// ms and 1700000006 at 6500 ms, the half second being cut off.
TEST_F(TimerTest, TimerRecordsTheThreeClocks) {
  clock().SetEpoch(1700000000);
  clock().SetMs(5000);
  clock().AdvanceUs(250);
  CTimer timer;
  EXPECT_EQ(timer.GetStartSeconds(), 1700000005);
  EXPECT_EQ(timer.GetStartMilliseconds(), 5000u);
  EXPECT_EQ(timer.GetStartMicroseconds(), 5000250);
  EXPECT_EQ(GetMicroseconds(), 5000250);

  clock().AdvanceMs(1500);
  EXPECT_EQ(timer.GetElapsedMilliseconds(), 1500u);
  timer.Restart();
  EXPECT_EQ(timer.GetStartMilliseconds(), 6500u);
  EXPECT_EQ(timer.GetStartSeconds(), 1700000006);
  EXPECT_EQ(timer.GetElapsedMilliseconds(), 0u);
}

// 300 ms at 100 ms a unit reach 3. At 10 ms a unit the remaining 7 take 70 ms, so 40 ms give 7 and
// another 30 ms arrive at 10.
TEST_F(TimerTest, ANewTimeScaleRunsOnFromWhereTheStepIsAtTheNewPace) {
  CTimeStep step(0, 10, 100, 1, 1);
  step.SetEasingMode(0);
  clock().AdvanceMs(300);
  step.GetValue();
  EXPECT_EQ(step.GetCurrent(), 3);
  step.SetTimeScale(10);
  EXPECT_EQ(step.GetTarget(), 10);
  EXPECT_EQ(step.IsRunning(), 1);
  clock().AdvanceMs(40);
  step.GetValue();
  EXPECT_EQ(step.GetCurrent(), 7);
  clock().AdvanceMs(30);
  EXPECT_EQ(step.GetValue(), 10);
  EXPECT_EQ(step.IsRunning(), 0);
}

// The millisecond clock is 32 bits wide, so 0xFFFFFF00 + 0x300 wraps round to 0x200. An unsigned
// 32-bit difference still gives 0x300.
TEST_F(TimerTest, ElapsedAcrossTheMillisecondWrap) {
  clock().SetMs(0xFFFFFF00u);
  CTimer timer;
  clock().AdvanceMs(0x300);
  EXPECT_LT(host::GetClock().Milliseconds(), 0x300u);
  EXPECT_EQ(timer.GetElapsedMilliseconds(), 0x300u);
}

TEST_F(TimerTest, SmoothstepMovement) {
  CTimeStep step(0, 10, 100, 1, 1);
  EXPECT_EQ(step.GetValue(), 0);
  EXPECT_EQ(step.IsRunning(), 1);
  clock().AdvanceMs(250);
  EXPECT_FLOAT_EQ(step.GetValue(), 1.04f);  // linear 2, eased (3 - 0.4) * 0.04 * 10
  EXPECT_EQ(step.GetCurrent(), 2);
  clock().AdvanceMs(250);
  EXPECT_FLOAT_EQ(step.GetValue(), 5);
  EXPECT_EQ(step.GetCurrent(), 5);
  clock().AdvanceMs(499);
  EXPECT_LT(step.GetValue(), 10);
  EXPECT_EQ(step.IsRunning(), 1);
  clock().AdvanceMs(1);
  EXPECT_EQ(step.GetValue(), 10);
  EXPECT_EQ(step.IsRunning(), 0);
  clock().AdvanceMs(5000);
  EXPECT_EQ(step.GetValue(), 10);
  EXPECT_EQ(step.IsRunning(), 0);
}

// The plain movement would last 1000 ms. This mode takes 1250, so the linear value is only 8 after
// 1000 ms.
TEST_F(TimerTest, OvershootTakesAQuarterLonger) {
  CTimeStep step = ZeroToTen(CTimeStep::kEaseOvershoot);
  clock().AdvanceMs(1000);
  // Linear 8 is t = 0.8, the peak of the overshoot: 1 + 0.1 x the default parameter 0.75.
  EXPECT_FLOAT_EQ(step.GetValue(), 10.75f);
  EXPECT_EQ(step.GetCurrent(), 8);
  clock().AdvanceMs(249);
  EXPECT_NE(step.GetValue(), 10);
  EXPECT_EQ(step.IsRunning(), 1);
  clock().AdvanceMs(1);
  EXPECT_EQ(step.GetValue(), 10);
  EXPECT_EQ(step.IsRunning(), 0);
}

// With t as the fraction of 1000 ms gone by, gain gives about 4.09 at 0.3 and 5.91 at 0.7,
// mirrored about the middle. Modes 0 and 9 both come out linear.
TEST_F(TimerTest, OtherEasingModes) {
  struct Case {
    int32_t mode;
    int64_t ms;
    float expected;
  } const kCases[] = {
      {CTimeStep::kEaseBias, 500, 7.5f},   // t / ((1/0.75 - 2)(1 - t) + 1)
      {CTimeStep::kEaseGain, 300, 3.0f / (0.4f * (1 / 0.75f - 2) + 1)},
      {CTimeStep::kEaseGain, 700, 10 * (-0.4f * (1 / 0.75f - 2) - 0.7f) / (-0.4f * (1 / 0.75f - 2) - 1)},
      {0, 700, 7},
      {9, 300, 3},
  };
  for (const Case& c : kCases) {
    clock().SetMs(1000000);
    CTimeStep step = ZeroToTen(c.mode);
    clock().AdvanceMs(c.ms);
    EXPECT_NEAR(step.GetValue(), c.expected, 1e-5f) << c.mode << " at " << c.ms;
  }
}

TEST_F(TimerTest, OnlyTheMagnitudeOfTheStepCounts) {
  CTimeStep up(0, 10, 100, -1, 1);
  up.SetEasingMode(0);
  clock().AdvanceMs(300);
  EXPECT_EQ(up.GetValue(), 3);

  // Timed from its own start, 300 ms after the first one: 3 intervals of 2 take 10 down to 4, and
  // 5 intervals reach 0.
  CTimeStep down(10, 0, 100, 2, 1);
  down.SetEasingMode(0);
  clock().AdvanceMs(300);
  EXPECT_EQ(down.GetValue(), 4);
  clock().AdvanceMs(200);
  EXPECT_EQ(down.GetValue(), 0);
  EXPECT_EQ(down.IsRunning(), 0);
}

TEST_F(TimerTest, ZeroStep) {
  CTimeStep up(0, 10, 100, 0, 1);
  clock().AdvanceMs(1000000);
  EXPECT_EQ(up.GetValue(), 0);
  EXPECT_EQ(up.IsRunning(), 1);

  CTimeStep down(0, -5, 100, 0, 1);
  EXPECT_EQ(down.GetValue(), -5);
  EXPECT_EQ(down.IsRunning(), 0);
}

TEST_F(TimerTest, SetTargetContinuesFromTheLinearValue) {
  CTimeStep step = ZeroToTen(0);
  clock().AdvanceMs(500);
  EXPECT_EQ(step.GetValue(), 5);
  step.SetTarget(0);
  clock().AdvanceMs(200);
  EXPECT_EQ(step.GetValue(), 3);
  clock().AdvanceMs(300);
  EXPECT_EQ(step.GetValue(), 0);
  EXPECT_EQ(step.IsRunning(), 0);

  // JumpTo keeps the target and starts over from the new value.
  step.JumpTo(8);
  EXPECT_EQ(step.IsRunning(), 1);
  clock().AdvanceMs(100);
  EXPECT_EQ(step.GetValue(), 7);
}

TEST_F(TimerTest, IdleWhenAtTheTarget) {
  CTimeStep step(4, 4, 100, 1, 1);
  EXPECT_EQ(step.GetValue(), 4);
  EXPECT_EQ(step.IsRunning(), 0);
}

TEST_F(TimerTest, MovementAcrossTheMillisecondWrap) {
  clock().SetMs(0xFFFFFF00u);
  CTimeStep step = ZeroToTen(0);
  clock().AdvanceMs(500);
  EXPECT_EQ(step.GetValue(), 5);
}

// Dividing the elapsed time by an interval of 0 would give 0 / 0 at the start, hence the check for
// NaN.
TEST_F(TimerTest, NonPositiveIntervalArrivesAtOnce) {
  for (float interval : {0.0f, -100.0f}) {
    CTimeStep step(0, 10, interval, 1, 1);
    EXPECT_EQ(step.GetValue(), 10) << interval;
    EXPECT_EQ(step.IsRunning(), 0);
    EXPECT_FALSE(std::isnan(step.GetCurrent()));
  }
}

}  // namespace
