/*
 * Drives a CWinWindow on the headless window system and checks what reaches its backdrop, the
 * application and the native window. Input is queued on the fake system and handled in Pump, while
 * the FakeContent backdrop records the keys, clicks and wheel steps it gets, so a test has to pump
 * between queueing and checking. Placement tests call the window directly and compare its client
 * rectangle with a fake monitor whose work area is 1600 by 920, starting at (0, 40).
 */
#include "platform/win_window.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/wide_string.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "platform/app_win_fixture.h"
#include "host/keys.h"
#include "host/messages.h"

namespace {

using lmtest::AppWinTest;
using lmtest::FakeContent;

// A monitor with a panel along its top: the work area does not start at the screen's origin.
const host::MonitorArea kMonitor = {{0, 0, 1600, 1000}, {0, 40, 1600, 920}};

// Each test starts with an open 400 by 300 main window whose opening messages are already handled.
class WinWindowTest : public AppWinTest {
 protected:
  void SetUp() override {
    AppWinTest::SetUp();
    // The monitor has to be in place before the window opens, because creation centres the client
    // in its work area.
    windows().SetMonitor(kMonitor);
    backdrop = new FakeContent;
    backdrop->take_keys = true;  // no window actions for F7, F8 and F11 here
    window = OpenMainWindow(400, 300, backdrop);
    ASSERT_NE(window, nullptr);
    native = window->GetNative();
    // Handles what opening the window queued; with the keys cleared next, a test's expected lists
    // hold its own input only.
    Pump();
    backdrop->keys.clear();
  }
  // A host::Rect is x, y, width and height, while the CRect values in these tests are left, top,
  // right and bottom.
  host::Rect Client() { return windows().GetClientRect(native); }

