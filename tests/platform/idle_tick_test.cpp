// The loop at rest and at work, on the manual clock: the tick thread's look is made by hand once a
// period, and every queued message goes through the real pump.

#include <gtest/gtest.h>

#include <vector>

#include "foundation/keep_ticking.h"
#include "foundation/timer.h"
#include "platform/app_win_fixture.h"

namespace {

using lmtest::AppWinTest;

constexpr uint32_t kCommand = host::kWmApp + 21;
constexpr int kPeriodMs = CTickThread::kPeriodMicroseconds / 1000;

class IdleTickTest : public AppWinTest {
 protected:
  void SetUp() override {
    AppWinTest::SetUp();
    ForgetTickingRequests();
    window_ = OpenMainWindow(200, 100);
    ASSERT_NE(window_, nullptr);
    app.Activate();  // making the window deactivates
  }
  void TearDown() override {
    ForgetTickingRequests();
    AppWinTest::TearDown();
  }

  uint32_t Now() { return clock().Milliseconds(); }
  CTickThread& ticks() { return app.GetTickThread(); }
  // One period: the clock moves on, the tick thread looks, and the loop takes what came (the
  // scripted events arrive first). Answers whether a tick ran.
  bool Period() {
    clock().AdvanceUs(CTickThread::kPeriodMicroseconds);
    ticks().PostIfDue();
    host::Message message;
    queue().Peek(message, nullptr, 0, 0, false);
    const int before = app.ticks;
    while (queue().HasQueued()) EXPECT_EQ(app.PumpMessages(), kResultSuccess);
    return app.ticks > before;
  }
  int TicksOver(int ms) {
    int count = 0;
    for (int passed = 0; passed < ms; passed += kPeriodMs) count += Period() ? 1 : 0;
    return count;
  }
  // An event, then as long as its ticks last: the loop rests afterwards.
  void ComeToRest() {
    queue().Post(nullptr, host::kWmApp + 99, 0, 0);
    EXPECT_EQ(app.PumpMessages(), kResultSuccess);
    TicksOver(CAppWin::kTicksAfterEventMs + 2 * kPeriodMs);
    ASSERT_TRUE(ticks().IsResting());
  }

  CWinWindow* window_ = nullptr;
};

TEST_F(IdleTickTest, AtRestNoTickComesHoweverLongItLasts) {
  ComeToRest();
  EXPECT_EQ(TicksOver(5000), 0);
  EXPECT_TRUE(ticks().IsResting());
  EXPECT_FALSE(ticks().PostIfDue());
}

// Each kind of work that needs the heartbeat keeps a tick coming every period while it lasts,
// and the loop rests once it is over.
TEST_F(IdleTickTest, TicksComeEveryPeriodWhileWorkLastsAndStopAfterIt) {
  constexpr int kWorkMs = 600;
  host::NativeWindow* native = window_->GetNative();
  struct Case {
    const char* work;
    std::function<void()> start;     // run in the command's handler
    std::function<void(int)> step;   // run before each period of the work, with its number
    std::function<void()> end;
    int expected_ticks;
  } const kCases[] = {
      {"timed work asked for ticks", [&] { KeepTickingUntil(Now() + kWorkMs); }, [](int) {}, [] {},
       kWorkMs / kPeriodMs},
      {"a button is held", [&] { windows().QueueButton(native, host::kVkLButton, true, {10, 10}); }, [](int) {},
       [&] { windows().QueueButton(native, host::kVkLButton, false, {10, 10}); }, kWorkMs / kPeriodMs},
      {"the pointer moves over the window", [] {},
       [&](int period) {
         if (period % 10 == 0) windows().QueueMouseMove(native, {period % 100, 20});
       },
       [] {}, kWorkMs / kPeriodMs},
      // The command alone: the ticks an event brings.
      {"an event came", [] {}, [](int) {}, [] {},
       (static_cast<int>(CAppWin::kTicksAfterEventMs) + kPeriodMs - 1) / kPeriodMs},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.work);
    ComeToRest();
    app.on_message = [&](const host::Message& message) {
      if (message.id == kCommand) c.start();
    };
    queue().Post(nullptr, kCommand, 0, 0);
    EXPECT_EQ(app.PumpMessages(), kResultSuccess);
    int ticked = 0;
    for (int period = 0; period < kWorkMs / kPeriodMs; ++period) {
      c.step(period);
      ticked += Period() ? 1 : 0;
    }
    c.end();
    EXPECT_EQ(ticked, c.expected_ticks);
    app.on_message = nullptr;
    TicksOver(CAppWin::kTicksAfterEventMs + 2 * kPeriodMs);
    EXPECT_TRUE(ticks().IsResting());
    EXPECT_EQ(TicksOver(1000), 0);
  }
}

