// The server role of CHTTPSession: one GET request on an accepted connection, answered with a
// file or a memory body the owner supplies, sent in blocks of at most kBlockSize bytes.
#include <cstring>
#include <string>

#include "platform/net/http_session.h"
#include "platform/net/http_text.h"

namespace {

// Compares raw bytes within size and needs no terminating NUL in the data. Gives the offset of the
// first match, or -1, also when the data is shorter than the pattern.
int64_t FindBytes(const uint8_t* data, int64_t size, const char* what) {
  const auto length = static_cast<int64_t>(std::strlen(what));
  for (int64_t i = 0; i + length <= size; ++i) {
    if (std::memcmp(data + i, what, static_cast<size_t>(length)) == 0) return i;
  }
  return -1;
}

gCString Ascii(const char* text) {
  gCString result;
  result.SetAscii(text);
  return result;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Valid only for characters that IsHex accepts. Setting bit 0x20 turns 'F' into 'f', so both give
// 15.
int HexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

}  // namespace

// Runs after each received block and looks through the gathered bytes from the start until the
// blank line that ends the head is there. Until then it returns success and waits for more. Once
// an answer is queued, body_phase_ makes further data a no-op here.
gResult CHTTPSession::HandleRequest() {
  if (done_ || body_phase_) return kResultSuccess;
  const uint8_t* data = receive_buffer_.GetData();
  const int64_t size = receive_buffer_.GetSize();
  const int64_t limit = std::min<int64_t>(size, kMaxHeadBytes);
  int64_t end = FindBytes(data, limit, "\r\n\r\n");
  int64_t terminator = 4;
  if (end < 0) {
    end = FindBytes(data, limit, "\n\n");
    terminator = 2;
  }
  // Without a blank line in the first kMaxHeadBytes the head is refused, so a peer cannot make the
  // session gather data without end.
  if (end < 0) return size >= kMaxHeadBytes ? QueueErrorResponse(400, "Bad Request") : kResultSuccess;
  gCString text;
  // The blank line is kept in the text, because ParseHeaderBlock succeeds only when it meets one.
  if (text.SetAsciiN(reinterpret_cast<const char*>(data), static_cast<int32_t>(end + terminator)) != kResultSuccess)
    return kResultOutOfMemory;
  // The owner sees the head before it is parsed, and can take the request over by setting handled;
  // nothing is parsed or answered here then.
  if (callbacks.raw_request.function) {
    int32_t handled = 0;
    const gResult result = callbacks.raw_request.function(&text, this, &handled, callbacks.raw_request.user);
    if (result != kResultSuccess) return result;
    if (handled) return kResultSuccess;
  }
  gCString request_line;
  CHTTPFieldArray names, values;
  gResult result = ParseHeaderBlock(text, request_line, names, values);
  if (result != kResultSuccess) {
    done_ = 1;
    return result;
  }
  if (!request_line.Left(3).IsEqual(u"GET")) {
    done_ = 1;
    return 1;
  }
  const gCString rest = request_line.Mid(4, request_line.GetLength());
  int32_t h = -1;
  // Searching from the end finds the H of the protocol version even if the path has one. For
  // "/Home HTTP/1.0" h is 6, and the path is the h - 2 = 4 characters from 1, "Home".
  for (int32_t i = rest.GetLength() - 1; i >= 0; --i) {
    if (rest.GetChar(i) == u'H') {
      h = i;
      break;
    }
  }
  if (h == 0) return kResultSuccess;
  if (!rest.Left(5).IsEqual(u"HTTP/")) {
    // The target names a path below the server's root: it starts with '/'.
    if (rest.GetChar(0) != u'/' || h < 2) return QueueErrorResponse(400, "Bad Request");
    path_ = rest.Mid(1, h - 2);
    file_name_ = path_;
    // Decoding has to come before the check, or "%2e%2e" would pass as a harmless name and become
    // ".." afterwards.
    DecodePercentEscapes(file_name_);
    if (!CheckServerPath(file_name_)) return QueueErrorResponse(400, "Bad Request");
  }
  // The fields must be applied before BuildResponse, which reads range_asked_ and the range limits
  // they set.
  for (int32_t i = 0; i < names.GetCount(); ++i) ParseRequestField(names[i], values[i]);
  if (callbacks.headers_received.function)
    callbacks.headers_received.function(names, values, callbacks.headers_received.user);
  return BuildResponse();
}

// Accepts relative paths only: no NUL, no leading separator and no drive prefix such as "C:". A
// request for "//x" arrives here as "/x" and is refused.
bool CHTTPSession::CheckServerPath(const gCString& path) const {
  for (int32_t i = 0; i < path.GetLength(); ++i) {
    if (path.GetChar(i) == 0) return false;
  }
  const char16_t first = path.GetChar(0);
  if (first == u'/' || first == u'\\' || (path.GetLength() >= 2 && path.GetChar(1) == u':')) return false;
  // No segment may lead upwards, whichever separator marks it.
  CArrayT<gCString> segments;
  path.SplitAny(segments, u"/\\");
  for (int32_t i = 0; i < segments.GetCount(); ++i) {
    // Only a segment that is exactly ".." is refused; "a..b" passes.
    if (segments[i].IsEqual(u"..")) return false;
  }
  return true;
}

// Works on UTF-8 bytes rather than characters, since one character may be spread over several
// escapes, as in "%C3%A9". An incomplete or non-hex escape is copied as it stands.
gResult CHTTPSession::DecodePercentEscapes(gCString& text) {
  const int32_t bytes = text.GetUtf8Length();
  std::string utf8(static_cast<size_t>(bytes) + 1, '\0');
  text.CopyUtf8To(utf8.data(), bytes + 1);
  utf8.resize(static_cast<size_t>(bytes));
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '%' && i + 2 < utf8.size() && IsHex(utf8[i + 1]) && IsHex(utf8[i + 2])) {
      out += static_cast<char>(HexValue(utf8[i + 1]) * 16 + HexValue(utf8[i + 2]));
      // Steps past both digits, so decoded output is not decoded again: "%2541" becomes "%41", not
      // "A".
      i += 2;
    } else {
      out += utf8[i];
    }
  }
  // Decoded bytes are UTF-8; a NUL among them stays in the text, where the path check finds it.
  gCString decoded;
  if (out.find('\0') == std::string::npos) {
    decoded.SetAsciiN(out.data(), static_cast<int32_t>(out.size()));
  } else {
    // The cast through unsigned char keeps bytes from 0x80 up from being sign-extended into other
    // characters.
    for (const char c : out) decoded.AppendChar(static_cast<char16_t>(static_cast<unsigned char>(c)));
  }
  text = decoded;
  return kResultSuccess;
}

