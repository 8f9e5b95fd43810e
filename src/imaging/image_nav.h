#pragma once
// Image navigators: the way pixels are read and written. A navigator clips a rectangle (shifted by
// the image's drawing origin) to the image, locks it and records where its first pixel is and how
// far apart its rows are; it unlocks when it goes out of scope. Every user tests IsLocked first.

#include <cstddef>
#include <cstdint>

#include "foundation/base_object.h"
#include "foundation/geometry.h"
#include "foundation/result.h"
#include "imaging/pixel.h"

class CImageBase;

class CImNavBase : public gCBaseObject {
 public:
  // Any depth; the pixel operations read the depth from GetBytesPerPixel.
  CImNavBase(CImageBase* image, const CRect* rect);
  ~CImNavBase() override;
  CImNavBase(const CImNavBase&) = delete;
  CImNavBase& operator=(const CImNavBase&) = delete;

  // Unlocks early, before the image is replaced; kResultSuccess.
  gResult Unlock();

  bool IsLocked() const { return locked_ != 0; }
  CImageBase* GetImage() const { return image_; }
  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  bool IsEmpty() const { return width_ <= 0 || height_ <= 0; }
  // The navigated area in pixel coordinates of the image.
  const CRect& GetRect() const { return rect_; }
  uint8_t* GetFirstPixel() const { return first_; }
  int32_t GetPixelStride() const { return pixel_stride_; }
  int32_t GetByteStride() const { return byte_stride_; }
  int32_t GetBytesPerPixel() const { return bytes_per_pixel_; }
  uint8_t* RowBytes(int32_t y) const { return first_ + static_cast<ptrdiff_t>(y) * byte_stride_; }

 protected:
  // Leaves the navigator unlocked unless the image has `bytesPerPixel` bytes per pixel, so that a
  // typed navigator never walks an image of another depth.
  CImNavBase(CImageBase* image, const CRect* rect, int32_t bytesPerPixel);

 private:
  void Attach(CImageBase* image, const CRect* rect);

  CImageBase* image_ = nullptr;
  int32_t locked_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  CRect rect_{0, 0, 0, 0};
  const CRect* rect_ptr_ = nullptr;
  uint8_t* first_ = nullptr;
  int32_t pixel_stride_ = 0;
  int32_t byte_stride_ = 0;
  int32_t bytes_per_pixel_ = 0;
};

// 32-bit pixels.
class CImNav : public CImNavBase {
 public:
  explicit CImNav(CImageBase* image, const CRect* rect = nullptr) : CImNavBase(image, rect, 4) {}
  CPixel* Row(int32_t y) const { return reinterpret_cast<CPixel*>(RowBytes(y)); }
  void Fill(CPixel colour);
  // Keeps every pixel's colour and gives it this alpha.
  void SetAlpha(uint32_t alpha);
  // 1 as soon as one pixel has an alpha below 255.
  int32_t HasTransparency() const;
};

// 8-bit pixels.
class CImNav8 : public CImNavBase {
 public:
  explicit CImNav8(CImageBase* image, const CRect* rect = nullptr) : CImNavBase(image, rect, 1) {}
  uint8_t* Row(int32_t y) const { return RowBytes(y); }
  void Fill(uint32_t value);
};

// 16-bit pixels.
class CImNav16 : public CImNavBase {
 public:
  explicit CImNav16(CImageBase* image, const CRect* rect = nullptr) : CImNavBase(image, rect, 2) {}
  uint16_t* Row(int32_t y) const { return reinterpret_cast<uint16_t*>(RowBytes(y)); }
};
