/*
 * Reads the first frame of a GIF into a 32-bit image and writes an image as a GIF of one frame,
 * both through giflib with a CStreamer as its user data. Decoding skips to the first image, checks
 * the claimed sizes against the length of the data, sizes the target and then paints the frame
 * onto the screen area; later frames are not read. Encoding builds one global palette, from
 * CColourQuantiser for 32-bit pixels or as a grey ramp for 8-bit ones, and writes the rows as
 * palette indices.
 */
#include "imaging/codecs/gif_codec.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "foundation/array.h"
#include "imaging/codecs/codec_quantiser.h"
#include "imaging/codecs/codec_streamer.h"
#include "imaging/image_base.h"
#include "imaging/image_nav.h"

namespace {

// GIF stores its sides in 16 bits. When decoding, this bounds the frame's width, while the screen
// must also pass the tighter CheckCodecSize.
constexpr int32_t kMaxGifSide = 65535;

int ReadBytes(GifFileType* gif, GifByteType* buffer, int count) {
  // A failed read is reported as 0 bytes, which giflib treats as a short read and turns into its
  // own error.
  const int64_t n = static_cast<CStreamer*>(gif->UserData)->Read(buffer, count);
  return n < 0 ? 0 : static_cast<int>(n);
}

int WriteBytes(GifFileType* gif, const GifByteType* data, int count) {
  return static_cast<CStreamer*>(gif->UserData)->Write(data, count) ? count : 0;
}

// Skips extensions up to the first image, keeping the transparent index of its control block.
bool FindFirstImage(GifFileType* gif, int& transparent) {
  // Ends at the first image descriptor, which is read here so that gif->Image is filled for the
  // caller. The end of the file or another record before an image gives false.
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
    if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif) != GIF_ERROR;
    if (type != EXTENSION_RECORD_TYPE) return false;
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
    // giflib puts a block's length in its first byte and the data after it; a control block has
    // four data bytes. If several come before the image, the last one decides.
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
      GraphicsControlBlock control{};
      if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
    }
    // An extension's remaining blocks must be consumed before the next record can be read; a null
    // block marks the end.
    while (block) {
      if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    }
  }
}

// The frame's rows in file order: interlaced frames come in four passes.
int32_t FrameRowAt(int32_t index, int32_t height, bool interlaced) {
  if (!interlaced) return index;
  static const int32_t kStart[4] = {0, 4, 2, 1};
  static const int32_t kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    // Counts the rows of each pass, rounding up. At height 10 the passes hold 2, 1, 2 and 5 rows;
    // index 3 skips the first two passes and becomes row 2, so the file order starts 0, 8, 4, 2.
    const int32_t rows = kStart[pass] < height ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
    if (index < rows) return kStart[pass] + index * kStep[pass];
    index -= rows;
  }
  return -1;
}

// A code that gives a string of L pixels is at least log2(L) bits wide (the table must hold L
// entries first), so LZW gives at most 4096 pixels per 12 bits.
constexpr int64_t kMaxLzwPixelsPerByte = 4096 * 8 / 12 + 1;

// The frame as far as the file can hold it: a palette, sides of at least one, and no more
// pixels (frame or screen) than its LZW data could give.
gResult CheckFrame(const GifFileType* gif, int64_t screen_w, int64_t screen_h, int64_t data) {
  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!map || !map->Colors || frame.Width < 1 || frame.Height < 1 || frame.Width > kMaxGifSide) return kResultInvalidFile;
  const gResult sides = CheckCodecSize(screen_w, screen_h);
  if (sides != kResultSuccess) return sides;
  // The screen decides how much is allocated and the frame how much is decoded, so the larger has
  // to be plausible. At 2731 pixels per byte, 100 bytes allow 273100 + 4096 = 277196 pixels: 500
  // by 500 passes and 600 by 600 is refused.
  const int64_t pixels = std::max(screen_w * screen_h, static_cast<int64_t>(frame.Width) * frame.Height);
  return DataCanHold(pixels, data, kMaxLzwPixelsPerByte) ? kResultSuccess : kResultInvalidFile;
}

