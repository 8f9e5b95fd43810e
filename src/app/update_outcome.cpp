// A download's outcome: the file arrived, or the server explained why not, shown as lines in the
// download pane. And opening what was saved: the folder in the file manager, nothing else. The
// server's "LMU-command" is never run, expanded or passed on: over plain HTTP nothing proves who
// sent it.

#include <string>

#include "app/update_strings.h"
#include "app/update_transfers.h"
#include "foundation/command_messages.h"
#include "foundation/files/file_system.h"
#include "foundation/stream.h"
#include "host/launch.h"

namespace {

const gCString kBlanks(u"\t \n\r");

// Passes a string's address in the parameter meant for a sender, so the receiver of these messages
// must read it as a gCString. The string has to outlive the send, which is why callers keep it in
// a local variable.
gCCmdTarget* TextSender(const gCString& text) {
  return reinterpret_cast<gCCmdTarget*>(const_cast<gCString*>(&text));
}

// A launcher's answer as a result code.
constexpr struct {
  host::LaunchStatus status;
  gResult result;
} kLaunchResults[] = {
    {host::LaunchStatus::kLaunched, kResultSuccess},
    {host::LaunchStatus::kTargetMissing, kResultFileNotFound},
    {host::LaunchStatus::kNoHandler, kResultBadParameter},
    {host::LaunchStatus::kOutOfMemory, kResultOutOfMemory},
    {host::LaunchStatus::kFailed, kResultDamaged},
};

gResult LaunchResult(host::LaunchStatus status) {
  // A status without a row falls through to kResultDamaged.
  for (const auto& row : kLaunchResults) {
    if (row.status == status) return row.result;
  }
  return kResultDamaged;
}

bool IsUnsafeNameChar(char16_t c) {
  return c < 0x20 || c == 0x7F || gCString(u"/\\:*?\"<>|").FindChar(c) >= 0;
}

}  // namespace

// Reduces an offered name to one path component: what follows the last slash or backslash, without
// the characters IsUnsafeNameChar names. "x/.b:c.txt" becomes "bc.txt", and a name with nothing
// left becomes "download".
gCString SafeDownloadName(const gCString& offered) {
  int32_t start = 0;
  for (int32_t i = 0; i < offered.GetLength(); ++i) {
    if (offered.GetChar(i) == u'/' || offered.GetChar(i) == u'\\') start = i + 1;
  }
  gCString name;
  for (int32_t i = start; i < offered.GetLength(); ++i) {
    const char16_t c = offered.GetChar(i);
    if (IsUnsafeNameChar(c)) continue;
    // Tests the name built so far, so a whole run of leading dots and blanks goes, while a dot
    // further on stays. ".." leaves nothing.
    if (name.IsEmpty() && (c == u'.' || c == u' ')) continue;
    name.AppendChar(c);
  }
  if (name.GetLength() > kMaxDownloadName) {
    // The limit counts UTF-16 units; when the cut would split a pair, its first half goes too and
    // the name ends one unit shorter.
    int32_t cut = kMaxDownloadName;
    // A surrogate pair stays whole.
    if (name.GetChar(cut - 1) >= 0xD800 && name.GetChar(cut - 1) <= 0xDBFF) --cut;
    name = name.Left(cut);
  }
  return name.IsEmpty() ? gCString(u"download") : name;
}

// The core hears whether the download arrived or failed before any line is sent to the pane.
// Without a session there is nothing to report, and that counts as success.
gResult CLMUTransferManager::HandleDownloadReply() {
  CLMUHTTPSession* session = session_;
  if (!session) return kResultSuccess;
  const gCString& type = session->GetContentType();
  if (session->IsComplete()) {
    if (session->HasSavedDownload()) {
      SendToCore(MsgDownloadReceived, this, 0);
      return ReportDownloadDone(&session->GetBodyMemory());
    }
    // A whole reply that was not the update file: a text, or something it may not write.
    SendToCore(MsgDownloadProblem, this, 0);
    return ReportServerFailure();
  }
  SendToCore(MsgDownloadProblem, this, 0);
  // Reached only for an incomplete reply. The detail shown comes from GetText, not from the
  // reply's body.
  if (type.Left(4) == gCString(u"text")) return ReportTextReply(GetText(kUpdateTextReplyDetailText));
  return ReportServerFailure();
}

