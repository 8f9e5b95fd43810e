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
