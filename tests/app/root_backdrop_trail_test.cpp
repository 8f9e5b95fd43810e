// The trail on the manual clock: the first stamp two to three seconds after Ctrl+K, then one
// every 301 ms, each presented alone as the dab's small rectangle, alternating to either side of
// a path that runs from edge to edge and never along one; a key ends it and the window redraws.
#include <gtest/gtest.h>

#include <cmath>

#include "app/app_test_support.h"
#include "foundation/keep_ticking.h"
#include "host/headless/headless_window_system.h"

namespace lmtest {
namespace {

class TrailTest : public AppStartTest {
 protected:
  void SetUp() override {
    AppStartTest::SetUp();
    ASSERT_EQ(Start(), kResultSuccess);
    root_ = backdrop();
    clock().SetMs(10000);
  }
  // One heartbeat a millisecond for `ms`; the stamps presented meanwhile, with their times.
  struct Stamp {
    uint32_t ms;
    host::Rect area;
  };
  std::vector<Stamp> Run(uint32_t ms) {
    std::vector<Stamp> stamps;
    auto* record = const_cast<host::HeadlessWindow*>(window_record());
    for (uint32_t i = 0; i < ms; ++i) {
      clock().AdvanceMs(1);
      const size_t before = record->screen_log.size();
      root_->OnHeartbeat();
      for (size_t s = before; s < record->screen_log.size(); ++s)
        stamps.push_back({clock().Milliseconds(), record->screen_log[s].area});
    }
    return stamps;
  }
  CGSBBackdrop* root_ = nullptr;
};

TEST_F(TrailTest, StampsComeAfterTwoSecondsThenEvery301Ms) {
  root_->StartTrailAnimation();
  const uint32_t start = clock().Milliseconds();
  const std::vector<Stamp> stamps = Run(6000);
  ASSERT_GE(stamps.size(), 8u);
  const uint32_t first = stamps[0].ms - start;
  EXPECT_GE(first, 2000u);
  EXPECT_LE(first, 3000u + 301u);
  for (size_t i = 1; i < stamps.size(); ++i) EXPECT_EQ(stamps[i].ms - stamps[i - 1].ms, 301u) << i;
  // Each stamp shows alone, no larger than the dab turned any way.
  for (const Stamp& stamp : stamps) {
    EXPECT_LE(stamp.area.width, 48);
    EXPECT_LE(stamp.area.height, 48);
    EXPECT_GT(stamp.area.width, 0);
  }
}

TEST_F(TrailTest, StampsAlternateAboutFortyPixelsApartAcrossAndFiftyAlong) {
  root_->StartTrailAnimation();
  const std::vector<Stamp> stamps = Run(2600 + 301 * 6);
  ASSERT_GE(stamps.size(), 5u);
  const int32_t width = root_->GetWidth();
  const int32_t height = root_->GetHeight();
  // Consecutive stamps away from the edges: centres about sqrt(50² + 40²) apart.
  int checked = 0;
  for (size_t i = 1; i < stamps.size(); ++i) {
    const host::Rect& a = stamps[i - 1].area;
    const host::Rect& b = stamps[i].area;
    const bool inside = a.x > 0 && a.y > 0 && b.x > 0 && b.y > 0 && a.x + a.width < width && b.x + b.width < width &&
                        a.y + a.height < height && b.y + b.height < height;
    if (!inside) continue;
    const double dx = (b.x + b.width / 2.0) - (a.x + a.width / 2.0);
    const double dy = (b.y + b.height / 2.0) - (a.y + a.height / 2.0);
    const double apart = std::sqrt(dx * dx + dy * dy);
    EXPECT_NEAR(apart, std::sqrt(50.0 * 50.0 + 40.0 * 40.0), 4.0) << i;
    ++checked;
  }
  EXPECT_GE(checked, 2);
}

TEST_F(TrailTest, AKeyEndsTheTrailAndTheWindowIsRedrawn) {
  root_->StartTrailAnimation();
  Run(2700);
  EXPECT_EQ(root_->GetTrailState(), 2);
  intptr_t taken = 0;
  root_->OnKeyDown(&taken, 'x');
  EXPECT_EQ(root_->GetTrailState(), 0);
  EXPECT_TRUE(Run(2000).empty());
}

TEST_F(TrailTest, WhileItRunsTheHeartbeatAsksForTicks) {
  root_->StartTrailAnimation();
  Run(100);
  EXPECT_TRUE(IsTickingRequested(clock().Milliseconds() + 100));
}

}  // namespace
}  // namespace lmtest
