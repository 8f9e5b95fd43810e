#pragma once
// Run-length coded pixel blocks: CRLE holds 32-bit pixels (the compressed copy of a CImage), CRLE8
// bytes (a CImage8, or one byte channel of a 32-bit image). A block is raw or run-length coded;
// either form is read from any (x, y) with SeekTo and then ReadNext, row after row. Readers never
// leave the storage: damaged run data answers 25 where a result is asked for and reads zeros.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/result.h"
#include "imaging/pixel.h"

class CImageBase;
class CImNavBase;

// The read position of a block; a sampler keeps one per row it follows.
template <class T>
struct CRLECursor {
  const T* at;
  int32_t literal;
  int32_t remaining;
};

template <class T, class Format>
struct CRLECoder;

// Storage, form and reader shared by both blocks; Format gives the header and row-table layout.
template <class T, class Format>
class CRLEBlockT : public CMemBlockT<T> {
 public:

  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  // 1 when the storage holds the run-length form, 0 for the raw form.
  int32_t IsRunLength() const { return run_length_; }
  // Places the cursor on pixel (x, y); x is clamped into the row. kResultBadParameter for a row outside the
  // block, kResultDamaged for damaged run data; after a failure ReadNext reads zeros.
  gResult SeekTo(int32_t x, int32_t y);
  // The pixel under the cursor; moves on, across row ends. Zero once the block is read to its end.
  T ReadNext() {
    const T value = *cursor_;
    if (--remaining_ > 0) {
      cursor_ += literal_;
      return value;
    }
    TakeNextHeader();
    return value;
  }
  // Reads `count` pixels into `out` as that many ReadNext calls would, a run at a time.
  void ReadInto(T* out, int32_t count);
  // Checks the whole block against its storage: kResultSuccess, or kResultDamaged for damaged run data.
  gResult Validate() const;

  CRLECursor<T> SaveCursor() const { return {cursor_, literal_, remaining_}; }
  void RestoreCursor(const CRLECursor<T>& c) {
    cursor_ = c.at;
    literal_ = c.literal;
    remaining_ = c.remaining;
  }

  // The storage moves: the cursor is dropped as well.
  int32_t Resize(int32_t count, int32_t zeroFill) override;

 protected:
  friend struct CRLECoder<T, Format>;

  // Sets the size and form after the storage has been written.
  void SetCoded(int32_t width, int32_t height, int32_t runLength);
  void TakeNextHeader();
  void TakeHeaderAt(const T* header);
  void Exhaust();

  using CMemBlockT<T>::count_;
  using CMemBlockT<T>::data_;

  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t run_length_ = 0;
  const T* cursor_ = &kZero;
  int32_t literal_ = 0;
  int32_t remaining_ = INT32_MAX;

  static constexpr T kZero = 0;
};

// Word form: a row table of word indices, headers n (repeat) or n | 0x80000000 (literal).
struct CRLEWordFormat {
  static constexpr int64_t kMaxRun = 0x7FFFFFFF;
  static int64_t TableSize(int32_t height) { return height; }
  static int64_t RowOffset(const CPixel* data, int32_t y) { return data[y]; }
  static void SetRowOffset(CPixel* data, int32_t y, int64_t offset) { data[y] = static_cast<CPixel>(offset); }
  static int32_t RunCount(CPixel header) { return static_cast<int32_t>(header & 0x7FFFFFFF); }
  static int32_t IsLiteral(CPixel header) { return static_cast<int32_t>(header >> 31); }
  static CPixel Header(int32_t literal, int32_t n) { return static_cast<CPixel>(n) | (literal ? 0x80000000u : 0u); }
};

// Byte form: a row table of little-endian int32 byte offsets, headers n (2..126) or 0x80 | n.
struct CRLEByteFormat {
  static constexpr int64_t kMaxRun = 126;
  static int64_t TableSize(int32_t height) { return 4 * static_cast<int64_t>(height); }
  static int64_t RowOffset(const uint8_t* data, int32_t y);
  static void SetRowOffset(uint8_t* data, int32_t y, int64_t offset);
  static int32_t RunCount(uint8_t header) { return header & 0x7F; }
  static int32_t IsLiteral(uint8_t header) { return header >> 7; }
  static uint8_t Header(int32_t literal, int32_t n) { return static_cast<uint8_t>(n | (literal ? 0x80 : 0)); }
};

extern template class CRLEBlockT<CPixel, CRLEWordFormat>;
extern template class CRLEBlockT<uint8_t, CRLEByteFormat>;

// 32-bit pixels; pixels that both have alpha 0 count as equal, so a transparent run keeps only
// its first pixel's colour.
class CRLE : public CRLEBlockT<CPixel, CRLEWordFormat> {
 public:
  // The exact size in words of the run-length form, or width x height when that would not pay.
  int64_t EncodedSize(CImNavBase* nav) const;
  int64_t EncodedSizeOfImage(CImageBase* image) const;
  // Writes the run-length form into the storage as sized; kResultBadParameter when a run does not fit.
  gResult EncodeImNav(CImNavBase* nav);
  // Sizes, then keeps the run-length form only below 0.8 of the raw size; kResultOutOfMemory.
  gResult EncodeImNavChecked(CImNavBase* nav);
  gResult EncodeImage(CImageBase* image);
};

// Bytes: a grey image, or the alpha byte (or bits 8-15) of each pixel of a 32-bit image.
class CRLE8 : public CRLEBlockT<uint8_t, CRLEByteFormat> {
 public:
  int64_t EncodedSize(CImNavBase* nav) const;
  int64_t EncodedSizeOfImage8(CImageBase* image) const;
  gResult EncodeRuns(CImNavBase* nav);
  gResult EncodeImNav8(CImNavBase* nav);
  gResult EncodeImage8(CImageBase* image);

  int64_t EncodedSizeByte(CImNavBase* nav, int32_t alpha) const;
  gResult EncodeRunsByte(CImNavBase* nav, int32_t alpha);
  gResult EncodeImNavByte(CImNavBase* nav, int32_t alpha);
  gResult EncodeImageByte(CImageBase* image, int32_t alpha);

  // A raw block of width x height zero bytes for its owner to fill; 5 out of memory.
  gResult AllocateRaw(int32_t width, int32_t height);
};
