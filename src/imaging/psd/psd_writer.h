#pragma once
// The PSD writer: version 1 documents of 8 bits per channel, big-endian. One image gives the
// header, four image resources (resolution, light angle, copyright flag, JPEG thumbnail), a layer
// section only when the image has transparency (one layer "Background " with the pixels and their
// alpha) and the merged image, PackBits-packed whenever that is smaller than raw; with
// transparency the merged colours are matted against white, as other readers expect, while the
// layer keeps its pixels exact. A list of positioned 32-bit layers over a merged image gives a
// layered document in the same form.
// CPsdLayerRecord is shared with the reader.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/base_object.h"
#include "foundation/result.h"
#include "foundation/wide_string.h"

class gCStream;
class gCMemFile;
class CImageBase;
class CImNav;
class CImNavBase;

// A merged image's colour matted against white, as the format's own writer stores the composite
// of a transparent document: c x a + 255 x (255 - a), over 255, rounded. UnmatteFromWhite is its
// inverse as far as 8 bits keep it (about 128 / a either way); alpha 0 keeps no colour and gives 0.
inline uint8_t MatteOnWhite(uint32_t colour, uint32_t alpha) {
  return static_cast<uint8_t>((colour * alpha + 255 * (255 - alpha) + 127) / 255);
}
inline uint8_t UnmatteFromWhite(uint32_t matted, uint32_t alpha) {
  if (alpha == 0) return 0;
  const int32_t over = static_cast<int32_t>(matted) + static_cast<int32_t>(alpha) - 255;
  if (over <= 0) return 0;
  const uint32_t colour = (static_cast<uint32_t>(over) * 255 + alpha / 2) / alpha;
  return static_cast<uint8_t>(colour > 255 ? 255 : colour);
}

// Sides of more than this are not written: PSD version 1 stops there, and so do its 16-bit row
// lengths.
inline constexpr int32_t kMaxPsdSide = 30000;
inline constexpr uint32_t kPsdBlendNormal = 0x6E6F726D;  // 'norm'

struct CPsdChannelInfo {
  int16_t id = 0;        // -1 transparency, 0 red or grey, 1 green, 2 blue
  int32_t length = 0;    // the channel block's bytes
  int64_t position = 0;  // the writer's: where the length field lies, for back-patching; the reader's: where the data starts
};

class CPsdLayerRecord : public gCBaseObject {
 public:
  CPsdLayerRecord() = default;
  CPsdLayerRecord(CPsdLayerRecord&&) noexcept = default;
  CPsdLayerRecord& operator=(CPsdLayerRecord&&) noexcept = default;

  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  CArrayT<CPsdChannelInfo> channels{-1};
  uint32_t blend_key = kPsdBlendNormal;
  int32_t section_type = 0;
  uint8_t opacity = 255;
  uint8_t flags = 0;
  gCString name;
  // The reader's: cleared when more than the pixels, the opacity and the fill opacity shapes how
  // the layer looks (clipping, a mask, blending ranges, an extra channel, an adjustment, a smart
  // object, type, effects and the like).
  bool plain = true;
  uint8_t fill_opacity = 255;
};
template <>
struct gIsRelocatable<CPsdLayerRecord> : std::true_type {};

// One layer of a layered document: a 32-bit image placed at (left, top) of the document.
struct CPsdLayer {
  CImageBase* image = nullptr;
  gCString name;
  int32_t left = 0;
  int32_t top = 0;
  uint8_t opacity = 255;
};

// Writes at the stream's position and leaves it at the end. A null or invalid image writes nothing and
// answers kResultSuccess; kResultOutOfMemory when the image cannot be navigated or memory runs out;
// kResultBadParameter for a side above kMaxPsdSide; a stream, resampling or thumbnail failure as it comes.
gResult WritePsd(gCStream* stream, CImageBase* image);
// A layered document: the merged image (32-bit) is the composite a reader shows, the layers are written in
// the order given, bottom first. kResultBadParameter for a null merged image, a layer that is not a valid
// 32-bit image, or sides above kMaxPsdSide.
gResult WritePsdLayers(gCStream* stream, CImageBase* merged, const CPsdLayer* layers, int32_t count);

// One image resource block (ids 1005, 1037, 1034, 1036); the image serves 1036, the thumbnail.
gResult WritePsdImageResource(gCMemFile* file, int32_t id, CImageBase* image);
// 2 x rows + the packed row lengths of one channel: 0 alpha, 1 red, 2 green, 3 blue.
int64_t PackedChannelSize(const CImNav& nav, int32_t channel);
// One channel block after its compression word: the row lengths and packed rows, or raw rows.
gResult WritePsdChannelRows(gCStream* stream, const CImNav& nav, int32_t channel, bool compressed);
gResult WritePsdLayerRecord(gCStream* stream, CImageBase* image, CPsdLayerRecord& record);
gResult WritePsdLayerChannels(gCStream* stream, CImageBase* image, CPsdLayerRecord& record);
