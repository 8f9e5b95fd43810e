/*
 * Writes and reads payload bytes one at a time by shifting, so the result doesn't depend on the
 * machine's byte order. The cursor only refers to the caller's bytes, which must outlive it, and
 * it moves forward only after a complete read.
 */
#include "devtools/payload_bytes.h"

#include <cstring>

namespace devtools {

void AppendInt32(Bytes& bytes, uint32_t value) {
  // Lowest byte first: 0x12345678 goes out as 78 56 34 12.
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

void AppendLine(Bytes& bytes, const gCString& line) {
  auto unit = [&bytes](char16_t c) {
    bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  };
  for (int32_t i = 0; i < line.GetLength(); ++i) unit(line.GetChar(i));
  unit(u'\r');
  unit(u'\n');
}

void AppendBytes(Bytes& bytes, const Bytes& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }

std::string PictureFormat(const Bytes& bytes) {
  struct Signature {
    const char* format;
    const char* bytes;
    size_t length;
  } const kSignatures[] = {
      {"PNG", "\x89PNG\r\n\x1A\n", 8}, {"JPEG", "\xFF\xD8\xFF", 3},  {"GIF", "GIF8", 4},
      {"BMP", "BM", 2},                {"TIFF", "II*\0", 4},         {"TIFF", "MM\0*", 4},
      {"PSD", "8BPS", 4},
  };
  for (const Signature& signature : kSignatures) {
    // Lengths are explicit because the TIFF signatures contain zero bytes, and the size is tested
    // first so short input is never read past its end.
    if (bytes.size() >= signature.length && std::memcmp(bytes.data(), signature.bytes, signature.length) == 0)
      return signature.format;
  }
  return {};
}

bool CPayloadCursor::ReadInt32(int32_t& value) {
  if (Remaining() < 4) return false;
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(bytes_[position_ + i]) << (8 * i);
  value = static_cast<int32_t>(bits);
  position_ += 4;
  return true;
}

bool CPayloadCursor::ReadLine(gCString& line) {
  line.SetText(u"");
  // Steps by whole 16-bit units from the current position. If no line end is found, line stays
  // empty and the position doesn't move.
  for (size_t at = position_; at + 4 <= bytes_.size(); at += 2) {
    if (bytes_[at] == '\r' && bytes_[at + 1] == 0 && bytes_[at + 2] == '\n' && bytes_[at + 3] == 0) {
      for (size_t i = position_; i < at; i += 2)
        line.AppendChar(static_cast<char16_t>(bytes_[i] | bytes_[i + 1] << 8));
      position_ = at + 4;
      return true;
    }
  }
  return false;
}

}  // namespace devtools
