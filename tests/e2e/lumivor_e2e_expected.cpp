// Writes the pictures the end-to-end test backdrop must show, from the same pattern the program
// draws: expected1.png (the pattern) and expected2.png (with the rectangle that 'x' fills).
// Usage: lumivor_e2e_expected <folder>

#include <png.h>

#include <string>
#include <vector>

#include "e2e/test_backdrop.h"

namespace {

bool Write(const std::vector<uint32_t>& pixels, const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kTestBackdropWidth;
  image.height = kTestBackdropHeight;
  image.format = PNG_FORMAT_BGRA;
  return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), kTestBackdropWidth * 4, nullptr) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  std::vector<uint32_t> pixels(static_cast<size_t>(kTestBackdropWidth) * kTestBackdropHeight);
  // The window is opaque: whatever alpha the program's pixels have, the screen shows 255.
  for (int32_t y = 0; y < kTestBackdropHeight; ++y)
    for (int32_t x = 0; x < kTestBackdropWidth; ++x)
      pixels[static_cast<size_t>(y) * kTestBackdropWidth + x] = TestPatternPixel(x, y) | 0xFF000000u;
  if (!Write(pixels, folder + "/expected1.png")) return 1;
  for (int32_t y = kTestChangeTop; y < kTestChangeBottom; ++y)
    for (int32_t x = kTestChangeLeft; x < kTestChangeRight; ++x)
      pixels[static_cast<size_t>(y) * kTestBackdropWidth + x] = kTestChangeColour | 0xFF000000u;
  return Write(pixels, folder + "/expected2.png") ? 0 : 1;
}