// Every pixel of the screen is written: the frame's colours, transparent elsewhere. Rows the
// data does not reach are cleared.
gResult ReadFrame(GifFileType* gif, int transparent, CImageBase& image) {
  const GifImageDesc& frame = gif->Image;
  // A frame's own palette takes precedence over the global one; CheckFrame has made sure that one
  // of them exists.
  const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  CImNav nav(&image);
  CMemBlockT<GifPixelType> line(frame.Width, 0);
  if (!nav.IsLocked() || line.GetCount() != frame.Width) return kResultOutOfMemory;
  // The target's pixels start unset, so the rows above and below the frame are cleared here.
  // ClearRows clamps the ranges when the frame reaches past the screen.
  ClearRows(nav, 0, frame.Top);
  ClearRows(nav, frame.Top + frame.Height, nav.GetHeight());
  const int64_t left = frame.Left;
  for (int32_t i = 0; i < frame.Height; ++i) {
    if (DGifGetLine(gif, line.GetData(), frame.Width) == GIF_ERROR) {
      // Clears this row and those still to come, going through FrameRowAt because the missing rows
      // of an interlaced frame are scattered. Rows already decoded keep their pixels.
      for (int32_t rest = i; rest < frame.Height; ++rest) {
        const int32_t y = frame.Top + FrameRowAt(rest, frame.Height, frame.Interlace);
        ClearRows(nav, y, y + 1);
      }
      return kResultInvalidFile;
    }
    const int64_t y = static_cast<int64_t>(frame.Top) + FrameRowAt(i, frame.Height, frame.Interlace);
    // Checked after the line has been read: the data is one continuous stream, so a row outside
    // the screen must still be decoded to reach the next.
    if (y < 0 || y >= nav.GetHeight()) continue;
    CPixel* row = nav.Row(static_cast<int32_t>(y));
    for (int32_t x = 0; x < nav.GetWidth(); ++x) {
      const int64_t at = x - left;
      // Translates a screen column to a frame column: with the frame at 10 and 20 wide, column 12
      // reads entry 2, while columns 9 and 30 lie outside and become transparent.
      const int index = at >= 0 && at < frame.Width ? line[static_cast<int32_t>(at)] : -1;
      // An index past the palette's end also becomes a transparent pixel, which keeps the lookup
      // below in range. With no transparent colour the value is -1 and matches no index.
      if (index < 0 || index == transparent || index >= map->ColorCount) {
        row[x] = 0;
        continue;
      }
      const GifColorType& c = map->Colors[index];
      row[x] = kPixelAlpha | static_cast<CPixel>(c.Red) << 16 | static_cast<CPixel>(c.Green) << 8 | c.Blue;
    }
  }
  return kResultSuccess;
}

// The entries of a palette, padded to the power of two that GIF needs.
ColorMapObject* MakeColourMap(const CPixel* colours, int32_t count) {
  // 1 colour gives 2 entries, 5 give 8, and 256 stay 256. The caller owns the map and frees it
  // with GifFreeMapObject.
  int size = 2;
  while (size < count) size *= 2;
  ColorMapObject* map = GifMakeMapObject(size, nullptr);
  if (!map) return nullptr;
  // Gives the padding entries a defined colour, black, since the whole map is written to the file.
  std::memset(map->Colors, 0, sizeof(GifColorType) * static_cast<size_t>(size));
  for (int32_t i = 0; i < count; ++i) {
    map->Colors[i] = {static_cast<GifByteType>(PixelRed(colours[i])), static_cast<GifByteType>(PixelGreen(colours[i])),
                      static_cast<GifByteType>(PixelBlue(colours[i]))};
  }
  return map;
}

bool WriteFrame(GifFileType* gif, const CImNavBase& source, const CColourQuantiser* quantiser, ColorMapObject* map,
                GifPixelType* line) {
  const int32_t width = source.GetWidth();
  // The order of the calls is the order of the file: screen and global palette, control block,
  // image descriptor, rows.
  if (EGifPutScreenDesc(gif, width, source.GetHeight(), 8, 0, map) == GIF_ERROR) return false;
  const int32_t transparent = quantiser ? quantiser->GetTransparentIndex() : -1;
  // Must come before the image descriptor, because a control block applies to the image that
  // follows it.
  if (transparent >= 0) {
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, transparent};
    GifByteType block[4];
    const size_t length = EGifGCBToExtension(&control, block);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), block) == GIF_ERROR) return false;
  }
  if (EGifPutImageDesc(gif, 0, 0, width, source.GetHeight(), false, nullptr) == GIF_ERROR) return false;
  for (int32_t y = 0; y < source.GetHeight(); ++y) {
    const uint8_t* row = source.RowBytes(y);
    if (quantiser) {
      const auto* pixels = reinterpret_cast<const CPixel*>(row);
      for (int32_t x = 0; x < width; ++x) line[x] = quantiser->Map(pixels[x]);
    } else {
      // With the grey ramp a sample is its own palette index. It is copied because EGifPutLine
      // takes a writable line and the source row is const.
      std::memcpy(line, row, static_cast<size_t>(width));
    }
    if (EGifPutLine(gif, line, width) == GIF_ERROR) return false;
  }
  return true;
}

}  // namespace

