/*
 * Reads a PSD stream into a 32-bit colour or 8-bit grey image. ReadPsd walks the sections in
 * stored order, because each is found only through the length of the one before it. It then
 * chooses a source: the merged image when the resources call it real, otherwise a composite of the
 * layers, and for colour also a lone layer that is the whole picture. The layer functions fill
 * records and clear `plain` for anything the composer does not reproduce, so such a layer is
 * refused instead of drawn wrongly. The functions share the stream's position, so each must leave
 * it where the next one starts.
 */
#include "imaging/psd/psd_reader.h"

#include <cstdlib>

#include "foundation/array.h"
#include "foundation/files/file_types.h"
#include "foundation/stream.h"
#include "foundation/wide_string.h"
#include "imaging/codecs/codec_pixels.h"
#include "imaging/codecs/codecs.h"
#include "imaging/image_base.h"
#include "imaging/image_nav.h"
#include "imaging/psd/packbits.h"
#include "imaging/psd/psd_layers.h"
#include "imaging/psd/psd_read_support.h"
#include "imaging/psd/psd_resources.h"

namespace {

// ReadHeader refuses more channels than this, which also bounds the row length table: channels
// times height entries, counted in 32 bits.
constexpr int32_t kMaxChannels = 24;
// Limit for one layer record, checked before its channel array is allocated.
constexpr int32_t kMaxLayerChannels = 1000;
// The fewest bytes a layer record can take: bounds, channel count and blend signature.
constexpr int64_t kMinLayerRecord = 16 + 2 + 4;

using psdread::Get16;
using psdread::Get32;
using psdread::MoveTo;
using psdread::Remaining;
using psdread::SkipSection;

// Reads the fixed header and settles whether the picture can be read at all. kResultInvalidFile
// marks a wrong signature, version or size limit, and kResultNotWritten marks a mode, depth or
// empty canvas that is not handled, so later code may rely on mode 1 or 3 and depth 8 or 16.
gResult ReadHeader(gCStream* stream, CPsdHeader& header) {
  uint32_t signature = 0, version = 0, channels = 0, height = 0, width = 0, depth = 0, mode = 0;
  uint8_t reserved[6];
  gResult result = Get32(stream, signature);
  if (result != kResultSuccess) return result;
  if (signature != FourCharCode("8BPS")) return kResultInvalidFile;
  if ((result = Get16(stream, version)) != kResultSuccess) return result;
  if (version != 1) return kResultInvalidFile;
  if ((result = stream->ReadData(reserved, 6)) != kResultSuccess || (result = Get16(stream, channels)) != kResultSuccess ||
      (result = Get32(stream, height)) != kResultSuccess || (result = Get32(stream, width)) != kResultSuccess ||
      (result = Get16(stream, depth)) != kResultSuccess || (result = Get16(stream, mode)) != kResultSuccess)
    return result;
  // The braces fill CPsdHeader by member order, so this list must follow the order of its
  // declaration.
  header = {static_cast<int32_t>(channels), static_cast<int32_t>(height), static_cast<int32_t>(width),
            static_cast<int32_t>(depth), static_cast<int32_t>(mode)};
  if (header.mode != 1 && header.mode != 3) return kResultNotWritten;
  if (header.depth != 8 && header.depth != 16) return kResultNotWritten;
  if (header.height > kMaxPsdSide || header.width > kMaxPsdSide) return kResultInvalidFile;
  // Also catches sizes that turned negative in the cast: a stored height of 0xFFFFFFFF becomes -1,
  // passes the upper limit above and stops here.
  if (header.height < 1 || header.width < 1) return kResultNotWritten;
  if (header.channels > kMaxChannels) return kResultInvalidFile;
  return kResultSuccess;
}

// Reads a length byte, that many characters, then the padding. The buffer needs no bounds check
// because one byte counts at most 255 and it holds 256.
gResult ReadPascalName(gCStream* stream, gCString& name) {
  uint8_t text[256];
  gResult result = stream->ReadData(text, 1);
  const int32_t length = text[0];
  if (result == kResultSuccess) result = stream->ReadData(text, length);
  if (result == kResultSuccess) result = name.SetAsciiN(reinterpret_cast<const char*>(text), length);
  // The name and its length byte fill a multiple of 4 bytes.
  const int32_t padding = ((length + 1 + 3) & ~3) - (length + 1);
  // A 5-character name takes 6 bytes with its length byte, so 2 are skipped to reach 8; a
  // 3-character name already fills 4 and skips none.
  if (result == kResultSuccess) result = MoveTo(stream, stream->GetPosition() + padding);
  return result;
}

// How an additional block bears on a layer's look: not at all, through its fill opacity, or not
// at all only while its first byte is 0 (knockout) or while it is empty (channel restrictions).
// Any key not listed (adjustments, fills, smart objects, type, vector masks, effects) changes it.
enum class BlockEffect { kNone, kFillOpacity, kNoneWhenZero, kNoneWhenEmpty };
// Pairs a block key with its effect; NoteBlockEffect searches the table linearly.
struct BlockRule {
  uint32_t key;
  BlockEffect effect;
};
// A key belongs here only if ignoring its block leaves the layer's pixels right, since a listed
// key keeps the layer composable. The divider `lsct` has no effect of its own here because
// ReadSectionDivider records its type, and ArePsdLayersComposable refuses a stack with a nonzero
// type.
constexpr BlockRule kBlockRules[] = {
    {FourCharCode("luni"), BlockEffect::kNone},         {FourCharCode("lnsr"), BlockEffect::kNone},
    {FourCharCode("lyid"), BlockEffect::kNone},         {FourCharCode("lclr"), BlockEffect::kNone},
    {FourCharCode("shmd"), BlockEffect::kNone},         {FourCharCode("fxrp"), BlockEffect::kNone},
    {FourCharCode("lspf"), BlockEffect::kNone},         {FourCharCode("cust"), BlockEffect::kNone},
    {FourCharCode("lyvr"), BlockEffect::kNone},         {FourCharCode("clbl"), BlockEffect::kNone},
    {FourCharCode("infx"), BlockEffect::kNone},         {FourCharCode("tsly"), BlockEffect::kNone},
    {FourCharCode("lmgm"), BlockEffect::kNone},         {FourCharCode("vmgm"), BlockEffect::kNone},
    {FourCharCode("lsct"), BlockEffect::kNone},         {FourCharCode("iOpa"), BlockEffect::kFillOpacity},
    {FourCharCode("knko"), BlockEffect::kNoneWhenZero}, {FourCharCode("brst"), BlockEffect::kNoneWhenEmpty},
};

// Notes what one block does to the record's look; the position is left inside the block.
gResult NoteBlockEffect(gCStream* stream, CPsdLayerRecord& record, uint32_t key, uint32_t length) {
  const BlockRule* rule = nullptr;
  for (const BlockRule& r : kBlockRules)
    if (r.key == key) rule = &r;
  // An unknown block is not an error: the file still reads, but this layer can no longer be
  // composed.
  if (!rule) {
    record.plain = false;
    return kResultSuccess;
  }
  // Stays 0 for an empty block, so an empty knockout block leaves the layer plain.
  uint8_t first = 0;
  if ((rule->effect == BlockEffect::kFillOpacity || rule->effect == BlockEffect::kNoneWhenZero) && length > 0) {
    const gResult result = stream->ReadData(&first, 1);
    if (result != kResultSuccess) return result;
  }
  // An empty block leaves the fill opacity as it was instead of setting it to 0, which would make
  // the layer vanish.
  if (rule->effect == BlockEffect::kFillOpacity && length > 0) record.fill_opacity = first;
  if ((rule->effect == BlockEffect::kNoneWhenZero && first != 0) || (rule->effect == BlockEffect::kNoneWhenEmpty && length != 0))
    record.plain = false;
  return kResultSuccess;
}

// A section divider: its type, then in the 12- and 16-byte forms a signature and the group's blend key.
gResult ReadSectionDivider(gCStream* stream, CPsdLayerRecord& record, uint32_t length) {
  uint32_t type = 0, signature = 0, blend = 0;
  gResult result = Get32(stream, type);
  if (result != kResultSuccess) return result;
  // Any nonzero type, even on a hidden record, makes ArePsdLayersComposable refuse the whole
  // stack.
  record.section_type = static_cast<int32_t>(type);
  // The 4-byte form ends after the type, so the length is tested before more is read. A failed
  // read stops the chain and is returned through `result`, while a different signature only leaves
  // the blend key alone.
  if (length >= 12 && (result = Get32(stream, signature)) == kResultSuccess && signature == FourCharCode("8BIM") &&
      (result = Get32(stream, blend)) == kResultSuccess)
    record.blend_key = blend;
  return result;
}

// Walks the tagged blocks up to `end`, each 12 bytes of signature, key and length followed by its
// data. Fewer than 12 bytes at the end cannot hold another block and are left for the caller to
// skip.
gResult ReadAdditionalBlocks(gCStream* stream, CPsdLayerRecord& record, int64_t end) {
  while (stream->GetPosition() + 12 <= end) {
    const int64_t start = stream->GetPosition();
    uint32_t signature = 0, key = 0, length = 0;
    gResult result = Get32(stream, signature);
    if (result == kResultSuccess) result = Get32(stream, key);
    if (result == kResultSuccess) result = Get32(stream, length);
    if (result != kResultSuccess) return result;
    // Subtracting on the right keeps the comparison in 64 bits, so a huge length cannot wrap
    // around and pass.
    if (signature != FourCharCode("8BIM") || length > end - start - 12) {
      // The blocks left unread may change the look.
      record.plain = false;
      return kResultSuccess;
    }
    // Both keys decoded here have the effect kNone, so NoteBlockEffect does not read from the
    // position they leave behind. A key whose first byte matters must not be consumed here. The
    // result of reading the name is dropped, so a bad name does not fail the layer.
    if (key == FourCharCode("lsct") && length >= 4) result = ReadSectionDivider(stream, record, length);
    else if (key == FourCharCode("luni") && length >= 4) ReadPsdUnicodeName(stream, record.name, (length - 4) / 2);
    if (result == kResultSuccess) result = NoteBlockEffect(stream, record, key, length);
    // Counted from the block's start, so it does not matter how much of the data was read above.
    if (result == kResultSuccess) result = MoveTo(stream, start + 12 + length);
    if (result != kResultSuccess) return result;
  }
  return kResultSuccess;
}

// The layer mask data: any mask clears `plain`.
gResult ReadLayerMask(gCStream* stream, CPsdLayerRecord& record) {
  uint32_t length = 0;
  const gResult result = Get32(stream, length);
  if (result != kResultSuccess) return result;
  // The mask's contents are not parsed; its mere presence rules the layer out for composing.
  if (length != 0) record.plain = false;
  return MoveTo(stream, stream->GetPosition() + length);
}

// The blending ranges: pairs of source and destination ranges, each black low, black high, white
// low, white high. Anything but the full range 0, 0, 255, 255 hides some of the layer.
gResult ReadBlendingRanges(gCStream* stream, CPsdLayerRecord& record, int64_t end) {
  uint32_t length = 0;
  gResult result = Get32(stream, length);
  if (result != kResultSuccess) return result;
  const int64_t stop = stream->GetPosition() + length;
  // Checked before the loop, so the ranges cannot run on into the name or the next record.
  if (stop > end) return kResultInvalidFile;
  if (length % 4 != 0) record.plain = false;
  // Stops at the first partial range, as one is enough to clear `plain`; the move to `stop` below
  // skips whatever is left.
  for (uint32_t i = 0; i + 4 <= length && record.plain && result == kResultSuccess; i += 4) {
    uint32_t range = 0;
    result = Get32(stream, range);
    // The bytes 0, 0, 255, 255 read big-endian give 0x0000FFFF, so one comparison checks all four
    // limits.
    if (range != 0x0000FFFFu) record.plain = false;
  }
  return result == kResultSuccess ? MoveTo(stream, stop) : result;
}

// The channel ids a plain layer has: alpha, and the colour mode's colours.
bool IsPlainChannel(int16_t id, int32_t mode) { return id >= -1 && id < (mode == 1 ? 1 : 3); }

// 0 with `more` cleared when the record's blend signature ends the walk.
gResult ReadLayerRecord(gCStream* stream, CPsdLayerRecord& record, int32_t mode, int64_t end, bool& more) {
  uint32_t bounds[4] = {}, count = 0;
  gResult result = kResultSuccess;
  for (int i = 0; i < 4 && result == kResultSuccess; ++i) result = Get32(stream, bounds[i]);
  if (result == kResultSuccess) result = Get16(stream, count);
  if (result != kResultSuccess) return result;
  // The stored order is top, left, bottom, right, and the casts keep negative places for layers
  // that start off the canvas.
  record.top = static_cast<int32_t>(bounds[0]);
  record.left = static_cast<int32_t>(bounds[1]);
  record.bottom = static_cast<int32_t>(bounds[2]);
  record.right = static_cast<int32_t>(bounds[3]);
  // Inverted bounds become an empty rectangle, which ComposeInto skips, so no negative size
  // reaches the decoder.
  if (record.right < record.left || record.bottom < record.top) record.left = record.top = record.right = record.bottom = 0;
  // Each channel entry takes 6 bytes, a 2-byte id and a 4-byte length, so a count of 4 needs 24
  // bytes left before `end`.
  if (count > kMaxLayerChannels || static_cast<int64_t>(count) * 6 > end - stream->GetPosition()) return kResultInvalidFile;
  if (record.channels.SetCount(static_cast<int32_t>(count)) != kResultSuccess) return kResultOutOfMemory;
  for (uint32_t c = 0; c < count; ++c) {
    uint32_t id = 0, length = 0;
    if ((result = Get16(stream, id)) != kResultSuccess || (result = Get32(stream, length)) != kResultSuccess) return result;
    // Keeps a channel from claiming more than the whole stream; whether its data fits at its place
    // is settled later by PlaceChannelData.
    if (length > static_cast<uint64_t>(stream->GetLength())) return kResultInvalidFile;
    CPsdChannelInfo& channel = record.channels[static_cast<int32_t>(c)];
    // The id is signed: 0xFFFF becomes -1, alpha, while 0xFFFE becomes -2, which IsPlainChannel
    // rejects.
    channel.id = static_cast<int16_t>(id);
    channel.length = static_cast<int32_t>(length);
    if (!IsPlainChannel(channel.id, mode)) record.plain = false;
  }
  uint32_t signature = 0, key = 0, extra = 0;
  uint8_t tail[4];
  if ((result = Get32(stream, signature)) != kResultSuccess) return result;
  if (signature != FourCharCode("8BIM")) {
    // Without the signature the record's extent is unknown, so the next one cannot be found. The
    // walk ends without an error and the layers stay incomplete, which still lets a real merged
    // image be read.
    more = false;
    return kResultSuccess;
  }
  if ((result = Get32(stream, key)) != kResultSuccess || (result = stream->ReadData(tail, 4)) != kResultSuccess ||
      (result = Get32(stream, extra)) != kResultSuccess)
    return result;
  record.blend_key = key;
  record.opacity = tail[0];
  if (tail[1] != 0) record.plain = false;  // clipped to the layer below
  record.flags = tail[2];
  // With no extra data there is no mask, range, name or block to read, and the stream already
  // stands at the next record.
  if (extra == 0) return kResultSuccess;
  const int64_t start = stream->GetPosition();
  if (extra > end - start) return kResultInvalidFile;
  const int64_t stop = start + extra;
  // The mask data, ranges, name and blocks follow one another without an index, so they have to be
  // read in this order.
  if ((result = ReadLayerMask(stream, record)) != kResultSuccess || (result = ReadBlendingRanges(stream, record, stop)) != kResultSuccess)
    return result;
  if (stream->GetPosition() < stop && (result = ReadPascalName(stream, record.name)) != kResultSuccess) return result;
  // The name and its padding are not checked against `stop` while being read, so an overrun is
  // caught here before the blocks are walked.
  if (stream->GetPosition() > stop) return kResultInvalidFile;
  if ((result = ReadAdditionalBlocks(stream, record, stop)) != kResultSuccess) return result;
  return MoveTo(stream, stop);
}

// Where each channel's data lies: one after the other after the records, in record order. False
// when some of it lies beyond `end`.
bool PlaceChannelData(CArrayT<CPsdLayerRecord>& layers, int64_t start, int64_t end) {
  // Hidden and empty layers are counted too, since their data takes up space ahead of the layers
  // that follow.
  int64_t position = start;
  for (int32_t i = 0; i < layers.GetCount(); ++i) {
    for (int32_t c = 0; c < layers[i].channels.GetCount(); ++c) {
      layers[i].channels[c].position = position;
      position += layers[i].channels[c].length;
    }
  }
  return position <= end;
}

// The mean of the colours by successive halves and thirds.
void ConvertToGrey(const uint8_t* row, int32_t bytes, int32_t mode, int32_t channel, uint8_t* out, int32_t width) {
  // Planes must arrive in order, as each builds on `out` from the one before. Red 200, green 100
  // and blue 50 give 200, then 150, then (50 + 300) / 3 = 116. An alpha plane matches no case and
  // leaves the grey unchanged.
  for (int32_t x = 0; x < width; ++x) {
    const uint32_t t = psdread::SampleAt(row, x, bytes);
    if (channel == 0) out[x] = static_cast<uint8_t>(t);
    else if (mode == 3 && channel == 1) out[x] = static_cast<uint8_t>((out[x] + t) >> 1);
    else if (mode == 3 && channel == 2) out[x] = static_cast<uint8_t>((t + 2 * out[x]) / 3);
  }
}

// RGB planes set only their own byte of a pixel, so without an alpha plane the opaque alpha has to
// be there first. Rows are taken as 32-bit pixels, so an 8-bit image must not come here.
void FillOpaqueBlack(const CImNavBase& nav) {
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    auto* row = reinterpret_cast<CPixel*>(nav.RowBytes(y));
    for (int32_t x = 0; x < nav.GetWidth(); ++x) row[x] = kPixelAlpha;
  }
}

