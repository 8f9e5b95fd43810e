#pragma once
// CHTTPSession: one HTTP/1.x exchange over one TCP connection. As a client it sends one GET
// request and receives the response body into memory or a file, plain, sized, ranged or chunked;
// on an accepted connection it answers one GET request with a file or a memory body. It does
// nothing by itself: the owner calls PollSession on the user-interface thread, and learns of
// progress and outcome through the state (CTCPSocket's numbering) and the callbacks.
//
// Outside input never shapes a request: the target is percent-encoded and a CR or LF in any
// header name or value refuses the request (kResultBadParameter). Responses are read strictly:
// the head is bounded in length and field count, sizes are bounded decimal and hexadecimal
// numbers, and a body that ends before its length or its last chunk ends in kStateClosedError
// with the incomplete callback, never as a finished download: its file is discarded. Connect and silence time-outs
// (host::GetClock) end a session that would otherwise wait forever.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/files/file.h"
#include "foundation/files/mem_file.h"
#include "foundation/wide_string.h"
#include "platform/net/http_transport.h"
#include "platform/net/tcp_socket.h"

class CHTTPSession;

using CHTTPFieldArray = CArrayT<gCString>;

// A callback with the user word passed back to it.
template <class Function>
struct CHTTPCallback {
  Function function = nullptr;
  void* user = nullptr;
};

// The owner's callbacks. A null function is not installed: the session goes on as if it had
// answered 0. A non-zero answer stops what called it, as each line says.
struct CHTTPCallbacks {
  // Server: the requested path (never with "..", an absolute path or a NUL); fills the body file
  // (owned by the session from then on, null for the memory body), may change the text flag and
  // set the stop flag. Non-zero or stop: nothing is answered.
  CHTTPCallback<gResult (*)(const gCString& path, void* user, CHTTPSession* session, gCFile** body_file,
                            int32_t* text_flag, int32_t* stop, gCString* spare)>
      request;
  // Server: the whole request text before it is parsed; setting the handled flag means the owner
  // answered it.
  CHTTPCallback<gResult (*)(const gCString* text, CHTTPSession* session, int32_t* handled, void* user)> raw_request;
  // Server: fills the memory body (and may change the binary flag).
  CHTTPCallback<gResult (*)(gCMemFile* body, int32_t* binary, void* user)> memory_body;
  // Both: per mille of the body moved.
  CHTTPCallback<gResult (*)(CHTTPSession* session, int32_t per_mille, void* user)> progress;
  // Client: may supply the file the body goes to (for a resume, one that already holds the first
  // bytes, opened for appending); counting goes on from its length.
  CHTTPCallback<gResult (*)(CHTTPSession* session, const gCString& folder, gCString* file_name, uint64_t expected,
                            gCFile** body_file, void* user)>
      body_file;
  // Client: once per request when the body is complete (complete flag 1) or read to the close.
  CHTTPCallback<gResult (*)(CHTTPSession* session, const gCString& folder, const gCString& file_name,
                            int32_t complete, uint32_t transferred, void* user)>
      download_finished;
  // Client: the connection or the lookup failed, or the response was refused or unreadable.
  CHTTPCallback<gResult (*)(CHTTPSession* session, void* user)> failure;
  // Both: the body ended short, a send failed, or the session timed out after the head.
  CHTTPCallback<gResult (*)(CHTTPSession* session, void* user)> incomplete;
  // Client: may append request fields (checked for CR and LF like every field).
  CHTTPCallback<gResult (*)(CHTTPFieldArray& names, CHTTPFieldArray& values, void* user)> request_headers;
  // Server: may append response fields.
  CHTTPCallback<gResult (*)(CHTTPFieldArray& names, CHTTPFieldArray& values, void* user)> response_headers;
  // Both: the fields of the head just parsed; client: non-zero ends the session before the body.
  CHTTPCallback<gResult (*)(CHTTPFieldArray& names, CHTTPFieldArray& values, void* user)> headers_received;
  // A listening session: non-zero refuses the new connection.
  gResult (*accept)(CHTTPSession* listening, CHTTPSession* accepted) = nullptr;
  gResult (*start)(CHTTPSession* session) = nullptr;
  // Every state change; a non-zero answer is reported and the state stays changed.
  gResult (*state_change)(CHTTPSession* session) = nullptr;
  gResult (*request_text)(CHTTPSession* session, const gCString& text) = nullptr;
  gResult (*raw_data)(CHTTPSession* session, const uint8_t* data, int32_t count) = nullptr;
};