  // Nothing here deletes these. A test that closes the window uses native afterwards only to ask
  // IsWindow, and leaves the other two alone.
  FakeContent* backdrop = nullptr;
  CWinWindow* window = nullptr;
  host::NativeWindow* native = nullptr;
};

// --- Keys.

TEST_F(WinWindowTest, KeyPressesBecomeTheWidgetsKeyCodes) {
  using namespace host;
  // Keys without a character have negative codes. Function keys count up from F1 at -248, so F4 is
  // -248 + 3 = -245 and F12 is -248 + 11 = -237.
  struct Case {
    std::vector<uint32_t> held;  // pressed first, released after
    uint32_t key;
    // What the backdrop must record, in order. The held modifiers add no code of their own, and an
    // empty list means that nothing arrives.
    std::vector<int32_t> codes;
  } const kCases[] = {
      {{}, kVkLeft, {-256}},
      {{}, kVkRight, {-255}},
      {{}, kVkUp, {-254}},
      {{}, kVkDown, {-253}},
      {{}, kVkHome, {-252}},
      {{}, kVkEnd, {-251}},
      {{}, kVkPrior, {-250}},
      {{}, kVkNext, {-249}},
      {{}, kVkDelete, {127}},
      {{}, kVkF1, {-248}},
      {{}, kVkF4, {-245}},
      {{}, kVkF1 + 4, {-244}},
      {{}, kVkF1 + 6, {-242}},
      {{}, kVkF1 + 7, {-241}},
      {{}, kVkF12, {-237}},
      {{}, kVkA, {}},  // printable text comes from the input method
      {{}, kVkReturn, {13}},
      {{}, kVkEscape, {27}},
      {{}, kVkBack, {8}},
      {{}, kVkTab, {9}},
      {{kVkControl}, kVkOemPlus, {61}},
      {{kVkControl, kVkShift}, kVkOemPlus, {43}},
      {{kVkControl}, kVkAdd, {43}},
      {{kVkControl}, kVkOemMinus, {45}},
      {{kVkControl}, kVkOem3, {96}},
      {{kVkControl}, kVk0 + 5, {53}},
      {{kVkControl}, kVkTab, {9}},
      {{kVkControl}, kVkA, {1}},  // nothing from the key, Ctrl+A's character 1
      {{kVkControl}, kVkLeft, {-256}},
      {{kVkControl}, kVkOem2, {}},
  };
  for (const Case& c : kCases) {
    backdrop->keys.clear();
    // The state the translation reads is live: release only after the presses were handled.
    for (uint32_t vk : c.held) windows().QueueKey(native, vk, true);
    windows().QueueKey(native, c.key, true);
    Pump();
    // All keys go up again before the next row, which would otherwise be translated with this
    // row's modifiers still down.
    windows().QueueKey(native, c.key, false);
    for (uint32_t vk : c.held) windows().QueueKey(native, vk, false);
    Pump();
    EXPECT_EQ(backdrop->keys, c.codes) << "key 0x" << std::hex << c.key;
  }
}

TEST_F(WinWindowTest, AltCombinationsNeedTheSystemKeysFlag) {
  using namespace host;
  // Alt is still down when Pump translates the key. The recorded keys are returned as a copy, so
  // the clear in the next call does not touch them.
  const auto alt = [&](uint32_t vk) {
    backdrop->keys.clear();
    windows().QueueKey(native, kVkMenu, true);
    windows().QueueKey(native, vk, true);
    Pump();
    windows().QueueKey(native, vk, false);
    windows().QueueKey(native, kVkMenu, false);
    Pump();
    return backdrop->keys;
  };
  EXPECT_EQ(alt('X'), std::vector<int32_t>{});
  // From here on the backdrop gets Alt combinations: X arrives as the plain letter, and Alt+F4 as
  // F4's own code, which leaves the window open.
  window->SetHandleSystemKeys(1);
  EXPECT_EQ(alt('X'), std::vector<int32_t>{'X'});
  EXPECT_EQ(alt(kVkNumpad0 + 5), std::vector<int32_t>{});  // keypad keys type instead
  EXPECT_EQ(alt(kVkF4), std::vector<int32_t>{-245});
  EXPECT_TRUE(windows().IsWindow(native));
}

// While the backdrop is modal, Alt+F4 arrives as Escape (27) whether or not the system keys flag
// is set, and the application is not asked about closing.
TEST_F(WinWindowTest, AltF4DismissesAPromptInsteadOfClosing) {
  backdrop->modal = true;
  const auto alt_f4 = [&] {
    backdrop->keys.clear();
    windows().QueueKey(native, host::kVkMenu, true);
    windows().QueueKey(native, host::kVkF4, true);
    Pump();
    windows().QueueKey(native, host::kVkF4, false);
    windows().QueueKey(native, host::kVkMenu, false);
    Pump();
    return backdrop->keys;
  };
  EXPECT_EQ(alt_f4(), std::vector<int32_t>{27});
  window->SetHandleSystemKeys(1);
  EXPECT_EQ(alt_f4(), std::vector<int32_t>{27});
  EXPECT_EQ(app.close_questions, 0);
  EXPECT_TRUE(windows().IsWindow(native));
}

TEST_F(WinWindowTest, ACloseRequestDuringAPromptIsEscapeButQuitGoesThrough) {
  backdrop->modal = true;
  windows().QueueClose(native);
  Pump();
  EXPECT_EQ(backdrop->keys, std::vector<int32_t>{27});
  EXPECT_EQ(app.close_questions, 0);
  EXPECT_TRUE(windows().IsWindow(native));
  // Quit does not turn into Escape: it asks the application once, and the window is gone without
  // another Pump.
  app.Quit();
  EXPECT_EQ(app.close_questions, 1);
  EXPECT_FALSE(windows().IsWindow(native));
}

TEST_F(WinWindowTest, AltF4ClosesThroughCanCloseWithoutTheSystemKeysFlag) {
  // No releases are queued, because the window they would go to is closed by the presses.
  windows().QueueKey(native, host::kVkMenu, true);
  windows().QueueKey(native, host::kVkF4, true);
  Pump();
  EXPECT_EQ(app.close_questions, 1);
  EXPECT_FALSE(windows().IsWindow(native));
  EXPECT_EQ(app.GetMainWindow(), nullptr);
}

TEST_F(WinWindowTest, CharactersArriveWholeAndKeyUpsAsVirtualKeys) {
  // The last character lies beyond 16 bits and arrives as two codes: 0x1F600 - 0x10000 = 0xF600,
  // whose upper ten bits 0x3D give 0xD83D and lower ten bits 0x200 give 0xDE00.
  windows().QueueText(native, u"a\u00e9\u20ac\U0001F600");
  windows().QueueKey(native, host::kVkLeft, true);
  Pump();
  windows().QueueKey(native, host::kVkLeft, false);
  Pump();
  EXPECT_EQ(backdrop->keys, (std::vector<int32_t>{'a', 0xE9, 0x20AC, 0xD83D, 0xDE00, -256}));
  // A press is translated to -256, but a release passes on the virtual key as it is.
  EXPECT_EQ(backdrop->key_ups, std::vector<int32_t>{host::kVkLeft});
}

// --- Pointer and wheel.

TEST_F(WinWindowTest, PointerEventsArriveInClientCoordinates) {
  windows().QueueButton(native, host::kVkRButton, true, {5, 6});
  windows().QueueButton(native, host::kVkRButton, false, {5, 6});
  // One wheel step is 120 units, so 1 and -2 arrive as 120 and -240. The fake also notes the
  // wheel's point among its clicks, hence three clicks for a single button press.
  windows().QueueWheel(native, 1, {30, 40});
  windows().QueueWheel(native, -2, {31, 41});
  Pump();
  // The window has a caption: the wheel's point is measured from the client area, not the frame.
  EXPECT_EQ(backdrop->clicks, (std::vector<CPoint>{CPoint(5, 6), CPoint(30, 40), CPoint(31, 41)}));
  EXPECT_EQ(backdrop->wheels, (std::vector<CPoint>{CPoint(0, 120), CPoint(0, -240)}));
}

// --- Closing, dropping, activation.

TEST_F(WinWindowTest, ACloseRequestClosesOnlyWhenTheApplicationAgrees) {
  // Success does not mean consent here: the window stays open, and only the answer Handled lets it
  // close.
  app.can_close_answer = kResultSuccess;
  windows().QueueClose(native);
  Pump();
  EXPECT_EQ(app.close_questions, 1);
  EXPECT_TRUE(windows().IsWindow(native));

  app.can_close_answer = kResultHandled;
  windows().QueueClose(native);
  Pump();
  EXPECT_FALSE(windows().IsWindow(native));
  EXPECT_EQ(app.GetMainWindow(), nullptr);
}

TEST_F(WinWindowTest, DroppedFilesReachTheApplicationWithoutTheUnreadableOnes) {
  // The bytes FF, FE and C0 never occur in valid UTF-8. Such a path and the empty one are left
  // out, while the others keep their order and arrive as UTF-16.
  windows().QueueDrop(native, {"/home/a/one.png", "/tmp/n\xff\xfe.png", "", "/home/b/tw\xc3\xb6.ptg"});
  Pump();
  EXPECT_EQ(app.dropped, (std::vector<std::u16string>{u"/home/a/one.png", u"/home/b/tw\u00f6.ptg"}));
  app.dropped.clear();
  windows().QueueDrop(native, {"/tmp/\xc0.png"});
  Pump();
  EXPECT_TRUE(app.dropped.empty());
}

TEST_F(WinWindowTest, FocusAndMinimisingSetTheWindowActiveFlag) {
  windows().QueueFocus(native, true);
  Pump();
  EXPECT_EQ(IsWindowActive(), 1);
  // The test queues no loss of focus, so minimising alone has to clear the flag.
  windows().Minimize(native);
  Pump();
  EXPECT_EQ(IsWindowActive(), 0);
}

// --- Painting.

TEST_F(WinWindowTest, PaintCopiesTheOffscreenImageOpaquely) {
  CImage* image = backdrop->GetOffscreenImage();
  ASSERT_NE(image, nullptr);
  {
    // The inner block ends this navigator before the window paints from the same image.
    CImNav nav(image);
    ASSERT_TRUE(nav.IsLocked());
    // Each pixel encodes its place, so a shifted or swapped copy shows. Alpha varies too, to prove
    // that it is replaced: at x = 3, y = 2 the image holds 0x0503025A and the screen must hold
    // 0xFF03025A.
    for (int32_t y = 0; y < nav.GetHeight(); ++y)
      for (int32_t x = 0; x < nav.GetWidth(); ++x)
        nav.Row(y)[x] = static_cast<uint32_t>(((x + y) & 255) << 24 | (x & 255) << 16 | (y & 255) << 8 | 0x5A);
  }
  window->Invalidate(CRect(0, 0, 400, 300));
  Pump();
  const host::HeadlessWindow* record = Record(window);
  // Fatal checks, because the loop below indexes the pixels as rows of 400.
  ASSERT_EQ(record->screen.width, 400);
  ASSERT_EQ(record->screen.height, 300);
  CImNav nav(image);
  for (int32_t y = 0; y < 300; ++y)
    for (int32_t x = 0; x < 400; ++x)
      ASSERT_EQ(record->screen.pixels[static_cast<size_t>(y) * 400 + x], nav.Row(y)[x] | 0xFF000000u) << x << "," << y;
  // A backdrop that presents itself gets nothing copied.
  const int presents = record->present_count;
  backdrop->layered = 1;
  window->Invalidate(CRect(0, 0, 10, 10));
  Pump();
  EXPECT_EQ(record->present_count, presents);
}

// --- Placement on the fake monitor.

TEST_F(WinWindowTest, CreationCentresTheClientInTheWorkArea) {
  // x is (1600 - 400) / 2 = 600 and y is 40 + (920 - 300) / 2 = 350. It is the client that is
  // centred, not the frame around it.
  EXPECT_EQ(Client(), (host::Rect{600, 350, 400, 300}));
  EXPECT_TRUE(Record(window)->decorated);
  EXPECT_TRUE(Record(window)->visible);
  EXPECT_EQ(backdrop->GetWidth(), 400);
  EXPECT_EQ(window->GetClientScreenRect(), CRect(600, 350, 1000, 650));
}

TEST_F(WinWindowTest, SizesAreLimitedToTheAreaAndFillingItDropsTheCaption) {
  // The request is cut to 1600 by 920. A window that fills the area has no frame, so its client is
  // the area itself.
  EXPECT_EQ(window->SetSize(5000, 5000, 1), kResultSuccess);
  EXPECT_EQ(Client(), (host::Rect{0, 40, 1600, 920}));
  EXPECT_FALSE(Record(window)->decorated);
  Pump();
  EXPECT_EQ(backdrop->GetWidth(), 1600);

  // Half the area is 800 by 460, centred at (1600 - 800) / 2 = 400 and 40 + (920 - 460) / 2 = 270.
  // As the area is no longer filled, the caption returns.
  EXPECT_EQ(window->SetSizeFraction(0.5f, 0.5f, 1), kResultSuccess);
  EXPECT_EQ(Client(), (host::Rect{400, 270, 800, 460}));
  EXPECT_TRUE(Record(window)->decorated);
  // An empty width is refused, where one that is too large is merely limited.
  EXPECT_EQ(window->SetClientRect(10, 10, 0, 50, 1), kResultGenericFailure);
}

TEST_F(WinWindowTest, TheClientRectKeepsTheFrameOnTheArea) {
  using Frame = host::HeadlessWindowSystem;
  // The limit holds for the frame, so the client stays one border in from the left, and a border
  // and a caption below the area's top at 40.
  EXPECT_EQ(window->SetClientRect(-50, 0, 400, 300, 1), kResultSuccess);
  EXPECT_EQ(Client(), (host::Rect{Frame::kFrameBorder, 40 + Frame::kFrameBorder + Frame::kCaptionHeight, 400, 300}));
  // The area ends at x = 1600 and y = 40 + 920 = 960; taking off the border and the client's size
  // gives the expected corner.
  EXPECT_EQ(window->SetClientRect(1500, 900, 400, 300, 1), kResultSuccess);
  EXPECT_EQ(Client(), (host::Rect{1600 - Frame::kFrameBorder - 400, 960 - Frame::kFrameBorder - 300, 400, 300}));
}

TEST_F(WinWindowTest, PositionFractionsAreCheckedAndMeasuredInTheArea) {
  EXPECT_EQ(window->SetPositionFraction(1.5f, 1.5f), kResultBadParameter);
  EXPECT_EQ(window->SetPositionFraction(-0.1f, 0.5f), kResultBadParameter);
  // The fractions place the client's corner and are not cut to the area: x is 1.5 x 1600 = 2400
  // and y is 40 + 0.5 x 920 = 500.
  EXPECT_EQ(window->SetPositionFraction(1.5f, 0.5f), kResultSuccess);
  EXPECT_EQ(Client(), (host::Rect{2400, 500, 400, 300}));
  EXPECT_EQ(window->CentreOnMonitor(), kResultSuccess);
  EXPECT_EQ(Client(), (host::Rect{600, 350, 400, 300}));
}

TEST_F(WinWindowTest, WindowSettingsGiveTheirRectangles) {
  // Gives the rows with -1 a position to keep. The row with y = -1 still finds 200 after other
  // rows returned different rectangles, so ApplyWindowSettings works out a rectangle without
  // moving the window.
  window->SetPosition(100, 200);
  // Positions count from the work area: y = 20 gives 40 + 20 = 60. With 0x10 the sizes are
  // fractions, 0.5 giving 800 by 460; with 0x08 the position is, 0.25 and 0.5 giving 400 and 500.
  // An x of -5 is limited to 0, while -1 keeps the old value.
  struct Case {
    int32_t settings;
    float width, height, x, y;
    int32_t full_screen;
    CRect rect;
    int32_t maximised;
  } const kCases[] = {
      {0, -1, -1, -1, -1, 0, CRect(100, 200, 500, 500), 0},               // kept size at the backdrop
      {0x02 | 0x04 | 0x10, 0.5f, 0.5f, 0, 0, 0, CRect(400, 270, 1200, 730), 0},
      {0x10, 2.0f, 1.0f, 0, 0, 0, CRect(0, 40, 1600, 960), 1},            // fractions limited to 1
      {0x08, 100, 100, 0.25f, 0.5f, 0, CRect(400, 500, 500, 600), 0},
      {0, 100, 100, 10, 20, 0, CRect(10, 60, 110, 160), 0},
      {0, 100, 100, -5, -1, 0, CRect(0, 200, 100, 300), 0},
      {0, 3000, 3000, 0, 0, 0, CRect(0, 40, 1600, 960), 1},
      {0x01, 100, 100, 0, 0, 0, CRect(0, 40, 1600, 960), 1},
      {0x01, 100, 100, 0, 0, 1, CRect(0, 0, 1600, 1000), 1},              // full screen: the monitor
  };
  for (const Case& c : kCases) {
    // Has to come before the call: the last two rows differ only in this state, and it decides
    // between the work area and the whole monitor.
    window->SetFullScreenState(c.full_screen);
    EXPECT_EQ(window->ApplyWindowSettings(c.settings, c.width, c.height, c.x, c.y), c.rect) << c.settings;
    EXPECT_EQ(window->IsMaximised(), c.maximised) << c.settings;
  }
}

TEST_F(WinWindowTest, MaximisedPlacementFillsTheAreaWithoutFrame) {
  EXPECT_EQ(window->SetPlacement(0x01, -1, -1, -1, -1, 1), kResultSuccess);
  EXPECT_EQ(Client(), (host::Rect{0, 40, 1600, 920}));
  EXPECT_FALSE(Record(window)->decorated);
  // The position (0, 0) has no effect with these two flags, which centre the client on both axes.
  EXPECT_EQ(window->SetPlacement(0x02 | 0x04, 400, 300, 0, 0, 1), kResultSuccess);
  EXPECT_EQ(Client(), (host::Rect{600, 350, 400, 300}));
  EXPECT_TRUE(Record(window)->decorated);
  Pump();
  EXPECT_EQ(backdrop->GetWidth(), 400);
}

TEST_F(WinWindowTest, ASystemMaximiseIsReplacedByTheProgramsOwn) {
  window->SetPlacement(0x02 | 0x04, 400, 300, 0, 0, 1);
  Pump();
  // 1590 by 900 is not the area's size, so the window puts its own frameless placement in its
  // place.
  queue().Post(native, host::kWmSize, host::kSizeMaximized, host::MakeParam(1590, 900));
  Pump();
  EXPECT_EQ(Client(), (host::Rect{0, 40, 1600, 920}));
  EXPECT_FALSE(Record(window)->decorated);
  // The same size again only resizes the backdrop.
  backdrop->sizes.clear();
  queue().Post(native, host::kWmSize, host::kSizeMaximized, host::MakeParam(1600, 920));
  Pump();
  EXPECT_EQ(Client(), (host::Rect{0, 40, 1600, 920}));
  EXPECT_EQ(backdrop->GetWidth(), 1600);
  EXPECT_EQ(backdrop->GetHeight(), 920);
}

TEST_F(WinWindowTest, AMonitorChangeRenewsTheMaximisedPlacement) {
  window->SetPlacement(0x01, -1, -1, -1, -1, 1);
  // The new work area starts at the origin and is 1400 high; the window has to follow it without a
  // new SetPlacement.
  windows().QueueDisplayChange({{0, 0, 2560, 1440}, {0, 0, 2560, 1400}});
  Pump();
  EXPECT_EQ(Client(), (host::Rect{0, 0, 2560, 1400}));
  EXPECT_EQ(backdrop->GetWidth(), 2560);
}

// Built on AppWinTest directly, since the other fixture would already have opened a main window
// and the last check expects none.
TEST_F(AppWinTest, AWindowThatCannotBeCreatedDeletesItselfWithItsBackdrop) {
  bool deleted = false;
  auto* backdrop = new FakeContent;
  // The flag outlives the backdrop, which can no longer be looked at after the call. The caller
  // must not delete it, although creation failed.
  backdrop->deleted = &deleted;
  EXPECT_EQ(app.CreateMainWindowSized(backdrop, -1, 0, 100, "test", 1), kResultGenericFailure);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(app.GetMainWindow(), nullptr);
}

}  // namespace
