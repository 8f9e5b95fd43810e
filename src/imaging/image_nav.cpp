/*
 * Gives access to an image's pixels through a locked, clipped rectangle. Attach computes the area,
 * locks it and only then records the image, first pixel and strides, so a navigator that failed to
 * lock stays marked unlocked. Unlock hands the same rectangle back, from the destructor or
 * earlier. The typed fill, alpha and transparency methods do nothing useful without the lock and
 * test it first.
 */
#include "imaging/image_nav.h"

#include <algorithm>
#include <cstring>

#include "imaging/image_base.h"

namespace {

// Takes a 64-bit sum so that a huge rectangle stays huge: 2147483647 + 10 becomes 2147483647
// instead of wrapping to a negative edge.
int32_t ClampToInt32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

CImNavBase::CImNavBase(CImageBase* image, const CRect* rect) { Attach(image, rect); }

CImNavBase::CImNavBase(CImageBase* image, const CRect* rect, int32_t bytesPerPixel) {
  if (image && image->GetBytesPerPixel() == bytesPerPixel) Attach(image, rect);
}

CImNavBase::~CImNavBase() { Unlock(); }

void CImNavBase::Attach(CImageBase* image, const CRect* rect) {
  if (!image || !image->IsValid()) return;
  if (rect) {
    // Shifted by the drawing origin, then clipped to the image; a reversed result is empty at 0, 0.
    const CPoint origin = image->GetOrigin();
    // For an image 100 wide with origin x 10, a rectangle from -20 to 50 becomes 0 to 60. One from
    // 200 to 300 gives left 210 and right 100, which is reversed and so empty.
    const int32_t left = std::max(0, ClampToInt32(static_cast<int64_t>(rect->left) + origin.x));
    const int32_t top = std::max(0, ClampToInt32(static_cast<int64_t>(rect->top) + origin.y));
    const int32_t right = std::min(image->GetWidth(), ClampToInt32(static_cast<int64_t>(rect->right) + origin.x));
    const int32_t bottom = std::min(image->GetHeight(), ClampToInt32(static_cast<int64_t>(rect->bottom) + origin.y));
    rect_ = (left > right || top > bottom) ? CRect(0, 0, 0, 0) : CRect(left, top, right, bottom);
    // Points at the navigator's own member, so Unlock passes the rectangle that was locked. It
    // stays null when the whole image is locked.
    rect_ptr_ = &rect_;
  } else {
    rect_ = image->GetBounds();
  }
  uint8_t* first = nullptr;
  if (image->Lock(&first, rect_ptr_) != kResultSuccess || !first) {
    rect_ptr_ = nullptr;
    return;
  }
  image_ = image;
  first_ = first;
  width_ = rect_.right - rect_.left;
  height_ = rect_.bottom - rect_.top;
  pixel_stride_ = image->GetPixelStride();
  byte_stride_ = image->GetByteStride();
  bytes_per_pixel_ = image->GetBytesPerPixel();
  locked_ = 1;
}

gResult CImNavBase::Unlock() {
  gResult result = kResultSuccess;
  // The lock flag is cleared below, so a second call, such as the destructor's after an early
  // unlock, does nothing. The sizes and strides keep their old values; only IsLocked tells that
  // they are stale.
  if (locked_ && image_) result = image_->Unlock(rect_ptr_);
  image_ = nullptr;
  first_ = nullptr;
  rect_ptr_ = nullptr;
  locked_ = 0;
  return result;
}

void CImNav::Fill(CPixel colour) {
  if (!IsLocked()) return;
  for (int32_t y = 0; y < GetHeight(); ++y) std::fill_n(Row(y), GetWidth(), colour);
}

void CImNav::SetAlpha(uint32_t alpha) {
  if (!IsLocked()) return;
  // Only the low byte counts, and it moves to the top of the word: alpha 0x80 turns 0xFF112233
  // into 0x80112233.
  const CPixel bits = (alpha & 0xFF) << 24;
  for (int32_t y = 0; y < GetHeight(); ++y) {
    CPixel* row = Row(y);
    for (int32_t x = 0; x < GetWidth(); ++x) row[x] = (row[x] & kPixelRGB) | bits;
  }
}

int32_t CImNav::HasTransparency() const {
  if (!IsLocked()) return 0;
  for (int32_t y = 0; y < GetHeight(); ++y) {
    const CPixel* row = Row(y);
    for (int32_t x = 0; x < GetWidth(); ++x) {
      // Alpha is the top byte, so one unsigned comparison finds any value below 255 whatever the
      // colour bits are.
      if (row[x] < kPixelAlpha) return 1;
    }
  }
  return 0;
}

void CImNav8::Fill(uint32_t value) {
  if (!IsLocked()) return;
  for (int32_t y = 0; y < GetHeight(); ++y) std::memset(Row(y), static_cast<int>(value & 0xFF), static_cast<size_t>(GetWidth()));
}
