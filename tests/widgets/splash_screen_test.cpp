/*
 * Checks where a splash goes on the screen and how its window lives, on the headless window
 * system. ComputeSplashRect is tested alone with a table of layouts; the other tests create
 * splashes and read the window's record for title, visibility and present count, and the message
 * queue for a quit. The current splash window is shared state behind GetSplashWindow, so the tests
 * that open a splash close it again.
 */
#include "widgets/splash_screen.h"

#include <gtest/gtest.h>

#include "host/headless/headless_window_system.h"
#include "host/message_queue.h"
#include "host/messages.h"
#include "support/test_host.h"

namespace {

// A work area away from the screen's origin, so that the two ways of measuring differ.
const host::MonitorArea kMonitor = {{0, 0, 1920, 1080}, {100, 40, 1800, 1000}};

class SplashTest : public lmtest::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // The areas are given as position and size: the work area starts at (100, 40) and measures
    // 1800 x 1000.
    windows().SetMonitor(kMonitor);
  }
  host::HeadlessWindowSystem& windows() { return host::GetHeadlessWindowSystem(); }
  // A content widget of the size, centred.
  static CWidget* Content(float width, float height) {
    auto* content = new CWidget;
    content->GetLayout()->xsiz = width;
    content->GetLayout()->ysiz = height;
    content->GetLayout()->xcnt = content->GetLayout()->ycnt = 1;
    return content;
  }
  bool QuitQueued() {
    host::Message message;
    // Both ends of the message range are kWmQuit, so other queued messages do not count.
    return host::GetMessageQueue().Peek(message, nullptr, host::kWmQuit, host::kWmQuit, false);
  }
};

TEST_F(SplashTest, ThePlacementFollowsTheLayoutInTheWorkArea) {
  struct Row {
    const char* what;
    CWidgetLayout layout;
    CRect expected;
  };
  // Each row starts from 400 x 300 and edits only what it tests.
  auto layout = [](auto edit) {
    CWidgetLayout l;
    l.xsiz = 400;
    l.ysiz = 300;
    edit(l);
    return l;
  };
  // Plain and centred positions ignore the area's origin: (1800 - 400) / 2 = 700. Far-edge
  // distances include it: 100 + 1800 - 10 = 1890, which is the left side unless xgrd makes it the
  // right, giving 1490. Fractions take the area's size: 0.5 x 1800 = 900. A height of 1000 - 1200
  // becomes 0. Position and size round separately: 2.5 to 3 and 100.6 to 101, so the right side is
  // 104.
  const Row rows[] = {
      {"centred, from the screen's origin", layout([](CWidgetLayout& l) { l.xcnt = l.ycnt = 1; }), {700, 350, 1100, 650}},
      {"plain positions, from the screen's origin", layout([](CWidgetLayout& l) { l.xpos = 10, l.ypos = 20; }),
       {10, 20, 410, 320}},
      {"10 from the far edge", layout([](CWidgetLayout& l) { l.xpos = 10, l.xpsd = 1, l.ypos = 20; }),
       {1890, 20, 2290, 320}},
      {"10 from the far edge, anchored there", layout([](CWidgetLayout& l) { l.xpos = 10, l.xpsd = l.xgrd = 1; }),
       {1490, 0, 1890, 300}},
      {"from the bottom, anchored", layout([](CWidgetLayout& l) { l.ypos = 0, l.ypsd = l.ygrd = 1; }),
       {0, 740, 400, 1040}},
      {"fractions", layout([](CWidgetLayout& l) { l.xsiz = 0.5f, l.relative_width = 1, l.xpos = 0.25f, l.xpsr = 1; }),
       {450, 0, 1350, 300}},
      {"the area less a size", layout([](CWidgetLayout& l) { l.xsiz = 200, l.parent_minus_width = 1, l.xcnt = 1; }),
       {100, 0, 1700, 300}},
      {"a negative size is empty", layout([](CWidgetLayout& l) { l.ysiz = 1200, l.parent_minus_height = 1; }),
       {0, 0, 400, 0}},
      {"rounded to the nearest", layout([](CWidgetLayout& l) { l.xsiz = 100.6f, l.xpos = 2.5f, l.ysiz = 0.2f; }),
       {3, 0, 104, 0}},
  };
  for (const Row& row : rows) EXPECT_EQ(ComputeSplashRect(nullptr, &row.layout), row.expected) << row.what;
  // Without a layout the content's own is used.
  CWidget content;
  content.GetLayout()->xsiz = 50;
  content.GetLayout()->ysiz = 60;
  content.GetLayout()->xcnt = 1;
  EXPECT_EQ(ComputeSplashRect(&content, nullptr), CRect(875, 0, 925, 60));
}

