// Compares two window captures (PNG) over a rectangle, for the canvas end to end:
//   canvas_e2e_check <a.png> <b.png> <left> <top> <right> <bottom> [<dx> <dy>]
// prints "DIFFER <n> OF <total>": the pixels (x, y) of the rectangle whose colour in a differs
// from the colour at (x + dx, y + dy) in b (pixels outside b count as differing). Exit 1 when a
// picture cannot be read.

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

bool Read(const char* path, Picture& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return false;
  image.format = PNG_FORMAT_BGRA;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0);
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7 && argc != 9) {
    std::fprintf(stderr, "usage: canvas_e2e_check a.png b.png left top right bottom [dx dy]\n");
    return 2;
  }
  Picture a, b;
  if (!Read(argv[1], a) || !Read(argv[2], b)) {
    std::fprintf(stderr, "cannot read the pictures\n");
    return 1;
  }
  const int left = std::atoi(argv[3]), top = std::atoi(argv[4]), right = std::atoi(argv[5]), bottom = std::atoi(argv[6]);
  const int dx = argc == 9 ? std::atoi(argv[7]) : 0, dy = argc == 9 ? std::atoi(argv[8]) : 0;
  long differ = 0, total = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (x < 0 || y < 0 || x >= a.width || y >= a.height) continue;
      ++total;
      const int bx = x + dx, by = y + dy;
      if (bx < 0 || by < 0 || bx >= b.width || by >= b.height) {
        ++differ;
        continue;
      }
      const uint32_t pa = a.pixels[static_cast<size_t>(y) * a.width + x] & 0xFFFFFF;
      const uint32_t pb = b.pixels[static_cast<size_t>(by) * b.width + bx] & 0xFFFFFF;
      if (pa != pb) ++differ;
    }
  }
  std::printf("DIFFER %ld OF %ld\n", differ, total);
  return 0;
}
