// The client role of CHTTPSession: starting a request, reading the response head, and moving the
// body, plain or chunked, into the body memory or a file.
#include <cstring>

#include "foundation/files/file_ref.h"
#include "host/clock.h"
#include "host/files.h"
#include "platform/net/http_session.h"
#include "platform/net/http_text.h"
#include "platform/net/resolver.h"

namespace {

// Where a chunk-size line must have ended.
constexpr int32_t kMaxChunkLine = 1024;

// Offset of the first match, or -1. A match must lie wholly within `size`, so a four-byte pattern
// in three bytes is never compared.
int64_t FindBytes(const uint8_t* data, int64_t size, const char* what) {
  const auto length = static_cast<int64_t>(std::strlen(what));
  for (int64_t i = 0; i + length <= size; ++i) {
    if (std::memcmp(data + i, what, static_cast<size_t>(length)) == 0) return i;
  }
  return -1;
}

// Keeps only the buffer's bytes from `from` on.
gResult KeepFrom(gCMemFile& buffer, int64_t from) {
  const int64_t size = buffer.GetSize();
  // Nothing is left to keep. Leaving here also means that a zero count below can only stand for a
  // failed allocation.
  if (from >= size) return buffer.Reset();
  CMemBlockT<uint8_t> rest(static_cast<int32_t>(size - from), 0);
  if (rest.GetCount() == 0) return kResultOutOfMemory;
  // The tail is copied out before the buffer is reset and then written back, so that it starts at
  // offset 0.
  std::memcpy(rest.GetData(), buffer.GetData() + from, static_cast<size_t>(size - from));
  gResult result = buffer.Reset();
  if (result == kResultSuccess) result = buffer.WriteData(rest.GetData(), rest.GetCount());
  return result;
}

}  // namespace

// Queues the request, then opens the socket and connects by name. A zero `client` only sets the
// roles. The start callback runs last in both cases, and not at all after a failure.
gResult CHTTPSession::StartClient(int32_t client, const gCString& host_and_port, const gCString& target,
                                  const gCString& folder, const gCString& path, uint32_t range_start) {
  client_ = client;
  server_ = client ? 0 : 1;
  gCString host;
  uint16_t port = 0;
  SplitHostPort(host_and_port, host, port);
  // A port still 0 after the split becomes 80, the default of HTTP.
  if (port == 0) port = 80;
  if (client) {
    gResult result = host_.Set(host);
    // The request is built first, so a start that cannot send it connects to nothing.
    if (result == kResultSuccess) result = SendGetRequest(target, folder, path, range_start);
    if (result != kResultSuccess) return result;
    InstallSocketEntries();
    if ((result = Create(port)) != kResultSuccess) return result;
    if ((result = ConnectByName(host, port)) != kResultSuccess) return result;
    port_ = port;
  }
  return callbacks.start ? callbacks.start(this) : kResultSuccess;
}

// The counterpart of StartClient for a numeric address: the dotted form serves as the host text,
// and the port is used as given, without a default. In the server role it stamps the start and
// activity times instead of connecting.
gResult CHTTPSession::StartWithAddress(int32_t client, uint32_t address, uint16_t port, const gCString& target,
                                       const gCString& folder, const gCString& path, uint32_t range_start) {
  headers_received_ = 0;
  client_ = client;
  server_ = client ? 0 : 1;
  if (client) {
    gResult result = host_.Set(FormatDottedQuad(address));
    if (result == kResultSuccess) result = SendGetRequest(target, folder, path, range_start);
    if (result != kResultSuccess) return result;
    InstallSocketEntries();
    if ((result = Create(port)) != kResultSuccess) return result;
    if ((result = Connect(address, port)) != kResultSuccess) return result;
    port_ = port;
  } else {
    started_ms_ = last_activity_ms_ = host::GetClock().Milliseconds();
  }
  return callbacks.start ? callbacks.start(this) : kResultSuccess;
}

// Builds the request line and header lines as one text and queues it. No connection is needed yet,
// since both start methods connect afterwards.
gResult CHTTPSession::SendGetRequest(const gCString& target, const gCString& folder, const gCString& path,
                                     uint32_t range_start) {
  SetPath(path);
  gResult result = folder_.Set(folder);
  if (result != kResultSuccess) return result;
  // DecodeChunkedBody calls SessionHook only while this is 0, so a new request has to clear it.
  finished_reported_ = 0;
  gCString request = ConcatAscii("GET ", http_text::EncodeTarget(target));
  request.AppendChar(u' ');
  CHTTPFieldArray names, values;
  if ((result = BuildRequestHeaders(names, values, range_start)) != kResultSuccess) return result;
  if ((result = JoinHeaderLines(names, values, request)) != kResultSuccess) return result;
  if ((result = QueueText(request)) != kResultSuccess) return result;
  server_ = 0;
  client_ = 1;
  if (agent_.IsEmpty()) agent_.SetAscii("Vorlen HTTP");
  if (callbacks.request_text) callbacks.request_text(this, request);
  return kResultSuccess;
}

