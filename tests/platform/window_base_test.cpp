/*
 * Tests the shared window base through a FakeWindow, which records size and placement requests,
 * and a FakeContent backdrop. Keys, clicks, sizes and heartbeats go in at the window; the checks
 * look at what the backdrop recorded, what the window asked for and which message boxes appeared.
 * Other tests cover state that outlives a window or its backdrop: the backdrop target, the main
 * window and the list of windows.
 */
#include "platform/window_base.h"

#include <gtest/gtest.h>

#include "imaging/image.h"
#include "platform/fake_window.h"
#include "host/messages.h"

namespace {

using lmtest::FakeContent;
using lmtest::FakeWindow;

class WindowBaseTest : public lmtest::WindowTest {
 protected:
  void SetUp() override {
    lmtest::WindowTest::SetUp();
    window = NewWindowWithBackdrop(200, 100, &backdrop);
    // Sizes recorded while the backdrop was being attached would otherwise count in the tests.
    backdrop->sizes.clear();
  }
  void TearDown() override {
    // The fixture owns the window, so no test may delete it. It goes before the base class takes
    // down what the window was built on.
    delete window;
    lmtest::WindowTest::TearDown();
  }

  // Counts by taking the notices off the queue, which is also what ends the loop. A second call
  // therefore sees only notices posted since the first.
  int QueuedPenDownNotices() {
    int count = 0;
    host::Message message;
    while (host::GetMessageQueue().Peek(message, nullptr, host::kWmPenDown, host::kWmPenDown, true)) ++count;
    return count;
  }

