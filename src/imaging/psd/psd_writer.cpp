/*
 * Turns a picture into a PSD document in stream order: header, image resources, layer section or
 * an empty length in its place, then the merged image. Both document entry points check their
 * input, look for transparency and hand over to WriteDocument; that one flag then decides the
 * merged channel count, the sign of the layer count and the matting. The layer section's lengths
 * go out as zero and are patched later, so a layered document needs a seekable stream, while
 * resources are gathered in memory first. Layer records keep the positions that the channel pass
 * patches, so records must be written before channel data. Rows are measured before they are
 * packed, and both passes must agree.
 */
#include "imaging/psd/psd_writer.h"

#include <algorithm>
#include <cmath>

#include "foundation/array.h"
#include "foundation/chunk_writer.h"
#include "foundation/files/mem_file.h"
#include "imaging/codecs/codecs.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "imaging/psd/packbits.h"
#include "imaging/resample.h"

namespace {

constexpr int32_t kThumbnailSide = 112;
// Indexed by the writer's channel number together with kChannelId, so entry 0 of both is alpha:
// the top byte of a pixel, id -1. Reordering one table alone would label planes with the wrong
// channel.
const int32_t kChannelShift[4] = {24, 16, 8, 0};  // alpha, red, green, blue
const int16_t kChannelId[4] = {-1, 0, 1, 2};

gResult PutBytes(gCStream* stream, const void* bytes, int64_t count) { return stream->WriteData(bytes, count); }

// Keeps the low 16 bits only, so a negative id or count goes out in two's complement: -1 becomes
// FF FF.
gResult PutBE16(gCStream* stream, uint32_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return PutBytes(stream, bytes, 2);
}

gResult PutBE32(gCStream* stream, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return PutBytes(stream, bytes, 4);
}

// Writes a 32-bit length at `field` (where a placeholder was written) and returns to the end.
gResult PatchLength(gCStream* stream, int64_t field, int64_t length) {
  int64_t end = 0;
  // The end is noted before seeking back, since the last step needs it; without that return the
  // next write would land on the bytes after the field.
  return WriteAll([&] { return stream->GetPosition64(end); }, [&] { return stream->Seek(field); },
                  [&] { return PutBE32(stream, static_cast<uint32_t>(length)); }, [&] { return stream->Seek(end); });
}

// A placeholder length whose position is kept for PatchLength.
gResult PutPlaceholder(gCStream* stream, int64_t& field) {
  // Taken before the zero is written, so `field` is the position of the length itself and the
  // counted bytes start at field + 4.
  const gResult result = stream->GetPosition64(field);
  return result == kResultSuccess ? PutBE32(stream, 0) : result;
}

// One plane of rows: the grey bytes of an 8-bit navigator or one channel of a 32-bit one. A plane
// with a `matte` row buffer gives its colour matted against white where alpha is below 255, the
// form other programs read a merged image in.
struct Plane {
  // Borrowed: the navigator must outlive the plane.
  const CImNavBase* nav;
  int32_t shift;             // -1 for grey bytes
  uint8_t* matte = nullptr;  // one row, shared by the colour planes of a merged image

