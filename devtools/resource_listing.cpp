/*
 * Walks a resource file from its start and appends one tab-separated line per record.
 * ListResourceFile reads each header, ListRecord reads the rest of the frame and the payload, and
 * DescribePayload picks a describer by tag. The version found in a version record is kept for the
 * records after it, because it decides how text list rows are read. The walk stops at the first
 * damaged record, and lines already appended stay in the output.
 */
#include "devtools/resource_listing.h"

#include "devtools/payload_bytes.h"
#include "devtools/widget_chunks.h"
#include "devtools/tool_support.h"
#include "foundation/resources/resource_file.h"

namespace devtools {
namespace {

// Takes the bytes from the highest down, so 0x696D6167 gives "imag". Bytes outside printable ASCII
// become '?', which keeps tabs and line ends in a damaged tag from breaking up the line.
std::string TagText(int32_t tag) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>(static_cast<uint32_t>(tag) >> shift);
    text += c >= 0x20 && c < 0x7F ? c : '?';
  }
  return text;
}

// Each describer answers false with `text` saying what is wrong when the payload is damaged.

// A byte count and the picture or sound after it.
// The font engine opens more, but these are what the resource files carry.
std::string FontFormat(const Bytes& body) {
  // An empty answer means too short or not recognised; DescribeSized then prints "unknown data"
  // and does not treat it as damage.
  if (body.size() < 4) return {};
  const std::string magic(body.begin(), body.begin() + 4);
  // The explicit length is needed because the literal starts with a zero byte, where a plain C
  // string would end.
  if (magic == std::string("\0\1\0\0", 4) || magic == "true") return "TrueType";
  if (magic == "OTTO") return "OpenType";
  return {};
}

bool DescribeSized(const Bytes& payload, int32_t tag, std::string& text) {
  CPayloadCursor cursor(payload);
  int32_t size = 0;
  // The sign is tested before the cast, since a negative count would turn into a huge size_t. A
  // 14-byte payload has to start with the count 10.
  if (!cursor.ReadInt32(size) || size < 0 || static_cast<size_t>(size) != cursor.Remaining()) {
    text = "the byte count does not match the payload";
    return false;
  }
  const Bytes body(payload.begin() + 4, payload.end());
  // Sounds are labelled by their tag alone; only pictures and fonts have their bytes looked at.
  std::string format = "WAV";
  if (tag == kResourceTagImage) format = PictureFormat(body);
  if (tag == kResourceTagFont) format = FontFormat(body);
  text = std::to_string(size) + " bytes of " + (format.empty() ? std::string("unknown data") : format);
  return true;
}

bool DescribeImageList(const Bytes& payload, std::string& text) {
  CPayloadCursor cursor(payload);
  int32_t exclusive = 0;
  int32_t count = 0;
  if (!cursor.ReadInt32(exclusive) || !cursor.ReadInt32(count) || count < 0) {
    text = "the image list has no flag and count";
    return false;
  }
  text = (exclusive ? "exclusive, " : "shared, ") + std::to_string(count) + " images:";
  gCString name;
  // A count that is too large fails at the first missing name, and the partial text is then
  // replaced by the message.
  for (int32_t i = 0; i < count; ++i) {
    if (!cursor.ReadLine(name)) {
      text = "the image list's names stop before its count";
      return false;
    }
    text += " " + Quoted(name);
  }
  return true;
}

bool DescribeTextList(const Bytes& payload, int32_t version, std::string& text) {
  // An unsupported version is not damage: the answer is true, so the listing goes on with the next
  // record.
  if (version < 1 || version > 3) {
    text = "rows are not read in a version-" + std::to_string(version) + " file";
    return true;
  }
  CPayloadCursor cursor(payload);
  int32_t exclusive = 0;
  int32_t count = 0;
  if (!cursor.ReadInt32(exclusive) || !cursor.ReadInt32(count) || count < 0) {
    text = "the text list has no flag and count";
    return false;
  }
  text = std::to_string(count) + " rows:";
  for (int32_t i = 0; i < count; ++i) {
    gCString line;
    int32_t id = 0;
    int32_t value = 0;
    // Rows are a line in version 1, a line and a number in version 2, and two numbers in version
    // 3.
    const bool read = version == 3 ? cursor.ReadInt32(id) && cursor.ReadInt32(value)
                                   : cursor.ReadLine(line) && (version == 1 || cursor.ReadInt32(value));
    if (!read) {
      text = "the text list's rows stop before its count";
      return false;
    }
    if (version == 1) text += " " + Quoted(line);
    else if (version == 2) text += " [" + Quoted(line) + ", " + std::to_string(value) + "]";
    else text += " [" + std::to_string(static_cast<uint32_t>(id)) + ", " + std::to_string(value) + "]";
  }
  return true;
}