// A transparent document's merged image is stored matted against white: straight colour again.
void RemoveWhiteMatte(const CImNavBase& nav) {
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    auto* row = reinterpret_cast<CPixel*>(nav.RowBytes(y));
    for (int32_t x = 0; x < nav.GetWidth(); ++x) {
      const CPixel p = row[x];
      const uint32_t a = PixelAlpha(p);
      // An opaque pixel has no white mixed in, so its colour is already straight.
      if (a == 255) continue;
      row[x] = a << 24 | static_cast<CPixel>(UnmatteFromWhite(PixelRed(p), a)) << 16 |
               static_cast<CPixel>(UnmatteFromWhite(PixelGreen(p), a)) << 8 | UnmatteFromWhite(PixelBlue(p), a);
    }
  }
}

// Sends each sample row to the converter that fits the image's pixel size. It keeps references to
// the header and the locked image, so it must not outlive either.
struct Composite {
  const CPsdHeader& header;
  const CImNavBase& nav;
  int32_t bytes;  // per sample

  void Convert(int32_t channel, int32_t y, const uint8_t* row) const {
    if (nav.GetBytesPerPixel() == 4) psdread::SamplesToPixels(row, bytes, header.mode, channel, reinterpret_cast<CPixel*>(nav.RowBytes(y)), header.width);
    else ConvertToGrey(row, bytes, header.mode, channel, nav.RowBytes(y), header.width);
  }
};

