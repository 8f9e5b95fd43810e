/*
 * Reads and writes TIFF through libtiff, with a CStreamer standing in for the file. Open ties the
 * stream to libtiff through the small callbacks and caps its allocations. DecodeTiff takes the
 * size and sample layout from the tags, weighs them against the data in the file, and only then
 * sets up the image and fills it by ReadRows or ReadThroughRgba, which both leave rows in blue,
 * green, red, alpha order. EncodeTiff hands the source to WriteRows, which sets the tags before it
 * writes the first row. Both close the TIFF handle after a successful open, while the stream stays
 * with the caller.
 */
#include "imaging/codecs/tiff_codec.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>

#include "foundation/array.h"
#include "imaging/codecs/codec_streamer.h"
#include "imaging/image_base.h"
#include "imaging/image_nav.h"

namespace {

// No single allocation of libtiff's may exceed what the largest accepted image needs.
constexpr tmsize_t kMaxAllocation = static_cast<tmsize_t>(kMaxCodecSide) * kMaxCodecSide * 4;

CStreamer* StreamerOf(thandle_t handle) { return static_cast<CStreamer*>(handle); }

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t count) {
  return static_cast<tmsize_t>(StreamerOf(handle)->Read(buffer, count));
}
tmsize_t WriteProc(thandle_t handle, void* data, tmsize_t count) {
  // libtiff compares the returned count with what it asked for, so a write is reported as complete
  // or as -1.
  return StreamerOf(handle)->Write(data, count) ? count : -1;
}
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  const int32_t origin = whence == SEEK_CUR ? CStreamer::kSeekCurrent : whence == SEEK_END ? CStreamer::kSeekEnd : CStreamer::kSeekSet;
  const int64_t position = StreamerOf(handle)->Seek(static_cast<int64_t>(offset), origin);
  return position < 0 ? static_cast<toff_t>(-1) : static_cast<toff_t>(position);
}
// Closing does nothing because the stream belongs to the caller; TIFFClose ends only libtiff's
// side.
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<toff_t>(StreamerOf(handle)->Size()); }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// The 1 marks the message as handled, which keeps libtiff from passing it on to its global
// handlers.
int Silent(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* Open(CStreamer& streamer, const char* mode) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return nullptr;
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxAllocation);
  TIFFOpenOptionsSetErrorHandlerExtR(options, Silent, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, Silent, nullptr);
  TIFF* tiff = TIFFClientOpenExt("stream", mode, &streamer, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                 UnmapProc, options);
  TIFFOpenOptionsFree(options);
  return tiff;
}

// The layout read row by row: 8-bit samples, interleaved, in strips, grey or RGB with at most
// one extra sample for alpha.
struct Layout {
  uint16_t samples = 1;
  uint16_t bits = 1;
  uint16_t photometric = 0;
  uint16_t planar = PLANARCONFIG_CONTIG;
  bool alpha = false;
  bool associated = false;
};

Layout LayoutOf(TIFF* tiff) {
  Layout layout;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &layout.planar);
  // 0xFFFF matches neither photometric that ReadsRowByRow accepts, so a file without the tag goes
  // to the RGBA reader.
  if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &layout.photometric)) layout.photometric = 0xFFFF;
  uint16_t extra = 0;
  uint16_t* kinds = nullptr;
  // The first extra sample, of whatever kind, is taken as alpha; only the associated kind is
  // marked for dividing the alpha back out.
  if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extra, &kinds) && extra > 0 && kinds) {
    layout.alpha = true;
    layout.associated = kinds[0] == EXTRASAMPLE_ASSOCALPHA;
  }
  return layout;
}

bool ReadsRowByRow(TIFF* tiff, const Layout& layout) {
  if (TIFFIsTiled(tiff) || layout.bits != 8 || layout.planar != PLANARCONFIG_CONTIG) return false;
  const uint16_t colour = layout.photometric == PHOTOMETRIC_RGB ? 3 : layout.photometric == PHOTOMETRIC_MINISBLACK ? 1 : 0;
  // RGB needs 3 samples, or 4 with alpha, and grey 1 or 2; RGB with 5 samples fails and is left to
  // libtiff's converter.
  return colour != 0 && layout.samples == colour + (layout.alpha ? 1 : 0);
}

