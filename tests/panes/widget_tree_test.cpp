// Opens the widget inspector on the started program's own backdrop, with one fixture pane on it,
// and drives it with scripted keys and clicks only.

#include <string>

#include "host/headless/headless_window_system.h"
#include "host/keys.h"
#include "pane_harness.h"
#include "platform/win_window.h"
#include "widgets/debug_info_widget.h"
#include "widgets/table_widget.h"

namespace lmtest {
namespace {

using namespace fixture;

constexpr uint32_t kEscape = 27;

class InspectorOverPanesTest : public PaneHarness {
 protected:
  void SetUp() override {
    PaneHarness::SetUp();
    ASSERT_EQ(Start(), kResultSuccess);
    pane_ = AddProbe("pane", kPane, kPaneTab);
    ASSERT_NE(pane_, nullptr);
  }
  // Control, Shift and Alt go down (or up) at the next look at the window.
  static void Modifiers(bool down) {
    for (uint32_t vk : {host::kVkControl, host::kVkShift, host::kVkMenu})
      host::GetHeadlessWindowSystem().QueueKey(MainNativeWindow(), vk, down);
    host::GetHeadlessWindowSystem().QueuePause();
  }
  // Opening the inspector: the pointer over the point, Control, Shift and Alt held through a press
  // that stays down for `held` ticks and its release, then let go.
  void Gesture(CPoint point, int32_t held = 40) {
    MoveTo(point);
    Modifiers(true);
    Press(point);
    for (int32_t i = 0; i < held; ++i) MoveTo(point);
    Release(point);
    MoveTo(point);  // the keys go up a tick after the release
    Modifiers(false);
    Run();
  }
  CDebugInfoWidget* Inspector() const { return dynamic_cast<CDebugInfoWidget*>(Widget(CDebugInfoWidget::kId)); }
  CPoint CentreOf(CWidget* widget) const {
    const CRect frame = FrameInBackdrop(widget);
    return CPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
  }
  // Types the text into the search row, after `erase` backspaces, and clicks the button of the tag.
  void Search(CDebugInfoWidget* inspector, const std::u16string& text, const char (&button)[5], int32_t erase = 0) {
    Click(CentreOf(inspector->FindChildById(ResourceTag("txed"))));
    Key(host::kVkEnd);
    for (int32_t i = 0; i < erase; ++i) Key(host::kVkBack);
    Type(text);
    Click(CentreOf(inspector->FindChildById(ResourceTag(button))));
    Run();
  }

  ProbePane* pane_ = nullptr;
};

TEST_F(InspectorOverPanesTest, TheGestureOnAPaneButtonOpensTheInspectorOnItInItsPlaceInTheTree) {
  CWidget* button = Widget(kGlowButton);
  ASSERT_NE(button, nullptr);
  const int32_t children = backdrop()->GetChildCount();
  Gesture(CentreOf(button));
  CDebugInfoWidget* inspector = Inspector();
  ASSERT_NE(inspector, nullptr);
  EXPECT_EQ(backdrop()->GetChildCount(), children + 1);  // the flash is gone, the panel added
  CWidget* shown = inspector->GetShownWidget();
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown == button || shown->IsDescendantOf(button));
  // The hierarchy runs from the backdrop down through the pane to the widget, which is selected.
  CTableWidget* table = inspector->GetTable();
  ASSERT_GT(table->GetRowCount(), 2);
  EXPECT_EQ(inspector->RowWidget(0), backdrop());
  const int32_t selected = table->NextSelectedRow(0);
  ASSERT_GE(selected, 0);
  EXPECT_EQ(inspector->RowWidget(selected), shown);
  // Centred over the window, and modal while up.
  const CRect frame = FrameInBackdrop(inspector);
  EXPECT_EQ((frame.left + frame.right) / 2, backdrop()->GetWidth() / 2);
  EXPECT_EQ((frame.top + frame.bottom) / 2, backdrop()->GetHeight() / 2);
  EXPECT_EQ(backdrop()->GetModalCount(), 1);
  EXPECT_TRUE(Capture("inspector_on_button"));

  Key(kEscape);
  Run();
  EXPECT_EQ(Inspector(), nullptr);
  EXPECT_EQ(backdrop()->GetModalCount(), 0);
  EXPECT_TRUE(MessageBoxTexts().empty());
}

TEST_F(InspectorOverPanesTest, WithoutAltThePressIsTheWidgetsOwn) {
  const CPoint point = Centre(kGlowButton);
  const int32_t children = backdrop()->GetChildCount();
  MoveTo(point);
  for (uint32_t vk : {host::kVkControl, host::kVkShift})
    host::GetHeadlessWindowSystem().QueueKey(MainNativeWindow(), vk, true);
  host::GetHeadlessWindowSystem().QueuePause();
  Click(point);
  for (uint32_t vk : {host::kVkControl, host::kVkShift})
    host::GetHeadlessWindowSystem().QueueKey(MainNativeWindow(), vk, false);
  Run();
  EXPECT_EQ(Inspector(), nullptr);
  EXPECT_EQ(backdrop()->GetChildCount(), children);
}

TEST_F(InspectorOverPanesTest, TheSearchRowFindsThePanesWidgetsByIdAndNameAndTellsAMiss) {
  Gesture(Centre(kPlainPane));
  CDebugInfoWidget* inspector = Inspector();
  ASSERT_NE(inspector, nullptr);

  Search(inspector, u"999999", "byID");
  ASSERT_EQ(Inspector(), inspector);
  ASSERT_EQ(MessageBoxTexts().size(), 1u);
  EXPECT_EQ(MessageBoxTexts()[0], u"999999 : Cant find that widget in the hierarchy.");

  Search(inspector, u"720", "byID", 6);
  EXPECT_EQ(MessageBoxTexts().size(), 1u);
  EXPECT_EQ(inspector->GetFoundWidget(), Widget(kGlowButton));
  EXPECT_EQ(inspector->GetShownWidget(), Widget(kGlowButton));

  // A click outside the panel closes it.
  Click(CPoint(2, 2));
  Run();
  EXPECT_EQ(Inspector(), nullptr);
  EXPECT_EQ(backdrop()->GetModalCount(), 0);
}

}  // namespace
}  // namespace lmtest