bool DescribeText(const Bytes& payload, std::string& text) {
  CPayloadCursor cursor(payload);
  gCString line;
  const bool read = cursor.ReadLine(line);
  text = read ? Quoted(line) : "the text has no line end";
  return read;
}

bool DescribePayload(int32_t tag, const Bytes& payload, int32_t version, std::string& text) {
  if (tag == kResourceTagImage || tag == kResourceTagSound || tag == kResourceTagFont) return DescribeSized(payload, tag, text);
  if (tag == kResourceTagImageList || tag == kResourceTagImageList8) return DescribeImageList(payload, text);
  if (tag == kResourceTagTextList) return DescribeTextList(payload, version, text);
  if (tag == kResourceTagText) return DescribeText(payload, text);
  if (IsWidgetRecordType(tag)) return DescribeWidgetChunks(tag, payload, text);
  if (tag == kResourceTagGradient) return DescribeGradientPoints(payload, text);
  // A tag without a describer is still listed, by size only, and cannot fail.
  text = std::to_string(payload.size()) + " bytes";
  return true;
}

// One record's line; answers the stream's code, or 23 with `problem` set.
gResult ListRecord(gCStream& stream, CResourceRecordReader& reader, const CResourceRecordHeader& header,
                   int32_t& version, std::string& out, std::string& problem) {
  const std::string where = std::to_string(header.offset) + "\t" + TagText(header.tag) + "\t";
  if (header.tag == kResourceTagVersion) {
    // This writes the caller's version, so it affects the text lists that follow this record.
    const gResult result = reader.ReadVersion(version);
    if (result == kResultSuccess) out += where + "version " + std::to_string(version) + "\n";
    return result;
  }
  int32_t id = 0;
  gCString name;
  gResult result = reader.ReadId(id);
  if (result == kResultSuccess) result = reader.ReadName(header, name);
  if (result != kResultSuccess) return result;
  // Reading the id and name has moved the stream to the payload, so what is left up to the
  // record's end is its size.
  Bytes payload(static_cast<size_t>(header.End() - stream.GetPosition()));
  result = stream.ReadData(payload.data(), static_cast<int64_t>(payload.size()));
  if (result != kResultSuccess) return result;
  std::string text;
  if (!DescribePayload(header.tag, payload, version, text)) {
    problem = text;
    return kResultResourceRead;
  }
  out += where + std::to_string(id) + "\t" + Quoted(name) + "\t" + text + "\n";
  return kResultSuccess;
}

}  // namespace

bool ListResourceFile(gCStream& stream, std::string& out, std::string& error) {
  CResourceRecordReader reader(stream);
  // Text lists are read with version-1 rows until a version record says otherwise.
  int32_t version = 1;
  int64_t record_at = 0;
  std::string problem;
  gResult result = stream.Rewind();
  // The position is taken before the header is read and not updated after a failure, so the error
  // names the start of the failing record.
  while (result == kResultSuccess && (record_at = stream.GetPosition()) < reader.GetFileLength()) {
    CResourceRecordHeader header;
    result = reader.ReadHeader(header);
    if (result == kResultSuccess) result = ListRecord(stream, reader, header, version, out, problem);
    if (result == kResultSuccess) result = reader.Skip(header);
  }
  if (result == kResultSuccess) return true;
  // A describer's message comes first. Without one, a resource read error is explained by the
  // reader, and other codes by their general text.
  if (problem.empty()) problem = result == kResultResourceRead ? reader.GetProblem() : GetResultText(result);
  error = problem + " (record at byte " + std::to_string(record_at) + ")";
  return false;
}

}  // namespace devtools
