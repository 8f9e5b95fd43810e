#pragma once
// Reading tagged chunks back. CChunkReader walks the chunks of a stream or of one container, each
// kept inside its parent and the data that is really there; the payload readers check that a
// chunk holds what its kind needs before they read or allocate.

#include "foundation/array.h"
#include "foundation/chunk.h"

class CChunkReader {
 public:
  // The chunks from the stream's position up to `end`; -1 reads to the end of the stream.
  explicit CChunkReader(gCStream* stream, int64_t end = -1);
  // The chunks inside `container`, whose header was just read from the same stream.
  CChunkReader(gCStream* stream, const CChunkHeader& container);

  // True once the chunks have been walked to the end.
  bool IsDone() const { return next_ >= end_; }
  // Steps past the previous chunk, however much of it was read, and reads the next header. 0;
  // kResultBadParameter without a stream; kResultReadWrite when the header is cut short or the walk
  // is done; kResultInvalidFile when the length is negative or runs past the parent. A failure ends
  // the walk.
  gResult Next(CChunkHeader& header);
  // Where the current chunk's payload begins.
  int64_t GetPayloadStart() const { return payload_; }

 private:
  gCStream* stream_;
  int64_t end_ = 0;
  int64_t next_ = 0;
  int64_t payload_ = 0;
};

// Fixed-size payloads: kResultInvalidFile when the chunk's length is not the payload's size;
// kResultBadParameter without a stream; else the stream's read result.
gResult ReadChunkInt(gCStream* stream, const CChunkHeader& header, int32_t& value);
gResult ReadChunkUInt(gCStream* stream, const CChunkHeader& header, uint32_t& value);
gResult ReadChunkFloat(gCStream* stream, const CChunkHeader& header, float& value);
gResult ReadChunkUInt64(gCStream* stream, const CChunkHeader& header, uint64_t& value);
gResult ReadChunkIntPair(gCStream* stream, const CChunkHeader& header, CPoint& point);
gResult ReadChunkFloatPair(gCStream* stream, const CChunkHeader& header, CPointF& point);
// The payload bytes into `block`, resized to the length: kResultInvalidFile when the length runs
// past the data, kResultOutOfMemory when the block cannot hold it.
gResult ReadChunkData(gCStream* stream, const CChunkHeader& header, CMemBlock& block);
// The text of a string chunk, without its CR LF and terminator, read as the stream's text mode
// wrote it: kResultInvalidFile when the length runs past the data or a UTF-16 payload has an odd
// length.
gResult ReadChunkString(gCStream* stream, const CChunkHeader& header, gCString& text);
