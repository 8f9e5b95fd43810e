/*
 * Drives gCProgress objects on a test clock moved by hand and checks which notices reach the
 * application, when, and with what data. Construction sends the begin notice, Add and SetFraction
 * can send the show and step notices, and destruction sends the end notice, so a test that checks
 * for the end closes an inner scope first. The listening application records what it hears and
 * returns an answer set by the test, which the progress object passes back or takes as a cancel.
 */
#include "foundation/progress.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/fake_application.h"
#include "support/test_host.h"

namespace {

struct CNotice {
  uint32_t code;
  int64_t data;
  uint32_t at;  // milliseconds on the test clock
};

// The application hears every application message first; this one notes the progress notices and
// answers them as a test asks.
class CListeningApp : public CFakeApplication {
 public:
  gResult HandleNotification(uint32_t code, gCCmdTarget* sender, int64_t data) override {
    if (code < MsgProgressBegin || code > MsgProgressEnd) return kResultSuccess;
    EXPECT_NE(dynamic_cast<gCProgress*>(sender), nullptr);
    // The notice is stored before the answer is chosen, so a cancelled or refused notice still
    // shows up in the list.
    notices.push_back({code, data, lmtest::TestClock().Milliseconds()});
    return code == answer_code ? answer : kResultSuccess;
  }
  std::vector<uint32_t> Codes() const {
    std::vector<uint32_t> codes;
    for (const CNotice& notice : notices) codes.push_back(notice.code);
    return codes;
  }

  std::vector<CNotice> notices;
  uint32_t answer_code = 0;
  gResult answer = kResultSuccess;
};

class ProgressTest : public lmtest::HeadlessTest {
 protected:
  // As a fixture member this outlives the progress objects in a test body, so their end notices
  // still reach a live application.
  CListeningApp app_;
};

TEST_F(ProgressTest, ShortOperationSendsOnlyBeginAndEnd) {
  {
    gCProgress progress(10, u"Saving", gCProgress::kDisplayProgressPane);
    for (int i = 0; i < 10; ++i) {
      // Ten steps of 19 ms make 190 ms, just short of the 200 ms at which a progress is shown.
      clock().AdvanceMs(19);
      EXPECT_EQ(progress.Add(1), kResultSuccess);
    }
    EXPECT_FLOAT_EQ(progress.GetFraction(), 1.0f);
    EXPECT_TRUE(progress.GetTitle() == gCString(u"Saving"));
  }
  EXPECT_EQ(app_.Codes(), (std::vector<uint32_t>{MsgProgressBegin, MsgProgressEnd}));
}

TEST_F(ProgressTest, LongOperationIsShownAfter200msAndStepsAreSpacedOver50ms) {
  {
    gCProgress progress(100, u"Opening", gCProgress::kDisplayBusyPane);
    const uint32_t start = clock().Milliseconds();
    for (int i = 0; i < 100; ++i) {
      // The clock moves in steps of 10 ms, so the 20th Add falls at 200 ms with a fraction of
      // 20/100, and a gap of at least 51 ms means 60 ms or more on this grid.
      clock().AdvanceMs(10);
      ASSERT_EQ(progress.Add(1), kResultSuccess);
    }
    ASSERT_GE(app_.notices.size(), 3u);
    EXPECT_EQ(app_.notices[1].code, MsgProgressShow);
    EXPECT_EQ(app_.notices[1].at - start, 200u);
    uint32_t previous = 0;
    for (size_t i = 2; i < app_.notices.size(); ++i) {
      EXPECT_EQ(app_.notices[i].code, MsgProgressStep);
      if (i > 2) {
        EXPECT_GE(app_.notices[i].at - previous, 51u);
      }
      previous = app_.notices[i].at;
    }
    EXPECT_EQ(app_.notices[2].at - start, 200u);  // the step that comes with the show
    EXPECT_EQ(app_.notices[2].data, 3355443);     // round(0.2 x 16777215)
  }
  EXPECT_EQ(app_.notices.back().code, MsgProgressEnd);
}

TEST_F(ProgressTest, StepCarriesTheRoundedFractionAndStopsAtOne) {
  gCProgress progress(100, u"", gCProgress::kDisplayProgressPane);
  clock().AdvanceMs(300);
  ASSERT_EQ(progress.Add(25), kResultSuccess);
  ASSERT_EQ(app_.notices.back().code, MsgProgressStep);
  // 0.25 x 16777215 is 4194303.75, so the value must be rounded; cutting it off would give
  // 4194303.
  EXPECT_EQ(app_.notices.back().data, 4194304);

  clock().AdvanceMs(60);
  ASSERT_EQ(progress.SetFraction(1.0f), kResultSuccess);
  EXPECT_EQ(app_.notices.back().data, gCProgress::kStepScale);
  const size_t sent = app_.notices.size();
  // Enough time passes for another step, so the silence that follows comes from the fraction
  // having reached one and not from the spacing of steps.
  clock().AdvanceMs(60);
  EXPECT_EQ(progress.SetFraction(0.5f), kResultSuccess);
  EXPECT_EQ(app_.notices.size(), sent);
  EXPECT_FLOAT_EQ(progress.GetFraction(), 1.0f);
}

TEST_F(ProgressTest, CancelFromBeginOrShowStopsEveryReport) {
  // The answer must be set before the object is built, because the constructor already sends the
  // begin notice.
  app_.answer_code = MsgProgressBegin;
  app_.answer = kResultCancelled;
  {
    gCProgress progress(10, u"", gCProgress::kDisplayProgressPane);
    EXPECT_TRUE(progress.IsCancelled());
    EXPECT_EQ(progress.Add(1), kResultCancelled);
  }
  EXPECT_EQ(app_.Codes(), (std::vector<uint32_t>{MsgProgressBegin, MsgProgressEnd}));

  app_.notices.clear();
  app_.answer_code = MsgProgressShow;
  gCProgress progress(10, u"", gCProgress::kDisplayProgressPane);
  clock().AdvanceMs(250);
  EXPECT_EQ(progress.Add(1), kResultCancelled);
  clock().AdvanceMs(250);
  EXPECT_EQ(progress.Add(1), kResultCancelled);
  // The object is still alive here, so no end notice is in the list yet.
  EXPECT_EQ(app_.Codes(), (std::vector<uint32_t>{MsgProgressBegin, MsgProgressShow}));
}

TEST_F(ProgressTest, RefusedStepIsPassedBackOnceWithoutCancelling) {
  app_.answer_code = MsgProgressStep;
  app_.answer = kResultGenericFailure;
  gCProgress progress(10, u"", gCProgress::kDisplayProgressPane);
  clock().AdvanceMs(250);
  EXPECT_EQ(progress.Add(1), kResultGenericFailure);
  EXPECT_FALSE(progress.IsCancelled());
  app_.answer = kResultSuccess;
  EXPECT_EQ(progress.Add(1), kResultSuccess);  // the timer was not restarted, so this one steps
  EXPECT_EQ(app_.notices.back().code, MsgProgressStep);
}

TEST_F(ProgressTest, ReportsWithoutATotalShowNoProgress) {
  gCProgress progress(0, u"", gCProgress::kDisplayProgressPane);
  clock().AdvanceMs(300);
  EXPECT_EQ(progress.Add(5), kResultSuccess);
  // With a total of 0 there is nothing to divide by, so the fraction stays 0 while the show and
  // step notices still go out on time.
  EXPECT_EQ(progress.GetFraction(), 0.0f);
  ASSERT_EQ(app_.notices.back().code, MsgProgressStep);
  EXPECT_EQ(app_.notices.back().data, 0);
}

}  // namespace