  const uint8_t* Bytes(int32_t y) const { return nav->RowBytes(y); }
  const uint32_t* Pixels(int32_t y) const { return reinterpret_cast<const uint32_t*>(nav->RowBytes(y)); }
  // The result lies in the shared buffer and holds only until the next call on any plane that
  // shares it, so each row must be used up before another is asked for. For a pixel 0x80640000 and
  // shift 16, colour 100 at alpha 128 gives (12800 + 32385 + 127) / 255 = 177.
  const uint8_t* MattedRow(int32_t y) const {
    const uint32_t* pixels = Pixels(y);
    for (int32_t x = 0; x < nav->GetWidth(); ++x) matte[x] = MatteOnWhite((pixels[x] >> shift) & 255, pixels[x] >> 24);
    return matte;
  }
  // Must choose among matted, grey and channel rows just as PackRow does, because this size is
  // written to the file ahead of the row that PackRow produces.
  int32_t RowSize(int32_t y) const {
    if (matte) return PackBitsSize(MattedRow(y), nav->GetWidth());
    return shift < 0 ? PackBitsSize(Bytes(y), nav->GetWidth()) : PackBitsSizeChannel(Pixels(y), nav->GetWidth(), shift);
  }
  int32_t PackRow(int32_t y, uint8_t* out, int32_t capacity) const {
    if (matte) return PackBitsEncode(MattedRow(y), nav->GetWidth(), out, capacity);
    return shift < 0 ? PackBitsEncode(Bytes(y), nav->GetWidth(), out, capacity)
                     : PackBitsEncodeChannel(Pixels(y), nav->GetWidth(), shift, out, capacity);
  }
  // One byte per pixel, so `out` needs room for the width. The negative shift of a grey plane is
  // tested before any shifting, as a shift by -1 is undefined.
  void RawRow(int32_t y, uint8_t* out) const {
    const uint8_t* matted = matte ? MattedRow(y) : nullptr;
    for (int32_t x = 0; x < nav->GetWidth(); ++x)
      out[x] = matted ? matted[x] : shift < 0 ? Bytes(y)[x] : static_cast<uint8_t>(Pixels(y)[x] >> shift);
  }
};

// Counts the packed rows alone; callers add the 2 bytes per row of the length table themselves.
int64_t PackedRowsSize(const Plane* planes, int32_t count) {
  int64_t total = 0;
  for (int32_t p = 0; p < count; ++p)
    for (int32_t y = 0; y < planes[p].nav->GetHeight(); ++y) total += planes[p].RowSize(y);
  return total;
}

// Packed: every row length of every plane, then every packed row in the same order. Raw: the
// planes' rows one after the other.
gResult WritePlanes(gCStream* stream, const Plane* planes, int32_t count, bool compressed) {
  // The first plane's size stands for all of them, so the planes of one call must have equal
  // sides.
  const int32_t width = planes[0].nav->GetWidth();
  const int32_t height = planes[0].nav->GetHeight();
  const int64_t rows = static_cast<int64_t>(height) * count;
  CMemBlockT<uint16_t> lengths;
  if (compressed && !lengths.Resize(static_cast<int32_t>(rows), 0)) return kResultOutOfMemory;
  // Sized for the packer's worst case, which is well beyond the raw row.
  const int32_t capacity = PackBitsMaxSize(width);
  CMemBlockT<uint8_t> buffer(capacity, 0);
  // The constructor returns no result, so the count is what shows whether the allocation
  // succeeded.
  if (buffer.GetCount() != capacity) return kResultOutOfMemory;
  gResult result = kResultSuccess;
  if (compressed) {
    // One index runs through all planes: i / height is the plane and i % height the row, so with
    // height 10, i = 23 is row 3 of plane 2. With no rows the loop does not run and nothing is
    // divided by zero. The whole table has to precede the first packed row, hence the separate
    // pass.
    for (int64_t i = 0; result == kResultSuccess && i < rows; ++i) {
      lengths[static_cast<int32_t>(i)] = static_cast<uint16_t>(planes[i / height].RowSize(static_cast<int32_t>(i % height)));
      result = PutBE16(stream, lengths[static_cast<int32_t>(i)]);
    }
  }
  for (int64_t i = 0; result == kResultSuccess && i < rows; ++i) {
    const Plane& plane = planes[i / height];
    const auto y = static_cast<int32_t>(i % height);
    if (compressed) {
      const int32_t packed = plane.PackRow(y, buffer.GetData(), capacity);
      // The size pass and the packing walk the same way; a row that differs would break the file.
      if (packed != lengths[static_cast<int32_t>(i)]) return kResultBufferOverrun;
      result = PutBytes(stream, buffer.GetData(), packed);
    } else {
      plane.RawRow(y, buffer.GetData());
      result = PutBytes(stream, buffer.GetData(), width);
    }
  }
  return result;
}

// The compression word and the rows, packed when 2 bytes per row length plus the packed rows
// come to less than raw.
gResult WriteCompressedPlanes(gCStream* stream, const Plane* planes, int32_t count) {
  const int64_t raw = static_cast<int64_t>(planes[0].nav->GetWidth()) * planes[0].nav->GetHeight() * count;
  // A single compression word covers all planes, so the choice rests on their total, and a tie
  // goes to raw. For 100 x 50 pixels in 3 planes raw is 15000 bytes and the length table 300, so
  // the packed rows must come to less than 14700.
  const bool packed = PackedRowsSize(planes, count) + 2LL * planes[0].nav->GetHeight() * count < raw;
  const gResult result = PutBE16(stream, packed ? 1 : 0);
  return result == kResultSuccess ? WritePlanes(stream, planes, count, packed) : result;
}

// Copies four characters in their given order, so the string must hold at least four.
gResult PutSignature(gCStream* stream, const char* signature) { return PutBytes(stream, signature, 4); }

gResult WriteHeader(gCStream* stream, CImageBase* image, int32_t channels) {
  // Height goes before width. The final 32-bit zero is not part of the 26-byte header: it is the
  // length of an empty colour mode section, which lets the resources follow directly.
  const uint8_t reserved[6] = {};
  const bool grey = image->GetBitsPerPixel() / 8 == 1;
  return WriteAll([&] { return PutSignature(stream, "8BPS"); }, [&] { return PutBE16(stream, 1); },
                  [&] { return PutBytes(stream, reserved, 6); }, [&] { return PutBE16(stream, static_cast<uint32_t>(channels)); },
                  [&] { return PutBE32(stream, static_cast<uint32_t>(image->GetHeight())); },
                  [&] { return PutBE32(stream, static_cast<uint32_t>(image->GetWidth())); }, [&] { return PutBE16(stream, 8); },
                  [&] { return PutBE16(stream, grey ? 1 : 3); }, [&] { return PutBE32(stream, 0); });
}

// The thumbnail's sides: the longer one 112 pixels, neither below 1.
void ThumbnailSize(CImageBase* image, int32_t& width, int32_t& height) {
  // An image of 4000 x 3000 has scale 0.028 and gives 112 x 84; one of 30000 x 10 would round to a
  // height of 0 and is held at 1. Images smaller than the thumbnail are scaled up: 56 x 28 gives
  // 112 x 56.
  const float s = static_cast<float>(kThumbnailSide) / static_cast<float>(std::max(image->GetWidth(), image->GetHeight()));
  width = std::max(1, static_cast<int32_t>(std::nearbyint(static_cast<float>(image->GetWidth()) * s)));
  height = std::max(1, static_cast<int32_t>(std::nearbyint(static_cast<float>(image->GetHeight()) * s)));
}

// The JPEG of the thumbnail, and its sides.
gResult EncodeThumbnail(CImageBase* image, gCMemFile& jpeg, int32_t& width, int32_t& height) {
  ThumbnailSize(image, width, height);
  CImage* thumbnail = new CImage(width, height);
  if (!thumbnail) return kResultOutOfMemory;
  // A constructed image may still be unusable, so it is checked before resampling. Failures from
  // here on run through `result` to the delete below instead of returning early, which would leak
  // the thumbnail.
  gResult result = thumbnail->IsValid() ? ResampleImage(thumbnail, image, 1) : kResultOutOfMemory;
  if (result == kResultSuccess) result = WriteImageByTypeName(&jpeg, thumbnail, gCString(u"JPG"));
  delete thumbnail;
  return result;
}

gResult WriteThumbnailData(gCMemFile& data, CImageBase* image) {
  gCMemFile jpeg;
  int32_t width = 0, height = 0;
  // The JPEG is made first because its sides and byte size go into the fields in front of it; if
  // encoding fails, nothing has been added to `data`.
  const gResult encoded = EncodeThumbnail(image, jpeg, width, height);
  if (encoded != kResultSuccess) return encoded;
  // Bytes of an unpacked 24-bit row, rounded up to a multiple of 4: width 111 needs 333 bytes and
  // gives 336.
  const auto row_bytes = static_cast<uint32_t>((width * 24 + 31) / 32 * 4);
  const int64_t size = jpeg.GetSize();
  // A 28-byte head and then the JPEG. The head holds both the size the pixels would take unpacked,
  // row_bytes x height, and the actual size of the JPEG.
  return WriteAll([&] { return PutBE32(&data, 1); }, [&] { return PutBE32(&data, static_cast<uint32_t>(width)); },
                  [&] { return PutBE32(&data, static_cast<uint32_t>(height)); }, [&] { return PutBE32(&data, row_bytes); },
                  [&] { return PutBE32(&data, row_bytes * static_cast<uint32_t>(height)); },
                  [&] { return PutBE32(&data, static_cast<uint32_t>(size)); }, [&] { return PutBE16(&data, 24); },
                  [&] { return PutBE16(&data, 1); }, [&] { return PutBytes(&data, jpeg.GetData(), size); });
}

// Appends the payload only; WritePsdImageResource adds the block around it. Just 1036 uses the
// image. An unlisted id is refused, so a new resource needs a case here as well as an entry in the
// list in WriteResources.
gResult WriteResourceData(gCMemFile& data, int32_t id, CImageBase* image) {
  switch (id) {
    case 1005: {
      const uint8_t resolution[16] = {0, 0x4B, 0, 0, 0, 1, 0, 5, 0, 0x4B, 0, 0, 0, 1, 0, 5};
      return PutBytes(&data, resolution, 16);
    }
    case 1037: return PutBE32(&data, 30);
    case 1034: {
      const uint8_t flag = 0;
      return PutBytes(&data, &flag, 1);
    }
    case 1036: return WriteThumbnailData(data, image);
    default: return kResultBadParameter;
  }
}

// The section starts with its total length, so the blocks are collected in memory and measured. If
// one of them fails, the stream has not been touched by this section.
gResult WriteResources(gCStream* stream, CImageBase* image) {
  gCMemFile blocks;
  gCChunkWriter out(&blocks);
  for (const int32_t id : {1005, 1037, 1034, 1036}) out.Then([&] { return WritePsdImageResource(&blocks, id, image); });
  if (!out.Ok()) return out.Result();
  const int64_t size = blocks.GetSize();
  return WriteAll([&] { return PutBE32(stream, static_cast<uint32_t>(size)); },
                  [&] { return PutBytes(stream, blocks.GetData(), size); });
}

// The layer name as a Pascal string of UTF-8 padded with its length byte to a multiple of 4.
gResult PutPascalName(gCStream* stream, const gCString& name, int32_t& written) {
  char text[256] = {};
  const int32_t length = name.CopyUtf8To(text, 256);
  // Counts the length byte plus padding, and the caller needs it for the record's extra length.
  // The 11 letters of "Background " give 12 with no padding, 12 letters give 16, and an empty name
  // gives four zero bytes. The length is stored in one byte, so it must stay within 255.
  written = (length + 1 + 3) & ~3;
  uint8_t bytes[260] = {};
  bytes[0] = static_cast<uint8_t>(length);
  std::copy(text, text + length, bytes + 1);
  return PutBytes(stream, bytes, written);
}

// The limit is 0x7E, so the control character 0x7F counts as beyond ASCII. An empty name passes
// and gets no 'luni' block.
bool IsAsciiName(const gCString& name) {
  for (int32_t i = 0; i < name.GetLength(); ++i)
    if (name.GetChar(i) > 0x7E) return false;
  return true;
}

// A name beyond ASCII also goes into a 'luni' block, as UTF-16 padded to a multiple of 4 bytes.
int64_t UnicodeBlockSize(const gCString& name) {
  // The whole block: 12 bytes of signature, key and length, then a 4-byte count and the units,
  // padded. Three units make 4 + 6 = 10, padded to 12, so 24 in all. PutUnicodeBlock must write
  // exactly this many bytes, since the record's extra length is computed from this value and not
  // measured.
  return IsAsciiName(name) ? 0 : 12 + ((4 + 2 * static_cast<int64_t>(name.GetLength()) + 3) & ~int64_t{3});
}

gResult PutUnicodeBlock(gCStream* stream, const gCString& name) {
  const int64_t block = UnicodeBlockSize(name);
  if (block == 0) return kResultSuccess;
  gResult result = WriteAll([&] { return PutSignature(stream, "8BIM"); }, [&] { return PutSignature(stream, "luni"); },
                            [&] { return PutBE32(stream, static_cast<uint32_t>(block - 12)); },
                            [&] { return PutBE32(stream, static_cast<uint32_t>(name.GetLength())); });
  for (int32_t i = 0; result == kResultSuccess && i < name.GetLength(); ++i) result = PutBE16(stream, name.GetChar(i));
  const uint8_t pad[2] = {};
  // After the 4-byte count the units take 2 bytes each, so only an odd number of them misses a
  // multiple of 4, and then by exactly 2.
  if (result == kResultSuccess && name.GetLength() % 2) result = PutBytes(stream, pad, 2);
  return result;
}

// Right and bottom are exclusive: left 10 and width 20 give right 30. The four channels follow the
// order of kChannelId, which WritePsdLayerChannels relies on when it uses one index for both the
// record's channels and the pixel shifts. Channel positions and lengths are filled in later by the
// two write passes.
gResult PrepareRecord(const CPsdLayer& layer, CPsdLayerRecord& record) {
  CImageBase* image = layer.image;
  record.left = layer.left;
  record.top = layer.top;
  record.right = layer.left + image->GetWidth();
  record.bottom = layer.top + image->GetHeight();
  record.opacity = layer.opacity;
  record.flags = 8;
  if (record.name.Set(layer.name) != kResultSuccess || record.channels.SetCount(4) != kResultSuccess) return kResultOutOfMemory;
  for (int32_t c = 0; c < 4; ++c) record.channels[c].id = kChannelId[c];
  return kResultSuccess;
}

gResult WriteLayerSection(gCStream* stream, const CPsdLayer* layers, int32_t count, bool transparent) {
  CArrayT<CPsdLayerRecord> records;
  if (records.SetCount(count) != kResultSuccess) return kResultOutOfMemory;
  // Positions of two nested length fields: `section` covers everything after itself, `info` the
  // layer count, records and channel data.
  int64_t section = 0, info = 0;
  gCChunkWriter out(stream);
  // The count is a signed 16-bit value whose sign carries the transparency flag: one layer with
  // transparency goes out as FF FF.
  out.Then([&] { return PutPlaceholder(stream, section); })
      .Then([&] { return PutPlaceholder(stream, info); })
      .Then([&] { return PutBE16(stream, static_cast<uint16_t>(transparent ? -count : count)); });
  // The format wants every record before any channel data, so the array keeps all records alive
  // between the two loops: the first stores where each channel's length field lies, the second
  // patches it.
  for (int32_t i = 0; out.Ok() && i < count; ++i) {
    out.Then([&] { return PrepareRecord(layers[i], records[i]); })
        .Then([&] { return WritePsdLayerRecord(stream, layers[i].image, records[i]); });
  }
  for (int32_t i = 0; out.Ok() && i < count; ++i) out.Then([&] { return WritePsdLayerChannels(stream, layers[i].image, records[i]); });
  int64_t end = 0;
  // A length leaves out its own 4 bytes: a field at 100 with the end at 300 holds 196. The zero
  // written after the first patch is an empty global mask section, which belongs to the outer
  // length but not to the inner one. That is why the end is read again before `section` is
  // patched.
  return out.Then([&] { return stream->GetPosition64(end); })
      .Then([&] { return PatchLength(stream, info, end - info - 4); })
      .Then([&] { return PutBE32(stream, 0); })
      .Then([&] { return stream->GetPosition64(end); })
      .Then([&] { return PatchLength(stream, section, end - section - 4); })
      .Result();
}

gResult WriteMerged(gCStream* stream, CImageBase* image, bool transparent) {
  if (image->GetBitsPerPixel() / 8 == 1) {
    CImNav8 nav(image);
    if (!nav.IsLocked()) return kResultOutOfMemory;
    const Plane grey{&nav, -1};
    return WriteCompressedPlanes(stream, &grey, 1);
  }
  CImNav nav(image);
  if (!nav.IsLocked()) return kResultOutOfMemory;
  CMemBlockT<uint8_t> matte;
  if (transparent && !matte.Resize(nav.GetWidth(), 0)) return kResultOutOfMemory;
  // A null row is what turns matting off in Plane, so an opaque image is written straight from its
  // pixels.
  uint8_t* row = transparent ? matte.GetData() : nullptr;
  // Here alpha comes last, unlike in the layers, where it is channel 0. Its plane gets no matte
  // row, because alpha itself must be stored unchanged. An opaque image uses only the first three
  // planes.
  const Plane planes[4] = {{&nav, 16, row}, {&nav, 8, row}, {&nav, 0, row}, {&nav, 24}};
  return WriteCompressedPlanes(stream, planes, transparent ? 4 : 3);
}

bool FitsPsd(const CImageBase* image) { return image->GetWidth() <= kMaxPsdSide && image->GetHeight() <= kMaxPsdSide; }

// Only 32-bit images can have transparency; 5 when the image cannot be navigated.
gResult FindTransparency(CImageBase* image, bool& transparent) {
  transparent = false;
  if (image->GetBitsPerPixel() / 8 == 1) return kResultSuccess;
  CImNav nav(image);
  if (!nav.IsLocked()) return kResultOutOfMemory;
  transparent = nav.HasTransparency() != 0;
  return kResultSuccess;
}

// The layer section is written only when layers are given.
gResult WriteDocument(gCStream* stream, CImageBase* image, bool transparent, const CPsdLayer* layers, int32_t count) {
  const bool grey = image->GetBitsPerPixel() / 8 == 1;
  // Must match the number of planes WriteMerged writes for the same image and flag, as a reader
  // finds the plane boundaries from the header's count.
  const int32_t channels = grey ? 1 : transparent ? 4 : 3;
  return WriteAll([&] { return WriteHeader(stream, image, channels); }, [&] { return WriteResources(stream, image); },
                  [&] { return count > 0 ? WriteLayerSection(stream, layers, count, transparent) : PutBE32(stream, 0); },
                  [&] { return WriteMerged(stream, image, transparent); });
}

}  // namespace

