// The core's part of the update service: starting and stopping the check, the download request,
// opening what was downloaded, and the application's update-running flag, which keeps the
// heartbeat polling the transfer manager (CGSBApp::OnTickHook).

#include "app/app.h"
#include "app/backbone.h"
#include "foundation/command_messages.h"

namespace {

void SetUpdateRunning(int32_t flag) {
  if (CGSBApp* app = CGSBApp::Get()) app->SetUpdateRunning(flag);
}

}  // namespace

gResult CGSBBackbone::RequestNews() {
  if (transfers_.GetKind() == CLMUTransferManager::kKindQuery) return kResultSuccess;
  SetUpdateRunning(1);
  gCString spec;
  const gResult result = transfers_.BuildCheckRequest(spec);
  if (result != kResultSuccess) return result;
  return transfers_.StartQuery(spec);
}

gResult CGSBBackbone::OnUpdateMessage(uint32_t id, int64_t data) {
  switch (id) {
    case MsgCheckNews:
      return RequestNews();
    case MsgStopTransfer:
      if (transfers_.GetKind() != CLMUTransferManager::kKindQuery) return kResultSuccess;
      SetUpdateRunning(0);
      return transfers_.Stop();
    case MsgCheckDownloads:
      SetUpdateRunning(1);
      return transfers_.RequestUpdateInfo();
    case MsgRunUpdateCommand:
      return RunUpdateCommand(transfers_.GetSession(), static_cast<int32_t>(data));
    case MsgCancelDownload:
      // The heartbeat goes on polling until the session is gone (CLMUTransferManager::IsBusy).
      if (transfers_.GetSession()) transfers_.GetSession()->SetDisposed(1);
      SetUpdateRunning(0);
      return kResultSuccess;
    case MsgUpdateResult:
    case MsgUpdateFailed:
    case MsgDownloadListReady:
    case MsgDownloadDone:
    case MsgDownloadDone2:
      SetUpdateRunning(0);
      return kResultSuccess;
    default:
      return kResultSuccess;
  }
}
