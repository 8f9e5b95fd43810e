/*
 * Drives an HTTP session from its socket events and from regular polling. Received blocks are
 * added to one buffer, which goes to the request handler in the server role and to the response or
 * chunk parser in the client role. PollSession checks the timeouts and sends the queue, and each
 * successful send in the server role makes room for the next body block. However a session ends,
 * done_ is set; the body file is kept only if the body was complete and discarded otherwise, and
 * the owner learns the outcome through state changes and callbacks.
 */
#include "platform/net/http_session.h"

#include "foundation/error_report.h"
#include "host/clock.h"

namespace {

CHTTPSession* Session(void* user) { return static_cast<CHTTPSession*>(user); }

// The cast is valid only if the listening socket creates its accepted sockets as CHTTPSession
// objects.
gResult EntryAccepted(CTCPSocket* accepted, int32_t, void* user) {
  return CHTTPSession::OnAccepted(static_cast<CHTTPSession*>(accepted), Session(user));
}
gResult EntryConnected(CTCPSocket*, int32_t, void* user) { return Session(user)->OnConnect(); }
gResult EntryWaiting(CTCPSocket*, int32_t, void* user) { return Session(user)->Accept(); }
gResult EntryReadable(CTCPSocket*, int32_t, void* user) { return Session(user)->OnReceive(); }
gResult EntryClosing(CTCPSocket*, int32_t, void* user) { return Session(user)->OnClosed(); }
gResult EntryLookupFailed(CTCPSocket*, int32_t, void* user) { return Session(user)->OnLookupFailed(); }

// A callback that is not set counts as success. The owner's user pointer is passed as the last
// argument.
template <class Callback, class... Args>
gResult CallUser(const Callback& callback, Args... args) {
  return callback.function ? callback.function(args..., callback.user) : kResultSuccess;
}

}  // namespace

CHTTPSession::CHTTPSession() { version_.SetAscii("1.1"); }

CHTTPSession::~CHTTPSession() {
  // The entries go first, so that closing does not run OnClosed and the owner's callbacks on a
  // session being destroyed.
  for (int32_t i = 0; i < kEntryCount; ++i) SetEntry(i, nullptr, nullptr);
  Close();
  DeleteBodyFile();
}

void CHTTPSession::SetTransport(CHTTPTransport* transport) {
  // Null selects the session's own socket transport, so transport_ can be used without a check
  // afterwards.
  transport_ = transport ? transport : &socket_transport_;
}

void CHTTPSession::InstallSocketEntries() {
  SetEntry(kEntrySpare0, nullptr, this);
  SetEntry(kEntrySpare1, nullptr, this);
  SetEntry(kEntryAccepted, &EntryAccepted, this);
  SetEntry(kEntryConnected, &EntryConnected, this);
  SetEntry(kEntryWaiting, &EntryWaiting, this);
  SetEntry(kEntryReadable, &EntryReadable, this);
  // No entry for writable: PollSession asks the transport itself before it sends.
  SetEntry(kEntryWritable, nullptr, this);
  SetEntry(kEntryClosing, &EntryClosing, this);
  // A failed lookup ends the session like a failed connect, so no owner waits in vain.
  SetEntry(kEntryLookupFailed, &EntryLookupFailed, this);
  started_ms_ = last_activity_ms_ = host::GetClock().Milliseconds();
}

// The new state is in place before the owner is told. An error from the callback is reported but
// does not undo the change.
void CHTTPSession::ChangeState(int32_t state) {
  CTCPSocket::SetState(state);
  if (!callbacks.state_change) return;
  const gResult result = callbacks.state_change(this);
  if (result != kResultSuccess)
    ReportError(result, "HTTP session failed state change callback - CHTTPSession::ChangeState");
}

gResult CHTTPSession::PollSession() {
  gResult result = Poll();
  if (result != kResultSuccess) return result;
  const uint32_t now = host::GetClock().Milliseconds();
  if (!done_ && (client_ || server_)) {
    const int32_t state = GetState();
    // A timeout of 0 is switched off. Connecting is measured from the start of the session,
    // silence from the last data received or sent.
    if (connect_timeout_ms_ && (state == kStateIdle || state == kStateConnecting) &&
        now - started_ms_ >= connect_timeout_ms_)
      return TimeOut();
    if (silence_timeout_ms_ && state == kStateConnected && now - last_activity_ms_ >= silence_timeout_ms_)
      return TimeOut();
  }
  if (!transport_->IsWritable() || done_ || send_queue_.GetCount() == 0) return kResultSuccess;
  int32_t count = send_queue_.GetCount();
  result = transport_->Send(count, send_queue_);
  // The transport could not take data just now, so the session stays alive and a later poll tries
  // again.
  if (result == kResultNetwork) return kResultSuccess;
  if (result != kResultSuccess) {
    result = CallUser(callbacks.incomplete, this);
    if (result != kResultSuccess) return result;
    done_ = 1;
    return kResultSuccess;
  }
  // Sending counts as activity too, so a long answer to a peer that sends nothing does not run
  // into the silence timeout.
  last_activity_ms_ = now;
  return server_ ? SendNextBodyBlock() : kResultSuccess;
}

