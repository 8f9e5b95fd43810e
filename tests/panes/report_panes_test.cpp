// The busy and progress panes on the pane harness, driven by real progress reports on the manual
// clock: short work shows nothing; longer work shows the pane of its kind with its title, steps it
// and hides it; a report made inside the followed one is ignored; the progress pane's width, its
// percentage and bar, and the redraw it skips.

#include "foundation/progress.h"

#include "panes/busy_pane.h"
#include "panes/progress_pane.h"
#include "pane_harness.h"
#include "widgets/effects/widget_effect_shadow.h"
#include "widgets/rotater_widget.h"
#include "widgets/text_widget.h"

namespace lmtest {
namespace {

class ReportPanesTest : public PaneHarness {
 protected:
  void StartPanes() {
    Install(CStartPane::kBusy);
    Install(CStartPane::kProgress);
    ASSERT_EQ(Start(), kResultSuccess);
    busy_ = dynamic_cast<CLM2Busy*>(backdrop()->GetPane(CStartPane::kBusy));
    progress_ = dynamic_cast<CLM2Progress*>(backdrop()->GetPane(CStartPane::kProgress));
    ASSERT_NE(busy_, nullptr);
    ASSERT_NE(progress_, nullptr);
  }
  // The work runs on without the message loop: only the clock moves.
  static void Work(uint32_t ms) { TestClock().AdvanceMs(ms); }
  std::u16string TextOf(int32_t id) const {
    auto* text = dynamic_cast<CTxWidget*>(Widget(id));
    gCString out;
    if (text) text->GetTextString(out);
    return Text(out);
  }

