/*
 * Moves pixels between a CImageBase, reached through a CImNav that must report its lock, and a
 * host record whose rows lie packed at four bytes a pixel.
 */
#include "platform/host_image.h"

#include <cstring>

#include "imaging/image_base.h"
#include "imaging/image_nav.h"

namespace {

// Both sides are widened before multiplying: with a 64-bit size_t, 65536 by 65536 gives 4294967296
// instead of overflowing.
size_t PixelCount(int32_t width, int32_t height) { return static_cast<size_t>(width) * static_cast<size_t>(height); }

}  // namespace

bool CopyImageToHost(CImageBase* image, host::Image32& out) {
  if (!image || !image->HasPixels() || image->IsCompressed()) return false;
  CImNav nav(image);
  if (!nav.IsLocked() || nav.IsEmpty()) return false;
  out.width = nav.GetWidth();
  out.height = nav.GetHeight();
  out.pixels.resize(PixelCount(out.width, out.height));
  // Row by row, because only the record's rows are known to be adjacent.
  for (int32_t y = 0; y < out.height; ++y)
    std::memcpy(&out.pixels[static_cast<size_t>(y) * out.width], nav.Row(y), static_cast<size_t>(out.width) * 4);
  return true;
}

gResult CopyImageFromHost(const host::Image32& record, CImageBase* image) {
  // Checked before the resize, so a refused record leaves the image as it was; 3 by 2 needs
  // exactly 6 pixels.
  if (record.width <= 0 || record.height <= 0 || record.pixels.size() != PixelCount(record.width, record.height))
    return kResultHandled;
  const gResult result = image->SetSize(record.width, record.height);
  if (result != kResultSuccess) return result;
  CImNav nav(image);
  if (!nav.IsLocked()) return kResultOutOfMemory;
  for (int32_t y = 0; y < record.height; ++y)
    std::memcpy(nav.Row(y), &record.pixels[static_cast<size_t>(y) * record.width],
                static_cast<size_t>(record.width) * 4);
  return kResultSuccess;
}
