#pragma once
// BMP, our own codec. Decoding reads the core and the info headers up to version 5: 1, 4 and 8
// bits with a palette (uncompressed or run-length coded), 16 and 32 bits with or without bit
// fields, and 24 bits. A 32-bit image is written with a version 4 header and an alpha mask, an
// 8-bit image with a grey ramp palette.

#include <cstddef>
#include <cstdint>

#include "foundation/result.h"
#include "imaging/codecs/codec_pixels.h"

class CStreamer;
class CImageBase;
class CImNavBase;

bool IsBmpSignature(const uint8_t* bytes, size_t count);
// Into a 32-bit image: kResultInvalidFile for a damaged, truncated or oversized file, kResultNotWritten for
// an embedded JPEG or PNG.
gResult DecodeBmp(CStreamer& in, CImageBase& image);
// From a locked navigator of 4 or 1 bytes per pixel: kResultReadWrite when the stream fails.
gResult EncodeBmp(CStreamer& out, const CImNavBase& source, const CEncodeOptions& options);