gResult WritePsd(gCStream* stream, CImageBase* image) {
  // Tested before the stream, so a null image answers success even when the stream is null too.
  if (!image || !image->IsValid()) return kResultSuccess;
  if (!stream) return kResultBadParameter;
  const int32_t bytes = image->GetBitsPerPixel() / 8;
  if ((bytes != 4 && bytes != 1) || !FitsPsd(image)) return kResultBadParameter;
  CPsdLayer background;
  background.image = image;
  if (background.name.SetText(u"Background ") != kResultSuccess) return kResultOutOfMemory;
  bool transparent = false;
  const gResult found = FindTransparency(image, transparent);
  if (found != kResultSuccess) return found;
  // An opaque or grey image passes a count of 0, so the prepared layer is ignored and an empty
  // layer section is written.
  return WriteDocument(stream, image, transparent, &background, transparent ? 1 : 0);
}

gResult WritePsdLayers(gCStream* stream, CImageBase* merged, const CPsdLayer* layers, int32_t count) {
  // The count is limited to 0x7FFF because it is stored in 16 signed bits and its negative form
  // has a meaning of its own.
  if (!stream || !merged || !merged->IsValid() || merged->GetBitsPerPixel() / 8 != 4 || !FitsPsd(merged) || count < 0 ||
      count > 0x7FFF || (count > 0 && !layers))
    return kResultBadParameter;
  // All layers are checked before the first byte is written, so a bad one cannot leave a partial
  // document in the stream.
  for (int32_t i = 0; i < count; ++i) {
    const CImageBase* image = layers[i].image;
    if (!image || !image->IsValid() || image->GetBitsPerPixel() / 8 != 4 || !FitsPsd(image)) return kResultBadParameter;
  }
  bool transparent = false;
  const gResult found = FindTransparency(merged, transparent);
  if (found != kResultSuccess) return found;
  return WriteDocument(stream, merged, transparent, layers, count);
}

