#pragma once
// Helpers for the codec tests: the codec table and registry set up per test, pictures made to
// show alpha, gradients and flat areas, encoding into memory, and outside programs run by their
// absolute paths (a test that needs one skips when it is missing).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/files/file_types.h"
#include "foundation/files/mem_file.h"
#include "foundation/temp_folder.h"
#include "imaging/codecs/codecs.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "support/test_images.h"
#include "support/test_host.h"

namespace codectest {

// Installs the codec table and builds the registry for every test, and frees it after.
class CodecTest : public lmtest::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    InstallImageCodecs();
    ASSERT_EQ(BuildFileTypeRegistry(), kResultSuccess);
  }
  void TearDown() override {
    FreeFileTypeRegistry();
    HeadlessTest::TearDown();
  }
};

// Gradients, a flat block and, with `alpha`, a transparent band and a half-transparent corner.
inline void PaintPicture(CImageBase& image, bool alpha) {
  imtest::Paint(image, [&](int32_t x, int32_t y) -> CPixel {
    if (image.GetBytesPerPixel() == 1) return static_cast<CPixel>((x * 7 + y * 3) & 255);
    uint32_t a = 255;
    if (alpha && y < 2) a = 0;
    if (alpha && x >= image.GetWidth() - 3 && y >= image.GetHeight() - 3) a = 128;
    const uint32_t r = (x * 255) / std::max(1, image.GetWidth() - 1);
    const uint32_t g = (y * 255) / std::max(1, image.GetHeight() - 1);
    const uint32_t b = (x > 4 && x < 9 && y > 3 && y < 8) ? 200 : (x ^ y) & 0x3F;
    return a << 24 | r << 16 | g << 8 | b;
  });
}

// Gradients alone, for lossy formats.
inline void PaintSmooth(CImageBase& image) {
  imtest::Paint(image, [&](int32_t x, int32_t y) -> CPixel {
    return 0xFF000000u | static_cast<CPixel>(x * 6 & 255) << 16 | static_cast<CPixel>(y * 10 & 255) << 8 |
           static_cast<CPixel>((128 + x * 2 - y * 3) & 255);
  });
}

// A picture of at most 16 colours, for formats with a palette.
inline void PaintFewColours(CImageBase& image, bool alpha) {
  imtest::Paint(image, [&](int32_t x, int32_t y) -> CPixel {
    if (alpha && (x + y) % 7 == 0) return 0;
    const uint32_t level = static_cast<uint32_t>(((x / 3) + (y / 2) * 5) % 16) * 17;
    return 0xFF000000u | level << 16 | (255 - level) << 8 | ((level * 3) & 255);
  });
}

// The image encoded by the named type into a fresh memory file.
inline gResult Encode(CImageBase& image, const char16_t* type, gCMemFile& file) {
  return SaveImageByTypeName(&file, &image, gCString(type));
}

inline std::string BytesOf(gCMemFile& file) {
  return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetSize()));
}

// A memory file holding the bytes (the block is owned by the test).
struct MemoryPicture {
  CMemBlock block;
  explicit MemoryPicture(const std::string& bytes) {
    block.Resize(static_cast<int32_t>(bytes.size()), 0);
    if (!bytes.empty()) block.CopyIn(bytes.data(), static_cast<int32_t>(bytes.size()));
  }
};

inline gResult DecodeBytes(const std::string& bytes, CImageBase& image) {
  MemoryPicture picture(bytes);
  return LoadImageFromMemBlock(&picture.block, &image);
}

// Every pixel within `tolerance` per colour channel and `alpha_tolerance` in alpha; colours of
// pixels that are fully transparent in both are not compared.
inline ::testing::AssertionResult SamePixels(CImageBase& expected, CImageBase& actual, int32_t tolerance = 0,
                                             int32_t alpha_tolerance = 0) {
  if (expected.GetWidth() != actual.GetWidth() || expected.GetHeight() != actual.GetHeight())
    return ::testing::AssertionFailure() << "size " << actual.GetWidth() << "x" << actual.GetHeight();
  const std::vector<CPixel> a = imtest::Snapshot(expected), b = imtest::Snapshot(actual);
  const bool words = expected.GetBytesPerPixel() == 4;
  for (size_t i = 0; i < a.size(); ++i) {
    if (words && PixelAlpha(a[i]) == 0 && PixelAlpha(b[i]) == 0) continue;
    const int shifts[] = {24, 16, 8, 0};
    for (int s : words ? std::vector<int>(shifts, shifts + 4) : std::vector<int>{0}) {
      const int32_t d = std::abs(static_cast<int32_t>((a[i] >> s) & 255) - static_cast<int32_t>((b[i] >> s) & 255));
      if (d > (s == 24 ? alpha_tolerance : tolerance))
        return ::testing::AssertionFailure() << "pixel " << i << ": " << std::hex << a[i] << " vs " << b[i];
    }
  }
  return ::testing::AssertionSuccess();
}

// Outside programs, by absolute path: the ones first on PATH may be stand-ins.
// The image as raw R, G, B, A bytes, the form ImageMagick and psd-tools exchange.
inline std::string RgbaOf(CImage& image) {
  std::string bytes;
  for (int32_t y = 0; y < image.GetHeight(); ++y)
    for (int32_t x = 0; x < image.GetWidth(); ++x) {
      const CPixel p = imtest::Get(image, x, y);
      bytes += {static_cast<char>(PixelRed(p)), static_cast<char>(PixelGreen(p)), static_cast<char>(PixelBlue(p)),
                static_cast<char>(PixelAlpha(p))};
    }
  return bytes;
}

// Raw R, G, B, A bytes as an image of the given size; false when the bytes do not fit it.
inline bool ImageOfRgba(const std::string& bytes, int32_t width, int32_t height, CImage& image) {
  if (bytes.size() != static_cast<size_t>(width) * height * 4 || image.SetSize(width, height) != kResultSuccess) return false;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + (static_cast<size_t>(y) * width + x) * 4;
      imtest::Set(image, x, y, static_cast<CPixel>(p[3]) << 24 | static_cast<CPixel>(p[0]) << 16 | p[1] << 8 | p[2]);
    }
  return true;
}

inline const char* kConvert = "/usr/bin/convert";
inline const char* kCompare = "/usr/bin/compare";
inline const char* kIdentify = "/usr/bin/identify";
inline const char* kPython = "/usr/bin/python3";

inline bool Exists(const char* program) { return access(program, X_OK) == 0; }

// Runs a command line; its exit status and what it printed on stdout.
inline int RunCommand(const std::string& command, std::string* output = nullptr) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) text.append(buffer, n);
  const int status = pclose(pipe);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool PythonHasPsdTools() { return Exists(kPython) && RunCommand(std::string(kPython) + " -c 'import psd_tools' 2>/dev/null") == 0; }

#define SKIP_WITHOUT(program)                                                    \
  if (!::codectest::Exists(program)) GTEST_SKIP() << program << " is not installed"

}  // namespace codectest