void ScanlineToPixels(const uint8_t* in, uint8_t* out, int32_t width, const Layout& layout) {
  for (int32_t x = 0; x < width; ++x, in += layout.samples, out += 4) {
    const bool grey = layout.samples < 3;
    out[2] = in[0];
    out[1] = grey ? in[0] : in[1];
    out[0] = grey ? in[0] : in[2];
    // Alpha is the last sample: index 1 for grey with alpha, index 3 for RGB with alpha.
    out[3] = layout.alpha ? in[layout.samples - 1] : 255;
  }
}

gResult ReadRows(TIFF* tiff, const Layout& layout, const CImNav& nav) {
  const tmsize_t size = TIFFScanlineSize(tiff);
  // ScanlineToPixels reads width x samples bytes from the line, so a shorter scanline, say under
  // 300 bytes for 100 RGB pixels, must be refused here.
  if (size < static_cast<tmsize_t>(nav.GetWidth()) * layout.samples) return kResultInvalidFile;
  CMemBlockT<uint8_t> line(static_cast<int32_t>(size), 0);
  if (line.GetCount() != size) return kResultOutOfMemory;
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    if (TIFFReadScanline(tiff, line.GetData(), static_cast<uint32_t>(y), 0) < 0) {
      ClearRows(nav, y, nav.GetHeight());
      return kResultInvalidFile;
    }
    ScanlineToPixels(line.GetData(), nav.RowBytes(y), nav.GetWidth(), layout);
    if (layout.associated) UnpremultiplyRow(nav.RowBytes(y), nav.GetWidth());
  }
  return kResultSuccess;
}

// libtiff's RGBA reader fills the image's own rows (R, G, B, A bytes, alpha multiplied in). Which
// rows a failure left unwritten is not told, so they are all cleared then.
gResult ReadThroughRgba(TIFF* tiff, const CImNav& nav) {
  const int32_t width = nav.GetWidth();
  // libtiff fills the raster as one run of width x height words, so with padded rows each row
  // after the first would land in the wrong place.
  if (nav.GetByteStride() != width * 4) return kResultBadParameter;
  auto* raster = reinterpret_cast<uint32_t*>(nav.GetFirstPixel());
  if (!TIFFReadRGBAImageOriented(tiff, static_cast<uint32_t>(width), static_cast<uint32_t>(nav.GetHeight()), raster,
                                 ORIENTATION_TOPLEFT, 1)) {
    ClearRows(nav, 0, nav.GetHeight());
    return kResultInvalidFile;
  }
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    SwapRedBlueRow(nav.RowBytes(y), nav.RowBytes(y), width);
    UnpremultiplyRow(nav.RowBytes(y), width);
  }
  return kResultSuccess;
}

// How many times over each compression can expand its data: PackBits 128 bytes from 2, LZW 4096
// from 12 bits, deflate 1032. Other compressions (fax, JPEG, LZMA, ZSTD...) get the general cap:
// a fax row can repeat the row above in one bit.
int64_t ExpansionOf(uint16_t compression) {
  switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64;
    case COMPRESSION_LZW: return 4096 * 8 / 12 + 1;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return 1032;
    default: return 0;
  }
}

