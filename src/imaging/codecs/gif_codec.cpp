#include "imaging/codecs/gif_codec.h"

#include <gif_lib.h>

#include <cstring>

#include "foundation/alloc_hooks.h"
#include "imaging/codecs/codec_quantiser.h"
#include "imaging/codecs/codec_streamer.h"
#include "imaging/image_base.h"
#include "imaging/image_nav.h"

namespace {

constexpr int32_t kMaxGifSide = 65535;

int ReadBytes(GifFileType* gif, GifByteType* buffer, int count) {
  const int64_t n = static_cast<CStreamer*>(gif->UserData)->Read(buffer, count);
  return n < 0 ? 0 : static_cast<int>(n);
}

int WriteBytes(GifFileType* gif, const GifByteType* data, int count) {
  return static_cast<CStreamer*>(gif->UserData)->Write(data, count) ? count : 0;
}

// Skips extensions up to the first image, keeping the transparent index of its control block.
bool FindFirstImage(GifFileType* gif, int& transparent) {
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
    if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif) != GIF_ERROR;
    if (type != EXTENSION_RECORD_TYPE) return false;
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
      GraphicsControlBlock control{};
      if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
    }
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
    const int32_t rows = kStart[pass] < height ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
    if (index < rows) return kStart[pass] + index * kStep[pass];
    index -= rows;
  }
  return -1;
}

gResult ReadFrame(GifFileType* gif, int transparent, CImageBase& image) {
  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!map || !map->Colors || frame.Width < 1 || frame.Height < 1 || frame.Width > kMaxGifSide) return kResultInvalidFile;
  CImNav nav(&image);
  auto* line = static_cast<GifPixelType*>(gMallocHook(static_cast<size_t>(frame.Width)));
  if (!nav.IsLocked() || !line) {
    gFreeHook(line);
    return kResultOutOfMemory;
  }
  gResult result = kResultSuccess;
  for (int32_t i = 0; i < frame.Height; ++i) {
    if (DGifGetLine(gif, line, frame.Width) == GIF_ERROR) {
      result = kResultInvalidFile;
      break;
    }
    const int64_t y = static_cast<int64_t>(frame.Top) + FrameRowAt(i, frame.Height, frame.Interlace);
    if (y < 0 || y >= nav.GetHeight()) continue;
    CPixel* row = nav.Row(static_cast<int32_t>(y));
    for (int32_t x = 0; x < frame.Width; ++x) {
      const int64_t at = static_cast<int64_t>(frame.Left) + x;
      const int index = line[x];
      if (at >= nav.GetWidth() || index == transparent || index >= map->ColorCount) continue;
      const GifColorType& c = map->Colors[index];
      row[at] = kPixelAlpha | static_cast<CPixel>(c.Red) << 16 | static_cast<CPixel>(c.Green) << 8 | c.Blue;
    }
  }
  gFreeHook(line);
  return result;
}

// The entries of a palette, padded to the power of two that GIF needs.
ColorMapObject* MakeColourMap(const CPixel* colours, int32_t count) {
  int size = 2;
  while (size < count) size *= 2;
  ColorMapObject* map = GifMakeMapObject(size, nullptr);
  if (!map) return nullptr;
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
  if (EGifPutScreenDesc(gif, width, source.GetHeight(), 8, 0, map) == GIF_ERROR) return false;
  const int32_t transparent = quantiser ? quantiser->GetTransparentIndex() : -1;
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
      std::memcpy(line, row, static_cast<size_t>(width));
    }
    if (EGifPutLine(gif, line, width) == GIF_ERROR) return false;
  }
  return true;
}

}  // namespace

bool IsGifSignature(const uint8_t* bytes, size_t count) {
  return count >= 6 && (std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0);
}

gResult DecodeGif(CStreamer& in, CImageBase& image) {
  int error = 0;
  GifFileType* gif = DGifOpen(&in, ReadBytes, &error);
  if (!gif) return error == D_GIF_ERR_NOT_ENOUGH_MEM ? kResultOutOfMemory : kResultInvalidFile;
  int transparent = NO_TRANSPARENT_COLOR;
  gResult result = FindFirstImage(gif, transparent) ? kResultSuccess : kResultInvalidFile;
  if (result == kResultSuccess) {
    const GifImageDesc& frame = gif->Image;
    // A screen smaller than the frame (or none) takes the frame's extent.
    const int64_t width = gif->SWidth > 0 ? gif->SWidth : static_cast<int64_t>(frame.Left) + frame.Width;
    const int64_t height = gif->SHeight > 0 ? gif->SHeight : static_cast<int64_t>(frame.Top) + frame.Height;
    result = PrepareDecodeImage(image, width, height);
  }
  if (result == kResultSuccess) result = ReadFrame(gif, transparent, image);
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
    colours = quantiser->GetPalette();
    count = quantiser->GetCount();
  } else {
    for (uint32_t i = 0; i < 256; ++i) ramp[i] = PixelOfGrey(i);
  }
  ColorMapObject* map = MakeColourMap(colours, count);
  auto* line = static_cast<GifPixelType*>(gMallocHook(static_cast<size_t>(source.GetWidth())));
  int error = 0;
  GifFileType* gif = map && line ? EGifOpen(&out, WriteBytes, &error) : nullptr;
  gResult result = kResultOutOfMemory;
  if (gif) {
    EGifSetGifVersion(gif, true);
    const bool written = WriteFrame(gif, source, quantiser, map, line);
    const bool closed = EGifCloseFile(gif, &error) != GIF_ERROR;
    result = written && closed ? kResultSuccess : kResultReadWrite;
  }
  GifFreeMapObject(map);
  gFreeHook(line);
  delete quantiser;
  return result;
}