// Planes are stored whole, one after another, so the channel loop is the outer one. `row` is the
// caller's buffer of `size` bytes, reused for each row.
gResult ReadRawPlanes(gCStream* stream, const Composite& composite, int32_t channels, uint8_t* row, int32_t size) {
  for (int32_t c = 0; c < channels; ++c) {
    for (int32_t y = 0; y < composite.header.height; ++y) {
      const gResult result = stream->ReadData(row, size);
      if (result != kResultSuccess) return result;
      composite.Convert(c, y, row);
    }
  }
  return kResultSuccess;
}

gResult ReadPackedPlanes(gCStream* stream, const Composite& composite, int32_t channels, const uint16_t* lengths,
                         uint8_t* row, int32_t size) {
  const int32_t height = composite.header.height;
  for (int32_t c = 0; c < channels; ++c) {
    for (int32_t y = 0; y < height; ++y) {
      // The length table runs channel by channel: with a height of 10, row 3 of channel 2 uses
      // entry 23.
      const gResult result = UnpackBitsRow(stream, row, size, lengths[c * height + y]);
      if (result != kResultSuccess) return result;
      composite.Convert(c, y, row);
    }
  }
  return kResultSuccess;
}

// The packed row lengths of every channel of the file; 17 when the rows to be read are not there.
gResult ReadRowLengths(gCStream* stream, const CPsdHeader& header, int32_t channels, CMemBlockT<uint16_t>& lengths) {
  const int64_t count = static_cast<int64_t>(header.channels) * header.height;
  if (count * 2 > Remaining(stream)) return kResultInvalidFile;
  if (!lengths.Resize(static_cast<int32_t>(count), 0)) return kResultOutOfMemory;
  int64_t needed = 0;
  for (int64_t i = 0; i < count; ++i) {
    uint32_t length = 0;
    const gResult result = Get16(stream, length);
    if (result != kResultSuccess) return result;
    lengths[static_cast<int32_t>(i)] = static_cast<uint16_t>(length);
    // The whole table must be read to reach the pixel data behind it, but only rows of the
    // channels actually used have to be present.
    if (i < static_cast<int64_t>(channels) * header.height) needed += length;
  }
  return needed > Remaining(stream) ? kResultInvalidFile : kResultSuccess;
}