  FakeWindow* window = nullptr;
  FakeContent* backdrop = nullptr;
};

TEST_F(WindowBaseTest, ResizeReachesTheBackdropOnlyForUsableNewSizes) {
  ASSERT_EQ(backdrop->GetWidth(), 200);
  ASSERT_EQ(backdrop->GetHeight(), 100);
  // The rows build on each other: 200 x 100 is unchanged only because the two rows before it were
  // refused, and 8 x 0 gets through once. Only the width has a minimum; a height of 0 is passed
  // on.
  struct Case {
    int32_t width;
    int32_t height;
    bool reaches;
  } const kCases[] = {
      {7, 300, false},    // too narrow to be worth an image
      {-5, 300, false},
      {200, 100, false},  // unchanged
      {8, 0, true},
      {8, 0, false},      // the same again
      {640, 480, true},
  };
  for (const Case& c : kCases) {
    backdrop->sizes.clear();
    window->Resize(c.width, c.height);
    EXPECT_EQ(backdrop->sizes.size(), c.reaches ? 1u : 0u) << c.width << "x" << c.height;
  }
  EXPECT_EQ(backdrop->GetWidth(), 640);
  EXPECT_EQ(backdrop->GetHeight(), 480);
  EXPECT_EQ(backdrop->GetOffscreenImage()->GetWidth(), 640);
  EXPECT_EQ(backdrop->GetOffscreenImage()->GetHeight(), 480);
  EXPECT_TRUE(headless().message_boxes().empty());
}

TEST_F(WindowBaseTest, AFailedResizeIsReportedAndQuits) {
  // The failure gives a single box, with the text for the result code on the first line and the
  // window's own below it, and the application starts to quit.
  backdrop->size_answer = kResultOutOfMemory;
  window->Resize(300, 300);
  ASSERT_EQ(headless().message_boxes().size(), 1u);
  EXPECT_EQ(headless().message_boxes()[0].text,
            u"Not enough memory to perform action.\nWindow SetSize failed. Offscreen buffer error.");
  EXPECT_EQ(app.IsQuitting(), 1);
}

TEST_F(WindowBaseTest, SetBackdropKeepsOrHandsOnTheOldOne) {
  bool first_deleted = false;
  backdrop->deleted = &first_deleted;

  auto* second = new FakeContent;
  window->SetBackdrop(second, 0);
  EXPECT_FALSE(first_deleted);  // its owner keeps it
  EXPECT_EQ(window->GetBackdrop(), second);
  EXPECT_EQ(second->GetWindow(), window);
  // Puts the first backdrop back so that the next call has it to delete. The 0 also leaves the
  // second one to the test, which deletes it at the end.
  window->SetBackdrop(backdrop, 0);

  auto* third = new FakeContent;
  window->SetBackdrop(third, 1);
  EXPECT_TRUE(first_deleted);
  // A new backdrop is given the window's present size when it is attached.
  EXPECT_EQ(third->GetWidth(), 200);
  EXPECT_EQ(third->GetHeight(), 100);
  EXPECT_EQ(third->GetWindow(), window);
  delete second;
}

TEST_F(WindowBaseTest, DestroyingTheBackdropLeavesNoTargetBehind) {
  app.SetMainWindow(window);
  // The target, the window's own pointer and the application's main window all lead to objects
  // that are about to go, and each has to be cleared.
  gCCmdTarget::SetBackdropTarget(backdrop);
  bool deleted = false;
  backdrop->deleted = &deleted;

  window->DestroyBackdrop();
  EXPECT_TRUE(deleted);
  EXPECT_EQ(gCCmdTarget::GetBackdropTarget(), nullptr);
  EXPECT_EQ(window->GetBackdrop(), nullptr);
  EXPECT_EQ(window->Exists(), 0);
  EXPECT_EQ(GetMainWindow(), nullptr);
  gCCmdTarget sender;
  // With no target left, sending answers 0 and does not reach the deleted backdrop.
  EXPECT_EQ(sender.SendToBackdrop(0xFF000003, &sender, 0), 0);
}

TEST_F(WindowBaseTest, DestroyingAnotherWindowKeepsTheTargetAndTheMainWindow) {
  FakeWindow* other = NewWindowWithBackdrop(50, 50);
  app.SetMainWindow(window);
  gCCmdTarget::SetBackdropTarget(backdrop);
  // This window is neither the main one nor the owner of the target, so both references must
  // survive it.
  delete other;
  EXPECT_EQ(gCCmdTarget::GetBackdropTarget(), backdrop);
  EXPECT_EQ(GetMainWindow(), window);
}

TEST_F(WindowBaseTest, TheDetachHookRunsOnceBeforeTheBackdropGoes) {
  // The count is checked in the destructor because it cannot be read later: 1 means that the hook
  // ran before the deletion, and not twice.
  struct Watch : FakeContent {
    ~Watch() override { EXPECT_EQ(detaches, 1); }
  };
  auto* watched = new Watch;
  // The 1 deletes the fixture's backdrop, so that member must not be used after this line.
  window->SetBackdrop(watched, 1);
  window->DestroyBackdrop();
  window->DestroyBackdrop();  // nothing left to detach
}

TEST_F(WindowBaseTest, WindowsAreListedInConstructionOrderUntilTheyGo) {
  auto* second = new FakeWindow;
  auto* third = new FakeWindow;
  // The fixture's window was built first and takes index 0, which makes three with the two created
  // here.
  ASSERT_EQ(GetWindowCount(), 3);
  EXPECT_EQ(GetWindowAt(0), window);
  EXPECT_EQ(GetWindowAt(1), second);
  EXPECT_EQ(GetWindowAt(2), third);
  delete second;
  ASSERT_EQ(GetWindowCount(), 2);
  EXPECT_EQ(GetWindowAt(1), third);

  // A window listed twice leaves the list whole.
  UpdateWindowList(third, 1);
  // One removal has to be enough even after the window was added a second time.
  UpdateWindowList(third, 0);
  ASSERT_EQ(GetWindowCount(), 1);
  EXPECT_EQ(GetWindowAt(0), window);
  // Listed again so that its destructor has an entry to remove.
  UpdateWindowList(third, 1);
  delete third;
  EXPECT_EQ(GetWindowCount(), 1);
}

TEST_F(WindowBaseTest, UntakenKeysRunTheWindowActions) {
  app.Activate();
  window->KeyDown(kKeyToggleHeartbeat);
  EXPECT_EQ(app.IsActive(), 0);
  window->KeyDown(kKeyToggleHeartbeat);
  EXPECT_EQ(app.IsActive(), 1);

  window->KeyDown(kKeyFillMonitor);
  ASSERT_EQ(window->size_requests.size(), 1u);
  // Filling the monitor is asked for as a size larger than the screen; cutting it to the work area
  // is left to the real window.
  EXPECT_EQ(window->size_requests[0], CPoint(5000, 5000));
  window->KeyDown(kKeyEightyPercent);
  ASSERT_EQ(window->fraction_requests.size(), 1u);
  EXPECT_EQ(window->fraction_requests[0], CPointF(0.8f, 0.8f));

  window->KeyDown('a');
  // The backdrop is offered each key first, including those that then run a window action. F7, F8
  // and F11 have the codes -242, -241 and -238.
  EXPECT_EQ(backdrop->keys, (std::vector<int32_t>{-238, -238, -242, -241, 'a'}));
  EXPECT_EQ(window->size_requests.size(), 1u);
  EXPECT_EQ(app.IsActive(), 1);
}

TEST_F(WindowBaseTest, ATakenKeyRunsNoWindowAction) {
  app.Activate();
  backdrop->take_keys = true;
  window->KeyDown(kKeyToggleHeartbeat);
  window->KeyDown(kKeyFillMonitor);
  EXPECT_EQ(app.IsActive(), 1);
  EXPECT_TRUE(window->size_requests.empty());
}

TEST_F(WindowBaseTest, AFailingDispatchIsReportedAndTheWindowGoesOn) {
  app.Activate();
  // Both the key and the click fail, and each must bring its own message box.
  backdrop->dispatch_answer = kResultBadParameter;
  window->KeyDown(kKeyToggleHeartbeat);
  window->RButtonDown(CPoint(3, 4));
  ASSERT_EQ(headless().message_boxes().size(), 2u);
  EXPECT_EQ(headless().message_boxes()[0].text, u"Bad parameter has been passed.");
  EXPECT_EQ(headless().message_boxes()[0].caption, u"Error.");
  // The key was not taken, so its window action still runs.
  EXPECT_EQ(app.IsActive(), 0);
}

TEST_F(WindowBaseTest, MiddleAndRightClicksDropOnePenDownNotice) {
  host::MessageQueue& queue = host::GetMessageQueue();
  // Of three notices the right and the middle click remove one each, so 3 - 2 = 1 is left.
  // Counting empties the queue, and the left click below starts afresh.
  for (int i = 0; i < 3; ++i) queue.Post(nullptr, host::kWmPenDown, 1, 0);
  window->RButtonDown(CPoint(10, 20));
  window->MButtonDown(CPoint(30, 40));
  EXPECT_EQ(QueuedPenDownNotices(), 1);
  EXPECT_EQ(backdrop->clicks, (std::vector<CPoint>{CPoint(10, 20), CPoint(30, 40)}));

  // A left click is no pen gesture.
  queue.Post(nullptr, host::kWmPenDown, 1, 0);
  window->LButtonDown(CPoint(1, 1));
  EXPECT_EQ(QueuedPenDownNotices(), 1);
}

TEST_F(WindowBaseTest, TheWheelArrivesAsZeroAndTheDelta) {
  window->Wheel(CPoint(0, -240), CPoint(5, 6));
  EXPECT_EQ(backdrop->wheels, (std::vector<CPoint>{CPoint(0, -240)}));
  EXPECT_EQ(backdrop->clicks, (std::vector<CPoint>{CPoint(5, 6)}));
}

TEST_F(WindowBaseTest, TheHeartbeatTracksRolloverOnlyWhileActiveOrHovered) {
  // The client area lies at (100, 50) on the screen; the pointer is over its middle.
  host::GetHeadlessWindowSystem().SetPointerPosition({200, 100});

  window->Show(1);
  EXPECT_EQ(window->Heartbeat(), 0);
  EXPECT_TRUE(backdrop->rolled_over);
  EXPECT_EQ(backdrop->heartbeats, 1);

  // Hidden, the window is not under the pointer: the rollover widget is forgotten...
  window->Show(0);
  window->Heartbeat();
  EXPECT_FALSE(backdrop->rolled_over);
  // ...unless one of the program's windows is active.
  SetWindowActive(1);
  window->Heartbeat();
  EXPECT_TRUE(backdrop->rolled_over);
  SetWindowActive(0);

  // The backdrop's answer is handed back by the window unchanged.
  backdrop->heartbeat_answer = 7;
  EXPECT_EQ(window->Heartbeat(), 7);
}

TEST_F(WindowBaseTest, AWindowWithoutBackdropBeatsQuietly) {
  // The beat, the key and the new size below all arrive with no backdrop to pass them to, and none
  // may report an error.
  window->DestroyBackdrop();
  EXPECT_EQ(window->Heartbeat(), 0);
  window->KeyDown('x');
  window->Resize(400, 400);
  EXPECT_TRUE(headless().message_boxes().empty());
}

TEST_F(WindowBaseTest, FullScreenChangesRePlaceAMaximisedWindow) {
  // Setting the state the window already has is no change, so nothing is recorded.
  window->SetFullScreen(0, 0);
  EXPECT_TRUE(window->full_screen_changes.empty());
  window->SetFullScreen(1, 0);
  EXPECT_EQ(window->full_screen_changes, (std::vector<int32_t>{1}));
  // The change itself asks for the maximised placement, because the rectangle to fill depends on
  // the full screen state.
  EXPECT_EQ(window->placement_settings, (std::vector<int32_t>{kPlaceMaximised}));
  EXPECT_EQ(window->GetFullScreenState(), 1);
}

}  // namespace
