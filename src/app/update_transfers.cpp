// The transfer manager: starting, polling, timing out and dispatching update transfers.

#include "app/update_transfers.h"

#include "app/update_strings.h"
#include "foundation/command_messages.h"
#include "foundation/files/file_dialogs.h"
#include "foundation/files/file_system.h"
#include "foundation/keep_ticking.h"
#include "foundation/resources/resource_lists_app.h"
#include "host/clock.h"
#include "host/host.h"
#include "platform/win_window.h"
#include "widgets/backdrop.h"

namespace {

// How long a running transfer keeps the heartbeat coming without news.
constexpr uint32_t kTickRequestMs = 250;

// The request lapses by itself, so Poll renews it for as long as there is work.
void AskForTicks() { KeepTickingUntil(host::GetClock().Milliseconds() + kTickRequestMs); }

// The root backdrop, when the backdrop target is one.
CBackdrop* RootBackdrop() { return dynamic_cast<CBackdrop*>(gCCmdTarget::GetBackdropTarget()); }

// The unchecked cast holds because the manager installs its callbacks only on CLMUHTTPSession
// objects.
CLMUTransferManager* Owner(CHTTPSession* session) {
  return static_cast<CLMUHTTPSession*>(session)->GetOwner();
}

}  // namespace

CLMUTransferManager::~CLMUTransferManager() {
  // Set before the sessions go, so a callback that still runs returns without acting on a
  // half-destroyed manager.
  closing_ = 1;
  DeleteSession(session_);
  session_ = nullptr;
  for (int32_t i = 0; i < retired_.GetCount(); ++i) DeleteSession(retired_[i]);
  retired_.Free();
}

gCString CLMUTransferManager::GetText(uint32_t id) { return GetAppString(id, 0); }

void CLMUTransferManager::RefreshBackdrop() {
  if (CBackdrop* backdrop = RootBackdrop()) backdrop->Refresh();
}

// The manager owns its sessions; a caller must clear or remove its own pointer afterwards. Null is
// accepted.
void CLMUTransferManager::DeleteSession(CLMUHTTPSession* session) {
  if (!session) return;
  session->Detach();
  delete session;
}

// A finished session marked for disposal still counts as busy, since it needs one more poll to be
// deleted.
bool CLMUTransferManager::IsBusy() const {
  return retired_.GetCount() > 0 || (session_ && (!session_->IsDone() || session_->IsDisposed()));
}

gResult CLMUTransferManager::StartQuery(const gCString& spec) {
  gCString host, target;
  spec.SplitFirst(host, target, gCString(u"|"));
  // The callbacks choose their handling by kind_, so it is set before the transfer can raise any.
  kind_ = kKindQuery;
  const gResult result = StartTransfer(host, target, gCString());
  if (result == kResultSuccess) timer_.Restart();
  return result;
}

gResult CLMUTransferManager::StartTransfer(const gCString& host, const gCString& target, const gCString& local_name) {
  if (session_) {
    // The old session is retired, not deleted, because a new transfer may be started from inside
    // one of its callbacks. Poll deletes it later, and until then its events are ignored for not
    // coming from session_.
    if (retired_.Append(session_) != kResultSuccess) return kResultCreateObject;
    session_ = nullptr;
  }
  // The core may supply a session by writing through this pointer; otherwise one is made here.
  // Either way the manager deletes it.
  QueryCore(MsgSupplySession, this, PointerToMessageData(&session_));
  if (!session_) session_ = new CLMUHTTPSession;
  if (!session_) return kResultCreateObject;
  session_->SetOwner(this);
  session_->callbacks.state_change = &OnSessionState;
  session_->callbacks.download_finished = {&OnTransferFinished, this};
  session_->callbacks.incomplete = {&OnBodyCut, this};
  AskForTicks();
  const gResult result = session_->StartClient(1, host, target, gCString(), local_name, 0);
  // A session that never started would wait for nothing.
  if (result != kResultSuccess) session_->SetDisposed(1);
  return result;
}

gResult CLMUTransferManager::StartDownload(const gCString& host, const gCString& target) {
  const gCString start_text = GetText(kUpdateDownloadStartText);
  gCFRef path;
  // With a known name the user is asked before anything is sent, and declining counts as success.
  // Without one, the session asks once the headers have named the file.
  if (!download_name_.IsEmpty() && (MakeDownloadPath(path) != kResultSuccess || !path.IsSet())) {
    if (session_) session_->SetDisposed(1);
    return kResultSuccess;
  }
  kind_ = kKindDownload;
  // The text travels disguised as a command target, so the receiver must cast it back, and only
  // during this call.
  gResult result = SendToBackdrop(MsgDownloadStatus, reinterpret_cast<gCCmdTarget*>(const_cast<gCString*>(&start_text)),
                                  CLMUHTTPSession::kBlack);
  if (result != kResultSuccess) return result;
  if ((result = StartTransfer(host, target, gCString(u"lmu.tmp"))) != kResultSuccess) return result;
  // StartTransfer creates the session, so the path can only be set now; once set, the session does
  // not ask again.
  if (path.IsSet()) session_->SetDownloadPath(path);
  return kResultSuccess;
}

gResult CLMUTransferManager::MakeDownloadPath(gCFRef& path) {
  // Success with an unset path means there was no name to propose, so callers that need a path
  // test IsSet too.
  if (download_name_.IsEmpty()) return kResultSuccess;
  gCFolderRef folder;
  gResult result = GetDocumentsFolder(folder);
  if (result != kResultSuccess) return result;
  if (!folder.Exists()) return kResultReadWrite;
  gCFPath proposal;
  if ((result = folder.MakeFilePath(SafeDownloadName(download_name_), proposal)) != kResultSuccess) return result;
  path = proposal;
  return AskSaveFileRef(path, nullptr);
}

