/*
 * Checks that ReportError shows one message box with the right text and leaves the application's
 * activity and cursors as it found them. The headless host records the boxes and can run a
 * callback while one is open; Look uses that moment to capture what the user would see.
 * CursorWidgetApp supplies a cursor widget that counts as shown only while the system cursor is
 * hidden. Two cursor guards are also tested on their own, and the last test reports with no
 * application at all.
 */
#include "foundation/error_report.h"

#include <gtest/gtest.h>

#include "foundation/modal_guards.h"
#include "support/fake_application.h"
#include "support/test_host.h"

namespace {

// An application whose root backdrop has a cursor widget, as the canvas sets one.
class CursorWidgetApp : public CFakeApplication {
 public:
  void HideCursorWidget() override { widget_visible = false; }
  void ShowCursorWidget() override {
    // The system cursor goes first, because IsCursorWidgetShown answers 0 while it is up.
    HideSystemCursor();
    widget_visible = true;
  }
  int32_t IsCursorWidgetShown() override { return widget_visible && !IsSystemCursorShown(); }

  bool widget_visible = false;
};

class ErrorReportTest : public lmtest::HeadlessTest {
 protected:
  const host::RecordedMessageBox& OnlyBox() {
    EXPECT_EQ(headless().message_boxes().size(), 1u);
    return headless().message_boxes().back();
  }
  // What the user would see while the box is open.
  struct Seen {
    // The -1 values match neither 0 nor 1, so a callback that never ran fails the checks.
    int32_t active = -1;
    int32_t system_cursor_flag = -1;
    bool system_cursor_visible = false;
    int32_t widget_shown = -1;
  };
  static void Look(void* user) {
    auto* seen = static_cast<Seen*>(user);
    // A static callback has no fixture at hand, so it finds the application through the global
    // services.
    CApplicationServices* app = GetApplicationServices();
    seen->active = app->IsActive();
    seen->system_cursor_flag = app->IsSystemCursorShown();
    seen->system_cursor_visible = host::GetHeadlessWindowSystem().cursor_visible();
    seen->widget_shown = app->IsCursorWidgetShown();
  }
  // Puts the cursor widget up in place of the system cursor, as the canvas does.
  void ShowWidgetInsteadOfSystemCursor() {
    app.ShowCursorWidget();
    ASSERT_EQ(app.IsCursorWidgetShown(), 1);
    ASSERT_FALSE(system_cursor_visible());
  }