gResult CHTTPSession::TimeOut() {
  done_ = 1;
  body_failed_ = true;
  const bool had_head = headers_received_ != 0;
  DeleteBodyFile();
  CloseQuietly();
  // A session that already had its head lost a body, so it ends as closed with an error and
  // reports incomplete; without a head it failed as a whole.
  ChangeState(had_head ? kStateClosedError : kStateFailed);
  if (had_head) {
    CallUser(callbacks.incomplete, this);
  } else {
    CallUser(callbacks.failure, this);
  }
  return kResultNetwork;
}

// Keeps OnClosed from acting on a close the session makes itself. The caller picks the state and
// the callback; otherwise the owner could be told twice.
void CHTTPSession::CloseQuietly() {
  quiet_close_ = true;
  Close();
  quiet_close_ = false;
}

void CHTTPSession::DeleteBodyFile() {
  // A body that did not end whole never takes the file's place.
  if (body_file_) body_file_->Discard();
  delete body_file_;
  body_file_ = nullptr;
}

// Closes the file explicitly, because a write error would go unnoticed in the delete. The pointer
// is cleared, so the second call through SessionHook does nothing.
void CHTTPSession::KeepBodyFile() {
  if (body_file_) {
    const gResult result = body_file_->Close();
    if (result != kResultSuccess) ReportError(result, "The downloaded file could not be written.");
  }
  delete body_file_;
  body_file_ = nullptr;
}

// Ends the session over a bad body and hands the code back, so a caller can return it directly.
// OnReceive sees body_failed_ and does not report the failure again.
gResult CHTTPSession::FailBody(gResult code) {
  done_ = 1;
  body_failed_ = true;
  DeleteBodyFile();
  CloseQuietly();
  ChangeState(kStateClosedError);
  CallUser(callbacks.incomplete, this);
  return code;
}

// Progress goes out in thousandths, and only when the figure changes: 512 of 4096 gives 125. The
// last block gives 1000. A value whose callback failed is not remembered, so it can be reported
// again.
gResult CHTTPSession::ReportProgress(uint64_t done, uint64_t total, bool last) {
  if (!callbacks.progress.function || total == 0) return kResultSuccess;
  const int32_t per_mille = last ? 1000 : static_cast<int32_t>(done >= total ? 1000 : done * 1000 / total);
  if (per_mille == last_progress_) return kResultSuccess;
  const gResult result = callbacks.progress.function(this, per_mille, callbacks.progress.user);
  if (result != kResultSuccess) return result;
  last_progress_ = per_mille;
  return kResultSuccess;
}

gResult CHTTPSession::OnConnect() {
  // Only a failed connect needs work here.
  if (GetState() != kStateFailed) return kResultSuccess;
  done_ = 1;
  return CallUser(callbacks.failure, this);
}

gResult CHTTPSession::OnLookupFailed() {
  done_ = 1;
  return CallUser(callbacks.failure, this);
}

gResult CHTTPSession::OnReceive() {
  CMemBlockT<uint8_t> block(kReadSize + 2, 1);
  if (block.GetCount() == 0) return kResultOutOfMemory;
  int32_t count = kReadSize;
  const gResult received = transport_->Receive(count, block);
  if (received != kResultSuccess) return received;
  // A count above what was asked for is taken as no data, so the block is not read past its end.
  if (count > kReadSize) count = 0;
  if (callbacks.raw_data) callbacks.raw_data(this, block.GetData(), count);
  if (count == 0) return kResultSuccess;
  last_activity_ms_ = host::GetClock().Milliseconds();
  // A session that has ended takes no more data.
  if (done_ && (body_failed_ || !body_phase_)) return kResultSuccess;
  // New data goes to the end, wherever earlier reading left the position.
  gResult result = receive_buffer_.SeekToEnd();
  if (result == kResultSuccess) result = receive_buffer_.WriteData(block.GetData(), count);
  if (result != kResultSuccess) return result;

  if (server_) return HandleRequest();
  if (body_phase_) return DecodeChunkedBody();
  result = ParseResponse();
  // With body_failed_ set, the session has already been closed and the owner told.
  if (result == kResultSuccess || body_failed_) return result;
  // An unreadable response ends the session at once: nothing more is read from it.
  done_ = 1;
  body_failed_ = true;
  DeleteBodyFile();
  CloseQuietly();
  ChangeState(kStateFailed);
  if (!callbacks.failure.function) return result;
  return callbacks.failure.function(this, callbacks.failure.user);
}

