/*
 * Checks the message pump, quitting and a whole run of the application, and then its end on a
 * fatal signal. Tests post messages by hand, set the answers of the TestApp hooks and read what
 * the hooks recorded. One PumpMessages call is one pass, which takes messages until the queue is
 * empty or a failing hook stops it; MainLoop makes passes until the application is quitting or a
 * pass fails. Run puts start-up and exit around that loop, and the crash tests let a child process
 * die.
 */
#include "platform/app_win.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "foundation/wide_string.h"
#include "platform/app_win_fixture.h"
#include "platform/crash_handler.h"
#include "host/messages.h"

namespace {

using lmtest::AppWinTest;

// An id from the range for application messages, so that a test can recognise its own message in
// seen.
constexpr uint32_t kPrivate = host::kWmApp + 7;

// Stands in for the tick thread: a timer message for no window with the tick's id, posted at a
// moment the test chooses.
void PostTick() { host::GetMessageQueue().Post(nullptr, host::kWmTimer, host::kTickTimerId, 0); }

class PumpTest : public AppWinTest {
 protected:
  void SetUp() override {
    AppWinTest::SetUp();
    // An inactive application does not run its tick hook, so without this the tick counts would
    // stay at 0.
    app.Activate();
  }
};

TEST_F(PumpTest, QuitAsTheFirstMessageEndsTheLoopAfterThatPass) {
  queue().PostQuit(0);
  EXPECT_EQ(app.PumpMessages(), kResultSuccess);
  EXPECT_EQ(app.IsQuitting(), 1);
  // The quit message is handled by the pump itself and does not reach OnMessage.
  EXPECT_TRUE(app.seen.empty());
  EXPECT_EQ(app.MainLoop(), kResultSuccess);
  EXPECT_EQ(app.ticks, 0);
}

TEST_F(PumpTest, OnlyTheTickThatStartsAPassRuns) {
  PostTick();
  queue().Post(nullptr, kPrivate, 0, 0);
  PostTick();  // met inside the drain: skipped, not run late
  EXPECT_EQ(app.PumpMessages(), kResultSuccess);
  EXPECT_EQ(app.ticks, 1);
  // Both timer messages reach OnMessage although ticks is 1: the later one is seen, but its tick
  // is not run.
  EXPECT_EQ(app.seen, (std::vector<uint32_t>{host::kWmTimer, kPrivate, host::kWmTimer}));
  // The pass took everything; the tick thread may post again.
  host::Message message;
  EXPECT_FALSE(queue().Peek(message, nullptr, 0, 0, false));
  EXPECT_FALSE(app.GetTickThread().IsPending());
}

TEST_F(PumpTest, AnInactiveTickDoesNotEndTheLoopButAFailingOneDoes) {
  app.Deactivate();  // the tick answers 2
  PostTick();
  EXPECT_EQ(app.PumpMessages(), kResultSuccess);
  EXPECT_EQ(app.ticks, 0);

  app.Activate();
  app.tick_answer = kResultDamaged;
  PostTick();
  queue().Post(nullptr, kPrivate, 0, 0);
  EXPECT_EQ(app.PumpMessages(), kResultDamaged);
  EXPECT_TRUE(app.seen.empty() || app.seen.back() != kPrivate);  // the pass stopped at the tick
  // MainLoop ends with the failure and still handles what is queued.
  queue().Clear();
  PostTick();
  queue().Post(nullptr, kPrivate, 0, 0);
  EXPECT_EQ(app.MainLoop(), kResultDamaged);
  host::Message message;
  EXPECT_FALSE(queue().Peek(message, nullptr, 0, 0, false));
}

TEST_F(PumpTest, TheApplicationsMessageHookCanEndThePass) {
  queue().Post(nullptr, kPrivate, 0, 0);
  queue().Post(nullptr, kPrivate + 1, 0, 0);
  app.message_answer = kResultBusy;
  EXPECT_EQ(app.PumpMessages(), kResultBusy);
  // The second message is not handed over, because the hook's kResultBusy for the first ends the
  // pass and becomes its result.
  EXPECT_EQ(app.seen, (std::vector<uint32_t>{kPrivate}));
}

TEST_F(PumpTest, TheSessionEndSavesAndEndsTheLoop) {
  ASSERT_NE(OpenMainWindow(300, 200), nullptr);
  // The 1 says that the session is really ending; the last argument is the reason, which arrives
  // in EmergencySave.
  queue().Post(nullptr, host::kWmEndSession, 1, host::kEndSessionCloseApp);
  EXPECT_EQ(app.MainLoop(), kResultSuccess);
  EXPECT_EQ(app.saves, (std::vector<int32_t>{static_cast<int32_t>(host::kEndSessionCloseApp)}));
  EXPECT_EQ(app.close_questions, 0);  // nobody is there to answer a prompt
  EXPECT_EQ(app.GetMainWindow(), nullptr);
}

TEST_F(AppWinTest, QuitWithoutAMainWindowPostsTheQuitMessage) {
  app.Quit();
  EXPECT_EQ(app.IsQuitting(), 1);
  host::Message message;
  ASSERT_TRUE(queue().Peek(message, nullptr, 0, 0, false));
  EXPECT_EQ(message.id, host::kWmQuit);
}

TEST_F(AppWinTest, QuitAsksTheMainWindowToCloseAndCanCloseDecides) {
  CWinWindow* window = OpenMainWindow(300, 200);
  ASSERT_NE(window, nullptr);
  host::NativeWindow* native = window->GetNative();
  app.can_close_answer = kResultSuccess;  // kept open
  app.Quit();
  EXPECT_EQ(app.close_questions, 1);
  EXPECT_TRUE(windows().IsWindow(native));

  // kResultHandled permits the close and kResultSuccess refuses it. Each Quit asks again, so the
  // count reaches 2.
  app.can_close_answer = kResultHandled;
  app.Quit();
  EXPECT_EQ(app.close_questions, 2);
  EXPECT_FALSE(windows().IsWindow(native));
  EXPECT_EQ(app.GetMainWindow(), nullptr);
  // The main window's end ends the loop and lets the tick thread go.
  host::Message message;
  // The filter looks for the quit message alone, whatever else closing the window has queued
  // before it.
  EXPECT_TRUE(queue().Peek(message, nullptr, host::kWmQuit, host::kWmQuit, false));
}

class RunTest : public AppWinTest {
 protected:
  size_t Boxes() { return headless().message_boxes().size(); }
};

TEST_F(RunTest, AFailingStepIsShownOnceAndIsTheExitCode) {
  // In the last case Start and Exit both fail: the exit code is Start's kResultBusy, the earlier
  // failure, but each failure shows its own box.
  struct Case {
    gResult init, start, pen, exit;
    gResult expected;
  } const kCases[] = {
      {kResultDamaged, kResultSuccess, kResultSuccess, kResultSuccess, kResultDamaged},
      {kResultSuccess, kResultBusy, kResultSuccess, kResultSuccess, kResultBusy},
      {kResultSuccess, kResultSuccess, kResultNetwork, kResultSuccess, kResultNetwork},
      {kResultSuccess, kResultBusy, kResultSuccess, kResultDamaged, kResultBusy},
  };
  for (const Case& c : kCases) {
    headless().Clear();
    app.init_answer = c.init;
    app.start_answer = c.start;
    app.pen_answer = c.pen;
    app.exit_answer = c.exit;
    // The window is opened even when Start then answers a failure, so Run has to take it down on
    // that path too.
    app.on_start = [this] { OpenMainWindow(200, 100); };
    EXPECT_EQ(app.Run(gCString(u"")), c.expected);
    // One box for the failing step, one more for a failing Exit.
    EXPECT_EQ(Boxes(), c.exit == kResultSuccess ? 1u : 2u);
    EXPECT_EQ(app.GetMainWindow(), nullptr);
    EXPECT_FALSE(app.GetTickThread().IsAlive());
    // A quit message left by this case would end the next one's loop too early.
    queue().Clear();
  }
}

TEST_F(RunTest, ARunEndsWhenTheMainWindowIsClosed) {
  app.exit_answer = kResultSuccess;
  app.on_start = [this] {
    CWinWindow* window = OpenMainWindow(200, 100);
    ASSERT_NE(window, nullptr);
    app.Activate();
    // Queued during Start, the close is handled once the loop runs, and the default
    // can_close_answer grants it.
    windows().QueueClose(window->GetNative());
  };
  EXPECT_EQ(app.Run(gCString(u"\"a\"")), kResultSuccess);
  EXPECT_EQ(app.start_line, gCString(u"\"a\""));
  EXPECT_EQ(app.close_questions, 1);
  EXPECT_EQ(Boxes(), 0u);
  EXPECT_EQ(app.GetMainWindow(), nullptr);
  EXPECT_FALSE(app.GetTickThread().IsAlive());
}

TEST_F(RunTest, TicksFromTheThreadReachTheTickHook) {
  app.on_start = [this] {
    ASSERT_NE(OpenMainWindow(200, 100), nullptr);
    app.Activate();
  };
  app.on_tick = [this] {
    if (app.ticks == 5) app.Quit();
  };
  EXPECT_EQ(app.Run(gCString(u"")), kResultSuccess);
  // The ticks come from a real thread, so more than five may run before the quit takes effect.
  EXPECT_GE(app.ticks, 5);
}

TEST(WinMainBody, AnswersMinusOneWithoutAnApplication) {
  ASSERT_EQ(CAppWin::GetAppWin(), nullptr);
  char name[] = "lumivor";
  char* argv[] = {name, nullptr};
  EXPECT_EQ(WinMainBody(1, argv), -1);
}

// Saves by saying so on standard error, and faults again inside the save.
class CrashingApp : public CApp {
 public:
  gResult EmergencySave(int32_t reason) override {
    const char note[] = "EMERGENCY SAVE\n";
    // Uses write because it may be called inside a signal handler, unlike stdio; the length leaves
    // out the terminating zero.
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, note, sizeof note - 1);
    if (reason == 0 && fault_in_save) raise(SIGABRT);
    return kResultSuccess;
  }
  bool fault_in_save = false;
};

// Runs in the death test's child process, so the handler and the signal leave the test program
// itself alone.
void CrashWith(int signal_number, bool fault_in_save) {
  CrashingApp app;
  app.fault_in_save = fault_in_save;
  InstallCrashHandler();
  raise(signal_number);
}

TEST(CrashHandlerDeathTest, AFatalSignalSavesOnceAndStillEndsTheProcess) {
  // This style starts the test program afresh for the child, instead of going on from a fork of a
  // process that may have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CrashWith(SIGSEGV, false), testing::KilledBySignal(SIGSEGV), "fatal signal.*\n.*EMERGENCY SAVE");
  // A fault inside the save ends the process with that signal, without a second save.
  EXPECT_EXIT(CrashWith(SIGBUS, true), testing::KilledBySignal(SIGABRT), "EMERGENCY SAVE\n$");
}

}  // namespace
