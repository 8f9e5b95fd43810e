/*
 * Checks whether an image can be printed and flattens straight-alpha pixels onto white.
 */
#include "host/printing.h"

#include "host/surface.h"

namespace host {

bool IsPrintable(const SurfaceLayout& image) {
  return image.pixels && image.width > 0 && image.height > 0 && image.bits_per_pixel == 32 &&
         image.byte_stride >= image.width * 4;
}

uint32_t OnWhitePaper(uint32_t pixel) {
  const uint32_t a = pixel >> 24;
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t c = pixel >> shift & 0xFF;
    // Weighs each colour against 255 by alpha, rounding to nearest: c = 0 with a = 128 gives
    // (32385 + 127) / 255 = 127.
    out |= (c * a + 255 * (255 - a) + 127) / 255 << shift;
  }
  return out;
}

}  // namespace host
