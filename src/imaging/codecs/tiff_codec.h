#pragma once
// TIFF through libtiff. Decoding reads the first directory: 8-bit grey and RGB strips with or
// without alpha row by row, anything else libtiff can convert through its RGBA reader. A 32-bit
// image is written as RGBA with unassociated alpha, an 8-bit image as grey, both LZW with the
// horizontal predictor.

#include <cstddef>
#include <cstdint>

#include "foundation/result.h"
#include "imaging/codecs/codec_pixels.h"

class CStreamer;
class CImageBase;
class CImNavBase;

bool IsTiffSignature(const uint8_t* bytes, size_t count);
// Into a 32-bit image: kResultInvalidFile for a damaged, truncated or oversized file.
gResult DecodeTiff(CStreamer& in, CImageBase& image);
// From a locked navigator of 4 or 1 bytes per pixel: kResultReadWrite when the stream fails.
gResult EncodeTiff(CStreamer& out, const CImNavBase& source, const CEncodeOptions& options);