// Whether the strips or tiles the file holds (their stated lengths, but no more than the file)
// can give the picture's samples, before the picture is allocated.
bool DataCanFill(TIFF* tiff, const Layout& layout, uint32_t width, uint32_t height, int64_t file_size) {
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  const int64_t ratio = ExpansionOf(compression);
  const bool tiled = TIFFIsTiled(tiff);
  const uint32_t count = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
  uint64_t* lengths = nullptr;
  if (!TIFFGetField(tiff, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &lengths) || !lengths) return false;
  int64_t data = 0;
  // Each length is held to the file size before it is added, and the loop stops once the sum
  // reaches that size, so huge stated lengths cannot overflow the sum.
  for (uint32_t i = 0; i < count && data < file_size; ++i) data += static_cast<int64_t>(std::min<uint64_t>(lengths[i], static_cast<uint64_t>(file_size)));
  data = std::min(data, file_size);
  if (ratio == 0) return DataCanHoldPicture(width, height, data);
  // Rows are rounded up to whole bytes: 10 pixels of one 1-bit sample are 10 bits, and (10 + 7) /
  // 8 gives 2 bytes.
  const int64_t row_bits = static_cast<int64_t>(width) * std::max<uint16_t>(layout.samples, 1) * std::max<uint16_t>(layout.bits, 1);
  return DataCanHold((row_bits + 7) / 8 * height, data, ratio);
}

bool WriteRows(TIFF* tiff, const CImNavBase& source) {
  const int32_t width = source.GetWidth();
  const bool colour = source.GetBytesPerPixel() == 4;
  const uint16_t samples = colour ? 4 : 1;
  const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(source.GetHeight()));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, colour ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  if (colour) TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  // The predictor tag belongs to the LZW codec, so the compression has to be set first.
  TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  // The default strip height is worked out from the row size, so width, depth and samples must be
  // set by now.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
  CMemBlockT<uint8_t> line(width * samples, 0);
  if (!line.GetData()) return false;
  bool written = true;
  for (int32_t y = 0; y < source.GetHeight() && written; ++y) {
    // Rows go through a scratch line so that the source stays unchanged: colour needs red and blue
    // swapped, and libtiff's horizontal differencing works in the buffer it is given.
    if (colour) SwapRedBlueRow(source.RowBytes(y), line.GetData(), width);
    else std::memcpy(line.GetData(), source.RowBytes(y), static_cast<size_t>(width));
    written = TIFFWriteScanline(tiff, line.GetData(), static_cast<uint32_t>(y), 0) == 1;
  }
  // The flush writes the last strip and the directory while a failure can still be reported;
  // TIFFClose returns nothing.
  return written && TIFFFlush(tiff) == 1;
}

}  // namespace

bool IsTiffSignature(const uint8_t* bytes, size_t count) {
  // A byte-order mark, then the number 42 ('*') in that byte order; the length test comes first so
  // that shorter input is not read.
  return count >= 4 && ((std::memcmp(bytes, "II*\0", 4) == 0) || (std::memcmp(bytes, "MM\0*", 4) == 0));
}

gResult DecodeTiff(CStreamer& in, CImageBase& image) {
  TIFF* tiff = Open(in, "rm");
  if (!tiff) return kResultInvalidFile;
  uint32_t width = 0, height = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  const Layout layout = LayoutOf(tiff);
  gResult result = CheckCodecSize(width, height);
  // This check stands before PrepareDecodeImage so that a few bytes claiming a huge picture cost
  // no pixel memory.
  if (result == kResultSuccess && !DataCanFill(tiff, layout, width, height, in.Size())) result = kResultInvalidFile;
  if (result == kResultSuccess) result = PrepareDecodeImage(image, width, height);
  if (result == kResultSuccess) {
    CImNav nav(&image);
    if (!nav.IsLocked()) result = kResultOutOfMemory;
    else if (ReadsRowByRow(tiff, layout)) result = ReadRows(tiff, layout, nav);
    else result = ReadThroughRgba(tiff, nav);
  }
  TIFFClose(tiff);
  return result;
}

gResult EncodeTiff(CStreamer& out, const CImNavBase& source, const CEncodeOptions&) {
  const int bytes = source.GetBytesPerPixel();
  if (!source.IsLocked() || source.IsEmpty() || (bytes != 4 && bytes != 1)) return kResultBadParameter;
  TIFF* tiff = Open(out, "wm");
  if (!tiff) return kResultReadWrite;
  const bool written = WriteRows(tiff, source);
  TIFFClose(tiff);
  return written ? kResultSuccess : kResultReadWrite;
}
