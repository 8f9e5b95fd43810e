/*
 * Turns typed values and text into little-endian bytes and back, on top of what a derived stream
 * supplies, such as ReadExact, WriteData and IsReady. A number passes through an unsigned integer
 * of its own size, so the host's byte order does not matter. Text gets its line end first and is
 * then sent through WriteData as UTF-8 or as UTF-16 units, with a terminator where the stream's
 * kind asks for one.
 */
#include "foundation/stream.h"

#include "foundation/wide_string.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

// The unsigned integer of the same size, whose bytes are laid out least significant first.
template <typename T>
using Bits = std::conditional_t<sizeof(T) == 1, uint8_t,
             std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;

// Shifts pick the bytes by value, not by their place in memory: the 16-bit value 0x1234 gives 34
// 12 on every host.
template <typename T>
void ToLittleEndian(T value, uint8_t* bytes) {
  Bits<T> bits;
  // Copies the bit pattern, which a cast would not do for a float: 1.0f becomes 0x3F800000 and
  // goes out as 00 00 80 3F.
  std::memcpy(&bits, &value, sizeof(T));
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
}

template <typename T>
T FromLittleEndian(const uint8_t* bytes) {
  Bits<T> bits = 0;
  // Each byte is widened before the shift, since the top byte of a 64-bit value moves by 56, more
  // than a 32-bit int can take.
  for (size_t i = 0; i < sizeof(T); ++i) bits = static_cast<Bits<T>>(bits | static_cast<Bits<T>>(bytes[i]) << (8 * i));
  T value;
  std::memcpy(&value, &bits, sizeof(T));
  return value;
}

}  // namespace

template <typename T>
gResult gCStream::ReadValue(T& value) {
  uint8_t bytes[sizeof(T)];
  const gResult result = ReadExact(bytes, sizeof(T));
  // On failure the caller's variable keeps its old value.
  if (result == kResultSuccess) value = FromLittleEndian<T>(bytes);
  return result;
}

template <typename T>
gResult gCStream::WriteValue(T value) {
  uint8_t bytes[sizeof(T)];
  ToLittleEndian(value, bytes);
  return WriteData(bytes, sizeof(T));
}

gResult gCStream::ReadInt(int32_t& value) { return ReadValue(value); }
gResult gCStream::ReadChar(int8_t& value) { return ReadValue(value); }
gResult gCStream::ReadShort(int16_t& value) { return ReadValue(value); }
gResult gCStream::ReadInt64(int64_t& value) { return ReadValue(value); }
gResult gCStream::ReadUChar(uint8_t& value) { return ReadValue(value); }
gResult gCStream::ReadUShort(uint16_t& value) { return ReadValue(value); }
gResult gCStream::ReadUInt(uint32_t& value) { return ReadValue(value); }
gResult gCStream::ReadUInt64(uint64_t& value) { return ReadValue(value); }
gResult gCStream::ReadFloat(float& value) { return ReadValue(value); }
gResult gCStream::ReadDouble(double& value) { return ReadValue(value); }
gResult gCStream::ReadBool(int32_t& value) { return ReadValue(value); }

gResult gCStream::ReadData(void* buffer, int64_t count) {
  // The sign is checked before the cast, which would turn -1 into a huge size. A null buffer
  // passes only with a count of 0.
  if (count < 0 || (count > 0 && !buffer)) return kResultBadParameter;
  return ReadExact(buffer, static_cast<size_t>(count));
}

gResult gCStream::WriteInt(int32_t value) { return WriteValue(value); }
gResult gCStream::WriteChar(int8_t value) { return WriteValue(value); }
gResult gCStream::WriteShort(int16_t value) { return WriteValue(value); }
gResult gCStream::WriteInt64(int64_t value) { return WriteValue(value); }
gResult gCStream::WriteUChar(uint8_t value) { return WriteValue(value); }
gResult gCStream::WriteUShort(uint16_t value) { return WriteValue(value); }
gResult gCStream::WriteUInt(uint32_t value) { return WriteValue(value); }
gResult gCStream::WriteUInt64(uint64_t value) { return WriteValue(value); }
gResult gCStream::WriteFloat(float value) { return WriteValue(value); }
gResult gCStream::WriteDouble(double value) { return WriteValue(value); }
gResult gCStream::WriteBool(int32_t value) { return WriteValue(value); }

gResult gCStream::WriteText(gCString text, int32_t line_end) {
  // Tested up front because an empty text can return success below without reaching WriteData.
  if (!IsReady()) return kResultInvalidFile;
  if (line_end && text.Append(u"\r\n") != kResultSuccess) return kResultOutOfMemory;
  const int32_t length = text.GetUtf8Length();
  // "ab" with a line end has length 4, so 4 bytes go to a file and 5 to a memory stream.
  const int32_t count = length + (WritesTextTerminator() ? 1 : 0);
  if (count == 0) return kResultSuccess;
  auto* bytes = static_cast<char*>(gMallocHook(static_cast<size_t>(length) + 1));
  if (!bytes) return kResultOutOfMemory;
  text.CopyUtf8To(bytes, length + 1);  // the terminator comes with it
  const gResult result = WriteData(bytes, count);
  gFreeHook(bytes);
  return result;
}

gResult gCStream::WriteWideText(gCString text, int32_t line_end) {
  // Handed over before the line end is added, or WriteText would add a second one.
  if (ascii_mode_) return WriteText(text, line_end);
  if (!IsReady()) return kResultInvalidFile;
  if (line_end && text.Append(u"\r\n") != kResultSuccess) return kResultOutOfMemory;
  // The units with their terminator, little-endian, a run at a time.
  const int32_t count = text.GetLength() + (WritesTextTerminator() ? 1 : 0);
  const char16_t* units = text.GetText();
  uint8_t run[2048];
  for (int32_t done = 0; done < count;) {
    // A run holds 1024 units, so 3000 units go out as 1024, 1024 and 952. When a run fails, the
    // earlier ones are already written.
    const int32_t n = std::min<int32_t>(count - done, sizeof(run) / 2);
    for (int32_t i = 0; i < n; ++i) ToLittleEndian(units[done + i], run + 2 * i);
    const gResult result = WriteData(run, 2 * n);
    if (result != kResultSuccess) return result;
    done += n;
  }
  return kResultSuccess;
}

gResult gCStream::WriteBOM() { return WriteUShort(0xFEFF); }

gResult gCStream::GetPosition32(int32_t& position) {
  int64_t full = 0;
  const gResult result = GetPosition64(full);
  if (result == kResultSuccess) position = static_cast<int32_t>(full);
  return result;
}
