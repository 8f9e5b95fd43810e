/*
 * Routes pictures between streams or files and images, choosing the codec by signature when
 * loading and by registry entry when saving. PSD is tested first and handled apart; the other
 * formats go through kCodecs, wrapped in a CStreamer that starts at the stream's current position.
 * The loaders meet in LoadImageFromStream, and the savers by name or id in SaveImageToStream. A
 * row number is the common key: it indexes kCodecTable and kCodecs alike and is hidden in the
 * codec id that the registry hands back.
 */
#include "imaging/codecs/codecs.h"

#include <cstring>

#include "foundation/codec_table.h"
#include "foundation/files/file.h"
#include "foundation/files/file_types.h"
#include "foundation/files/mem_file.h"
#include "foundation/files/path.h"
#include "imaging/codecs/bmp_codec.h"
#include "imaging/psd/codec_psd_io.h"
#include "imaging/codecs/codec_streamer.h"
#include "imaging/codecs/gif_codec.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "imaging/codecs/jpeg_codec.h"
#include "imaging/codecs/png_codec.h"
#include "imaging/psd/psd_reader.h"
#include "imaging/codecs/tiff_codec.h"

namespace {

// The registry only copies a codec's id; ours is its row number plus one.
constexpr gCCodecId IdOf(int32_t row) {
  gCCodecId id;
  id.bytes[0] = static_cast<uint8_t>(row + 1);
  return id;
}

// The rows must stand in the order of the kCodec constants and of kCodecs. The first string also
// serves as a lookup key: ProbeImageType appends \" Image\" to it, so changing it changes what the
// registry is asked for.
const CCodecInfo kCodecTable[kCodecCount] = {
    {u"BMP", u"*.BMP;*.DIB;*.RLE", u"image/bmp", true, true, IdOf(kCodecBmp)},
    {u"JPEG", u"*.JPG;*.JPEG;*.JPE;*.JFIF", u"image/jpeg", true, true, IdOf(kCodecJpeg)},
    {u"GIF", u"*.GIF", u"image/gif", true, true, IdOf(kCodecGif)},
    {u"TIFF", u"*.TIF;*.TIFF", u"image/tiff", true, true, IdOf(kCodecTiff)},
    {u"PNG", u"*.PNG", u"image/png", true, true, IdOf(kCodecPng)},
};

struct CCodec {
  bool (*matches)(const uint8_t* bytes, size_t count);
  gResult (*decode)(CStreamer& in, CImageBase& image);
  gResult (*encode)(CStreamer& out, const CImNavBase& source, const CEncodeOptions& options);
};

// Indexed by the same row number as kCodecTable; a row out of place would decode one format with
// another's codec.
const CCodec kCodecs[kCodecCount] = {
    {IsBmpSignature, DecodeBmp, EncodeBmp},     {IsJpegSignature, DecodeJpeg, EncodeJpeg},
    {IsGifSignature, DecodeGif, EncodeGif},     {IsTiffSignature, DecodeTiff, EncodeTiff},
    {IsPngSignature, DecodePng, EncodePng},
};

// Turns a registry entry's encoder id back into a row. An id that isn't in this table gives -1,
// which SaveImageToStream reports as kResultBadParameter.
int32_t CodecOfId(const gCCodecId& id) {
  for (int32_t i = 0; i < kCodecCount; ++i)
    if (kCodecTable[i].id == id) return i;
  return -1;
}

// The picture decoded by a codec into an 8-bit image: through a 32-bit copy, then grey.
gResult DecodeToGrey(int32_t codec, CStreamer& in, CImageBase& image) {
  CImage* colour = new CImage;
  if (!colour) return kResultOutOfMemory;
  gResult result = kCodecs[codec].decode(in, *colour);
  // The grey image takes its size from the decoded copy, so it is sized only after the decode has
  // succeeded.
  if (result == kResultSuccess) result = image.SetSizeUncleared(colour->GetWidth(), colour->GetHeight());
  if (result == kResultSuccess) {
    // The navigators live in this inner block so that they are gone before the colour image they
    // refer to is deleted.
    CImNav from(colour);
    CImNav8 to(&image);
    if (!from.IsLocked() || !to.IsLocked()) result = kResultOutOfMemory;
    for (int32_t y = 0; result == kResultSuccess && y < to.GetHeight(); ++y) PixelToGreyRow(from.Row(y), to.Row(y), to.GetWidth());
  }
  delete colour;
  return result;
}

// Kept per thread, so decodes running on different threads don't overwrite each other's reason.
thread_local uint32_t gRefusalText = 0;

gResult LoadFromFile(const gCBasePath* path, CImageBase* image, bool create) {
  // Cleared here as well as in LoadImageFromStream, because a bad path or a failed open returns
  // before that call and would leave the reason of an earlier decode.
  gRefusalText = 0;
  if (!path || !path->IsSet()) return kResultBadParameter;
  gCFile file;
  // The sole difference between the two file loaders: LoadImageFromFileRef passes true for create,
  // LoadImageFromPath false.
  const gResult opened = create ? file.OpenOrCreate(path, gCFile::kAccessRead) : file.Open(path, gCFile::kAccessRead);
  if (opened != kResultSuccess) return opened;
  return LoadImageFromStream(&file, image);
}

bool IsJpegMime(const gCString& mime) { return mime == gCString(u"image/jpeg") || mime == gCString(u"image/jp2"); }

}  // namespace

