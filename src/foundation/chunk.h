#pragma once
// Tagged chunks, the unit of the system's own files: a 32-bit tag, a 64-bit payload length and
// the payload, little-endian. A payload may itself be a sequence of chunks. The writers put one
// chunk of a common payload kind on any stream.

#include <cstdint>

#include "foundation/geometry.h"
#include "foundation/stream.h"
#include "foundation/wide_string.h"

struct CChunkHeader {
  uint32_t tag = 0;
  int64_t length = 0;  // payload bytes after the header
};
inline constexpr int64_t kChunkHeaderSize = 12;

// Each writes the tag, the length and the payload and stops at the first failing write (what was
// written stays); kResultBadParameter for a null stream, else 0 or the stream's failure.
gResult WriteChunkInt(gCStream* stream, uint32_t tag, int32_t value);
gResult WriteChunkUInt(gCStream* stream, uint32_t tag, uint32_t value);
gResult WriteChunkFloat(gCStream* stream, uint32_t tag, float value);
gResult WriteChunkUInt64(gCStream* stream, uint32_t tag, uint64_t value);
gResult WriteChunkIntPair(gCStream* stream, uint32_t tag, const CPoint& point);
gResult WriteChunkFloatPair(gCStream* stream, uint32_t tag, const CPointF& point);
// 6 also for null bytes or a negative count.
gResult WriteChunkData(gCStream* stream, uint32_t tag, const void* bytes, int32_t count);
// The text and CR LF, as UTF-16 or, in the stream's 8-bit mode, as UTF-8; the length counts the
// bytes really written, the terminator of a memory file included.
gResult WriteChunkString(gCStream* stream, uint32_t tag, gCString text);