TEST_F(IdleTickTest, TheFirstInputAfterRestIsHandledAtOnceAndTicksResume) {
  ComeToRest();
  TicksOver(2000);
  const int ticks_before = app.ticks;
  windows().QueueKey(window_->GetNative(), 'A', true);
  app.seen.clear();
  // The pass that wakes for the key handles it: no tick comes first.
  EXPECT_EQ(app.PumpMessages(), kResultSuccess);
  ASSERT_FALSE(app.seen.empty());
  EXPECT_EQ(app.seen.front(), host::kWmKeyDown);
  EXPECT_EQ(app.ticks, ticks_before);
  EXPECT_FALSE(ticks().IsResting());
  // The next period brings a tick again.
  EXPECT_TRUE(Period());
}

// A fade as a pane runs one: a command starts it, the tick hook reads it. It is read on every
// period from the command to its end, as under a tick that never stops, although it lasts longer
// than the ticks the command brings by itself.
TEST_F(IdleTickTest, AFadeStartedByACommandRunsToItsEndAtThePaceOfTheTicks) {
  constexpr int kSteps = 128;  // steps of 1/128, one a period: exact in floating point
  constexpr uint32_t kFadeMs = kSteps * kPeriodMs;
  static_assert(kFadeMs > CAppWin::kTicksAfterEventMs);
  CTimeStep fade(0.0f, 1.0f, static_cast<float>(kPeriodMs), 1.0f / kSteps, 0);
  fade.SetEasingMode(0);  // linear: the reading tells the step
  std::vector<uint32_t> read_at;
  std::vector<float> values;
  uint32_t started = 0;
  ComeToRest();
  app.on_message = [&](const host::Message& message) {
    if (message.id != kCommand) return;
    started = Now();
    fade.JumpTo(0.0f);
    KeepTickingUntil(started + kFadeMs);
  };
  app.on_tick = [&] {
    if (!fade.IsRunning()) return;
    read_at.push_back(Now());
    values.push_back(fade.GetValue());
  };
  queue().Post(nullptr, kCommand, 0, 0);
  EXPECT_EQ(app.PumpMessages(), kResultSuccess);
  TicksOver(1000);

  ASSERT_EQ(read_at.size(), static_cast<size_t>(kSteps));
  for (size_t i = 0; i < read_at.size(); ++i) {
    ASSERT_EQ(read_at[i], started + kPeriodMs * (i + 1)) << i;
    ASSERT_EQ(values[i], static_cast<float>(i + 1) / kSteps) << i;
  }
  EXPECT_FALSE(fade.IsRunning());
  EXPECT_TRUE(ticks().IsResting());
}

TEST_F(IdleTickTest, RequestsForTicksKeepTheLatestTimeAndRunOut) {
  const uint32_t now = Now();
  EXPECT_FALSE(IsTickingRequested(now));
  KeepTickingUntil(now + 100);
  KeepTickingUntil(now + 50);  // an earlier end changes nothing
  EXPECT_TRUE(IsTickingRequested(now + 99));
  EXPECT_FALSE(IsTickingRequested(now + 100));
  // Once run out it stays out, even when the wrapping clock comes round.
  EXPECT_FALSE(IsTickingRequested(now + 100 + 0x80000000u));
  // Across the wrap of the millisecond clock.
  KeepTickingUntil(0xFFFFFFF0u + 40);
  EXPECT_TRUE(IsTickingRequested(0xFFFFFFF0u));
  EXPECT_TRUE(IsTickingRequested(20));
  EXPECT_FALSE(IsTickingRequested(30));
}

}  // namespace