gResult CLMUTransferManager::Stop() {
  if (session_) {
    // Cleared before Close so that the close handling does not run. If Close fails, the session
    // stays and is not marked for disposal.
    session_->SetEntry(CTCPSocket::kEntryClosing, nullptr, nullptr);
    const gResult result = session_->Close();
    if (result != kResultSuccess) return result;
    // Closed without its close handling it would never end: it goes at the poll below.
    session_->SetDisposed(1);
  }
  Poll();
  Poll();
  return kResultSuccess;
}

void CLMUTransferManager::TimeOutQuery() {
  // Leaving the query kind first keeps a nested or later poll from timing out the same check
  // twice.
  kind_ = kKindFailed;
  CBackdrop* backdrop = RootBackdrop();
  // The earlier state is saved and put back, since refreshing may already have been suspended by
  // someone else.
  const int32_t suspended = backdrop ? backdrop->IsRefreshSuspended() : 0;
  if (backdrop) backdrop->SetRefreshSuspended(1);
  SendToCore(MsgUpdateFailed, this, 0);
  if (session_) session_->Close();
  // The failure may have closed the program's window and its backdrop with it.
  backdrop = RootBackdrop();
  if (backdrop) {
    backdrop->SetRefreshSuspended(suspended);
    backdrop->Refresh();
  }
}

void CLMUTransferManager::Poll() {
  if (kind_ == kKindQuery && timer_.GetElapsedMilliseconds() > kQueryTimeoutMs) TimeOutQuery();
  if (session_) {
    session_->PollSession();
    // PollSession runs callbacks that can start another transfer, so session_ is read again here.
    if (session_ && session_->IsDisposed()) {
      DeleteSession(session_);
      session_ = nullptr;
    }
  }
  while (retired_.GetCount() > 0) {
    DeleteSession(retired_[0]);
    retired_.RemoveAt(0);
  }
  // A check also needs the heartbeat for its time-out.
  if (IsBusy() || kind_ == kKindQuery) AskForTicks();
}

gResult CLMUTransferManager::OnSessionState(CHTTPSession* session) {
  CLMUTransferManager* self = Owner(session);
  if (!self || self->closing_ || static_cast<CLMUHTTPSession*>(session) != self->session_) return kResultSuccess;
  const int32_t state = session->GetState();
  // A download whose body was cut gets its outcome from OnBodyCut instead.
  const bool cut_download =
      state == CTCPSocket::kStateClosedError && session->HasHeaders() && self->kind_ == kKindDownload;
  // A download that ends in error before its headers is reported here, after them by OnBodyCut; a
  // check is reported here in both cases.
  if (state == CTCPSocket::kStateFailed || (state == CTCPSocket::kStateClosedError && !cut_download))
    return self->ReportTransferFailure();
  return kResultSuccess;
}

gResult CLMUTransferManager::ReportTransferFailure() {
  // The message carries the kind that failed, so kind_ changes only afterwards, and only if the
  // core took the message.
  const gResult result = SendToCore(MsgUpdateFailed, this, kind_);
  if (result == kResultSuccess) kind_ = kKindFailed;
  return result;
}

gResult CLMUTransferManager::OnTransferFinished(CHTTPSession* session, const gCString&, const gCString&,
                                                int32_t complete, uint32_t, void* user) {
  auto* self = static_cast<CLMUTransferManager*>(user);
  auto* update = static_cast<CLMUHTTPSession*>(session);
  // Recorded before the test below, so even a retired session knows whether its body was whole.
  update->NoteFinished(complete);
  if (self->closing_ || update != self->session_) return kResultSuccess;
  const gResult result = self->HandleReply();
  if (result != kResultSuccess) return result;
  RefreshBackdrop();
  return kResultSuccess;
}

gResult CLMUTransferManager::OnBodyCut(CHTTPSession* session, void* user) {
  auto* self = static_cast<CLMUTransferManager*>(user);
  auto* update = static_cast<CLMUHTTPSession*>(session);
  if (self->closing_ || update != self->session_ || !session->HasHeaders()) return kResultSuccess;
  update->NoteFinished(0);
  // A cut check reply needs nothing more here, because OnSessionState reports it.
  if (self->kind_ != kKindDownload) return kResultSuccess;
  const gResult result = self->HandleDownloadReply();
  RefreshBackdrop();
  return result;
}

// ParseUpdateReply can still fail after setting the kind to done, when the file offer is refused;
// testing the kind again keeps a delivered result from being reported as a failed check. A reply
// in any kind but query or download just shows the notice.
gResult CLMUTransferManager::HandleReply() {
  switch (kind_) {
    case kKindQuery: {
      // A reply that does not read fails now rather than at the query's time-out.
      if (ParseUpdateReply(this, &session_->GetBodyMemory()) != kResultSuccess && kind_ == kKindQuery)
        return ReportTransferFailure();
      return kResultSuccess;
    }
    case kKindDownload:
      return HandleDownloadReply();
    default:
      return ShowNotice();
  }
}

gResult CLMUTransferManager::ShowNotice() {
  const gCString text = GetText(kUpdateNoticeText), caption = GetText(kUpdateNoticeCaption);
  // Pointer and length are passed together, so the copies do not depend on a terminator.
  host::GetBackend().MessageBox(MainNativeWindow(), std::u16string(text.GetText(), static_cast<size_t>(text.GetLength())),
                                std::u16string(caption.GetText(), static_cast<size_t>(caption.GetLength())), host::kMbOk);
  return kResultSuccess;
}