gResult WritePsdImageResource(gCMemFile* file, int32_t id, CImageBase* image) {
  if (!file) return kResultBadParameter;
  gCMemFile data;
  gResult result = WriteResourceData(data, id, image);
  if (result != kResultSuccess) return result;
  const int64_t size = data.GetSize();
  // Blocks fill an even number of bytes: a payload of 1 byte gets one zero byte and is recorded as
  // length 2, while 28 stays 28.
  const int64_t padded = (size + 1) & ~int64_t{1};
  const uint8_t pad = 0;
  // The 16-bit zero after the id is the empty block name: a length byte of 0 and its pad.
  return WriteAll([&] { return PutSignature(file, "8BIM"); }, [&] { return PutBE16(file, static_cast<uint32_t>(id)); },
                  [&] { return PutBE16(file, 0); }, [&] { return PutBE32(file, static_cast<uint32_t>(padded)); },
                  [&] { return PutBytes(file, data.GetData(), size); },
                  [&] { return padded > size ? PutBytes(file, &pad, 1) : kResultSuccess; });
}

// `channel` must be 0 to 3, as it indexes kChannelShift unchecked. The 2-byte compression word is
// not included.
int64_t PackedChannelSize(const CImNav& nav, int32_t channel) {
  const Plane plane{&nav, kChannelShift[channel]};
  return 2LL * nav.GetHeight() + PackedRowsSize(&plane, 1);
}