// Keeps the path as given and derives a flat file name from it, so that its separators name no
// subfolders: "img/a?x=1" becomes "img_a_x=1". An empty path gives an empty name, which sends the
// body to memory.
void CHTTPSession::SetPath(const gCString& path) {
  file_name_ = path;
  path_ = path;
  for (const char16_t c : {u'*', u'?', u'\\', u'/', u':'}) file_name_.ReplaceChar(c, u'_');
}

// Reads the head once the receive buffer holds all of it; until then it answers success and
// consumes nothing, so it can be called again with more bytes. After a good head it sets up the
// body's destination and decodes the body bytes that came along.
gResult CHTTPSession::ParseResponse() {
  const uint8_t* data = receive_buffer_.GetData();
  const int64_t size = receive_buffer_.GetSize();
  // The search stops at kMaxHeadBytes. Once that many bytes are there without a blank line among
  // them, the head is refused instead of growing further.
  const int64_t end = FindBytes(data, std::min<int64_t>(size, kMaxHeadBytes), "\r\n\r\n");
  if (end < 0) return size >= kMaxHeadBytes ? kResultInvalidFile : kResultSuccess;
  // A buffer that begins with the blank line has no status line.
  if (end == 0) return kResultInvalidFile;
  gCString text;
  if (text.SetAsciiN(reinterpret_cast<const char*>(data), static_cast<int32_t>(end + 4)) != kResultSuccess)
    return kResultOutOfMemory;
  gCString status_line;
  CHTTPFieldArray names, values;
  gResult result = ParseHeaderBlock(text, status_line, names, values);
  if (result != kResultSuccess) return result;
  if (!status_line.Left(4).IsEqual(u"HTTP")) return 1;
  gCString protocol, rest, code, reason;
  const int32_t space = status_line.FindChar(u' ');
  if (space < 0) return kResultInvalidFile;
  rest = status_line.Mid(space + 1, status_line.GetLength());
  const int32_t next = rest.FindChar(u' ');
  // The reason phrase may be absent: "HTTP/1.1 200" has no second space, and the whole rest is the
  // code.
  code = next < 0 ? rest : rest.Left(next);
  uint64_t status = 0;
  if (code.GetLength() != 3 || !http_text::ParseDecimal(code, status)) return kResultInvalidFile;
  status_ = static_cast<int32_t>(status);
  // Every other status, redirects included, ends the session here, before the fields are read or a
  // file is opened. The result is still success unless the failure callback answers otherwise.
  if (status != 200 && status != 206) {
    ChangeState(kStateClosedError);
    done_ = 1;
    if (callbacks.failure.function) {
      result = callbacks.failure.function(this, callbacks.failure.user);
      if (result != kResultSuccess) return result;
    }
    return kResultSuccess;
  }
  for (int32_t i = 0; i < names.GetCount(); ++i) {
    if ((result = ParseResponseField(names[i], values[i])) != kResultSuccess) return result;
  }
  headers_received_ = 1;
  // A non-zero answer from this callback declines the body: the session is marked done with no
  // file opened, and that is not an error.
  if (callbacks.headers_received.function &&
      callbacks.headers_received.function(names, values, callbacks.headers_received.user) != kResultSuccess) {
    done_ = 1;
    return kResultSuccess;
  }
  // Refuses an announced length over the limit before anything is stored. A chunked body is
  // measured chunk by chunk in DecodeChunk instead.
  if (!chunked_ && length_known_ && expected_ > body_limit_) return FailBody(kResultOutOfRange);

  if (!file_name_.IsEmpty()) {
    if (callbacks.body_file.function) {
      result = callbacks.body_file.function(this, folder_, &file_name_, expected_, &body_file_, callbacks.body_file.user);
      if (result != kResultSuccess) return result;
      // The length of a file the callback supplies counts as already transferred. With 1000 bytes
      // in it, only a 206 whose range starts at 1000 is accepted below.
      if (body_file_) transferred_ = static_cast<uint64_t>(std::max<int64_t>(body_file_->GetFileLength(), 0));
    }
    // A resumed file goes on only where the answer's range starts; a whole body after it, or
    // another range, would corrupt it.
    if (transferred_ > 0 && (status != 206 || range_first_ != transferred_)) return FailBody(kResultInvalidFile);
    // With memory_unless_claimed_ set and no file from the callback, body_file_ stays null and
    // WriteBody uses the memory.
    if (!body_file_ && !memory_unless_claimed_) {
      auto* file = new gCFile;
      if (!file) return kResultOutOfMemory;
      // An empty folder means the temporary folder, never the root of the file system.
      gCString folder = folder_;
      if (folder.IsEmpty()) folder.SetAscii(host::TempFolder().c_str());
      if (folder.GetChar(folder.GetLength() - 1) != u'/' && folder.GetChar(folder.GetLength() - 1) != u'\\')
        folder.AppendChar(u'/');
      gCFRef ref;
      if (ref.SetPath(folder.Concat(file_name_)) != kResultSuccess) {
        delete file;
        return kResultReadWrite;
      }
      if ((result = file->OpenOrCreate(&ref, gCFile::kAccessWrite)) != kResultSuccess) {
        delete file;
        return result;
      }
      // Stored only once it is open; the failures above delete the file and leave body_file_ null.
      body_file_ = file;
    }
  }
  // A body of unknown size is read until the close rather than dropped.
  body_phase_ = 1;
  // Drops the head and its blank line, so the decoder finds the body at offset 0.
  if ((result = KeepFrom(receive_buffer_, end + 4)) != kResultSuccess) return result;
  return DecodeChunkedBody();
}

