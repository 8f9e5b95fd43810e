#pragma once
// Payload bytes of resource records, written and read in the file's own forms: little-endian
// 32-bit integers and UTF-16LE lines ended by CR LF.

#include <cstdint>
#include <string>

#include "devtools/tool_support.h"

namespace devtools {

void AppendInt32(Bytes& bytes, uint32_t value);
void AppendLine(Bytes& bytes, const gCString& line);
void AppendBytes(Bytes& bytes, const Bytes& more);
// The picture format the bytes start with ("PNG", "JPEG", ...); empty when none is known.
std::string PictureFormat(const Bytes& bytes);

// Reads a payload front to back; every read checks what is left first.
class CPayloadCursor {
 public:
  explicit CPayloadCursor(const Bytes& bytes) : bytes_(bytes) {}
  bool ReadInt32(int32_t& value);
  // A line up to its CR LF, which must lie in the payload.
  bool ReadLine(gCString& line);
  size_t Remaining() const { return bytes_.size() - position_; }

 private:
  const Bytes& bytes_;
  size_t position_ = 0;
};

}  // namespace devtools
