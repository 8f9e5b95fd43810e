#include "imaging/image_base.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "foundation/alloc_hooks.h"
#include "host/surface.h"

namespace {

// The row and block sizes of an image, in 64 bits so that no size wraps: heap rows are unpadded,
// DIB rows are padded to a multiple of 4 bytes.
struct Layout {
  int64_t row_bytes;
  int64_t block_bytes;
};

constexpr int64_t kMaxBlockBytes = static_cast<int64_t>(PTRDIFF_MAX / 2);

gResult LayoutOf(int32_t width, int32_t height, int32_t bytesPerPixel, bool dib, Layout& layout) {
  if (width < 0 || height < 0) return kResultBadParameter;
  int64_t row = static_cast<int64_t>(bytesPerPixel) * width;
  if (dib) row = (row + 3) & ~int64_t{3};
  if (row > INT32_MAX || (height > 0 && row > kMaxBlockBytes / height)) return kResultOutOfMemory;
  layout = {row, row * height};
  return kResultSuccess;
}

}  // namespace

CImageBase::CImageBase(bool dib) : gCResourceObject(kTypeTag), dib_(dib ? 1 : 0) {}

CImageBase::~CImageBase() { CImageBase::FreePixels(); }

void CImageBase::FreePixels() {
  FreeMemDC();
  if (pixels_) gFreeHook(pixels_);
  pixels_ = nullptr;
  valid_ = 0;
}

void CImageBase::KeepOnlyCopy() {
  CImageBase::FreePixels();
  valid_ = 1;
}

gResult CImageBase::SetSizePair(const CPoint& size) { return SetSize(size.x, size.y); }

gResult CImageBase::SetSize(int32_t width, int32_t height) {
  // Only an image that holds its pixel block can be erased in place; an empty or compressed
  // image of the same size is allocated anew, so a success always leaves zeroed pixels.
  if (width == width_ && height == height_ && pixels_) {
    Clear();
    return kResultSuccess;
  }
  return Allocate(width, height);
}

gResult CImageBase::SetSizeUncleared(int32_t width, int32_t height) {
  if (width == width_ && height == height_ && pixels_) return kResultSuccess;
  FreePixels();
  return AllocateBlock(width, height, dib_ != 0, false);
}

gResult CImageBase::Lock(uint8_t** firstPixel, const CRect* rect) {
  *firstPixel = nullptr;
  if (!valid_ || !pixels_) return kResultGenericFailure;
  Layout layout{};
  LayoutOf(width_, height_, bytes_per_pixel_, dib_ != 0, layout);
  // Stored only when it changes: the compositor's bands lock the same tiles side by side.
  const auto stride = static_cast<int32_t>(layout.row_bytes);
  const int32_t pixel_stride = bytes_per_pixel_ ? stride / bytes_per_pixel_ : 0;
  if (byte_stride_ != stride || pixel_stride_ != pixel_stride) {
    byte_stride_ = stride;
    pixel_stride_ = pixel_stride;
  }
  *firstPixel = pixels_;
  if (rect) {
    *firstPixel += static_cast<ptrdiff_t>(bytes_per_pixel_) * rect->left + static_cast<ptrdiff_t>(byte_stride_) * rect->top;
  }
  return kResultSuccess;
}

gResult CImageBase::LockAll(uint8_t** firstPixel) { return Lock(firstPixel, nullptr); }

gResult CImageBase::Unlock(const CRect*) { return kResultSuccess; }

gResult CImageBase::UnlockAll() { return Unlock(nullptr); }

void CImageBase::Clear() {
  if (!pixels_) return;
  Layout layout{};
  LayoutOf(width_, height_, bytes_per_pixel_, dib_ != 0, layout);
  std::memset(pixels_, 0, static_cast<size_t>(layout.block_bytes));
}

gResult CImageBase::Compress() { return kResultSuccess; }

int32_t CImageBase::IsCompressed() const { return 0; }

gResult CImageBase::Decompress() { return kResultSuccess; }

gResult CImageBase::Allocate(int32_t width, int32_t height) {
  if (dib_) return AllocateDIB(width, height);
  FreePixels();
  return AllocateBlock(width, height, false);
}

gResult CImageBase::AllocateDIB(int32_t width, int32_t height) {
  FreePixels();
  return AllocateBlock(width, height, true);
}

gResult CImageBase::AllocateBlock(int32_t width, int32_t height, bool dib, bool clear) {
  dib_ = dib ? 1 : 0;
  bytes_per_pixel_ = bits_per_pixel_ / 8;
  width_ = 0;
  height_ = 0;
  Layout layout{};
  const gResult fits = LayoutOf(width, height, bytes_per_pixel_, dib, layout);
  if (fits != kResultSuccess) return fits;
  const auto bytes = static_cast<size_t>(layout.block_bytes);
  // A zeroed block through the plain allocator comes from untouched pages: a large picture costs
  // no memory until its pixels are written. A replaced allocator gets the request as it is.
  const bool fresh = clear && gMallocHook == DefaultMalloc;
  pixels_ = static_cast<uint8_t*>(fresh ? std::calloc(bytes ? bytes : 1, 1) : gMallocHook(bytes));
  if (!pixels_) return kResultOutOfMemory;
  width_ = width;
  height_ = height;
  if (clear && !fresh) Clear();
  valid_ = 1;
  return kResultSuccess;
}

gResult CImageBase::AllocatePixelBlock() {
  Layout layout{};
  const gResult fits = LayoutOf(width_, height_, bytes_per_pixel_, dib_ != 0, layout);
  if (fits != kResultSuccess) return fits;
  uint8_t* block = static_cast<uint8_t*>(gMallocHook(static_cast<size_t>(layout.block_bytes)));
  if (!block) return kResultOutOfMemory;
  if (pixels_) gFreeHook(pixels_);
  pixels_ = block;
  return kResultSuccess;
}

host::Surface* CImageBase::GetMemDC() {
  if (!dib_ || !pixels_) return nullptr;
  if (!surface_) {
    Layout layout{};
    LayoutOf(width_, height_, bytes_per_pixel_, true, layout);
    surface_ = host::GetSurfaceFactory().CreateSurface(
        {pixels_, width_, height_, static_cast<int32_t>(layout.row_bytes), bits_per_pixel_});
  }
  return surface_;
}

void CImageBase::FreeMemDC() {
  delete surface_;
  surface_ = nullptr;
}
