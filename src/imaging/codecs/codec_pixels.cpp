/*
 * Checks sizes and converts rows for the picture decoders and encoders. PrepareDecodeImage runs
 * CheckCodecSize before it sizes the target, so refused sides allocate nothing. The row functions
 * take a width in pixels and leave the row lengths to the caller.
 */
#include "imaging/codecs/codec_pixels.h"

#include <algorithm>
#include <cstring>

#include "imaging/image_base.h"
#include "imaging/image_nav.h"
#include "imaging/pixel.h"

gResult CheckCodecSize(int64_t width, int64_t height) {
  if (width < 1 || height < 1 || width > kMaxCodecSide || height > kMaxCodecSide) return kResultInvalidFile;
  return kResultSuccess;
}

gResult PrepareDecodeImage(CImageBase& image, int64_t width, int64_t height) {
  const gResult checked = CheckCodecSize(width, height);
  if (checked != kResultSuccess) return checked;
  if (image.GetBitsPerPixel() / 8 != 4) return kResultBadParameter;
  return image.SetSizeUncleared(static_cast<int32_t>(width), static_cast<int32_t>(height));
}

// A negative data count is treated as zero, which leaves just the slack. At ratio 4096, 10 bytes
// of data allow 40960 + 4096 = 45056 bytes, enough for a picture of 100 by 100 pixels (40000).
bool DataCanHold(int64_t decoded, int64_t data, int64_t ratio) {
  constexpr int64_t kSlack = 4096;
  return decoded <= std::max<int64_t>(data, 0) * ratio + kSlack;
}

bool DataCanHoldPicture(int64_t width, int64_t height, int64_t data) {
  return DataCanHold(width * height * 4, data, kMaxPictureBytesPerDataByte);
}

void ClearRows(const CImNavBase& nav, int32_t from, int32_t to) {
  const auto bytes = static_cast<size_t>(nav.GetWidth()) * static_cast<size_t>(nav.GetBytesPerPixel());
  // Clamping both ends lets callers pass ranges that stick out of the image; an empty or reversed
  // range clears nothing.
  for (int32_t y = std::max(from, 0); y < std::min(to, nav.GetHeight()); ++y) std::memset(nav.RowBytes(y), 0, bytes);
}

void SwapRedBlueRow(const uint8_t* in, uint8_t* out, int32_t width) {
  for (int32_t x = 0; x < width; ++x, in += 4, out += 4) {
    // Saved before out[0] is written, so a row can be converted in place.
    const uint8_t first = in[0];
    out[0] = in[2];
    out[1] = in[1];
    out[2] = first;
    out[3] = in[3];
  }
}

void GreyToPixelRow(const uint8_t* grey, uint32_t* out, int32_t width) {
  for (int32_t x = 0; x < width; ++x) out[x] = PixelOfGrey(grey[x]);
}

void PixelToGreyRow(const uint32_t* pixels, uint8_t* out, int32_t width) {
  for (int32_t x = 0; x < width; ++x) out[x] = GreyOfPixel(pixels[x]);
}

void UnpremultiplyRow(uint8_t* pixels, int32_t width) {
  for (int32_t x = 0; x < width; ++x, pixels += 4) {
    const uint32_t a = pixels[3];
    // Alpha 0 would divide by zero, and alpha 255 leaves the colour unchanged.
    if (a == 0 || a == 255) continue;
    for (int c = 0; c < 3; ++c) {
      // Adding a / 2 rounds to nearest: colour 64 at alpha 128 gives (16320 + 64) / 128 = 128.
      // Colour above its alpha would pass 255, hence the cap.
      const uint32_t v = (pixels[c] * 255u + a / 2) / a;
      pixels[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
  }
}
