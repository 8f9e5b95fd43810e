// The core's update rows: which messages start, stop and open, and how the application's
// update-running flag (which keeps the heartbeat polling) follows them.

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/backbone.h"
#include "foundation/command_messages.h"
#include "support/test_host.h"

namespace {

class UpdateBackboneTest : public lmtest::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    ASSERT_EQ(app_.Init(), kResultSuccess);
  }
  gResult Send(uint32_t id, int64_t data = 0) { return core_.HandleMessage(id, nullptr, data, 1); }
  int32_t Running() const { return app_.IsUpdateRunning(); }
  CLMUTransferManager& transfers() { return core_.GetTransferManager(); }

  CGSBApp app_;
  CGSBBackbone core_;
};

TEST_F(UpdateBackboneTest, TheFlagFollowsTheTransfers) {
  // The defaults point at a host that never resolves.
  EXPECT_EQ(Send(MsgCheckNews), kResultSuccess);
  EXPECT_EQ(Running(), 1);
  EXPECT_EQ(transfers().GetKind(), CLMUTransferManager::kKindQuery);
  CLMUHTTPSession* first = transfers().GetSession();
  EXPECT_EQ(Send(MsgCheckNews), kResultSuccess);
  EXPECT_EQ(transfers().GetSession(), first) << "a running check is not started again";
  EXPECT_EQ(Send(MsgStopTransfer), kResultSuccess);
  EXPECT_EQ(Running(), 0);

  for (const uint32_t end : {MsgUpdateResult, MsgUpdateFailed, MsgDownloadListReady, MsgDownloadDone, MsgDownloadDone2}) {
    app_.SetUpdateRunning(1);
    Send(end);
    EXPECT_EQ(Running(), 0) << end;
  }

  EXPECT_EQ(Send(MsgCheckDownloads), kResultSuccess);
  EXPECT_EQ(Running(), 1);
  EXPECT_EQ(transfers().GetKind(), CLMUTransferManager::kKindDownload);
  // Stopping is for checks only.
  EXPECT_EQ(Send(MsgStopTransfer), kResultSuccess);
  EXPECT_EQ(Running(), 1);
  EXPECT_EQ(Send(MsgCancelDownload), kResultSuccess);
  EXPECT_EQ(Running(), 0);
  EXPECT_TRUE(transfers().IsBusy()) << "the heartbeat still has a session to delete";
  transfers().Poll();
  EXPECT_EQ(transfers().GetSession(), nullptr);
  EXPECT_FALSE(transfers().IsBusy());
  // Nothing was downloaded, so there is nothing to show.
  EXPECT_EQ(Send(MsgRunUpdateCommand, 1), kResultFileNotFound);
}

}  // namespace