// What the layer and mask section gave: the sign of the layer count and the records, complete
// when every record was read and every channel's data lies inside the layer info.
struct LayerSection {
  CArrayT<CPsdLayerRecord> records;
  int32_t transparency = 0;
  bool complete = false;
};

// Leaves `out` incomplete and without an error when the section or its layer info is empty, so a
// file without layers can still be read from its merged image.
gResult ReadLayerSection(gCStream* stream, int64_t section, uint32_t length, int32_t mode, LayerSection& out) {
  if (length == 0) return kResultSuccess;
  uint32_t info = 0;
  const gResult result = Get32(stream, info);
  if (result != kResultSuccess) return result;
  const int64_t start = stream->GetPosition();
  // A section shorter than this 4-byte length makes the right side negative, so it is refused as
  // well.
  if (info > section + length - start) return kResultInvalidFile;
  return info == 0 ? kResultSuccess : ReadPsdLayerInfo(stream, out.records, mode, out.transparency, start + info, &out.complete);
}

// Sets the text that tells the caller why the picture was refused, along with the result code.
gResult RefuseNoMerged() {
  SetPictureRefusalText(kPsdNoMergedPictureText);
  return kResultNotWritten;
}

}  // namespace

int32_t IsPsdStream(gCStream* stream) {
  if (!stream) return 0;
  const int64_t position = stream->GetPosition();
  uint32_t signature = 0;
  const bool match = Get32(stream, signature) == kResultSuccess && signature == FourCharCode("8BPS");
  // Puts the position back whether or not the signature matched, so the stream can be tried by
  // another reader or passed to ReadPsd.
  if (position >= 0) stream->Seek(position);
  return match ? 1 : 0;
}