gResult CHTTPSession::OnClosed() {
  if (quiet_close_) return kResultSuccess;
  done_ = 1;
  if (!headers_received_) {
    ChangeState(kStateFailed);
    return kResultSuccess;
  }
  if (body_failed_) {
    DeleteBodyFile();
    ChangeState(kStateClosedError);
    return kResultSuccess;
  }
  // Complete: the announced length arrived, the last chunk came, or (no length given) the close
  // ends the body. Reading until the close does not make a short body complete.
  const bool complete = chunked_ ? last_chunk_ : (!length_known_ || transferred_ >= expected_);
  if (!complete) {
    DeleteBodyFile();
    ChangeState(kStateClosedError);
    return CallUser(callbacks.incomplete, this);
  }
  // The file is closed before the state changes, so an owner that reacts to the new state finds it
  // finished.
  KeepBodyFile();
  ChangeState(kStateClosed);
  if (client_ && callbacks.download_finished.function) {
    const gResult result = SessionHook();
    if (result != kResultSuccess) ReportError(result, "Download finished callback failed.");
  }
  return kResultSuccess;
}

gResult CHTTPSession::SessionHook() {
  KeepBodyFile();
  done_ = 1;
  if (client_ && callbacks.download_finished.function && !finished_reported_) {
    // Set before the call, so the owner is told once even if the callback leads back here.
    finished_reported_ = 1;
    const int32_t complete = chunked_ ? (last_chunk_ ? 1 : 0) : (!length_known_ || transferred_ >= expected_ ? 1 : 0);
    const gResult result =
        callbacks.download_finished.function(this, folder_, file_name_, complete, static_cast<uint32_t>(transferred_),
                                             callbacks.download_finished.user);
    if (result != kResultSuccess) ReportError(result, "Download finished callback failed.");
  }
  return kResultSuccess;
}

gResult CHTTPSession::OnAccepted(CHTTPSession* accepted, CHTTPSession* listening) {
  // Only an owner that takes the new session through the accept callback can poll it; without
  // one it is refused, which stops the accept.
  if (!listening->callbacks.accept) {
    delete accepted;
    return kResultHandled;
  }
  gResult result = listening->callbacks.accept(listening, accepted);
  if (result != kResultSuccess) {
    // Until the callback accepts it, the new session belongs to this method, which deletes it on
    // refusal.
    delete accepted;
    return result;
  }
  // Copied after the accept callback, so these members replace what it set on the new session.
  // Others, such as raw_data and response_headers, stay as it left them.
  CHTTPCallbacks& to = accepted->callbacks;
  const CHTTPCallbacks& from = listening->callbacks;
  to.request = from.request;
  to.raw_request = from.raw_request;
  to.memory_body = from.memory_body;
  to.progress = from.progress;
  to.body_file = from.body_file;
  to.download_finished = from.download_finished;
  to.failure = from.failure;
  to.incomplete = from.incomplete;
  to.accept = from.accept;
  to.start = from.start;
  to.state_change = from.state_change;
  accepted->SetTimeouts(listening->connect_timeout_ms_, listening->silence_timeout_ms_);
  accepted->SetBodyLimit(listening->body_limit_);
  return accepted->StartWithAddress(0, 0, 0, gCString(), gCString(), gCString(), 0);
}

// Replaces the queue with the UTF-8 form of the text. The copy writes a terminating NUL, so one
// byte more is reserved and then cut off, or it would be sent along.
gResult CHTTPSession::QueueText(const gCString& text) {
  const int32_t bytes = text.GetUtf8Length();
  if (!send_queue_.Resize(bytes + 1, 1)) return kResultOutOfMemory;
  text.CopyUtf8To(reinterpret_cast<char*>(send_queue_.GetData()), bytes + 1);
  send_queue_.Resize(bytes, 0);
  return kResultSuccess;
}