  CLM2Busy* busy_ = nullptr;
  CLM2Progress* progress_ = nullptr;
};

TEST_F(ReportPanesTest, ShortWorkShowsNothing_LongerShowsStepsAndHides) {
  StartPanes();
  {
    gCProgress report(0, gCString(u"Opening"), gCProgress::kDisplayProgressPane);
    Work(100);
    EXPECT_EQ(report.SetFraction(0.5f), kResultSuccess);
    EXPECT_FALSE(progress_->IsShown());
  }
  EXPECT_FALSE(progress_->IsShown());
  {
    gCProgress report(0, gCString(u"Opening the painting"), gCProgress::kDisplayProgressPane);
    Work(250);
    report.SetFraction(0.1f);
    ASSERT_TRUE(progress_->IsShown());
    EXPECT_FALSE(busy_->IsShown());
    EXPECT_EQ(TextOf(CLM2Progress::kTitleId), u"Opening the painting");
    Work(60);
    report.SetFraction(0.42f);
    EXPECT_EQ(TextOf(CLM2Progress::kPercentId), u"42%");
    const int32_t full = progress_->GetBar()->GetUserData(0);
    EXPECT_GT(full, 0);
    EXPECT_EQ(progress_->GetBar()->GetWidth(), static_cast<int32_t>(std::lround(0.42f * full)));
    EXPECT_TRUE(Capture("progress_pane"));
    // Past the end: 100 % and the whole bar.
    Work(60);
    report.SetFraction(1.2f);
    EXPECT_EQ(TextOf(CLM2Progress::kPercentId), u"100%");
    EXPECT_EQ(progress_->GetBar()->GetWidth(), full);
  }
  EXPECT_FALSE(progress_->IsShown());
}

TEST_F(ReportPanesTest, TheBusyPaneFollowsBusyReportsAndTurnsItsSpinner) {
  StartPanes();
  {
    // An empty title shows the default text.
    gCProgress report(0, gCString(), gCProgress::kDisplayBusyPane);
    Work(250);
    report.SetFraction(0.0f);
    ASSERT_TRUE(busy_->IsShown());
    EXPECT_FALSE(progress_->IsShown());
    EXPECT_EQ(TextOf(CLM2Busy::kTitleId), u"Working…");
    auto* title = Widget(CLM2Busy::kTitleId);
    ASSERT_NE(busy_->GetSpinner(), nullptr);
    EXPECT_EQ(busy_->GetWidget()->GetWidth(), title->GetWidth() + CLM2Busy::kRoom + busy_->GetSpinner()->GetWidth());
    const float angle = busy_->GetSpinner()->GetAngle();
    Work(250);
    report.SetFraction(0.0f);
    EXPECT_NE(busy_->GetSpinner()->GetAngle(), angle);
    // A soft shadow of the arc's own shape (a mask, not the box) lies down and right of it.
    auto* shadow = dynamic_cast<CWidgetEffectShadow*>(busy_->GetSpinner()->GetBehindEffect(0));
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->GetRadius(), 4.0f);
    EXPECT_EQ(shadow->GetOffset(), CPoint(2, 2));
    EXPECT_EQ(shadow->GetOpacity(), 100);
    EXPECT_TRUE(shadow->IsReady());
    EXPECT_NE(shadow->GetMask(), nullptr);
    const CRect frame = busy_->GetSpinner()->GetFrame();
    const CRect area = busy_->GetSpinner()->GetArea();
    EXPECT_GT(area.right, frame.right);
    EXPECT_GT(area.bottom, frame.bottom);
    EXPECT_TRUE(Capture("busy_pane"));
  }
  EXPECT_FALSE(busy_->IsShown());
}

TEST_F(ReportPanesTest, AReportInsideTheFollowedOneIsIgnored) {
  StartPanes();
  gCProgress outer(0, gCString(u"Importing"), gCProgress::kDisplayProgressPane);
  Work(250);
  outer.SetFraction(0.2f);
  ASSERT_TRUE(progress_->IsShown());
  {
    gCProgress inner(0, gCString(u"New canvas"), gCProgress::kDisplayProgressPane);
    Work(250);
    inner.SetFraction(0.9f);
    EXPECT_EQ(TextOf(CLM2Progress::kTitleId), u"Importing");
    EXPECT_EQ(TextOf(CLM2Progress::kPercentId), u"20%");
  }
  // The inner end leaves the pane up; the outer steps still reach it.
  EXPECT_TRUE(progress_->IsShown());
  Work(60);
  outer.SetFraction(0.6f);
  EXPECT_EQ(TextOf(CLM2Progress::kPercentId), u"60%");
}

TEST_F(ReportPanesTest, TheProgressPaneIsAtLeast220WideAndSkipsARepeatedFraction) {
  StartPanes();
  const gCString titles[] = {gCString(u"Saving"),
                             gCString(u"Saving the painting with every one of its layers and its paper")};
  for (const gCString& title : titles) {
    gCProgress report(0, title, gCProgress::kDisplayProgressPane);
    Work(250);
    report.SetFraction(0.5f);
    ASSERT_TRUE(progress_->IsShown());
    // Room for the widest percentage.
    auto* percent = dynamic_cast<CTxWidget*>(Widget(CLM2Progress::kPercentId));
    percent->SetTextString(gCString(u"999%"), 1, 0);
    const int32_t wanted = Widget(CLM2Progress::kTitleId)->GetWidth() + percent->GetWidth() + CLM2Progress::kRoom;
    EXPECT_EQ(progress_->GetWidget()->GetWidth(), std::max(wanted, CLM2Progress::kMinimumWidth));
  }
  // A repeated fraction draws nothing again.
  gCProgress report(0, gCString(u"Saving"), gCProgress::kDisplayProgressPane);
  Work(250);
  report.SetFraction(0.3f);
  EXPECT_EQ(progress_->SetFraction(0.25f, 1), kResultSuccess);
  auto* percent = dynamic_cast<CTxWidget*>(Widget(CLM2Progress::kPercentId));
  percent->SetTextString(gCString(u"x"), 1, 0);
  EXPECT_EQ(progress_->SetFraction(0.25f, 1), kResultSuccess);
  EXPECT_EQ(TextOf(CLM2Progress::kPercentId), u"x");
  EXPECT_EQ(progress_->SetFraction(0.31f, 1), kResultSuccess);
  EXPECT_EQ(TextOf(CLM2Progress::kPercentId), u"31%");
}

}  // namespace
}  // namespace lmtest
