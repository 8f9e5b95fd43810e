#pragma once
// The PSD reader's field readers (big-endian values, moves that stay inside the data) and its
// conversion of sample rows into pixels, shared by the merged image and the layers.

#include <cstddef>
#include <cstdint>

#include "foundation/result.h"
#include "foundation/stream.h"
#include "imaging/pixel.h"

namespace psdread {

inline gResult Get16(gCStream* stream, uint32_t& value) {
  uint8_t bytes[2];
  const gResult result = stream->ReadData(bytes, 2);
  value = static_cast<uint32_t>(bytes[0] << 8 | bytes[1]);
  return result;
}

inline gResult Get32(gCStream* stream, uint32_t& value) {
  uint8_t bytes[4];
  const gResult result = stream->ReadData(bytes, 4);
  value = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
          static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
  return result;
}

inline int64_t Remaining(gCStream* stream) { return stream->GetLength() - stream->GetPosition(); }

// Moves to a position inside the data: kResultInvalidFile for one beyond the end, which a seek
// alone would allow.
inline gResult MoveTo(gCStream* stream, int64_t position) {
  if (position < 0 || position > stream->GetLength()) return kResultInvalidFile;
  return stream->Seek(position);
}

// Skips a section given by a 4-byte length.
inline gResult SkipSection(gCStream* stream) {
  uint32_t length = 0;
  const gResult result = Get32(stream, length);
  return result == kResultSuccess ? MoveTo(stream, stream->GetPosition() + length) : result;
}

// Sample x of a row: its first (most significant) byte at 16 bits.
inline uint8_t SampleAt(const uint8_t* row, int32_t x, int32_t bytes) { return row[static_cast<ptrdiff_t>(x) * bytes]; }

// One plane's row into 32-bit pixels: `channel` 0..2 the colours (grey: 0), then alpha (grey: 1,
// RGB: 3). Grey sets the whole colour and opaque alpha, so alpha goes after it.
inline void SamplesToPixels(const uint8_t* row, int32_t bytes, int32_t mode, int32_t channel, CPixel* out, int32_t width) {
  for (int32_t x = 0; x < width; ++x) {
    const uint32_t t = SampleAt(row, x, bytes);
    CPixel& p = out[x];
    if (mode == 1) {
      if (channel == 0) p = t * 0x010101u | kPixelAlpha;
      else if (channel == 1) p = (p & kPixelRGB) | t << 24;
      continue;
    }
    const int32_t shift = channel == 3 ? 24 : 16 - 8 * channel;
    p = (p & ~(0xFFu << shift)) | t << shift;
  }
}

}  // namespace psdread