// Takes what the receive buffer holds of the body, plain bodies as well as chunked ones.
gResult CHTTPSession::DecodeChunkedBody() {
  if (body_failed_) return kResultSuccess;
  if (chunked_) {
    // Each call takes at most one chunk and sets `again` only after a complete one, so the loop
    // ends when the rest has yet to arrive.
    for (bool again = true; again;) {
      const gResult result = DecodeChunk(again);
      if (result != kResultSuccess) return result;
    }
    return kResultSuccess;
  }
  // With 100 bytes announced, 90 transferred and 25 buffered, n becomes 10. The inner minimum
  // keeps the unsigned subtraction from wrapping when more than the announced length was
  // transferred.
  int64_t n = receive_buffer_.GetSize();
  // Bytes past the announced length are not part of the body.
  if (length_known_) n = static_cast<int64_t>(std::min<uint64_t>(static_cast<uint64_t>(n), expected_ - std::min(expected_, transferred_)));
  if (transferred_ + static_cast<uint64_t>(n) > body_limit_) return FailBody(kResultOutOfRange);
  if (n > 0) {
    const gResult result = WriteBody(receive_buffer_.GetData(), static_cast<int32_t>(n));
    if (result != kResultSuccess) return FailBody(result);
    transferred_ += static_cast<uint64_t>(n);
  }
  // Clears the surplus past n too, so it is not taken for body bytes on the next call.
  receive_buffer_.Reset();
  if (length_known_) {
    const gResult result = ReportProgress(transferred_, expected_, false);
    if (result != kResultSuccess) return result;
    // The announced length is reached, so the end is signalled without waiting for the close. A
    // body of unknown length has no such point here.
    if (transferred_ >= expected_ && !read_until_close_ && !finished_reported_ && !done_) return SessionHook();
  }
  return kResultSuccess;
}

// Decodes one chunk from the front of the buffer. A partial chunk stays there whole, size line
// included, and is parsed afresh on the next call.
gResult CHTTPSession::DecodeChunk(bool& again) {
  again = false;
  const uint8_t* data = receive_buffer_.GetData();
  const int64_t size = receive_buffer_.GetSize();
  // After the last chunk only trailer fields follow; they are not read.
  if (last_chunk_) return receive_buffer_.Reset();
  if (size == 0) return kResultSuccess;
  const int64_t line_end = FindBytes(data, std::min<int64_t>(size, kMaxChunkLine), "\r\n");
  if (line_end < 0) return size >= kMaxChunkLine ? FailBody(kResultInvalidFile) : kResultSuccess;
  uint64_t chunk = 0;
  if (!http_text::ParseChunkSize(reinterpret_cast<const char*>(data), static_cast<int32_t>(line_end), chunk))
    return FailBody(kResultInvalidFile);
  const int64_t start = line_end + 2;
  if (chunk == 0) {
    last_chunk_ = true;
    transferred_ += 2;
    return receive_buffer_.Reset();
  }
  // Judged from the size line alone, before waiting for the chunk's data.
  if (transferred_ + chunk > body_limit_) return FailBody(kResultOutOfRange);
  const int64_t need = static_cast<int64_t>(chunk) + 2;
  // For "5", a line end, "hello" and a line end, start is 3 and need is 7, so nothing is written
  // until all 10 bytes are there.
  if (size - start < need) return kResultSuccess;
  if (data[start + need - 2] != '\r' || data[start + need - 1] != '\n') return FailBody(kResultInvalidFile);
  gResult result = WriteBody(data + start, static_cast<int32_t>(chunk));
  if (result != kResultSuccess) return FailBody(result);
  if ((result = KeepFrom(receive_buffer_, start + need)) != kResultSuccess) return FailBody(result);
  // The count takes in the line end after the data: a chunk of 5 bytes adds 7.
  transferred_ += static_cast<uint64_t>(need);
  again = true;
  return kResultSuccess;
}

// An open body file takes precedence; without one the bytes collect in body_memory_.
gResult CHTTPSession::WriteBody(const uint8_t* bytes, int32_t count) {
  if (body_file_) return body_file_->WriteData(bytes, count);
  return body_memory_.WriteData(bytes, count);
}
