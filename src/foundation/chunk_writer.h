#pragma once
// gCChunkWriter: chunks and values onto one stream with a sticky result. The first failure is
// kept and every later write is skipped, so a record is written as one run of calls and answered
// once (Result), in place of testing the result after every write. What was written before a
// failure stays.

#include <cstdint>

#include "foundation/chunk.h"
#include "foundation/result.h"
#include "foundation/stream.h"

class gCChunkWriter {
 public:
  // A null stream answers kResultBadParameter and writes nothing.
  explicit gCChunkWriter(gCStream* stream) : stream_(stream), result_(stream ? kResultSuccess : kResultBadParameter) {}

  // One chunk each (foundation/chunk.h).
  gCChunkWriter& Int(uint32_t tag, int32_t value) { return Then([&] { return WriteChunkInt(stream_, tag, value); }); }
  gCChunkWriter& UInt(uint32_t tag, uint32_t value) { return Then([&] { return WriteChunkUInt(stream_, tag, value); }); }
  gCChunkWriter& Float(uint32_t tag, float value) { return Then([&] { return WriteChunkFloat(stream_, tag, value); }); }
  gCChunkWriter& UInt64(uint32_t tag, uint64_t value) { return Then([&] { return WriteChunkUInt64(stream_, tag, value); }); }
  gCChunkWriter& IntPair(uint32_t tag, const CPoint& value) { return Then([&] { return WriteChunkIntPair(stream_, tag, value); }); }
  gCChunkWriter& FloatPair(uint32_t tag, const CPointF& value) {
    return Then([&] { return WriteChunkFloatPair(stream_, tag, value); });
  }
  gCChunkWriter& Data(uint32_t tag, const void* bytes, int32_t count) {
    return Then([&] { return WriteChunkData(stream_, tag, bytes, count); });
  }
  gCChunkWriter& String(uint32_t tag, const gCString& text) { return Then([&] { return WriteChunkString(stream_, tag, text); }); }

  // Plain values in the stream's byte order, outside any chunk.
  gCChunkWriter& PutInt(int32_t value) { return Then([&] { return stream_->WriteInt(value); }); }
  gCChunkWriter& PutUInt(uint32_t value) { return Then([&] { return stream_->WriteUInt(value); }); }
  gCChunkWriter& PutUShort(uint16_t value) { return Then([&] { return stream_->WriteUShort(value); }); }
  gCChunkWriter& PutInt64(int64_t value) { return Then([&] { return stream_->WriteInt64(value); }); }
  gCChunkWriter& PutFloat(float value) { return Then([&] { return stream_->WriteFloat(value); }); }
  gCChunkWriter& PutData(const void* bytes, int64_t count) { return Then([&] { return stream_->WriteData(bytes, count); }); }

  // A chunk header with its 64-bit length.
  gCChunkWriter& Header(uint32_t tag, int64_t length) { return PutUInt(tag).PutInt64(length); }
  // A chunk whose payload follows: its tag and a placeholder length at `field`, which End
  // patches with the bytes written since, returning to the end.
  gCChunkWriter& Begin(uint32_t tag, int64_t& field) {
    return PutUInt(tag).Then([&] { return stream_->GetPosition64(field); }).PutInt64(0);
  }
  gCChunkWriter& End(int64_t field) {
    int64_t end = 0;
    return Then([&] { return stream_->GetPosition64(end); })
        .Then([&] { return stream_->Seek(field); })
        .Then([&] { return stream_->WriteInt64(end - field - 8); })
        .Then([&] { return stream_->Seek(end); });
  }

  // Any other write, run only while every earlier one succeeded.
  template <class Write>
  gCChunkWriter& Then(Write write) {
    if (result_ == kResultSuccess) result_ = write();
    return *this;
  }

  gResult Result() const { return result_; }
  bool Ok() const { return result_ == kResultSuccess; }
  gCStream* Stream() const { return stream_; }

 private:
  gCStream* stream_;
  gResult result_;
};

// Runs the writes in order, stopping at the first failure; its result, or 0.
template <class... Writes>
gResult WriteAll(Writes... writes) {
  gResult result = kResultSuccess;
  ((result == kResultSuccess ? (result = writes()) : result), ...);
  return result;
}
