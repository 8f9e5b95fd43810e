/*
 * Translates pixels between packed 32-bit words, with alpha in the top byte and blue in the
 * lowest, and the byte-ordered RGB or RGBA rows of a GdkPixbuf. The two directions share no state.
 * Both step through the pixbuf by its own stride, because its rows may end in padding while an
 * image's words are contiguous, and both copy alpha straight, without premultiplying.
 */
#include "host/gtk/gtk_pixbuf.h"

namespace host {
namespace {

// An image from another program larger than this is refused rather than copied.
constexpr int64_t kMaxPixbufPixels = int64_t{1} << 28;

}  // namespace

// Our B,G,R,A words from a pixbuf that another program supplied, checking its layout against the
// bytes it really has.
bool ImageFromPixbuf(GdkPixbuf* pixbuf, Image32& image) {
  const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  // The pixel cap stands before the stride test: with at most 2^28 pixels, width * channels is at
  // most 2^30 and cannot overflow an int.
  if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
      channels != (alpha ? 4 : 3) || width <= 0 || height <= 0 ||
      int64_t{width} * height > kMaxPixbufPixels || stride < width * channels)
    return false;
  const gsize bytes = gdk_pixbuf_get_byte_length(pixbuf);
  // The last row may lack its padding: 3x2 RGB pixels with a stride of 12 need 12 + 9 = 21 bytes,
  // not 24.
  if (bytes < static_cast<gsize>(height - 1) * stride + static_cast<gsize>(width) * channels) return false;
  const guint8* rows = gdk_pixbuf_read_pixels(pixbuf);
  Image32 out{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
  for (int y = 0; y < height; ++y) {
    const guint8* source = rows + static_cast<size_t>(y) * stride;
    uint32_t* target = &out.pixels[static_cast<size_t>(y) * width];
    for (int x = 0; x < width; ++x, source += channels) {
      const uint32_t a = alpha ? source[3] : 0xFF;
      // The bytes 11 22 33 (hex) without alpha become 0xFF112233.
      target[x] = a << 24 | uint32_t{source[0]} << 16 | uint32_t{source[1]} << 8 | source[2];
    }
  }
  // Assigned only here, so a refused pixbuf leaves the caller's image untouched.
  image = std::move(out);
  return true;
}

GdkPixbuf* PixbufFromImage(const Image32& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
    return nullptr;
  // The caller owns the reference returned and must drop it, as SetIcon does.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height);
  if (!pixbuf) return nullptr;
  guchar* rows = gdk_pixbuf_get_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int32_t y = 0; y < image.height; ++y) {
    const uint32_t* source = &image.pixels[static_cast<size_t>(y) * image.width];
    guchar* target = rows + static_cast<size_t>(y) * stride;
    for (int32_t x = 0; x < image.width; ++x, target += 4) {
      const uint32_t p = source[x];
      target[0] = static_cast<guchar>(p >> 16);
      target[1] = static_cast<guchar>(p >> 8);
      target[2] = static_cast<guchar>(p);
      target[3] = static_cast<guchar>(p >> 24);
    }
  }
  return pixbuf;
}

}  // namespace host