bool IsGifSignature(const uint8_t* bytes, size_t count) {
  // The length test comes first, so the comparisons stay inside short input.
  return count >= 6 && (std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0);
}

gResult DecodeGif(CStreamer& in, CImageBase& image) {
  int error = 0;
  GifFileType* gif = DGifOpen(&in, ReadBytes, &error);
  if (!gif) return error == D_GIF_ERR_NOT_ENOUGH_MEM ? kResultOutOfMemory : kResultInvalidFile;
  int transparent = NO_TRANSPARENT_COLOR;
  // Header errors and a file without an image both count as damaged.
  gResult result = FindFirstImage(gif, transparent) ? kResultSuccess : kResultInvalidFile;
  if (result == kResultSuccess) {
    const GifImageDesc& frame = gif->Image;
    // A screen smaller than the frame (or none) takes the frame's extent.
    const int64_t width = gif->SWidth > 0 ? gif->SWidth : static_cast<int64_t>(frame.Left) + frame.Width;
    const int64_t height = gif->SHeight > 0 ? gif->SHeight : static_cast<int64_t>(frame.Top) + frame.Height;
    result = CheckFrame(gif, width, height, in.Size());
    // Nothing is allocated for the picture until the frame has passed the check against the data's
    // size.
    if (result == kResultSuccess) result = PrepareDecodeImage(image, width, height);
  }
  if (result == kResultSuccess) result = ReadFrame(gif, transparent, image);
  // Runs after success and failure alike once the file is open, and its outcome doesn't change the
  // result.
  DGifCloseFile(gif, &error);
  return result;
}

gResult EncodeGif(CStreamer& out, const CImNavBase& source, const CEncodeOptions&) {
  const int bytes = source.GetBytesPerPixel();
  if (!source.IsLocked() || source.IsEmpty() || (bytes != 4 && bytes != 1)) return kResultBadParameter;
  if (source.GetWidth() > kMaxGifSide || source.GetHeight() > kMaxGifSide) return kResultBadParameter;
  CColourQuantiser* quantiser = nullptr;
  CPixel ramp[256];
  const CPixel* colours = ramp;
  int32_t count = 256;
  if (bytes == 4) {
    quantiser = new CColourQuantiser;
    if (!quantiser) return kResultOutOfMemory;
    const gResult built = quantiser->Build(source);
    if (built != kResultSuccess) {
      delete quantiser;
      return built;
    }
    // Points into the quantiser, which is needed again in WriteFrame to map the pixels and is
    // therefore deleted at the very end.
    colours = quantiser->GetPalette();
    count = quantiser->GetCount();
  } else {
    for (uint32_t i = 0; i < 256; ++i) ramp[i] = PixelOfGrey(i);
  }
  ColorMapObject* map = MakeColourMap(colours, count);
  CMemBlockT<GifPixelType> line(source.GetWidth(), 0);
  int error = 0;
  // Opened only when the palette and the line buffer exist, so a shortage of memory there leaves
  // the stream untouched and gives kResultOutOfMemory.
  GifFileType* gif = map && line.GetData() ? EGifOpen(&out, WriteBytes, &error) : nullptr;
  gResult result = kResultOutOfMemory;
  if (gif) {
    // Selects GIF89a, the version that has control blocks; it must be set before the screen
    // descriptor writes the header.
    EGifSetGifVersion(gif, true);
    const bool written = WriteFrame(gif, source, quantiser, map, line.GetData());
    // Closing writes the trailer, so its failure counts as a write failure too. It is called even
    // after WriteFrame fails, to release giflib's state.
    const bool closed = EGifCloseFile(gif, &error) != GIF_ERROR;
    result = written && closed ? kResultSuccess : kResultReadWrite;
  }
  // Reached on success and failure; a null map or quantiser is accepted by these calls.
  GifFreeMapObject(map);
  delete quantiser;
  return result;
}
