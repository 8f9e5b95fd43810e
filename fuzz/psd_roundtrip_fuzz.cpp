// The PSD writer and reader together: a picture made from the input is written and read back, and
// must come back as it was (the merged colours of partly transparent pixels within what matting
// against white and back can keep). Any difference aborts.

#include <cstdlib>

#include "foundation/files/file_types.h"
#include "fuzz_support.h"
#include "imaging/codecs/codecs.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "imaging/psd/psd_reader.h"
#include "imaging/psd/psd_writer.h"

namespace {

// How far a colour may move through the white matte at alpha a (a quantisation step of 255 / a).
int32_t Tolerance(uint32_t alpha) { return alpha == 255 ? 0 : static_cast<int32_t>((255 + alpha - 1) / (2 * alpha)) + 1; }

bool Near(uint32_t a, uint32_t b, int32_t tolerance) { return std::abs(static_cast<int32_t>(a) - static_cast<int32_t>(b)) <= tolerance; }

}  // namespace

// The thumbnail goes through the codec table's JPEG encoder.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallImageCodecs();
  return BuildFileTypeRegistry() == kResultSuccess ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return -1;
  const bool grey = data[1] & 1;
  const int32_t width = 1 + data[0] % 200;
  const size_t bytes = grey ? 1 : 4;
  const size_t pixels = (size - 2) / bytes;
  const auto height = static_cast<int32_t>(pixels / static_cast<size_t>(width));
  if (height < 1 || height > 200) return -1;
  const uint8_t* p = data + 2;
  CImage colour;
  CImage8 grey_image;
  CImageBase& image = grey ? static_cast<CImageBase&>(grey_image) : colour;
  if (image.SetSize(width, height) != kResultSuccess) return 0;
  {
    CImNavBase nav(&image, nullptr);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x, p += bytes) {
        if (grey) nav.RowBytes(y)[x] = p[0];
        else reinterpret_cast<CPixel*>(nav.RowBytes(y))[x] = static_cast<CPixel>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
      }
  }
  gCMemFile file;
  if (WritePsd(&file, &image) != kResultSuccess) std::abort();
  if (file.Seek(0) != kResultSuccess) std::abort();
  CImage colour_back;
  CImage8 grey_back;
  CImageBase& back = grey ? static_cast<CImageBase&>(grey_back) : colour_back;
  if (ReadPsd(&file, &back) != kResultSuccess || back.GetWidth() != width || back.GetHeight() != height) std::abort();
  CImNavBase before(&image, nullptr), after(&back, nullptr);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      if (grey) {
        if (before.RowBytes(y)[x] != after.RowBytes(y)[x]) std::abort();
        continue;
      }
      const CPixel a = reinterpret_cast<const CPixel*>(before.RowBytes(y))[x];
      const CPixel b = reinterpret_cast<const CPixel*>(after.RowBytes(y))[x];
      if (PixelAlpha(a) != PixelAlpha(b)) std::abort();
      if (PixelAlpha(a) == 0) continue;
      const int32_t tolerance = Tolerance(PixelAlpha(a));
      if (!Near(PixelRed(a), PixelRed(b), tolerance) || !Near(PixelGreen(a), PixelGreen(b), tolerance) ||
          !Near(PixelBlue(a), PixelBlue(b), tolerance))
        std::abort();
    }
  return 0;
}
