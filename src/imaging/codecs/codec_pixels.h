#pragma once
// What the picture codecs share: the size limits every decoder checks before it allocates, and
// the row conversions between our B, G, R, A pixel bytes and the byte orders of the libraries.

#include <cstdint>

#include "foundation/result.h"

class CImageBase;
class CImNavBase;

// The largest side any decoder accepts; the PSD limit, which also keeps 16-bit row lengths valid.
inline constexpr int64_t kMaxCodecSide = 30000;

// kResultSuccess when both sides lie in 1..kMaxCodecSide, else kResultInvalidFile (nothing may be
// allocated from them then).
gResult CheckCodecSize(int64_t width, int64_t height);
// Checks the sides, then sizes a 32-bit image to them with its pixels left unset: the decoder
// writes every pixel, and clears what it could not decode (ClearRows). The image's own failure
// otherwise.
gResult PrepareDecodeImage(CImageBase& image, int64_t width, int64_t height);
// Whether `data` bytes of a format that expands its data at most `ratio` times can hold
// `decoded` bytes (a little slack for tiny pictures). A small damaged file that claims a huge
// picture is refused by this before the picture is allocated.
bool DataCanHold(int64_t decoded, int64_t data, int64_t ratio);
// For codings with no tight bound (arithmetic JPEG, fax and the other TIFF compressions, run-length
// bitmaps that skip, PSD rows that unpack short): the picture may take at most this many bytes of
// pixels per byte of data. Real files stay far below it (a flat PackBits PSD needs 85).
inline constexpr int64_t kMaxPictureBytesPerDataByte = 4096;
// Whether a picture of these sides (4 bytes a pixel) is within that cap for `data` bytes.
bool DataCanHoldPicture(int64_t width, int64_t height, int64_t data);
// Zeroes rows [from, to) of a navigated image: the rows a failed decode did not reach.
void ClearRows(const CImNavBase& nav, int32_t from, int32_t to);

// B, G, R, A to R, G, B, A (either direction: the swap is its own inverse).
void SwapRedBlueRow(const uint8_t* in, uint8_t* out, int32_t width);
// Grey levels to opaque pixels, and pixels to (R + G + B) / 3.
void GreyToPixelRow(const uint8_t* grey, uint32_t* out, int32_t width);
void PixelToGreyRow(const uint32_t* pixels, uint8_t* out, int32_t width);
// Straight alpha from alpha-multiplied colour, in place on B, G, R, A bytes.
void UnpremultiplyRow(uint8_t* pixels, int32_t width);

// Encoder parameters chosen from the target file type. A quality of 0 leaves the library's default.
struct CEncodeOptions {
  int32_t quality = 0;
  // PNG's deflate level, 0..9; -1 leaves the codec's own.
  int32_t deflate_level = -1;
};