gResult WritePsdChannelRows(gCStream* stream, const CImNav& nav, int32_t channel, bool compressed) {
  // No matte row is set, so layer channels keep their exact colours even under transparency.
  // `compressed` has to agree with the compression word the caller has already written.
  const Plane plane{&nav, kChannelShift[channel]};
  return WritePlanes(stream, &plane, 1, compressed);
}

gResult WritePsdLayerRecord(gCStream* stream, CImageBase*, CPsdLayerRecord& record) {
  // The rectangle is stored as top, left, bottom, right, not in the order of the record's fields.
  gResult result = WriteAll([&] { return PutBE32(stream, static_cast<uint32_t>(record.top)); },
                            [&] { return PutBE32(stream, static_cast<uint32_t>(record.left)); },
                            [&] { return PutBE32(stream, static_cast<uint32_t>(record.bottom)); },
                            [&] { return PutBE32(stream, static_cast<uint32_t>(record.right)); },
                            [&] { return PutBE16(stream, static_cast<uint32_t>(record.channels.GetCount())); });
  for (int32_t c = 0; result == kResultSuccess && c < record.channels.GetCount(); ++c) {
    CPsdChannelInfo& channel = record.channels[c];
    // The channel's length is not known until its rows have been packed, so a zero goes out and
    // the field's position is kept in the record; this is why the record is not const.
    result = WriteAll([&] { return PutBE16(stream, static_cast<uint16_t>(channel.id)); },
                      [&] { return PutPlaceholder(stream, channel.position); });
  }
  const int64_t unicode = UnicodeBlockSize(record.name);
  int64_t extra = 0;
  int32_t name_bytes = 0;
  const uint8_t tail[4] = {record.opacity, 0, record.flags, 0};
  if (result == kResultSuccess)
    result = WriteAll([&] { return PutSignature(stream, "8BIM"); },
                      [&] { return PutBE32(stream, record.blend_key); }, [&] { return PutBytes(stream, tail, 4); },
                      [&] { return PutPlaceholder(stream, extra); }, [&] { return PutBE32(stream, 0); },
                      [&] { return PutBE32(stream, 0); }, [&] { return PutPascalName(stream, record.name, name_bytes); },
                      [&] { return PutUnicodeBlock(stream, record.name); });
  // The 8 stands for the two zero lengths before the name, those of an empty mask and of empty
  // blending ranges. A layer called "Background " has 8 + 12 + 0 = 20 extra bytes.
  return result == kResultSuccess ? PatchLength(stream, extra, 8 + name_bytes + unicode) : result;
}