// The image may be resized or partly written before a failure is returned, so its contents count
// only on kResultSuccess.
gResult ReadPsd(gCStream* stream, CImageBase* image) {
  if (!image || !stream) return kResultBadParameter;
  if (image->GetBitsPerPixel() / 8 != 4 && image->GetBitsPerPixel() / 8 != 1) return kResultBadParameter;
  // Clears the text left by an earlier picture, so that it is not taken as the reason for a
  // failure here.
  SetPictureRefusalText(0);
  CPsdHeader header;
  gResult result = ReadHeader(stream, header);
  if (result == kResultSuccess) result = SkipSection(stream);
  uint32_t resources = 0;
  if (result == kResultSuccess) result = Get32(stream, resources);
  if (result != kResultSuccess) return result;
  if (resources > Remaining(stream)) return kResultInvalidFile;
  // Fixed before the resources are searched, so the move below finds the next section wherever
  // that search stops.
  const int64_t resources_end = stream->GetPosition() + resources;
  const bool merged_real = PsdMergedImageIsReal(stream, resources_end);
  uint32_t length = 0;
  if ((result = MoveTo(stream, resources_end)) != kResultSuccess || (result = Get32(stream, length)) != kResultSuccess)
    return result;
  const int64_t section = stream->GetPosition();
  if (length > Remaining(stream)) return kResultInvalidFile;
  const bool colour = image->GetBitsPerPixel() / 8 == 4;
  // An 8-bit image needs the layers only where the merged image cannot stand in for them.
  LayerSection layers;
  if ((colour || !merged_real) && (result = ReadLayerSection(stream, section, length, header.mode, layers)) != kResultSuccess)
    return result;
  if (!merged_real) {
    // An incomplete walk may lack channel positions or whole layers, so `complete` must hold
    // before the layers may stand in for the picture.
    if (!layers.complete || layers.records.GetCount() == 0 || !ArePsdLayersComposable(layers.records)) return RefuseNoMerged();
    result = ComposePsdLayers(stream, layers.records, header, image);
    return result == kResultNotWritten ? RefuseNoMerged() : result;
  }
  // The merged image keeps partly transparent colours only as far as 8 bits matted against white
  // do; a layer that is the picture keeps them exactly. Where it cannot be read, the merged image
  // still can.
  if (colour && layers.complete && IsOnePsdLayerThePicture(layers.records, header) &&
      ComposePsdLayers(stream, layers.records, header, image) == kResultSuccess)
    return kResultSuccess;
  // Needed because reading or composing the layers moved the stream; the merged image starts right
  // after the section.
  if ((result = MoveTo(stream, section + length)) != kResultSuccess) return result;
  // If composing failed above, the image is sized and filled again here. For an 8-bit image the
  // layers were not read, so transparency is 0 and no alpha plane is asked for.
  return ReadPsdComposite(stream, image, header, layers.transparency);
}

