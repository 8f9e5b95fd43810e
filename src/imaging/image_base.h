#pragma once
// CImageBase: an image buffer of any depth. Pixels live in a heap block with unpadded rows, or,
// for a "DIB" image that the host presents, in a block whose rows are padded to 4 bytes. Pixel
// access goes through the navigators (image_nav.h), which call Lock and Unlock.

#include <cstdint>

#include "foundation/geometry.h"
#include "foundation/resources/resource_object.h"
#include "foundation/result.h"

namespace host {
class Surface;
}

class CImageBase : public gCResourceObject {
 public:
  static constexpr int32_t kTypeTag = 0x696D6167;  // 'imag'

  // A 32-bit image; `dib` decides where a later Allocate puts the pixels.
  explicit CImageBase(bool dib);
  ~CImageBase() override;
  CImageBase(const CImageBase&) = delete;
  CImageBase& operator=(const CImageBase&) = delete;

  // Frees the pixels (and the surface over them); the DIB flag is kept for the next Allocate.
  virtual void FreePixels();
  virtual gResult SetSizePair(const CPoint& size);
  // The same size erases the pixels in place; another size allocates anew.
  virtual gResult SetSize(int32_t width, int32_t height);
  // SetSize for a decoder that writes every pixel itself: the pixels are left as they come, not
  // cleared (clearing costs a page fault per 4 KB before a single pixel is decoded).
  gResult SetSizeUncleared(int32_t width, int32_t height);
  // The first pixel of the image or of `rect` (not clipped); 1 when there is no pixel block.
  virtual gResult Lock(uint8_t** firstPixel, const CRect* rect);
  virtual gResult LockAll(uint8_t** firstPixel);
  virtual gResult Unlock(const CRect* rect);
  virtual gResult UnlockAll();
  virtual void Clear();
  virtual gResult Compress();
  virtual int32_t IsCompressed() const;
  virtual gResult Decompress();
  // Replaces the pixels with a zeroed block: kResultBadParameter for a negative side, kResultOutOfMemory when
  // the size does not fit or memory runs out (nothing is allocated then).
  virtual gResult Allocate(int32_t width, int32_t height);
  virtual gResult AllocateDIB(int32_t width, int32_t height);

  // The host surface over a DIB image's pixels, made on first use; null for heap images, images
  // without pixels, or when the host cannot make one.
  host::Surface* GetMemDC();
  void FreeMemDC();

  CRect GetBounds() const { return CRect(0, 0, width_, height_); }
  CPoint GetOrigin() const { return CPoint(origin_x_, origin_y_); }
  void SetOrigin(const CPoint& origin) {
    origin_x_ = origin.x;
    origin_y_ = origin.y;
  }

  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  int32_t GetBitsPerPixel() const { return bits_per_pixel_; }
  int32_t GetBytesPerPixel() const { return bytes_per_pixel_; }
  int32_t IsValid() const { return valid_; }
  int32_t IsDIB() const { return dib_; }
  int32_t GetByteStride() const { return byte_stride_; }
  int32_t GetPixelStride() const { return pixel_stride_; }
  bool HasPixels() const { return pixels_ != nullptr; }

 protected:
  // Each depth's constructor sets its bits per pixel before anything is allocated.
  void SetBitsPerPixel(int32_t bits) { bits_per_pixel_ = bits; }
  // The picture now lives only in a run-length copy kept by the subclass.
  void KeepOnlyCopy();
  // A fresh, unzeroed block for the current size in place of the present one; kResultOutOfMemory when it
  // cannot be had (the image is then unchanged).
  gResult AllocatePixelBlock();
  uint8_t* pixels() { return pixels_; }

 private:
  gResult AllocateBlock(int32_t width, int32_t height, bool dib, bool clear = true);

  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t bits_per_pixel_ = 32;
  int32_t valid_ = 0;
  int32_t dib_ = 0;
  int32_t origin_x_ = 0;
  int32_t origin_y_ = 0;
  uint8_t* pixels_ = nullptr;
  host::Surface* surface_ = nullptr;
  int32_t byte_stride_ = 0;
  int32_t pixel_stride_ = 0;
  int32_t bytes_per_pixel_ = 0;
};
