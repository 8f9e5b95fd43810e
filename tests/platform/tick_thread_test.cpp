#include "platform/tick_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "host/headless/headless_window_system.h"
#include "host/message_queue.h"
#include "host/messages.h"
#include "support/test_host.h"

namespace {

class TickThreadTest : public lmtest::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    host::GetHeadlessWindowSystem().Reset();
  }
  void TearDown() override {
    ticks.Stop();
    host::GetHeadlessWindowSystem().Reset();
    HeadlessTest::TearDown();
  }
  // Takes every queued tick.
  int TakeTicks() {
    int count = 0;
    host::Message message;
    while (host::GetMessageQueue().Peek(message, nullptr, host::kWmTimer, host::kWmTimer, true)) {
      EXPECT_EQ(message.window, nullptr);
      EXPECT_EQ(message.wparam, host::kTickTimerId);
      ++count;
    }
    return count;
  }
  static void Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  // A loaded machine (the cases run in parallel) may start the thread late: wait up to 2 s for
  // `condition`, so the fixed pauses below measure the thread, not the scheduler.
  template <typename Condition>
  static void WaitFor(Condition condition) {
    for (int i = 0; i < 2000 && !condition(); ++i) Wait(1);
  }

  CTickThread ticks;
};

TEST_F(TickThreadTest, NoTickComesBeforeTheFirstClearing) {
  ASSERT_TRUE(ticks.Start());
  WaitFor([this] { return ticks.IsAlive(); });
  Wait(20);
  EXPECT_EQ(TakeTicks(), 0);
  EXPECT_TRUE(ticks.IsAlive());
}

TEST_F(TickThreadTest, AtMostOneTickWaitsWhileTheLoopIsBusy) {
  ASSERT_TRUE(ticks.Start());
  ticks.ClearPending();
  WaitFor([this] { return ticks.IsPending(); });
  Wait(40);  // more than ten periods with nobody taking ticks
  EXPECT_EQ(TakeTicks(), 1);
  EXPECT_TRUE(ticks.IsPending());
  // Once the loop takes it, the next one follows; a blocking get wakes for it.
  ticks.ClearPending();
  host::Message message;
  ASSERT_TRUE(host::GetMessageQueue().Get(message));
  EXPECT_EQ(message.id, host::kWmTimer);
}

TEST_F(TickThreadTest, StopEndsTheThreadAndNoTickFollows) {
  ASSERT_TRUE(ticks.Start());
  ticks.Stop();
  EXPECT_FALSE(ticks.IsAlive());
  EXPECT_FALSE(ticks.IsRunning());
  ticks.ClearPending();
  Wait(15);
  EXPECT_EQ(TakeTicks(), 0);
  ticks.Stop();  // a second stop is harmless
}

TEST_F(TickThreadTest, ARequestedStopEndsTheThreadByItself) {
  ASSERT_TRUE(ticks.Start());
  ticks.RequestStop();
  for (int i = 0; i < 200 && ticks.IsAlive(); ++i) Wait(1);
  EXPECT_FALSE(ticks.IsAlive());
}

// Real time, bounded: the thread's own sleep is what is under test here.
bool BecomesTrue(const std::function<bool()>& condition) {
  for (int i = 0; i < 2000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return condition();
}

TEST_F(TickThreadTest, ARestingThreadSleepsUntilTheLoopResumesIt) {
  ASSERT_TRUE(ticks.Start());
  ticks.SetResting(true);
  ticks.ClearPending();
  ASSERT_TRUE(BecomesTrue([this] { return ticks.IsAsleep(); }));
  TakeTicks();  // one may have gone out before the thread saw the rest
  ticks.ClearPending();
  Wait(30);
  EXPECT_EQ(TakeTicks(), 0);
  EXPECT_TRUE(ticks.IsAsleep());
  // Resumed, it ticks again: a blocking get wakes for the tick.
  ticks.SetResting(false);
  host::Message message;
  ASSERT_TRUE(host::GetMessageQueue().Get(message));
  EXPECT_EQ(message.id, host::kWmTimer);
  EXPECT_FALSE(ticks.IsAsleep());
}

TEST_F(TickThreadTest, AStopEndsARestingThreadAtOnce) {
  ASSERT_TRUE(ticks.Start());
  ticks.SetResting(true);
  ASSERT_TRUE(BecomesTrue([this] { return ticks.IsAsleep(); }));
  ticks.RequestStop();
  EXPECT_TRUE(BecomesTrue([this] { return !ticks.IsAlive(); }));
  ticks.Stop();
}

}  // namespace
