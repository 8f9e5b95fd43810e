/*
 * Gives the tools file access and text conversion with problems returned as readable messages.
 * Reads pass from ReadTextFile through ReadWholeFile to ReadFileWith, which opens the file and
 * lends the stream to a callback; WriteFileWith does the same for output and also removes what a
 * failed write leaves. Texts are UTF-8 in std::string and UTF-16 in gCString, and the helpers
 * below convert or check between the two.
 */
#include "devtools/tool_support.h"

#include <cstdio>

#include "foundation/files/file.h"
#include "foundation/files/file_ref.h"
#include "host/text_convert.h"

namespace devtools {

gCString ToWide(const std::string& utf8) {
  gCString text;
  text.SetAsciiN(utf8.data(), static_cast<int32_t>(utf8.size()));
  return text;
}

std::string ToUtf8(const gCString& text) {
  // The length is passed along, so a 0 unit inside the text does not cut it short.
  return host::ToUtf8(std::u16string_view(text.GetText(), static_cast<size_t>(text.GetLength())));
}

// A U+FFFD that is really in the input also comes back unchanged and is accepted.
bool IsValidUtf8(const std::string& utf8) {
  // Malformed input comes back changed (as U+FFFD), well-formed input unchanged.
  return host::ToUtf8(host::ToUtf16(utf8)) == utf8;
}

namespace {

std::string Describe(const std::string& path, const char* what, gResult code) {
  return path + ": " + what + " (" + GetResultText(code) + ")";
}

}  // namespace

// Only a failed open sets `error` here; a callback that returns false must have set it itself. The
// stream lives only for the duration of the call, so the callback must not keep it.
bool ReadFileWith(const std::string& path, const std::function<bool(gCStream&)>& read, std::string& error) {
  gCFile file;
  const gCFRef ref(ToWide(path));
  const gResult result = file.Open(&ref, gCFile::kAccessRead);
  if (result != kResultSuccess) {
    error = Describe(path, "cannot be opened", result);
    return false;
  }
  return read(file);
}

bool ReadWholeFile(const std::string& path, Bytes& bytes, std::string& error) {
  return ReadFileWith(
      path,
      [&](gCStream& file) {
        const int64_t length = file.GetLength();
        // The largest length accepted is 2147483647 bytes; a negative one gets the same message.
        if (length < 0 || length > INT32_MAX) {
          error = path + ": too large for a resource";
          return false;
        }
        bytes.resize(static_cast<size_t>(length));
        const gResult result = file.ReadData(bytes.data(), length);
        if (result != kResultSuccess) error = Describe(path, "cannot be read", result);
        return result == kResultSuccess;
      },
      error);
}

bool ReadTextFile(const std::string& path, std::string& text, std::string& error) {
  Bytes bytes;
  if (!ReadWholeFile(path, bytes, error)) return false;
  // The bytes are taken as they are: a byte-order mark, carriage returns and malformed UTF-8 are
  // left to the caller.
  text.assign(bytes.begin(), bytes.end());
  return true;
}

bool WriteFileWith(const std::string& path, const std::function<gResult(gCStream&)>& write, std::string& error) {
  gCFile file;
  const gCFRef ref(ToWide(path));
  gResult result = file.Open(&ref, gCFile::kAccessWrite);
  if (result != kResultSuccess) {
    error = Describe(path, "cannot be created", result);
    return false;
  }
  result = write(file);
  // The file is closed even after a failed write, and before it is removed. A failing close also
  // counts as a failed write, but an earlier error is the one reported.
  const gResult closed = file.Close();
  if (result == kResultSuccess) result = closed;
  if (result == kResultSuccess) return true;
  // A build must not take a half-written file for a finished one.
  std::remove(path.c_str());
  error = Describe(path, "could not be written", result);
  return false;
}

// The first offending unit decides the message. Byte-order marks are refused at every position,
// not just at the start.
std::string LineProblem(const gCString& text) {
  for (int32_t i = 0; i < text.GetLength(); ++i) {
    switch (text.GetChar(i)) {
      case u'\r':
      case u'\n':
        return "a line end cannot be stored: the text is read back as one line";
      case u'\0':
        return "a 0 character ends the line when it is read back";
      case u'\uFEFF':
      case u'\uFFFE':
        return "U+FEFF and U+FFFE are taken for byte-order marks when the line is read back";
      default:
        break;
    }
  }
  return {};
}

std::string Quoted(const gCString& text) {
  std::string out = "\"";
  for (const char c : ToUtf8(text)) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default: out += c; break;
    }
  }
  return out + "\"";
}

// The slash is kept so that ResolveAgainst can simply join: "art/list.json" gives "art/", and
// "knob.png" then becomes "art/knob.png".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ResolveAgainst(const std::string& folder, const std::string& path) {
  return !path.empty() && path[0] == '/' ? path : folder + path;
}

}  // namespace devtools
