// Turns the last screen of a headless run (the PPM that LM_HEADLESS_SCREEN_DIR collects) into the
// PNG that x11_capture compares a real window with, and checks pixels of it:
//   headless_screen <screen.ppm> <out.png> [<x>,<y>=<RRGGBB> ...]
// Exits 0 when the picture is written and every pixel named has its colour; prints each mismatch.

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Screen {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // B,G,R,A bytes, opaque
};

bool ReadPpm(const char* path, Screen& out) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  int max = 0;
  const bool header = std::fscanf(file, "P6 %d %d %d", &out.width, &out.height, &max) == 3 && max == 255 &&
                      out.width > 0 && out.height > 0 && out.width <= 16384 && out.height <= 16384 &&
                      std::fgetc(file) == '\n';
  std::vector<unsigned char> rgb(header ? static_cast<size_t>(out.width) * out.height * 3 : 0);
  const bool read = header && std::fread(rgb.data(), 1, rgb.size(), file) == rgb.size();
  std::fclose(file);
  if (!read) return false;
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  for (size_t i = 0; i < out.pixels.size(); ++i)
    out.pixels[i] = 0xFF000000u | uint32_t{rgb[i * 3]} << 16 | uint32_t{rgb[i * 3 + 1]} << 8 | rgb[i * 3 + 2];
  return true;
}

bool WritePng(const Screen& screen, const char* path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(screen.width);
  image.height = static_cast<png_uint_32>(screen.height);
  image.format = PNG_FORMAT_BGRA;
  return png_image_write_to_file(&image, path, 0, screen.pixels.data(), screen.width * 4, nullptr) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: headless_screen <screen.ppm> <out.png> [<x>,<y>=<RRGGBB> ...]\n");
    return 2;
  }
  Screen screen;
  if (!ReadPpm(argv[1], screen)) {
    std::fprintf(stderr, "%s: not a screen this tool reads\n", argv[1]);
    return 1;
  }
  if (!WritePng(screen, argv[2])) {
    std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
    return 1;
  }
  std::printf("SIZE %d %d\n", screen.width, screen.height);
  int failures = 0;
  for (int i = 3; i < argc; ++i) {
    int x = 0, y = 0;
    unsigned colour = 0;
    if (std::sscanf(argv[i], "%d,%d=%x", &x, &y, &colour) != 3 || x < 0 || y < 0 || x >= screen.width ||
        y >= screen.height) {
      std::printf("BAD CHECK %s\n", argv[i]);
      ++failures;
      continue;
    }
    const uint32_t pixel = screen.pixels[static_cast<size_t>(y) * screen.width + x] & 0xFFFFFF;
    if (pixel != colour) {
      std::printf("PIXEL %d,%d is %06X, not %06X\n", x, y, pixel, colour);
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