gResult CLMUTransferManager::ReportDownloadDone(gCStream* body) {
  const gCString done = GetText(kUpdateDoneText);
  gResult result = SendToBackdrop(MsgDownloadStatus, TextSender(done), CLMUHTTPSession::kBlack);
  if (result != kResultSuccess) return result;
  // The receiver gets the stream itself, so it is put back to the start first.
  body->Rewind();
  return SendToCore(MsgDownloadListReady, this, PointerToMessageData(body));
}

gResult CLMUTransferManager::ReportServerFailure() {
  // Without a session the type stays "-1", which leads to the red failure lines, and the reason
  // falls back to the default text.
  gCString reason, type_text(u"-1");
  if (!session_ || session_->FindHeader(gCString(u"LMU-FailReason"), reason) != kResultSuccess)
    reason = GetText(kUpdateDefaultReasonText);
  if (session_) session_->FindHeader(gCString(u"LMU-FailType"), type_text);
  const int32_t fail_type = type_text.Trimmed(kBlanks).ToInt();
  gResult result = kResultSuccess;
  // Type 2 shows the reason alone, in green, after a refresh; every other type gets the failure
  // line, the reason and a message in red.
  if (fail_type == 2) {
    SendToBackdrop(MsgDownloadRefresh, this, 0);
    result = SendToBackdrop(MsgDownloadStatus, TextSender(reason), kGreen);
  } else {
    const gCString failure = GetText(kUpdateFailureText), message = GetText(kUpdateFailureMessageText);
    result = SendToBackdrop(MsgDownloadStatus, TextSender(failure), CLMUHTTPSession::kRed);
    // Each line is sent only if the one before it succeeded, and the first error is returned
    // before the core is told that the download is done.
    if (result == kResultSuccess) result = SendToBackdrop(MsgDownloadStatus, TextSender(reason), CLMUHTTPSession::kRed);
    if (result == kResultSuccess) result = SendToBackdrop(MsgDownloadMessage, TextSender(message), CLMUHTTPSession::kRed);
  }
  if (result != kResultSuccess) return result;
  SendToCore(MsgDownloadDone, this, fail_type);
  return kResultSuccess;
}

gResult CLMUTransferManager::ReportTextReply(const gCString& detail) {
  gCString quoted(u"\"");
  // Trimmed before the closing quote is added, so the quotes sit directly against the text.
  quoted.Append(detail.Trimmed(kBlanks));
  quoted.AppendChar(u'"');
  const gCString first = GetText(kUpdateTextReplyText), message = GetText(kUpdateTextReplyMessageText);
  gResult result = SendToBackdrop(MsgDownloadStatus, TextSender(first), CLMUHTTPSession::kRed);
  if (result == kResultSuccess) result = SendToBackdrop(MsgDownloadStatus, TextSender(quoted), kLightRed);
  if (result == kResultSuccess) result = SendToBackdrop(MsgDownloadMessage, TextSender(message), CLMUHTTPSession::kRed);
  if (result != kResultSuccess) return result;
  SendToCore(MsgDownloadDone2, this, 0);
  return kResultSuccess;
}

// Nothing is installed, so the quit flag asks nothing of the application.
gResult RunUpdateCommand(CLMUHTTPSession* session, int32_t) {
  // The session is tested first because the later conditions use it; the file must still exist
  // even though only its folder is opened.
  if (!session || !session->HasSavedDownload() || !session->GetDownloadPath().IsSet() ||
      !FileExists(session->GetDownloadPath()))
    return kResultFileNotFound;
  gCFolderRef folder;
  const gResult result = session->GetDownloadPath().GetFolderRef(folder);
  if (result != kResultSuccess) return result;
  const gCString path = folder.GetPath();
  const int32_t bytes = path.GetUtf8Length();
  // One byte more than the path needs, matching the size given to CopyUtf8To; the resize then
  // removes it. A path of 10 bytes uses a buffer of 11 and is passed on as 10.
  std::string utf8(static_cast<size_t>(bytes) + 1, '\0');
  path.CopyUtf8To(utf8.data(), bytes + 1);
  utf8.resize(static_cast<size_t>(bytes));
  return LaunchResult(host::GetLauncher().Open(utf8, std::string()));
}
