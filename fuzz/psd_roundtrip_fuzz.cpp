// The PSD writer and reader together: a picture made from the input is written and read back, and
// must come back exactly as it was (a transparent picture from its one layer; colours of fully
// transparent pixels are not kept). Any difference aborts.

#include <cstdlib>

#include "foundation/files/file_types.h"
#include "fuzz_support.h"
#include "imaging/codecs/codecs.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "imaging/psd/psd_reader.h"
#include "imaging/psd/psd_writer.h"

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
      if (PixelAlpha(a) == 0 ? b != 0 : a != b) std::abort();
    }
  return 0;
}
