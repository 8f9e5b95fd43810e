#pragma once
// gCStream: the stream every reader and writer of the system works on. Typed values travel
// little-endian; text travels as UTF-16 lines or, in 8-bit mode, as UTF-8. gCFile and gCMemFile
// implement it.

#include <cstddef>
#include <cstdint>

#include "foundation/base_object.h"
#include "foundation/result.h"

class gCString;

class gCStream : public gCBaseObject {
 public:
  // The kind word: what a stream is and whether its text writes add a terminator.
  enum : int32_t { kKindBorrowedMemory = 0, kKindFile = 1, kKindOwnedMemory = 2 };

  ~gCStream() override = default;

  // Typed reads: 17 when nothing is open; 16 when fewer bytes remain than the value needs, and
  // then nothing is consumed.
  virtual gResult ReadInt(int32_t& value);
  virtual gResult ReadChar(int8_t& value);
  virtual gResult ReadShort(int16_t& value);
  virtual gResult ReadInt64(int64_t& value);
  virtual gResult ReadUChar(uint8_t& value);
  virtual gResult ReadUShort(uint16_t& value);
  virtual gResult ReadUInt(uint32_t& value);
  virtual gResult ReadUInt64(uint64_t& value);
  virtual gResult ReadFloat(float& value);
  virtual gResult ReadDouble(double& value);
  virtual gResult ReadBool(int32_t& value);
  // One line of 8-bit text, one line of UTF-16 text, UTF-16 text up to a CR or NUL.
  virtual gResult ReadTextLine(gCString& text) = 0;
  virtual gResult ReadWideLine(gCString& text) = 0;
  virtual gResult ReadWideText(gCString& text) = 0;
  // Exactly `count` bytes: 16 when fewer remain (nothing consumed), 6 for a negative count.
  virtual gResult ReadData(void* buffer, int64_t count);

  virtual gResult WriteInt(int32_t value);
  virtual gResult WriteChar(int8_t value);
  virtual gResult WriteShort(int16_t value);
  virtual gResult WriteInt64(int64_t value);
  virtual gResult WriteUChar(uint8_t value);
  virtual gResult WriteUShort(uint16_t value);
  virtual gResult WriteUInt(uint32_t value);
  virtual gResult WriteUInt64(uint64_t value);
  virtual gResult WriteFloat(float value);
  virtual gResult WriteDouble(double value);
  virtual gResult WriteBool(int32_t value);
  // The text as UTF-8 / as UTF-16 (UTF-8 in 8-bit mode), with CR LF appended when `line_end` is
  // set and, on streams that write terminators, a 0 byte or unit after it. 17 when nothing is open.
  virtual gResult WriteText(gCString text, int32_t line_end);
  virtual gResult WriteWideText(gCString text, int32_t line_end);
  virtual gResult WriteData(const void* buffer, int64_t count) = 0;
  // The byte-order mark FF FE.
  virtual gResult WriteBOM();

  virtual gResult Rewind() = 0;
  virtual gResult SeekToEnd() = 0;
  // The position; -1 when nothing is open.
  virtual int64_t GetPosition() = 0;
  virtual gResult GetPosition64(int64_t& position) = 0;
  virtual gResult GetPosition32(int32_t& position);
  virtual gResult Seek(int64_t position) = 0;
  // 1 at or past the end of the data (and when nothing is open), else 0.
  virtual int32_t IsAtEnd() = 0;
  // The length in bytes; -1 when nothing is open.
  virtual int64_t GetLength() = 0;
  virtual void SetAsciiMode(int32_t flag) { ascii_mode_ = flag; }

  int32_t GetKind() const { return kind_; }
  int32_t IsAsciiMode() const { return ascii_mode_; }
  int32_t IsByteSwapped() const { return byte_swap_; }
  // Whether text writes end every string with a 0 unit or byte (memory files do).
  bool WritesTextTerminator() const { return kind_ != kKindFile; }

 protected:
  explicit gCStream(int32_t kind) : kind_(kind) {}
  // Whether there is a file or block to work on.
  virtual bool IsReady() const = 0;
  // Reads exactly `count` bytes or consumes nothing: 17 when nothing is open, 16 when fewer remain.
  virtual gResult ReadExact(void* buffer, size_t count) = 0;
  // Byte-order marks met by the UTF-16 readers set (0xFFFE) or clear (0xFEFF) byte swapping.
  void SetByteSwap(int32_t flag) { byte_swap_ = flag; }

 private:
  template <typename T>
  gResult ReadValue(T& value);
  template <typename T>
  gResult WriteValue(T value);

  int32_t kind_;
  int32_t byte_swap_ = 0;
  int32_t ascii_mode_ = 0;
};