// Reads the records, then gives each channel its position, which is known only once the last
// record has been passed. `complete` may be null; success without it set means the records may be
// partial.
gResult ReadPsdLayerInfo(gCStream* stream, CArrayT<CPsdLayerRecord>& layers, int32_t mode, int32_t& transparency, int64_t end,
                         bool* complete) {
  if (complete) *complete = false;
  uint32_t raw = 0;
  gResult result = Get16(stream, raw);
  if (result != kResultSuccess) return result;
  // The sign is a flag and the magnitude the count: 0xFFFE is -2, meaning two layers and a merged
  // image with alpha.
  const int32_t signed_count = static_cast<int16_t>(raw);
  transparency = signed_count < 0 ? 1 : 0;
  const int32_t count = std::abs(signed_count);
  // Two layers need at least 44 bytes here, so a false count is refused before the array is
  // allocated.
  if (count * kMinLayerRecord > end - stream->GetPosition()) return kResultInvalidFile;
  if (layers.SetCount(count) != kResultSuccess) return kResultOutOfMemory;
  bool more = true;
  for (int32_t i = 0; i < count && more && result == kResultSuccess; ++i) result = ReadLayerRecord(stream, layers[i], mode, end, more);
  if (result == kResultSuccess && more && complete) *complete = PlaceChannelData(layers, stream->GetPosition(), end);
  return result;
}

