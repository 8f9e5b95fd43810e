// Which panes show: those under the pen step aside for the stroke, hide-all and show-all with
// Return and Escape, the fade out and in, and Tab sliding the sliding panes; over recording panes
// on four registered rows of the real backdrop.
#include <gtest/gtest.h>

#include "app/app_test_support.h"

namespace lmtest {
namespace {

constexpr CStartPane kRows[] = {CStartPane::kColourPicker, CStartPane::kToolPicker, CStartPane::kToolSettings,
                                CStartPane::kLayerStack};

// A recording pane that can refuse to hide itself or to open again.
class ScriptedPane : public RecordingPane {
 public:
  explicit ScriptedPane(const CPaneRow& row) : RecordingPane(StartPaneName(row.pane), &PaneLog()) {}
  gResult HideDefault(int32_t fade, int32_t refresh, int64_t result) override {
    if (refuse_hide) return kResultHandled;
    return RecordingPane::HideDefault(fade, refresh, result);
  }
  int32_t CanOpen() override { return can_open; }
  bool refuse_hide = false;
  int32_t can_open = 1;
};
CBackdropPane* NewScriptedPane(const CPaneRow& row) { return new ScriptedPane(row); }

class VisibilityTest : public AppStartTest {
 protected:
  void SetUp() override {
    AppStartTest::SetUp();
    for (CStartPane row : kRows) SetPaneFactory(row, NewScriptedPane);
    ASSERT_EQ(Start(), kResultSuccess);
    root_ = backdrop();
    // Four panes side by side along the top, 100 wide and 50 high, all showing.
    for (int32_t i = 0; i < 4; ++i) {
      CWidget* widget = Widget(i);
      widget->SetSize(100, 50, 0);
      widget->SetPosition(10 + 200 * i, 20, 0);
      widget->SetVisible(1, 0);
    }
  }
  ScriptedPane* Pane(int32_t i) { return static_cast<ScriptedPane*>(root_->GetPane(kRows[i])); }
  CWidget* Widget(int32_t i) { return Pane(i)->GetWidget(); }
  std::vector<int32_t> Shown() {
    std::vector<int32_t> shown;
    for (int32_t i = 0; i < 4; ++i) shown.push_back(Widget(i)->IsVisible() ? 1 : 0);
    return shown;
  }
  void Key(int32_t code) {
    intptr_t taken = 0;
    root_->OnKeyDown(&taken, code);
    EXPECT_EQ(taken, reinterpret_cast<intptr_t>(root_));
  }
  void PenAt(float x, float y) {
    CPenSample sample;
    sample.x = x;
    sample.y = y;
    root_->HandleMessage(MsgHidePanesAtPoint, nullptr, PointerToMessageData(&sample), 1);
  }
  int64_t FadedOut() {
    int64_t shown = -1;
    root_->HandleMessage(MsgPanesShown, nullptr, PointerToMessageData(&shown), 0);
    return shown;
  }
  void FadeOut(int64_t shown) { root_->HandleMessage(MsgPanesShown, nullptr, PointerToMessageData(&shown), 1); }