class CHTTPSession : public CTCPSocket {
 public:
  static constexpr int32_t kReadSize = 64000;
  static constexpr int32_t kBlockSize = 64000;
  // The longest response or request head, and the most fields it may carry.
  static constexpr int32_t kMaxHeadBytes = 16384;
  static constexpr int32_t kMaxFields = 100;
  static constexpr uint64_t kDefaultBodyLimit = uint64_t{256} << 20;
  static constexpr uint32_t kDefaultConnectTimeoutMs = 20000;
  static constexpr uint32_t kDefaultSilenceTimeoutMs = 30000;

  CHTTPSession();
  // Runs none of the session's callbacks: the close handling is detached first.
  ~CHTTPSession() override;

  // --- The session (http_session.cpp).
  // The socket's poll, then the send queue; a time-out ends the session (kResultNetwork once).
  virtual gResult PollSession();
  // Stores the state and calls the state-change callback.
  virtual void ChangeState(int32_t state);
  void SetState(int32_t state) override { ChangeState(state); }
  CTCPSocket* NewSocket() override { return new CHTTPSession; }
  // The body bytes waiting in the receive buffer, plain or chunked, into the sink.
  virtual gResult DecodeChunkedBody();
  // Closes the body file and reports the download finished, once per request.
  virtual gResult SessionHook();

  // The socket events, as the event table calls them (public for transports that deliver their
  // own events).
  gResult OnConnect();
  gResult OnReceive();
  gResult OnClosed();
  gResult OnLookupFailed();
  static gResult OnAccepted(CHTTPSession* accepted, CHTTPSession* listening);

  // Moves the session's bytes through `transport` (not owned) instead of its own socket; null
  // goes back to the socket.
  void SetTransport(CHTTPTransport* transport);
  // Installs the session's handlers in the socket's event table.
  void InstallSocketEntries();

  // --- Header fields (http_headers.cpp).
  // The first line and the fields of a head. 0 at the empty line; 1 without one (or without any
  // CR LF); kResultInvalidFile past kMaxFields fields; kResultOutOfMemory.
  gResult ParseHeaderBlock(const gCString& text, gCString& first_line, CHTTPFieldArray& names,
                           CHTTPFieldArray& values);
  // One response field: content type, length, range and transfer coding. kResultInvalidFile for
  // a length or range that is not a plain decimal number within 2^53.
  gResult ParseResponseField(const gCString& name, const gCString& value);
  // One request field (server): RANGE and USER-AGENT. kResultInvalidFile for a malformed range.
  gResult ParseRequestField(const gCString& name, const gCString& value);
  // The client's fields, then the request-headers callback.
  gResult BuildRequestHeaders(CHTTPFieldArray& names, CHTTPFieldArray& values, uint64_t range_start);
  // The fields as lines ("name value" CR LF) and the empty line, appended to `text`. 1 when the
  // arrays differ in length; kResultBadParameter when a name or value holds a CR or LF.
  gResult JoinHeaderLines(const CHTTPFieldArray& names, const CHTTPFieldArray& values, gCString& text);

  // --- The client (http_client.cpp).
  // "host:port" (port 0 or none: 80); the lookup or the connect starts and the request is queued.
  gResult StartClient(int32_t client, const gCString& host_and_port, const gCString& target, const gCString& folder,
                      const gCString& path, uint32_t range_start);
  gResult StartWithAddress(int32_t client, uint32_t address, uint16_t port, const gCString& target,
                           const gCString& folder, const gCString& path, uint32_t range_start);
  // Builds the request and queues it.
  gResult SendGetRequest(const gCString& target, const gCString& folder, const gCString& path,
                         uint32_t range_start);
  // The path and the download file name (with '*', '?', '\', '/' and ':' as '_').
  void SetPath(const gCString& path);
  // Reads the response head from the receive buffer, and starts the body.
  gResult ParseResponse();
  gResult WriteBody(const uint8_t* bytes, int32_t count);

  // --- The server (http_server.cpp).
  gResult HandleRequest();
  static gResult DecodePercentEscapes(gCString& text);
  static int32_t IsTextPath(const gCString& path);
  gResult BuildResponse();
  gResult BuildResponseHeaders(CHTTPFieldArray& names, CHTTPFieldArray& values, int32_t text, uint64_t total,
                               uint64_t first, uint64_t last);
  gResult SendNextBodyBlock();

  // --- Settings and what the session knows.
  CHTTPCallbacks callbacks;
  void SetReadUntilClose(int32_t flag) { read_until_close_ = flag; }
  // 1: a body with a file name that the body-file callback leaves without a file stays in memory
  // (within the body limit) instead of going to the default file.
  void SetMemoryUnlessClaimed(int32_t flag) { memory_unless_claimed_ = flag; }
  gResult SetVersion(const gCString& version) { return version_.Set(version); }
  gResult SetAgent(const gCString& agent) { return agent_.Set(agent); }
  // Bodies larger than this stop with kResultOutOfRange.
  void SetBodyLimit(uint64_t bytes) { body_limit_ = bytes; }
  // 0 waits for ever.
  void SetTimeouts(uint32_t connect_ms, uint32_t silence_ms) {
    connect_timeout_ms_ = connect_ms;
    silence_timeout_ms_ = silence_ms;
  }

