/*
 * Implements images that can swap their pixel block for a run-length copy. Compress asks
 * EncodeWhenItPays for a copy and, if it gets one, drops the pixels; Decompress checks the copy,
 * allocates a block, reads the rows back and deletes the copy. Small overloads let one template
 * serve both codecs. The sized constructors allocate at once, and the last two functions fetch the
 * copy through a base pointer.
 */
#include "imaging/image.h"

#include <cmath>

namespace {

int64_t EncodedSizeFor(CRLE& rle, CImageBase* image) { return rle.EncodedSizeOfImage(image); }
int64_t EncodedSizeFor(CRLE8& rle, CImageBase* image) { return rle.EncodedSizeOfImage8(image); }
gResult EncodeFor(CRLE& rle, CImageBase* image) { return rle.EncodeImage(image); }
gResult EncodeFor(CRLE8& rle, CImageBase* image) { return rle.EncodeImage8(image); }

// A new run-length copy of the image when it comes below 0.8 of the raw size; null (and 0) when it
// would not pay. The exact size is known before anything is coded, so the copy is sized once.
template <class Rle>
gResult EncodeWhenItPays(CImageBase* image, Rle*& copy) {
  copy = nullptr;
  Rle* rle = new Rle;
  if (!rle) return kResultOutOfMemory;
  const int64_t raw = static_cast<int64_t>(image->GetWidth()) * image->GetHeight();
  // Counted in pixels, not bytes: a 100 x 100 image has 10000, so the copy must come below 8000.
  const int64_t threshold = std::lrintf(static_cast<float>(raw) * 0.8f);
  if (EncodedSizeFor(*rle, image) >= threshold) {
    delete rle;
    return kResultSuccess;
  }
  const gResult result = EncodeFor(*rle, image);
  if (result != kResultSuccess || !rle->IsRunLength()) {
    delete rle;
    return result;
  }
  copy = rle;
  return kResultSuccess;
}

}  // namespace

template <class Rle, class T>
void CCompressibleImage<Rle, T>::FreePixels() {
  delete rle_;
  rle_ = nullptr;
  CImageBase::FreePixels();
}

template <class Rle, class T>
gResult CCompressibleImage<Rle, T>::Compress() {
  if (IsDIB() || IsCompressed()) return kResultSuccess;
  delete rle_;
  rle_ = nullptr;
  Rle* copy = nullptr;
  const gResult result = EncodeWhenItPays(this, copy);
  if (result != kResultSuccess || !copy) return result;
  rle_ = copy;
  // KeepOnlyCopy frees through the base class's own FreePixels, so the copy just stored survives,
  // and it marks the image valid again.
  KeepOnlyCopy();
  return kResultSuccess;
}

template <class Rle, class T>
gResult CCompressibleImage<Rle, T>::Decompress() {
  if (IsDIB() || !IsCompressed()) return kResultSuccess;
  const int32_t width = GetWidth();
  const int32_t height = GetHeight();
  if (rle_->GetWidth() != width || rle_->GetHeight() != height) return kResultDamaged;
  gResult result = rle_->Validate();
  // Validation and allocation both come before the copy is deleted, so an error in either leaves
  // the image still compressed.
  if (result == kResultSuccess) result = AllocatePixelBlock();
  if (result != kResultSuccess) return result;
  T* row = reinterpret_cast<T*>(pixels());
  // Stepping by width alone fits because DIB images, whose rows are padded, have already returned
  // above.
  for (int32_t y = 0; y < height; ++y, row += width) {
    rle_->SeekTo(0, y);
    rle_->ReadInto(row, width);
  }
  delete rle_;
  rle_ = nullptr;
  return kResultSuccess;
}

template class CCompressibleImage<CRLE, CPixel>;
template class CCompressibleImage<CRLE8, uint8_t>;

CImage::CImage(bool dib) : CCompressibleImage(dib) {}

CImage::CImage(int32_t width, int32_t height, bool dib) : CCompressibleImage(dib) { Allocate(width, height); }

// The depth must be set before Allocate, which derives the bytes per pixel from it.
CImage8::CImage8() : CCompressibleImage(false) { SetBitsPerPixel(8); }

CImage8::CImage8(int32_t width, int32_t height) : CImage8() { Allocate(width, height); }

CImage16::CImage16(int32_t width, int32_t height, bool dib) : CImageBase(dib) {
  SetBitsPerPixel(16);
  Allocate(width, height);
}

CRLE* GetRLEOf(CImageBase* image) {
  auto* colour = dynamic_cast<CCompressibleImage<CRLE, CPixel>*>(image);
  return colour ? colour->GetRLE() : nullptr;
}

CRLE8* GetRLE8Of(CImageBase* image) {
  auto* grey = dynamic_cast<CCompressibleImage<CRLE8, uint8_t>*>(image);
  return grey ? grey->GetRLE() : nullptr;
}