  CGSBBackdrop* root_ = nullptr;
};

TEST_F(VisibilityTest, PanesUnderThePenHideForTheStrokeEdgesIncluded) {
  root_->HandleMessage(MsgCollectPaneRects, nullptr, 0, 1);
  ASSERT_EQ(root_->GetPaneRects().GetCount(), root_->GetPaneWidgetList().GetCount());
  struct Case {
    float x, y;
    std::vector<int32_t> shown;
  };
  // The canvas child fills the backdrop at the origin, so canvas and backdrop points agree.
  for (const Case& c : {Case{5.0f, 5.0f, {1, 1, 1, 1}}, Case{110.0f, 70.0f, {0, 1, 1, 1}},
                        Case{209.6f, 40.0f, {0, 0, 1, 1}}, Case{709.6f, 69.6f, {0, 0, 1, 0}}}) {
    PenAt(c.x, c.y);
    EXPECT_EQ(Shown(), c.shown) << c.x << "," << c.y;
  }
  // The stroke's end (the core passes MsgStrokeDone on) brings them back.
  root_->HandleMessage(MsgStrokeDone, nullptr, -1, 1);
  EXPECT_EQ(Shown(), (std::vector<int32_t>{1, 1, 1, 1}));
}

TEST_F(VisibilityTest, AFramedPaneIsMeasuredByItsInnerChildGrownAndClipped) {
  CWidget* framed = Widget(1);
  framed->SetId(7000);
  auto* inner = new CWidget();
  inner->SetId(7001);
  framed->AddChild(inner, 0);
  inner->SetSize(40, 20, 0);
  inner->SetPosition(30, 15, 0);
  // Pane 0 reaches past the left edge: its rectangle is cut at the canvas.
  Widget(0)->SetPosition(-30, 20, 0);
  root_->CollectPaneRects();
  const CRect& clipped = root_->GetPaneRects()[0];
  EXPECT_EQ(clipped.left, 0);
  EXPECT_EQ(clipped.right, 70);
  const CRect& rect = root_->GetPaneRects()[1];
  EXPECT_EQ(rect.left, 210 + 30 - 10);
  EXPECT_EQ(rect.top, 20 + 15 - 10);
  EXPECT_EQ(rect.right, 210 + 70 + 10);
  EXPECT_EQ(rect.bottom, 20 + 35 + 10);
}

TEST_F(VisibilityTest, ReturnHidesAndShowsEscapeOnlyShows) {
  Widget(3)->SetVisible(0, 0);
  Key(27);
  EXPECT_EQ(Shown(), (std::vector<int32_t>{1, 1, 1, 0}));
  EXPECT_EQ(root_->GetHideAll(), 0);
  Key(13);
  EXPECT_EQ(Shown(), (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(root_->GetHideAll(), 1);
  CWidget* notice = root_->FindChildById(CGSBBackdrop::kHiddenPanesNoticeId);
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->IsVisible());
  // The pen over a pane's place hides nothing while all are hidden.
  root_->CollectPaneRects();
  PenAt(50.0f, 40.0f);
  root_->ShowStrokeHiddenPanes();
  // Hiding twice changes nothing; a pane already hidden stays hidden afterwards.
  root_->HandleMessage(MsgHideAllPanes, nullptr, 0, 1);
  Key(27);
  EXPECT_EQ(Shown(), (std::vector<int32_t>{1, 1, 1, 0}));
  EXPECT_FALSE(notice->IsVisible());
  Key(27);
  EXPECT_EQ(Shown(), (std::vector<int32_t>{1, 1, 1, 0}));
  Key(13);
  Key(13);
  EXPECT_EQ(Shown(), (std::vector<int32_t>{1, 1, 1, 0}));
  // Showing without a hide before it does nothing.
  Widget(0)->SetVisible(0, 0);
  root_->HandleMessage(MsgShowAllPanes, nullptr, 0, 1);
  EXPECT_EQ(Shown(), (std::vector<int32_t>{0, 1, 1, 0}));
}

TEST_F(VisibilityTest, APaneThatGainsContentDuringHideAllShowsWithTheOthers) {
  Widget(2)->SetVisible(0, 0);
  root_->HideAllPanes();
  root_->AddHiddenPane(Pane(2));
  root_->AddHiddenPane(Pane(2));
  EXPECT_FALSE(Widget(2)->IsVisible());
  // A pane that may not open stays hidden.
  Pane(1)->can_open = 0;
  root_->ShowAllPanes();
  EXPECT_EQ(Shown(), (std::vector<int32_t>{1, 0, 1, 1}));
  // Outside hide-all nothing is kept for later.
  Widget(2)->SetVisible(0, 0);
  root_->AddHiddenPane(Pane(2));
  root_->HideAllPanes();
  root_->ShowAllPanes();
  EXPECT_FALSE(Widget(2)->IsVisible());
}

TEST_F(VisibilityTest, FadingOutAndHideAllExcludeEachOther) {
  Pane(3)->refuse_hide = true;
  EXPECT_EQ(FadedOut(), 0);
  FadeOut(0);
  EXPECT_EQ(Shown(), (std::vector<int32_t>{0, 0, 0, 1}));
  EXPECT_EQ(FadedOut(), 1);
  Key(13);
  EXPECT_EQ(root_->GetHideAll(), 0);
  EXPECT_EQ(Shown(), (std::vector<int32_t>{0, 0, 0, 1}));
  FadeOut(1);
  EXPECT_EQ(Shown(), (std::vector<int32_t>{1, 1, 1, 1}));
  EXPECT_EQ(FadedOut(), 0);
  // And while all are hidden, the fade finds nothing showing.
  Key(13);
  FadeOut(0);
  EXPECT_EQ(FadedOut(), 0);
  Key(27);
  EXPECT_EQ(Shown(), (std::vector<int32_t>{1, 1, 1, 1}));
}

TEST_F(VisibilityTest, TabOpensTheClosedPanesThenClosesTheOpenOnes) {
  Pane(1)->SetOpen(1, 0);
  Key(9);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(Pane(i)->IsOpen(), 1) << i;
  EXPECT_EQ(root_->GetTabOpenState(), 1);
  Key('i');
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(Pane(i)->IsOpen(), 0) << i;
  // While all are hidden Tab slides nothing.
  Key(13);
  Key(9);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(Pane(i)->IsOpen(), 0) << i;
  EXPECT_EQ(root_->GetTabOpenState(), 0);
}

}  // namespace
}  // namespace lmtest