void FreePsdLayerList(CArrayT<CPsdLayerRecord>& layers) { layers.Free(); }

// Expects the stream at the compression word. Sizes are checked against the data left before the
// image is resized, so a short file cannot force a large allocation.
gResult ReadPsdComposite(gCStream* stream, CImageBase* image, const CPsdHeader& header, int32_t transparency) {
  uint32_t compression = 0;
  gResult result = Get16(stream, compression);
  if (result != kResultSuccess) return result;
  if (compression != 0 && compression != 1) return kResultNotWritten;
  // RGB with transparency needs 4 planes and grey without it 1; any further channels in the file
  // are ignored.
  const int32_t channels = (header.mode == 1 ? 1 : 3) + (transparency ? 1 : 0);
  if (channels > header.channels) return kResultInvalidFile;
  const int32_t bytes = header.depth / 8;
  const int32_t size = header.width * bytes;
  CMemBlockT<uint16_t> lengths;
  if (compression == 0 && static_cast<int64_t>(size) * header.height * channels > Remaining(stream)) result = kResultInvalidFile;
  if (compression == 1) result = ReadRowLengths(stream, header, channels, lengths);
  // Packed rows may unpack short, so a few bytes a row could claim a picture of any width.
  if (compression == 1 && result == kResultSuccess && !DataCanHoldPicture(header.width, header.height, Remaining(stream)))
    result = kResultInvalidFile;
  if (result == kResultSuccess) result = image->SetSize(header.width, header.height);
  CMemBlockT<uint8_t> row;
  if (result == kResultSuccess && !row.Resize(size, 0)) result = kResultOutOfMemory;
  if (result == kResultSuccess) {
    CImNavBase nav(image, nullptr);
    if (!nav.IsLocked()) {
      result = kResultOutOfMemory;
    } else {
      if (image->GetBitsPerPixel() / 8 == 4 && !transparency) FillOpaqueBlack(nav);
      const Composite composite{header, nav, bytes};
      result = compression == 0 ? ReadRawPlanes(stream, composite, channels, row.GetData(), size)
                                : ReadPackedPlanes(stream, composite, channels, lengths.GetData(), row.GetData(), size);
      // Has to wait for the last plane, because alpha is stored after the colours and the matte is
      // removed by its value.
      if (result == kResultSuccess && transparency && image->GetBitsPerPixel() / 8 == 4) RemoveWhiteMatte(nav);
    }
  }
  return result;
}

