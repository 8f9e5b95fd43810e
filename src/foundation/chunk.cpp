/*
 * Turns each value into one tagged chunk: a writer states the payload length up front and hands
 * its payload writes as lambdas to WriteChunk, which sends the header and then runs them in order.
 * Nothing goes back to patch a length, so it must match what the lambdas write. Fixed kinds pass 4
 * or 8, while the string writer works its length out from the stream's text mode.
 */
#include "foundation/chunk.h"

namespace {

gResult WriteHeader(gCStream* stream, uint32_t tag, int64_t length) {
  const gResult result = stream->WriteUInt(tag);
  return result != kResultSuccess ? result : stream->WriteInt64(length);
}

// The header and then the payload writes, stopping at the first failure.
template <class... Writes>
gResult WriteChunk(gCStream* stream, uint32_t tag, int64_t length, Writes... writes) {
  if (!stream) return kResultBadParameter;
  gResult result = WriteHeader(stream, tag, length);
  ((result = result == kResultSuccess ? writes() : result), ...);
  return result;
}

}  // namespace

gResult WriteChunkInt(gCStream* stream, uint32_t tag, int32_t value) {
  return WriteChunk(stream, tag, 4, [&] { return stream->WriteInt(value); });
}

gResult WriteChunkUInt(gCStream* stream, uint32_t tag, uint32_t value) {
  return WriteChunk(stream, tag, 4, [&] { return stream->WriteUInt(value); });
}

gResult WriteChunkFloat(gCStream* stream, uint32_t tag, float value) {
  return WriteChunk(stream, tag, 4, [&] { return stream->WriteFloat(value); });
}

gResult WriteChunkUInt64(gCStream* stream, uint32_t tag, uint64_t value) {
  return WriteChunk(stream, tag, 8, [&] { return stream->WriteUInt64(value); });
}

gResult WriteChunkIntPair(gCStream* stream, uint32_t tag, const CPoint& point) {
  return WriteChunk(stream, tag, 8, [&] { return stream->WriteInt(point.x); }, [&] { return stream->WriteInt(point.y); });
}

gResult WriteChunkFloatPair(gCStream* stream, uint32_t tag, const CPointF& point) {
  return WriteChunk(stream, tag, 8, [&] { return stream->WriteFloat(point.x); },
                    [&] { return stream->WriteFloat(point.y); });
}

gResult WriteChunkData(gCStream* stream, uint32_t tag, const void* bytes, int32_t count) {
  // Tested before the header goes out, so bad arguments leave the stream untouched.
  if (!bytes || count < 0) return kResultBadParameter;
  return WriteChunk(stream, tag, count, [&] { return stream->WriteData(bytes, count); });
}

gResult WriteChunkString(gCStream* stream, uint32_t tag, gCString text) {
  // Needed here because the stream's text mode is asked before WriteChunk tests the pointer.
  if (!stream) return kResultBadParameter;
  gCString line(text);
  if (line.Append(u"\r\n") != kResultSuccess) return kResultOutOfMemory;
  const int64_t terminator = stream->WritesTextTerminator() ? 1 : 0;
  // For "AB" with a terminator: 4 units with CR LF, so 4 + 1 = 5 bytes in 8-bit mode and 2 * (4 +
  // 1) = 10 in UTF-16.
  const int64_t length =
      stream->IsAsciiMode() ? line.GetUtf8Length() + terminator : 2 * (line.GetLength() + terminator);
  return WriteChunk(stream, tag, length, [&] { return stream->WriteWideText(text, 1); });
}
