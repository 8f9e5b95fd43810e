/*
 * Checks what the harness gives before a test installs or adds anything: a 1024 by 768 backdrop,
 * its own command target registered, and no start-up pane in place.
 */
#include "pane_harness.h"

namespace lmtest {
namespace {

class PaneHarnessTest : public PaneHarness {};

TEST_F(PaneHarnessTest, StartsOverTheFixtureWithTheNamedRowsOnly) {
  ASSERT_EQ(Start(), kResultSuccess);
  ASSERT_NE(backdrop(), nullptr);
  EXPECT_EQ(backdrop()->GetWidth(), 1024);
  EXPECT_EQ(backdrop()->GetHeight(), 768);
  for (int32_t i = 0; i < static_cast<int32_t>(CStartPane::kCount); ++i)
    EXPECT_EQ(backdrop()->GetPane(static_cast<CStartPane>(i)), nullptr);
  EXPECT_EQ(gCCmdTarget::GetBackdropTarget(), &target());
}

}  // namespace
}  // namespace lmtest