gResult UnpackBitsRow(gCStream* stream, uint8_t* row, int32_t size, int32_t n) {
  // A row always takes at least one packet: a length of 0 is a damaged file.
  if (n <= 0) return kResultInvalidFile;
  // Taking all n bytes off the stream before decoding leaves it at the next row, whatever the
  // packets contain.
  CMemBlockT<uint8_t> packed(n, 0);
  if (!packed.GetData()) return kResultOutOfMemory;
  const gResult result = stream->ReadData(packed.GetData(), n);
  return result == kResultSuccess ? PackBitsDecode(packed.GetData(), n, row, size) : result;
}

gResult ReadPsdUnicodeName(gCStream* stream, gCString& name, int64_t max_chars) {
  uint32_t count = 0;
  gResult result = Get32(stream, count);
  // A count too large for the block returns success and leaves the name as it was, so a layer
  // keeps its Pascal name.
  if (result != kResultSuccess || count > max_chars) return result;
  // Allocated only after the count has been checked against `max_chars`; the extra unit stays 0
  // and ends the text.
  CMemBlockT<char16_t> units(static_cast<int32_t>(count) + 1, 0);
  if (!units.GetData()) return kResultOutOfMemory;
  for (uint32_t i = 0; i < count && result == kResultSuccess; ++i) {
    uint32_t unit = 0;
    result = Get16(stream, unit);
    units[static_cast<int32_t>(i)] = static_cast<char16_t>(unit);
  }
  if (result == kResultSuccess) result = name.SetTextN(units.GetData(), static_cast<int32_t>(count));
  return result;
}