// Gives the default content kind from the part after the last dot, in any case. An empty path, as
// in a request for "/", counts as text; a path with no dot, or ending in one, does not.
int32_t CHTTPSession::IsTextPath(const gCString& path) {
  if (path.IsEmpty()) return 1;
  int32_t dot = -1;
  for (int32_t i = path.GetLength() - 1; i >= 0; --i) {
    if (path.GetChar(i) == u'.') {
      dot = i;
      break;
    }
  }
  if (dot < 0 || dot == path.GetLength() - 1) return 0;
  gCString extension = path.Mid(dot + 1, path.GetLength());
  extension.MakeUpper();
  return extension.IsEqual(u"HTML") || extension.IsEqual(u"HTM") || extension.IsEqual(u"TXT") ? 1 : 0;
}

// Asks the owner for a file or a memory body, fixes the range to send and queues the head. The
// body itself follows block by block from SendNextBodyBlock, once PollSession has sent the head.
gResult CHTTPSession::BuildResponse() {
  int32_t text = IsTextPath(file_name_);
  path_ = file_name_;
  if (!callbacks.request.function) return QueueErrorResponse(404, "Not Found");
  gCFile* file = nullptr;
  int32_t stop = 0;
  gCString spare;
  gResult result = callbacks.request.function(file_name_, callbacks.request.user, this, &file, &text, &stop, &spare);
  // A refused request is answered, so the peer does not wait for an answer that never comes.
  if (result != kResultSuccess || stop) {
    // A file handed over by the callback belongs to the session even when the request is refused.
    delete file;
    return QueueErrorResponse(404, "Not Found");
  }
  int32_t binary = text ? 0 : 1;
  uint64_t total = 0;
  if (!file) {
    if (!callbacks.memory_body.function) return QueueErrorResponse(404, "Not Found");
    if ((result = callbacks.memory_body.function(&body_memory_, &binary, callbacks.memory_body.user)) != kResultSuccess)
      return result;
    if ((result = body_memory_.Rewind()) != kResultSuccess) return result;
    total = static_cast<uint64_t>(body_memory_.GetSize());
  } else {
    total = static_cast<uint64_t>(std::max<int64_t>(file->GetFileLength(), 0));
  }
  DeleteBodyFile();
  body_file_ = file;
  // Set before the range check, because the 416 answer reports source_size_.
  source_size_ = expected_ = total;
  uint64_t first = 0, last = total ? total - 1 : 0;
  if (range_asked_) {
    // With an empty body this catches every range, so total - 1 below cannot wrap around.
    if (range_first_ >= total) return QueueErrorResponse(416, "Range Not Satisfiable");
    first = range_first_;
    last = std::min(range_last_, total - 1);
  }
  CHTTPFieldArray names, values;
  if ((result = BuildResponseHeaders(names, values, binary ? 0 : 1, total, first, last)) != kResultSuccess) return result;
  gCString head;
  if ((result = JoinHeaderLines(names, values, head)) != kResultSuccess) return result;
  if ((result = QueueText(head)) != kResultSuccess) return result;
  gCStream* source = body_file_ ? static_cast<gCStream*>(body_file_) : &body_memory_;
  if (total > 0 && (result = source->Seek(static_cast<int64_t>(first))) != kResultSuccess) return result;
  range_first_ = first;
  range_last_ = last;
  // These are positions in the source, not counts: for the range 500-999 sending starts at 500 and
  // stops at body_end_ 1000.
  transferred_ = first;
  body_end_ = total ? last + 1 : 0;
  body_phase_ = 1;
  return kResultSuccess;
}