void InstallImageCodecs() { SetCodecTable(kCodecTable, kCodecCount); }

int32_t DetectImageCodec(gCStream* stream) {
  if (!stream) return -1;
  CStreamer in(stream);
  uint8_t head[16] = {};
  // A stream shorter than 16 bytes gives a smaller n, and the matchers are told that count. An
  // empty or failing stream matches nothing.
  const int64_t n = in.Read(head, sizeof(head));
  // Done before the matching, so the position is restored whether or not a codec is found; callers
  // decode from the same place afterwards.
  in.Rewind();
  for (int32_t i = 0; n > 0 && i < kCodecCount; ++i)
    if (kCodecs[i].matches(head, static_cast<size_t>(n))) return i;
  return -1;
}

int32_t ProbeImageType(gCStream* stream) {
  // PSD has no row in the codec table, so it must be recognised before the table is searched.
  if (IsPsdStream(stream)) return kFileTypePsd;
  const int32_t codec = DetectImageCodec(stream);
  if (codec < 0) return kFileTypeNone;
  // Builds the registry's name for the format, such as \"PNG Image\". A picture with a known
  // signature still counts as no type when the registry has no decoder under that name.
  gCString name(kCodecTable[codec].description);
  gCFTypeEntry entry;
  if (name.Append(u" Image") != kResultSuccess || FindDecoderEntryByName(name, entry) != kResultSuccess) return kFileTypeNone;
  return entry.id;
}

int32_t IsImageStream(gCStream* stream) { return ProbeImageType(stream) != kFileTypeNone ? 1 : 0; }

gResult LoadImageFromStream(gCStream* stream, CImageBase* image) {
  gRefusalText = 0;
  if (!stream || !image) return kResultBadParameter;
  if (IsPsdStream(stream)) {
    gCPsdIO psd;
    return psd.Read(stream, image);
  }
  const int32_t codec = DetectImageCodec(stream);
  if (codec < 0) return kResultBadParameter;
  // Made after the probes have put the position back, since its start offset is taken from where
  // the stream stands now.
  CStreamer in(stream);
  // The codecs decode to 4 bytes per pixel. An 8-bit target takes the detour through DecodeToGrey,
  // and other depths are refused.
  if (image->GetBitsPerPixel() / 8 == 4) return kCodecs[codec].decode(in, *image);
  if (image->GetBitsPerPixel() / 8 == 1) return DecodeToGrey(codec, in, *image);
  return kResultBadParameter;
}