// Needs a record that WritePsdLayerRecord has already written to the same stream, with all four
// channels, since their stored positions are patched here. Layers must come in the same order as
// their records, because the channel data carries no name or number.
gResult WritePsdLayerChannels(gCStream* stream, CImageBase* image, CPsdLayerRecord& record) {
  CImNav nav(image);
  if (!nav.IsLocked()) return kResultOutOfMemory;
  gResult result = kResultSuccess;
  for (int32_t c = 0; result == kResultSuccess && c < 4; ++c) {
    const int64_t packed = PackedChannelSize(nav, c);
    // Each channel decides for itself, unlike the merged image, where one choice covers all
    // planes. `packed` already includes the row length table.
    const bool compressed = packed < static_cast<int64_t>(nav.GetWidth()) * nav.GetHeight();
    // The 2 is the compression word, which the length counts. A 10 x 10 channel of one value packs
    // to 2 bytes a row, so 20 + 20 = 40 against 100 raw, and the length is 42.
    const int64_t length = 2 + (compressed ? packed : static_cast<int64_t>(nav.GetWidth()) * nav.GetHeight());
    record.channels[c].length = static_cast<int32_t>(length);
    // Patching comes last and returns the stream to its end, where the next channel begins.
    result = WriteAll([&] { return PutBE16(stream, compressed ? 1 : 0); },
                      [&] { return WritePsdChannelRows(stream, nav, c, compressed); },
                      [&] { return PatchLength(stream, record.channels[c].position, length); });
  }
  return result;
}