gResult CHTTPSession::BuildResponseHeaders(CHTTPFieldArray& names, CHTTPFieldArray& values, int32_t text,
                                           uint64_t total, uint64_t first, uint64_t last) {
  // An empty body needs its own case: first and last are both 0 then, which would otherwise count
  // as one byte.
  const uint64_t length = total ? last - first + 1 : 0;
  const struct {
    const char* name;
    gCString value;
  } fields[] = {
      {range_asked_ ? "HTTP/1.0 206 Partial Content" : "HTTP/1.0 200 OK", gCString()},
      {"Server:", Ascii("Vorlen HTTP")},
      {"Content-type:", Ascii(text ? "text/html" : "application/binary")},
      {"Content-length:", http_text::Decimal(length)},
  };
  for (const auto& field : fields) {
    if (names.Append(Ascii(field.name)) != kResultSuccess || values.Append(field.value) != kResultSuccess)
      return kResultOutOfMemory;
  }
  // For bytes 500 to 999 of 2000 this gives "bytes 500-999/2000", beside a Content-length of 500.
  if (range_asked_) {
    gCString range = ConcatAscii("bytes ", http_text::Decimal(first));
    range.AppendChar(u'-');
    range.Append(http_text::Decimal(last));
    range.AppendChar(u'/');
    range.Append(http_text::Decimal(total));
    if (names.Append(Ascii("Content-Range:")) != kResultSuccess || values.Append(range) != kResultSuccess)
      return kResultOutOfMemory;
  }
  if (!callbacks.response_headers.function) return kResultSuccess;
  return callbacks.response_headers.function(names, values, callbacks.response_headers.user);
}

// Queues one block and waits until the queue is empty before the next, so a large file is not held
// in memory. The session is done only on the call after the last block has left the queue.
gResult CHTTPSession::SendNextBodyBlock() {
  if (!body_phase_ || send_queue_.GetCount() != 0) return kResultSuccess;
  if (transferred_ >= body_end_) {
    done_ = 1;
    return kResultSuccess;
  }
  const auto n = static_cast<int32_t>(std::min<uint64_t>(kBlockSize, body_end_ - transferred_));
  if (!send_queue_.Resize(n, 1)) return kResultOutOfMemory;
  gCStream* source = body_file_ ? static_cast<gCStream*>(body_file_) : &body_memory_;
  gResult result = source->Seek(static_cast<int64_t>(transferred_));
  if (result == kResultSuccess) result = source->ReadData(send_queue_.GetData(), n);
  if (result != kResultSuccess) {
    // Empties the queue so that a block that was not properly filled is not sent.
    send_queue_.Resize(0, 0);
    return result;
  }
  transferred_ += static_cast<uint64_t>(n);
  return ReportProgress(transferred_, body_end_, transferred_ >= body_end_);
}

// Queues head and body as one text and replaces what was queued. The length counts the final line
// feed: "400 Bad Request\n" is 16 bytes.
gResult CHTTPSession::QueueErrorResponse(int32_t status, const char* reason) {
  std::string body = std::to_string(status) + " " + reason + "\n";
  std::string head = "HTTP/1.0 " + std::to_string(status) + " " + reason +
                     "\r\nServer: Vorlen HTTP\r\nContent-type: text/html\r\nContent-length: " +
                     std::to_string(body.size()) + "\r\n";
  if (status == 416) head += "Content-Range: bytes */" + std::to_string(source_size_) + "\r\n";
  head += "\r\n" + body;
  gCString text;
  if (text.SetAscii(head.c_str()) != kResultSuccess) return kResultOutOfMemory;
  const gResult result = QueueText(text);
  if (result != kResultSuccess) return result;
  status_ = status;
  DeleteBodyFile();
  // Nothing follows the answer: the next send finds the end and the session is done.
  body_phase_ = 1;
  transferred_ = body_end_ = 0;
  return kResultSuccess;
}