uint32_t GetPictureRefusalText() { return gRefusalText; }

void SetPictureRefusalText(uint32_t text_id) { gRefusalText = text_id; }

gResult DecodeImage(gCStream* stream, CImageBase* image) { return LoadImageFromStream(stream, image); }

gResult LoadImageFromMemBlock(CMemBlock* block, CImageBase* image) {
  if (!block) return kResultBadParameter;
  // The block is read through a file object over it, so loading from memory follows the same path
  // as loading from a stream.
  gCMemFile file(block);
  return LoadImageFromStream(&file, image);
}

gResult LoadImageFromFileRef(const gCBasePath* file, CImageBase* image) { return LoadFromFile(file, image, true); }

gResult LoadImageFromPath(const gCBasePath* path, CImageBase* image) { return LoadFromFile(path, image, false); }

gResult SaveImageToStream(gCStream* stream, CImageBase* image, const gCFTypeEntry& type) {
  if (!stream || !image) return kResultBadParameter;
  if (type.id == kFileTypePsd) {
    gCPsdIO psd;
    return psd.Write(stream, image);
  }
  const int32_t codec = CodecOfId(type.encoder);
  const int32_t bytes = image->GetBitsPerPixel() / 8;
  if (codec < 0 || (bytes != 4 && bytes != 1)) return kResultBadParameter;
  CEncodeOptions options;
  // Formats other than JPEG keep quality 0, the library's default.
  if (IsJpegMime(type.mime)) options.quality = 75;
  // The navigator has to stay in scope until the encoder returns, as the encoder reads the pixels
  // through it.
  CImNavBase nav(image, nullptr);
  if (!nav.IsLocked() || nav.IsEmpty()) return kResultOutOfMemory;
  // The writing flag lets an encoder seek beyond the current end, which a reading streamer
  // refuses.
  CStreamer out(stream, true);
  return kCodecs[codec].encode(out, nav, options);
}

gResult SaveImageByTypeName(gCStream* stream, CImageBase* image, const gCString& name) {
  if (!image || image->IsCompressed()) return kResultBadParameter;
  gCFTypeEntry entry;
  const gResult found = FindEncoderEntryByName(name, entry);
  // A failed lookup by name is passed on as it is, while SaveImageByTypeId turns a failed lookup
  // into kResultBadParameter.
  if (found != kResultSuccess) return found;
  return SaveImageToStream(stream, image, entry);
}

gResult SaveImageByTypeId(gCStream* stream, CImageBase* image, int32_t id) {
  if (!image || image->IsCompressed()) return kResultBadParameter;
  gCFTypeEntry entry;
  if (GetFileTypeEntry(id, entry) != kResultSuccess) return kResultBadParameter;
  return SaveImageToStream(stream, image, entry);
}

gResult WriteImageByTypeName(gCStream* stream, CImageBase* image, const gCString& name) {
  return SaveImageByTypeName(stream, image, name);
}

gResult WriteImageByTypeId(gCStream* stream, CImageBase* image, int32_t id) { return SaveImageByTypeId(stream, image, id); }

gResult WritePngAtLevel(gCStream* stream, CImageBase* image, int32_t level) {
  if (!stream || !image || image->IsCompressed()) return kResultBadParameter;
  const int32_t bytes = image->GetBitsPerPixel() / 8;
  if (bytes != 4 && bytes != 1) return kResultBadParameter;
  CEncodeOptions options;
  // Needed by the row-by-row encoder alone; EncodePngWhole gets the level as an argument.
  options.deflate_level = level;
  CImNavBase nav(image, nullptr);
  if (!nav.IsLocked() || nav.IsEmpty()) return kResultOutOfMemory;
  CStreamer out(stream, true);
  const gResult whole = EncodePngWhole(out, nav, level);
  // Without memory for the whole picture, libpng writes it row by row (other bytes, same pixels).
  if (whole != kResultOutOfMemory) return whole;
  return kCodecs[kCodecPng].encode(out, nav, options);
}