TEST_F(SplashTest, TheSplashIsAnUndecoratedKeepAboveWindowHoldingTheContent) {
  CWidget* content = Content(300, 200);
  CSplashScreen* splash = CreateSplashScreen(content, nullptr, nullptr, 1, 1);
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(splash->GetType(), CSplashScreen::kTypeSplash);
  CSplashWindow* window = GetSplashWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(splash->GetSplashWindow(), window);
  EXPECT_EQ(window->GetBackdrop(), splash);
  ASSERT_EQ(splash->GetChildCount(), 1);
  EXPECT_EQ(splash->GetChild(0), content);
  // Nothing is captured: the splash shows its own background.
  EXPECT_EQ(splash->GetBackgroundImage(), nullptr);
  EXPECT_EQ(CaptureDesktop(nullptr, CRect(0, 0, 10, 10)), kResultHandled);

  // The record follows the window: it is read again after later changes, but not once the splash
  // is closed.
  const host::HeadlessWindow* record = windows().Record(window->GetNative());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->title, u"Splash Screen");
  EXPECT_FALSE(record->decorated);
  EXPECT_TRUE(record->keep_above);
  EXPECT_TRUE(record->visible);
  // Centred by the work area's size: (1800 - 300) / 2 = 750 and (1000 - 200) / 2 = 400.
  EXPECT_EQ(record->client, (host::Rect{750, 400, 300, 200}));
  EXPECT_EQ(splash->GetWidth(), 300);
  EXPECT_GE(record->present_count, 1);  // drawn straight to the window

  // The window keeps its size when asked to change it.
  host::GetMessageQueue().Send(window->GetNative(), host::kWmSize, host::kSizeRestored, host::MakeParam(100, 80));
  EXPECT_EQ(splash->GetWidth(), 300);

  // A later change reaches the window at the splash's own refresh.
  const int presents = record->present_count;
  splash->Invalidate(CRect(0, 0, 10, 10), 0);
  splash->Refresh();
  EXPECT_EQ(record->present_count, presents + 1);
  EXPECT_EQ(splash->GetDirtyRegion().GetRectCount(), 0);

  // Taken before Close; afterwards it serves only as a key to show that the record is gone.
  host::NativeWindow* native = window->GetNative();
  EXPECT_EQ(splash->Close(), kResultSuccess);
  EXPECT_EQ(GetSplashWindow(), nullptr);
  EXPECT_EQ(windows().Record(native), nullptr);
  EXPECT_FALSE(QuitQueued());  // closing the splash never ends the program
}

TEST_F(SplashTest, TheTitleNamesTheWindowAndAHiddenSplashWaitsToBeShown) {
  CSplashScreen* splash = CreateSplashScreen(Content(120, 80), "Lumivor Studio é", nullptr, 0, 0);
  ASSERT_NE(splash, nullptr);
  const host::HeadlessWindow* record = windows().Record(GetSplashWindow()->GetNative());
  ASSERT_NE(record, nullptr);
  // The narrow title arrives as UTF-16, accent included.
  EXPECT_EQ(record->title, u"Lumivor Studio é");
  EXPECT_FALSE(record->visible);
  EXPECT_EQ(splash->Show(1), kResultSuccess);
  EXPECT_TRUE(record->visible);
  EXPECT_TRUE(record->keep_above);
  splash->Close();
  EXPECT_FALSE(QuitQueued());
}

TEST_F(SplashTest, AnEmptySplashIsRefused) {
  CWidget content;  // not taken: the splash fails before it adds the content
  // The content's layout is given no size, so there is no area for a window.
  EXPECT_EQ(CreateSplashScreen(&content, nullptr, nullptr, 0, 1), nullptr);
  EXPECT_EQ(GetSplashWindow(), nullptr);
}

}  // namespace
