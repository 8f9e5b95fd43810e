#pragma once
// CLMUTransferManager: the engine of the update service, one in the core. It owns at most one
// update session at a time, starts the update check (a query) and the download request, polls the
// running transfer from the heartbeat, gives a query kQueryTimeoutMs, hands a finished reply to
// the handler of its kind and reports everything to the panes as messages (command_messages.h,
// 0xFF0F00xx). Replies are data: nothing they carry is ever run.
//
// update_transfers.cpp: starting, polling and dispatching; update_protocol.cpp: the requests and
// the check reply; update_outcome.cpp: a download's outcome and opening what it saved.

#include <cstdint>

#include "app/update_session.h"
#include "foundation/array.h"
#include "foundation/cmd_target.h"
#include "foundation/files/file_ref.h"
#include "foundation/timer.h"
#include "foundation/wide_string.h"

class gCStream;

class CLMUTransferManager : public gCCmdTarget {
 public:
  enum : int32_t { kKindNone = -1, kKindQuery = 1, kKindDownload = 2, kKindFailed = 4, kKindDone = 5 };
  // A query older than this (strictly) has failed.
  static constexpr uint32_t kQueryTimeoutMs = 20000;
  static constexpr uint32_t kGreen = 0xFF008000;
  static constexpr uint32_t kLightRed = 0xFFFF4040;

  CLMUTransferManager() = default;
  // Closes and deletes every session without handling a reply or sending anything.
  ~CLMUTransferManager() override;
  CLMUTransferManager(const CLMUTransferManager&) = delete;
  CLMUTransferManager& operator=(const CLMUTransferManager&) = delete;

  // `spec` is the host, '|' and the target; the query's timer starts when it started.
  gResult StartQuery(const gCString& spec);
  // Asks where to save first when a file was offered; a refusal starts nothing and answers 0.
  gResult StartDownload(const gCString& host, const gCString& target);
  // Retires the current session and starts a new one. 0, kResultCreateObject, or the start's error.
  gResult StartTransfer(const gCString& host, const gCString& target, const gCString& local_name);
  // Closes the running transfer without its close handling, then polls twice.
  gResult Stop();
  // The heartbeat's work: the query's time-out, the session's poll, and deleting retired and
  // disposed sessions.
  void Poll();
  // MsgUpdateFailed with the kind; kind failed once it was delivered.
  gResult ReportTransferFailure();
  // The finished reply of the current session, by kind.
  gResult HandleReply();
  // Documents folder + the offered name cut to a safe base name, confirmed in the save dialog.
  // 0 (the path unchanged without a name), kResultCreateObject without a documents folder,
  // kResultReadWrite when it does not exist, or the dialog's answer.
  gResult MakeDownloadPath(gCFRef& path);
  void SetDownloadName(const gCString& name) { download_name_ = name; }

  // --- The protocol (update_protocol.cpp).
  // Version text, language, application name, build string, platform. 0; kResultGenericFailure
  // when a version file, the language, the version or the name is missing; a read error.
  gResult GetVersionStrings(gCString& version, gCString& language, gCString& app_name, gCString& build,
                            gCString& platform);
  // The update check's "host|target?query" from the settings.
  gResult BuildCheckRequest(gCString& spec);
  // Builds the download request from the settings and starts it; 0 unless the version strings fail.
  gResult RequestUpdateInfo();

  // --- A download's outcome (update_outcome.cpp).
  gResult HandleDownloadReply();
  gResult ReportDownloadDone(gCStream* body);
  gResult ReportServerFailure();
  gResult ReportTextReply(const gCString& detail);

  // The texts of the lines and the notice box (the application's string table).
  static gCString GetText(uint32_t id);
  // Refreshes the main window's backdrop, when there is one.
  static void RefreshBackdrop();

  int32_t GetKind() const { return kind_; }
  void SetKind(int32_t kind) { kind_ = kind; }
  CLMUHTTPSession* GetSession() const { return session_; }
  const gCString& GetDownloadName() const { return download_name_; }
  int32_t GetRetiredCount() const { return retired_.GetCount(); }
  // Whether a transfer still needs polling.
  bool IsBusy() const;

 private:
  static gResult OnSessionState(CHTTPSession* session);
  static gResult OnTransferFinished(CHTTPSession* session, const gCString& folder, const gCString& file_name,
                                    int32_t complete, uint32_t transferred, void* user);
  static gResult OnBodyCut(CHTTPSession* session, void* user);
  gResult ShowNotice();
  void TimeOutQuery();
  static void DeleteSession(CLMUHTTPSession* session);

  int32_t kind_ = kKindNone;
  int32_t closing_ = 0;
  CTimer timer_;
  CLMUHTTPSession* session_ = nullptr;
  CArrayT<CLMUHTTPSession*> retired_;
  gCString download_name_;
};

// Reads a finished check reply from `body` and publishes it (MsgUpdateResult; MsgUpdateFileOffered
// when the reply offered a file). 0; kResultReadWrite for a reply that is too long or lacks its
// parts; a send's answer.
gResult ParseUpdateReply(CLMUTransferManager* manager, gCStream* body);
// Opens the folder of the session's saved download in the file manager: 0, kResultFileNotFound
// without a whole saved download, or the launcher's failure. Nothing the server sent is run.
gResult RunUpdateCommand(CLMUHTTPSession* session, int32_t quit);
// The offered file name as a safe base name: after the last '/' or '\', no leading dots or
// blanks, no control characters or '/\:*?"<>|', at most kMaxDownloadName units; "download" when
// nothing is left.
gCString SafeDownloadName(const gCString& offered);
inline constexpr int32_t kMaxDownloadName = 100;
