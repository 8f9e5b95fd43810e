#pragma once
// CLMUHTTPSession: the HTTP session of one update transfer. HTTP/1.0, read until the server
// closes; the base's strict reading, time-outs and body limits stay. It turns the client's events
// into status lines for the download pane, reports download progress in steps, keeps the reply's
// header lines with the three update headers picked out, and writes a download's body to the file
// the user confirmed only when the reply says it is the update file; every other body stays in
// memory (at most kMemoryBodyLimit). Nothing a header says is ever run.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/files/file_ref.h"
#include "foundation/wide_string.h"
#include "platform/net/http_session.h"

class CLMUTransferManager;

class CLMUHTTPSession : public CHTTPSession {
 public:
  // A check reply, or a download reply that is not the update file.
  static constexpr uint64_t kMemoryBodyLimit = uint64_t{1} << 20;
  // Status-line colours.
  static constexpr uint32_t kBlack = 0xFF000000;
  static constexpr uint32_t kRed = 0xFFFF0000;

  CLMUHTTPSession();
  ~CLMUHTTPSession() override;

  // The base's body step, then a progress message when the percentage moved.
  gResult DecodeChunkedBody() override;

  // The value of the first header of that name, any case: 0 (copied into `value`), 1 when none
  // has it (`value` untouched), kResultOutOfRange when the name and value lists differ in length.
  gResult FindHeader(const gCString& name, gCString& value) const;
  gCString GetFileHeader() const { return file_; }

  void SetOwner(CLMUTransferManager* owner) { owner_ = owner; }
  CLMUTransferManager* GetOwner() const { return owner_; }
  int32_t IsDisposed() const { return dispose_; }
  void SetDisposed(int32_t flag) { dispose_ = flag; }
  gCFRef& GetDownloadPath() { return download_path_; }
  void SetDownloadPath(const gCFRef& path) { download_path_ = path; }
  const gCString& GetTypeHeader() const { return type_; }
  // The "LMU-command" text: kept for what it says, never executed.
  const gCString& GetCommand() const { return command_; }
  // The body went whole into the download path (the file then holds it).
  int32_t HasSavedDownload() const { return saved_; }
  // The reply ended; `complete` as the base tells it.
  void NoteFinished(int32_t complete);
  // The reply's body arrived whole (as NoteFinished was told).
  int32_t IsComplete() const { return complete_; }
  // Detaches the close handling and the callbacks, so deleting or closing runs none of them.
  void Detach();

  // Status texts (the application's string table).
  static gCString GetLookupFailedText();
  static gCString GetStatusErrorText();
  static gCString GetHeadersText();
  static gCString GetConnectingText();

  // Whether a reply of this type, length and content type is the update file to be written.
  static bool IsUpdateFile(const gCString& type, uint64_t expected, const gCString& content_type);

 private:
  static gResult OnFailure(CHTTPSession* session, void* user);
  static gResult OnConnecting(CTCPSocket* socket, int32_t value, void* user);
  static gResult OnHeaders(CHTTPFieldArray& names, CHTTPFieldArray& values, void* user);
  static gResult OnBodyStart(CHTTPSession* session, const gCString& folder, gCString* file_name, uint64_t expected,
                             gCFile** body_file, void* user);
  gResult SendStatus(const gCString& text, uint32_t colour);
  gResult CopyHeaders(const CHTTPFieldArray& names, const CHTTPFieldArray& values);

  int32_t dispose_ = 0;
  CLMUTransferManager* owner_ = nullptr;
  int32_t last_percent_ = 0;
  CHTTPFieldArray header_names_;
  CHTTPFieldArray header_values_;
  gCFRef download_path_;
  gCString type_;
  gCString file_;
  gCString command_;
  int32_t saved_ = 0;
  int32_t complete_ = 0;
  int32_t writing_file_ = 0;
};
