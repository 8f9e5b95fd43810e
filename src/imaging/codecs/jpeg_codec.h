#pragma once
// JPEG through libjpeg-turbo. Decoding gives opaque 32-bit pixels from grey, YCbCr, RGB and
// CMYK files; a 32-bit image is written as YCbCr (alpha dropped), an 8-bit image as grey.

#include <cstddef>
#include <cstdint>

#include "foundation/result.h"
#include "imaging/codecs/codec_pixels.h"

class CStreamer;
class CImageBase;
class CImNavBase;

bool IsJpegSignature(const uint8_t* bytes, size_t count);
// Into a 32-bit image: kResultInvalidFile for a damaged, truncated or oversized file.
gResult DecodeJpeg(CStreamer& in, CImageBase& image);
// From a locked navigator of 4 or 1 bytes per pixel at the options' quality (libjpeg's default
// when it is 0): kResultReadWrite when the stream fails.
gResult EncodeJpeg(CStreamer& out, const CImNavBase& source, const CEncodeOptions& options);
