#pragma once
// The PSD reader: a version 1 document, grey or RGB, 8 or 16 bits per channel, raw or PackBits,
// into a 32-bit image or an 8-bit one. The picture is the merged image; its transparency comes
// from the layer section: a negative layer count means the merged image carries an alpha channel,
// and then its colours are matted against white and come back straight. The layer records make
// the picture instead where the version information says the merged image is not real, and where
// one layer alone is the picture, exact (psd_layers.h).

#include <cstdint>

#include "foundation/array.h"
#include "foundation/result.h"
#include "imaging/psd/psd_writer.h"

class gCStream;
class gCString;
class CImageBase;

// The header fields the merged image needs.
struct CPsdHeader {
  int32_t channels = 0;
  int32_t height = 0;
  int32_t width = 0;
  int32_t depth = 0;
  int32_t mode = 0;  // 1 grey, 3 RGB
};

// The text of the refusal of a file whose merged image is not real and whose layers cannot be
// composed here (GetPictureRefusalText).
inline constexpr uint32_t kPsdNoMergedPictureText = 3000000921;

// 1 when the next four bytes are "8BPS"; the position is kept.
int32_t IsPsdStream(gCStream* stream);
// From the stream's position: kResultBadParameter for a null argument or a 16-bit image; kResultInvalidFile
// for a damaged file or a size above 30000; kResultNotWritten for what is not supported (colour mode, depth,
// compression, a size below 1, and a merged image that is not real over layers that cannot be composed,
// with kPsdNoMergedPictureText as the refusal text). The image is resized only once the data is known to
// be there.
gResult ReadPsd(gCStream* stream, CImageBase* image);
// The layer records up to `end` for a file of that colour mode; the transparency flag from the sign
// of the layer count. `complete`, when given, tells whether every record was read and every
// channel's data (placed in its record's channel positions) lies before `end`.
gResult ReadPsdLayerInfo(gCStream* stream, CArrayT<CPsdLayerRecord>& layers, int32_t mode, int32_t& transparency,
                         int64_t end, bool* complete = nullptr);
void FreePsdLayerList(CArrayT<CPsdLayerRecord>& layers);
// The image data section: sizes the image and decodes the merged image into it.
gResult ReadPsdComposite(gCStream* stream, CImageBase* image, const CPsdHeader& header, int32_t transparency);
// Reads n packed bytes and unpacks them into a row of `size` bytes (samples of any depth are packed
// bytewise): kResultInvalidFile for n = 0 or a packet cut short, kResultReadWrite for a row that unpacks too
// long.
gResult UnpackBitsRow(gCStream* stream, uint8_t* row, int32_t size, int32_t n);
// A 'luni' name: a character count, then that many big-endian UTF-16 units; a count above
// `max_chars` leaves the name as it is.
gResult ReadPsdUnicodeName(gCStream* stream, gCString& name, int64_t max_chars);
