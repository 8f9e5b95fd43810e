#pragma once
// PNG through libpng. Decoding gives 32-bit straight-alpha pixels from every PNG colour type and
// depth; a 32-bit image is written as 8-bit RGBA, an 8-bit image as 8-bit grey.

#include <cstddef>
#include <cstdint>

#include "foundation/result.h"
#include "imaging/codecs/codec_pixels.h"

class CStreamer;
class CImageBase;
class CImNavBase;

bool IsPngSignature(const uint8_t* bytes, size_t count);
// Into a 32-bit image: kResultInvalidFile for a damaged, truncated or oversized file.
gResult DecodePng(CStreamer& in, CImageBase& image);
// From a locked navigator of 4 or 1 bytes per pixel: kResultReadWrite when the stream fails.
gResult EncodePng(CStreamer& out, const CImNavBase& source, const CEncodeOptions& options);
// The same picture in one pass: every row Up-filtered into one block that is deflated whole at
// `level` (0..9; another level is EncodePng's own), the stream cut into IDAT chunks of a fixed
// size; the same picture and level give the same bytes. kResultOutOfMemory when the blocks cannot
// be had (nothing written), kResultBadParameter as EncodePng, kResultReadWrite when the stream fails.
gResult EncodePngWhole(CStreamer& out, const CImNavBase& source, int32_t level);

// EncodePngWhole in two steps: the picture is deflated first, so that the PNG's byte count is
// known before any byte is written (a chunk of a larger file can be headed by it), then written.
class CWholePng {
 public:
  CWholePng() = default;
  CWholePng(const CWholePng&) = delete;
  CWholePng& operator=(const CWholePng&) = delete;
  ~CWholePng();

  // The results of EncodePngWhole; nothing is held after a failure.
  gResult Encode(const CImNavBase& source, int32_t level);
  // The PNG's byte count once encoded, else 0.
  int64_t GetSize() const;
  // The encoded PNG: kResultReadWrite when the stream fails, kResultBadParameter when nothing is held.
  gResult Write(CStreamer& out) const;

 private:
  void Release();

  uint8_t* packed_ = nullptr;
  size_t packed_bytes_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int bytes_per_pixel_ = 0;
};
