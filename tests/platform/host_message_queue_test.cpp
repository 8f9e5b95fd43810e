#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <thread>
#include <vector>

#include "host/message_queue.h"
#include "host/messages.h"
#include "host/native_window.h"
#include "host/session_end.h"
#include "support/test_host.h"

namespace {

using host::Message;
using host::MessageQueue;

// A window record whose handler logs what it is sent and answers the message id plus one.
struct LoggingWindow : host::NativeWindow {
  std::vector<uint32_t> received;
  LoggingWindow() {
    SetProc([](void* user, const Message& m) -> int64_t {
      static_cast<LoggingWindow*>(user)->received.push_back(m.id);
      return m.id + 1;
    }, this);
  }
};

std::vector<uint32_t> TakeAll(MessageQueue& queue) {
  std::vector<uint32_t> ids;
  Message m;
  while (queue.Peek(m, nullptr, 0, 0, true)) ids.push_back(m.id);
  return ids;
}

class MessageQueueTest : public lmtest::HeadlessTest {
 protected:
  MessageQueue queue;
  LoggingWindow a, b;
};

TEST_F(MessageQueueTest, PeekFiltersByWindowAndRangeAndKeepsOrder) {
  clock().SetMs(500);
  queue.Post(&a, host::kWmKeyDown, 0x41, 1);
  queue.Post(&b, host::kWmLButtonDown, 1, host::MakeParam(-3, 7));
  queue.Post(&a, host::kWmLButtonUp, 0, 0);
  queue.Post(nullptr, host::kWmTimer, host::kTickTimerId, 0);

  Message m;
  ASSERT_TRUE(queue.Peek(m, nullptr, host::kWmLButtonDown, host::kWmMButtonDblClk, false));
  EXPECT_EQ(m.window, &b);
  EXPECT_EQ(host::ParamLow(m.lparam), -3);
  EXPECT_EQ(host::ParamHigh(m.lparam), 7);
  EXPECT_EQ(m.time, 500u);
  ASSERT_TRUE(queue.Peek(m, &a, host::kWmLButtonDown, host::kWmMButtonDblClk, true));
  EXPECT_EQ(m.id, host::kWmLButtonUp);
  EXPECT_FALSE(queue.Peek(m, &a, host::kWmPaint, host::kWmPaint, false));
  // Peeking without removal left the rest in posting order.
  EXPECT_EQ(TakeAll(queue), (std::vector<uint32_t>{host::kWmKeyDown, host::kWmLButtonDown, host::kWmTimer}));
}

TEST_F(MessageQueueTest, QuitComesAfterPostedMessagesAndPassesAnyFilter) {
  queue.Post(&a, host::kWmChar, 'x', 0);
  queue.PostQuit(-4);
  Message m;
  // A pending quit is found whatever the filter, as Win32's peek does.
  ASSERT_TRUE(queue.Peek(m, &b, host::kWmPaint, host::kWmPaint, false));
  EXPECT_EQ(m.id, host::kWmQuit);
  ASSERT_TRUE(queue.Get(m));
  EXPECT_EQ(m.id, host::kWmChar);
  EXPECT_FALSE(queue.Get(m));
  EXPECT_EQ(m.id, host::kWmQuit);
  EXPECT_EQ(static_cast<int64_t>(m.wparam), -4);
  EXPECT_FALSE(queue.Peek(m, nullptr, 0, 0, false)) << "taking the quit clears it";
}

TEST_F(MessageQueueTest, SendRunsTheHandlerNowAndDispatchSkipsThreadAndDeadWindows) {
  queue.Post(&a, host::kWmPaint, 0, 0);
  EXPECT_EQ(queue.Send(&a, host::kWmClose, 0, 0), host::kWmClose + 1);
  EXPECT_EQ(a.received, (std::vector<uint32_t>{host::kWmClose})) << "the posted paint waits its turn";
  EXPECT_EQ(MessageQueue::Dispatch({nullptr, host::kWmTimer, host::kTickTimerId, 0, 0}), 0);
  b.MarkDead();
  EXPECT_EQ(queue.Send(&b, host::kWmClose, 0, 0), 0);
  EXPECT_TRUE(b.received.empty());
}

TEST_F(MessageQueueTest, RemoveWindowMessagesDropsOnlyThatWindowsMessages) {
  queue.Post(&a, host::kWmPaint, 0, 0);
  queue.Post(&b, host::kWmPaint, 0, 0);
  queue.Post(&a, host::kWmChar, 'q', 0);
  queue.RemoveWindowMessages(&a, host::kWmPaint);
  queue.Post(&a, host::kWmSize, 0, 0);
  queue.RemoveWindowMessages(&b);
  EXPECT_EQ(TakeAll(queue), (std::vector<uint32_t>{host::kWmChar, host::kWmSize}));
}

TEST_F(MessageQueueTest, PostFromAnotherThreadWakesABlockingGet) {
  std::thread poster([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    queue.Post(nullptr, host::kWmTimer, host::kTickTimerId, 0);
  });
  Message m;
  EXPECT_TRUE(queue.Get(m));
  poster.join();
  EXPECT_EQ(m.id, host::kWmTimer);
  EXPECT_EQ(m.wparam, host::kTickTimerId);
}

// An event source whose system event arrives during its second wait.
struct SlowSource : host::EventSource {
  MessageQueue* queue = nullptr;
  int pumps = 0;
  int waits = 0;
  void Pump() override { ++pumps; }
  bool Wait() override {
    if (++waits == 2) queue->Post(nullptr, host::kWmDisplayChange, 0, 0);
    return true;
  }
};

// A get pumps once, then waits on the source (which takes what arrived) turn by turn while nothing
// is queued: no pump spins between the waits.
TEST_F(MessageQueueTest, GetPumpsOnceThenWaitsOnTheSourceWhileNothingIsQueued) {
  SlowSource source;
  source.queue = &queue;
  queue.SetEventSource(&source);
  Message m;
  ASSERT_TRUE(queue.Get(m));
  EXPECT_EQ(m.id, host::kWmDisplayChange);
  EXPECT_EQ(source.waits, 2);
  queue.Post(nullptr, host::kWmSize, 0, 0);
  ASSERT_TRUE(queue.Get(m));
  EXPECT_EQ(m.id, host::kWmSize);
  EXPECT_EQ(source.waits, 2);
  EXPECT_EQ(source.pumps, 2);
  EXPECT_FALSE(queue.HasQueued());
  EXPECT_FALSE(queue.Peek(m, nullptr, 0, 0, false));
  EXPECT_EQ(source.pumps, 3) << "a peek pumps";
  queue.PostQuit(0);
  EXPECT_TRUE(queue.HasQueued()) << "a pending quit counts";
  queue.SetEventSource(nullptr);
}

TEST_F(MessageQueueTest, SessionEndSignalsBecomeOneEndSessionMessage) {
  host::InstallSessionEndHandlers();
  // SIGTERM raised on this thread, then SIGHUP from another thread while Get is blocked; each
  // handler resets itself, so each signal is used once here.
  raise(SIGTERM);
  Message m;
  ASSERT_TRUE(queue.Get(m));
  EXPECT_EQ(m.id, host::kWmEndSession);
  EXPECT_EQ(m.window, nullptr);
  EXPECT_EQ(m.wparam, 1u);
  EXPECT_EQ(m.lparam, host::kEndSessionCloseApp);
  EXPECT_FALSE(queue.Peek(m, nullptr, 0, 0, false));

  std::thread sender([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    kill(getpid(), SIGHUP);
  });
  ASSERT_TRUE(queue.Get(m));
  sender.join();
  EXPECT_EQ(m.id, host::kWmEndSession);
}

}  // namespace
