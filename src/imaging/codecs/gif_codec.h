#pragma once
// GIF through giflib. Decoding gives the first frame on the logical screen, its transparent
// colour as alpha 0; encoding writes one frame of at most 256 colours (CColourQuantiser), an
// 8-bit image with a grey ramp palette.

#include <cstddef>
#include <cstdint>

#include "foundation/result.h"
#include "imaging/codecs/codec_pixels.h"

class CStreamer;
class CImageBase;
class CImNavBase;

bool IsGifSignature(const uint8_t* bytes, size_t count);
// Into a 32-bit image: kResultInvalidFile for a damaged, truncated or oversized file.
gResult DecodeGif(CStreamer& in, CImageBase& image);
// From a locked navigator of 4 or 1 bytes per pixel: kResultBadParameter for a side above 65535,
// kResultReadWrite when the stream fails.
gResult EncodeGif(CStreamer& out, const CImNavBase& source, const CEncodeOptions& options);