  int32_t IsDone() const { return done_; }
  int32_t IsServer() const { return server_; }
  int32_t IsClient() const { return client_; }
  uint16_t GetPort() const { return port_; }
  const gCString& GetPath() const { return path_; }
  const gCString& GetFolder() const { return folder_; }
  const gCString& GetHost() const { return host_; }
  const gCString& GetContentType() const { return content_type_; }
  const gCString& GetFileName() const { return file_name_; }
  const gCString& GetAgent() const { return agent_; }
  uint64_t GetRangeFirst() const { return range_first_; }
  uint64_t GetRangeLast() const { return range_last_; }
  uint64_t GetTransferred() const { return transferred_; }
  uint64_t GetExpected() const { return expected_; }
  int32_t IsChunked() const { return chunked_; }
  int32_t IsBodyPhase() const { return body_phase_; }
  int32_t HasHeaders() const { return headers_received_; }
  int32_t GetStatus() const { return status_; }
  gCMemFile& GetBodyMemory() { return body_memory_; }
  gCFile* GetBodyFile() const { return body_file_; }
  CMemBlockT<uint8_t>& GetSendQueue() { return send_queue_; }

 private:
  // The socket as the transport.
  class CSocketTransport : public CHTTPTransport {
   public:
    explicit CSocketTransport(CTCPSocket& socket) : socket_(socket) {}
    gResult Send(int32_t& count, CMemBlockT<uint8_t>& buffer) override { return socket_.Send(count, buffer); }
    gResult Receive(int32_t& count, CMemBlockT<uint8_t>& buffer) override { return socket_.Receive(count, buffer); }
    int32_t IsWritable() override { return socket_.IsWritable(); }

   private:
    CTCPSocket& socket_;
  };

  friend class CHTTPSessionAccess;

  // Fills the send queue with the text's UTF-8 bytes.
  gResult QueueText(const gCString& text);
  // The body went wrong after the head: state kStateClosedError, the incomplete callback, and the
  // connection closed without the close handling; answers `code`.
  gResult FailBody(gResult code);
  // Closes the connection without running OnClosed.
  void CloseQuietly();
  // A time-out: the failure (before a head) or incomplete callback, then closed.
  gResult TimeOut();
  // The body file goes: discarded (a replaced file keeps its old content, a new one is not made),
  // or, once the body is whole, kept.
  void DeleteBodyFile();
  void KeepBodyFile();
  gResult ReportProgress(uint64_t done, uint64_t total, bool last);
  // Server: an error answer with a short text body; the session is done once it is sent.
  gResult QueueErrorResponse(int32_t status, const char* reason);
  bool CheckServerPath(const gCString& path) const;
  gResult DecodeChunk(bool& again);

  gCMemFile receive_buffer_;
  CMemBlockT<uint8_t> send_queue_;
  int32_t done_ = 0;
  int32_t server_ = 0;
  int32_t client_ = 0;
  int32_t read_until_close_ = 0;
  int32_t memory_unless_claimed_ = 0;
  uint16_t port_ = 0;
  gCString path_;
  gCString folder_;
  gCString host_;
  gCString content_type_;
  gCFile* body_file_ = nullptr;
  uint64_t range_first_ = 0;
  uint64_t range_last_ = 0;
  uint64_t transferred_ = 0;
  uint64_t expected_ = 0;
  uint64_t source_size_ = 0;
  int32_t last_progress_ = 0;
  int32_t body_phase_ = 0;
  gCMemFile body_memory_;
  gCString version_;
  gCString agent_;
  int32_t headers_received_ = 0;
  int32_t finished_reported_ = 0;
  int32_t chunked_ = 0;
  gCString file_name_;

  // What the strict reading adds: whether a length was given (Content-Length: 0 is a length),
  // the last chunk seen, a body already failed, the status, and the server's range asked for.
  bool length_known_ = false;
  bool last_chunk_ = false;
  bool body_failed_ = false;
  bool quiet_close_ = false;
  bool range_asked_ = false;
  int32_t status_ = 0;
  uint64_t body_limit_ = kDefaultBodyLimit;
  uint64_t body_end_ = 0;  // server: one past the last byte to send
  uint32_t connect_timeout_ms_ = kDefaultConnectTimeoutMs;
  uint32_t silence_timeout_ms_ = kDefaultSilenceTimeoutMs;
  uint32_t started_ms_ = 0;
  uint32_t last_activity_ms_ = 0;
  CSocketTransport socket_transport_{*this};
  CHTTPTransport* transport_ = &socket_transport_;
};
