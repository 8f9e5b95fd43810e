#pragma once
// Shared by the geometric pixel operations: the depth rule (a navigator of 4 bytes per pixel is
// read and written as ARGB words, any other as one byte per pixel), the conversions between the
// two, and the decompress-draw-recompress frame of the whole-image operations.

#include "foundation/result.h"
#include "imaging/image_base.h"
#include "imaging/image_nav.h"
#include "imaging/pixel.h"

inline bool IsLockedNav(const CImNavBase* nav) { return nav && nav->IsLocked(); }
inline bool IsWordNav(const CImNavBase* nav) { return nav->GetBytesPerPixel() == 4; }

// Row y of a navigator as elements of T.
template <class T>
inline T* RowOf(CImNavBase* nav, int32_t y) {
  return reinterpret_cast<T*>(nav->RowBytes(y));
}

// Storing a value of one depth into an element of another: an opaque grey from a byte, the mean
// of the colour channels from a word.
inline void StorePixel(CPixel& out, CPixel v) { out = v; }
inline void StorePixel(uint8_t& out, CPixel v) { out = GreyOfPixel(v); }
inline void StorePixel(CPixel& out, int32_t v) { out = PixelOfGrey(static_cast<uint32_t>(v)); }
inline void StorePixel(uint8_t& out, int32_t v) { out = static_cast<uint8_t>(v); }
inline void StorePixel(CPixel& out, uint8_t v) { out = PixelOfGrey(v); }
inline void StorePixel(uint8_t& out, uint8_t v) { out = v; }

// Calls f(D{}, S{}) with the element types of a destination and a source: words or bytes.
template <class F>
inline auto ForDepths(bool dstWords, bool srcWords, F&& f) {
  if (dstWords) return srcWords ? f(CPixel{}, CPixel{}) : f(CPixel{}, uint8_t{});
  return srcWords ? f(uint8_t{}, CPixel{}) : f(uint8_t{}, uint8_t{});
}

// 16.16 sampling of one axis: the step from destination to source and the first position.
struct CSampleAxis {
  int64_t step;
  int64_t start;
};
// Computed in 64 bits so that sources of any width keep exact steps.
inline CSampleAxis SampleAxis(int32_t sourceSize, int32_t destSize) {
  const int64_t step = (static_cast<int64_t>(sourceSize) << 16) / destSize;
  return {step, step < 0x8000 ? -0x8000 : step - 0x10000};
}

// Runs draw() on a destination image that may be compressed: it is decompressed first and, after
// a successful draw, compressed again. A failure leaves it decompressed.
template <class F>
inline gResult DrawIntoImage(CImageBase* dst, F&& draw) {
  const bool wasCompressed = dst->IsCompressed() != 0;
  if (wasCompressed) {
    const gResult result = dst->Decompress();
    if (result != kResultSuccess) return result;
  }
  const gResult result = draw();
  if (result != kResultSuccess) return result;
  return wasCompressed ? dst->Compress() : kResultSuccess;
}
