#pragma once
// The concrete image buffers: CImage (32-bit ARGB, the common case), CImage8 (grey levels and
// masks, always a heap image) and CImage16 (16-bit words). CImage and CImage8 can hold their
// picture only in a run-length copy to keep idle images small (Compress / Decompress).

#include "imaging/image_base.h"
#include "imaging/rle.h"

// An image that can trade its pixel block for a run-length copy of type Rle (elements T).
template <class Rle, class T>
class CCompressibleImage : public CImageBase {
 public:
  ~CCompressibleImage() override { delete rle_; }

  void FreePixels() override;
  // Keeps only the run-length copy when it comes below 0.8 of the raw size; DIB images stay as
  // they are.
  gResult Compress() override;
  int32_t IsCompressed() const override { return rle_ && rle_->IsRunLength() ? 1 : 0; }
  // Back to a pixel block; kResultDamaged for a damaged copy, kResultOutOfMemory (the copy is kept then).
  gResult Decompress() override;

  // The run-length copy; null unless the image is compressed.
  Rle* GetRLE() const { return rle_; }

 protected:
  using CImageBase::CImageBase;

 private:
  Rle* rle_ = nullptr;
};

extern template class CCompressibleImage<CRLE, CPixel>;
extern template class CCompressibleImage<CRLE8, uint8_t>;

class CImage : public CCompressibleImage<CRLE, CPixel> {
 public:
  explicit CImage(bool dib = false);
  // A lone number would be taken for the DIB flag.
  CImage(int32_t) = delete;
  // Allocates at once; a failed allocation leaves the image not valid.
  CImage(int32_t width, int32_t height, bool dib = false);
};

class CImage8 : public CCompressibleImage<CRLE8, uint8_t> {
 public:
  CImage8();
  CImage8(int32_t width, int32_t height);
};

class CImage16 : public CImageBase {
 public:
  CImage16(int32_t width, int32_t height, bool dib = false);
};

// The run-length copy of a compressed CImage or CImage8; null for anything else.
CRLE* GetRLEOf(CImageBase* image);
CRLE8* GetRLE8Of(CImageBase* image);