  CursorWidgetApp app;
};

TEST_F(ErrorReportTest, BoxTexts) {
  struct Case {
    gResult code;
    // Null leaves the standard text alone, while an empty string still adds the line break. The
    // message is UTF-8 and reaches the box as UTF-16: bytes C3 A9 become 00E9.
    const char* message;
    const char16_t* text;
  } const kCases[] = {
      {5, "brush", u"Not enough memory to perform action.\nbrush"},
      {40, nullptr, u"Generic Failure."},
      {-3, nullptr, u"Generic Failure."},
      {23, "", u"An error occurred reading data from a binary resource file.\n"},
      {22, "Pinceau \xC3\xA9tal\xC3\xA9 \xE2\x9C\x93", u"A requested resource was not found.\nPinceau \u00E9tal\u00E9 \u2713"},
      {26, nullptr, u"Whatever you did, it was in really bad taste,\nwe implore you to reconsider."},
  };
  for (const Case& c : kCases) {
    // OnlyBox expects a single recorded box, so the previous case's must go.
    headless().Clear();
    ReportError(c.code, c.message);
    const host::RecordedMessageBox& box = OnlyBox();
    EXPECT_EQ(box.text, c.text) << c.code;
    EXPECT_EQ(box.caption, u"Error.");
    EXPECT_EQ(box.buttons, host::kMbOk);
    EXPECT_EQ(box.owner, nullptr);
  }
}

TEST_F(ErrorReportTest, AReportDuringTheBoxIsDropped) {
  headless().SetDuringMessageBox([](void*) { ReportError(9, "inner"); }, nullptr);
  ReportError(14, "outer");
  ASSERT_EQ(headless().message_boxes().size(), 1u);
  EXPECT_EQ(headless().message_boxes()[0].text, u"An error occurred opening the requested file.\nouter");

  // Code 9 does get a box once the first one has closed, so it was the nesting that dropped it
  // above.
  ReportError(9, "next");
  ASSERT_EQ(headless().message_boxes().size(), 2u);
  EXPECT_EQ(headless().message_boxes()[1].text, u"A file could not be located.\nnext");
}

TEST_F(ErrorReportTest, WhileTheBoxIsOpenTheAppIsInactiveAndTheSystemCursorShows) {
  // Active beforehand, so the 0 seen during the box is the report's doing.
  app.Activate();
  ShowWidgetInsteadOfSystemCursor();
  Seen seen;
  headless().SetDuringMessageBox(Look, &seen);
  ReportError(1, nullptr);
  EXPECT_EQ(seen.active, 0);
  EXPECT_EQ(seen.system_cursor_flag, 1);
  EXPECT_TRUE(seen.system_cursor_visible);
  EXPECT_EQ(seen.widget_shown, 0);
}

TEST_F(ErrorReportTest, RestoresTheCursorWidget) {
  app.Activate();
  ShowWidgetInsteadOfSystemCursor();
  ReportError(1, "x");
  EXPECT_EQ(app.IsActive(), 1);
  EXPECT_EQ(app.IsSystemCursorShown(), 0);
  EXPECT_FALSE(system_cursor_visible());
  EXPECT_EQ(app.IsCursorWidgetShown(), 1);
}

TEST_F(ErrorReportTest, RestoresTheSystemCursor) {
  app.Activate();
  ReportError(1, "x");
  EXPECT_EQ(app.IsActive(), 1);
  EXPECT_EQ(app.IsSystemCursorShown(), 1);
  EXPECT_TRUE(system_cursor_visible());
  EXPECT_EQ(app.IsCursorWidgetShown(), 0);
}

TEST_F(ErrorReportTest, AnInactiveAppStaysInactive) {
  app.Deactivate();
  ReportError(1, "x");
  // The earlier state is put back, so a report must not activate an application that was inactive.
  EXPECT_EQ(app.IsActive(), 0);
}

TEST_F(ErrorReportTest, SystemCursorGuardHidesAHiddenCursorAgain) {
  app.HideSystemCursor();
  {
    CSystemCursorGuard guard;
    EXPECT_EQ(app.IsSystemCursorShown(), 1);
    EXPECT_TRUE(system_cursor_visible());
  }
  EXPECT_EQ(app.IsSystemCursorShown(), 0);
  EXPECT_FALSE(system_cursor_visible());
}

TEST_F(ErrorReportTest, CursorGuardHidesEverythingWhileItRuns) {
  {
    CCursorGuard guard;
    EXPECT_EQ(app.IsSystemCursorShown(), 0);
    EXPECT_FALSE(system_cursor_visible());
    EXPECT_FALSE(app.widget_visible);
  }
  // The widget was never up in this test, so it is the system cursor that comes back.
  EXPECT_EQ(app.IsSystemCursorShown(), 1);
  EXPECT_TRUE(system_cursor_visible());
}

TEST(ErrorReportWithoutAppTest, StillShowsTheBox) {
  host::GetHeadless().Clear();
  // A plain TEST creates no application, and this confirms that none is left over from the fixture
  // tests.
  ASSERT_EQ(GetApplicationServices(), nullptr);
  ReportError(24, "Early failure.");
  ASSERT_EQ(host::GetHeadless().message_boxes().size(), 1u);
  EXPECT_EQ(host::GetHeadless().message_boxes()[0].text,
            u"An error occurred on attempting to create an object.\nEarly failure.");
  // The host is shared between tests, so the recorded box must not remain for the next one.
  host::GetHeadless().Clear();
}

}  // namespace
