// The update session: its set-up, status lines, header copy, body routing and progress.

#include "app/update_session.h"

#include "app/update_strings.h"
#include "app/update_transfers.h"
#include "foundation/command_messages.h"
#include "foundation/files/file.h"
#include "foundation/files/file_dialogs.h"
#include "foundation/resources/resource_lists_app.h"

namespace {

CLMUHTTPSession* Session(void* user) { return static_cast<CLMUHTTPSession*>(user); }

}  // namespace

CLMUHTTPSession::CLMUHTTPSession() {
  SetReadUntilClose(1);
  // Only the update file is written, to the path the user confirmed.
  SetMemoryUnlessClaimed(1);
  SetVersion(gCString(u"1.0"));
  callbacks.failure = {&OnFailure, this};
  callbacks.headers_received = {&OnHeaders, this};
  callbacks.body_file = {&OnBodyStart, this};
  // The base installs its own entries when the client starts; this one it leaves alone.
  SetEntry(kEntryLookupDone, &OnConnecting, this);
  SetPath(gCString(u"lmu.tmp"));
}

CLMUHTTPSession::~CLMUHTTPSession() { Detach(); }

void CLMUHTTPSession::Detach() {
  SetEntry(kEntryClosing, nullptr, nullptr);
  SetReadUntilClose(0);
  callbacks = CHTTPCallbacks{};
}

gCString CLMUHTTPSession::GetLookupFailedText() { return GetAppString(kUpdateLookupFailedText, 0); }
gCString CLMUHTTPSession::GetStatusErrorText() { return GetAppString(kUpdateStatusErrorText, 0); }
gCString CLMUHTTPSession::GetHeadersText() { return GetAppString(kUpdateHeadersText, 0); }
gCString CLMUHTTPSession::GetConnectingText() { return GetAppString(kUpdateConnectingText, 0); }

bool CLMUHTTPSession::IsUpdateFile(const gCString& type, uint64_t expected, const gCString& content_type) {
  return type.CompareNoCase(gCString(u"update")) == 0 && expected > 0 && content_type.Find(gCString(u"text")) < 0;
}

gResult CLMUHTTPSession::SendStatus(const gCString& text, uint32_t colour) {
  return SendToBackdrop(MsgDownloadStatus, reinterpret_cast<gCCmdTarget*>(const_cast<gCString*>(&text)), colour);
}

// A status the server refused has been read; anything else failed before a reply.
gResult CLMUHTTPSession::OnFailure(CHTTPSession*, void* user) {
  CLMUHTTPSession* self = Session(user);
  return self->GetStatus() != 0 ? self->SendStatus(GetStatusErrorText(), kRed)
                                : self->SendStatus(GetLookupFailedText(), kRed);
}

gResult CLMUHTTPSession::OnConnecting(CTCPSocket*, int32_t, void* user) {
  return Session(user)->SendStatus(GetConnectingText(), kBlack);
}

gResult CLMUHTTPSession::OnHeaders(CHTTPFieldArray& names, CHTTPFieldArray& values, void* user) {
  CLMUHTTPSession* self = Session(user);
  gResult result = self->SendStatus(GetHeadersText(), kBlack);
  if (result != kResultSuccess) return result;
  if ((result = self->CopyHeaders(names, values)) != kResultSuccess) return result;
  self->FindHeader(gCString(u"LMU-type"), self->type_);
  self->FindHeader(gCString(u"LMU-file"), self->file_);
  self->FindHeader(gCString(u"LMU-command"), self->command_);
  if (self->owner_) self->owner_->SetDownloadName(self->file_);
  // Only the update file may be large; a check reply, or anything else a download gets, is text
  // that stays in memory.
  const bool file = !self->GetFileName().IsEmpty() &&
                    IsUpdateFile(self->type_, self->GetExpected(), self->GetContentType());
  self->SetBodyLimit(file ? kDefaultBodyLimit : kMemoryBodyLimit);
  return kResultSuccess;
}

gResult CLMUHTTPSession::CopyHeaders(const CHTTPFieldArray& names, const CHTTPFieldArray& values) {
  header_names_.Free();
  header_values_.Free();
  for (int32_t i = 0; i < names.GetCount(); ++i) {
    if (header_names_.Append(names[i]) != kResultSuccess) return kResultOutOfMemory;
  }
  for (int32_t i = 0; i < values.GetCount(); ++i) {
    if (header_values_.Append(values[i]) != kResultSuccess) return kResultOutOfMemory;
  }
  return kResultSuccess;
}

gResult CLMUHTTPSession::FindHeader(const gCString& name, gCString& value) const {
  if (header_names_.GetCount() != header_values_.GetCount()) return kResultOutOfRange;
  for (int32_t i = 0; i < header_names_.GetCount(); ++i) {
    if (header_names_[i].CompareNoCase(name) == 0) {
      value = header_values_[i];
      return kResultSuccess;
    }
  }
  return kResultGenericFailure;
}

gResult CLMUHTTPSession::OnBodyStart(CHTTPSession*, const gCString&, gCString*, uint64_t expected, gCFile** body_file,
                                     void* user) {
  CLMUHTTPSession* self = Session(user);
  if (!IsUpdateFile(self->type_, expected, self->GetContentType())) return kResultSuccess;
  if (!self->download_path_.IsSet() && self->owner_ &&
      self->owner_->MakeDownloadPath(self->download_path_) != kResultSuccess) {
    // Refused: the session goes at the next poll; what arrives until then stays in memory.
    self->dispose_ = 1;
    self->SetBodyLimit(kMemoryBodyLimit);
    return kResultSuccess;
  }
  auto* file = new gCFile;
  if (!file) return kResultCreateObject;
  const gResult result = OpenFileWithSaveDialog(*file, self->download_path_, nullptr, gCFile::kAccessWrite);
  if (result != kResultSuccess) {
    delete file;
    self->dispose_ = 1;
    self->SetBodyLimit(kMemoryBodyLimit);
    return result == kResultHandled ? kResultSuccess : result;
  }
  *body_file = file;
  self->writing_file_ = 1;
  return kResultSuccess;
}

void CLMUHTTPSession::NoteFinished(int32_t complete) {
  complete_ = complete ? 1 : 0;
  saved_ = complete_ && writing_file_ ? 1 : 0;
}

gResult CLMUHTTPSession::DecodeChunkedBody() {
  gResult result = CHTTPSession::DecodeChunkedBody();
  if (result != kResultSuccess) return result;
  const uint64_t expected = GetExpected();
  if (expected == 0) return kResultSuccess;
  const auto percent = static_cast<int32_t>(GetTransferred() * 100 / expected);
  if (percent == last_percent_) return kResultSuccess;
  // Steps of at least 5 are kept; the ones between, and the last, are sent without moving it.
  if (percent - last_percent_ >= 5 && percent < 100) last_percent_ = percent;
  result = SendToBackdrop(MsgDownloadPercent, this, percent);
  CLMUTransferManager::RefreshBackdrop();
  return result;
}
