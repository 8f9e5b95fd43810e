#pragma once
// Bilinear sampling straight from a run-length block: two row cursors (A above, B below) that the
// sampler saves and restores, and the four pixels around the current column. Walking columns left
// to right costs one ReadNext per row and column; any other jump seeks again.

#include <algorithm>

#include "imaging/rle.h"

template <class Block, class T>
class CRLESamplerT {
 public:
  explicit CRLESamplerT(Block* block) : block_(block) {}

  // Rows and column are clamped into the block; a column outside 0 .. width - 2 has no right
  // neighbour, so both of its pixels are the clamped column's.
  void Position(int32_t x, int32_t rowA, int32_t rowB) {
    const int32_t cx = std::clamp(x, 0, std::max(block_->GetWidth() - 1, 0));
    row_a_ = std::clamp(rowA, 0, std::max(block_->GetHeight() - 1, 0));
    row_b_ = std::clamp(rowB, 0, std::max(block_->GetHeight() - 1, 0));
    const bool right = x >= 0 && x < block_->GetWidth() - 1;
    ReadPair(cx, row_a_, right, a0_, a1_, cursor_a_);
    ReadPair(cx, row_b_, right, b0_, b1_, cursor_b_);
    column_ = x;
  }

  // The value at column x between rows A and B, with 8-bit fractions fx and fy.
  T Sample(int32_t x, uint32_t fx, uint32_t fy) {
    if (x == column_ + 1) {
      a0_ = a1_;
      b0_ = b1_;
      if (x >= 0 && x < block_->GetWidth() - 1) {
        a1_ = ReadOn(cursor_a_);
        b1_ = ReadOn(cursor_b_);
      }
      column_ = x;
    } else if (x != column_) {
      Position(x, row_a_, row_b_);
    }
    return Mix(fx, fy);
  }

 private:
  void ReadPair(int32_t x, int32_t row, bool right, T& first, T& second, CRLECursor<T>& cursor) {
    block_->SeekTo(x, row);
    first = block_->ReadNext();
    second = right ? block_->ReadNext() : first;
    cursor = block_->SaveCursor();
  }
  T ReadOn(CRLECursor<T>& cursor) {
    block_->RestoreCursor(cursor);
    const T value = block_->ReadNext();
    cursor = block_->SaveCursor();
    return value;
  }
  T Mix(uint32_t fx, uint32_t fy) const;

  Block* block_;
  CRLECursor<T> cursor_a_{};
  CRLECursor<T> cursor_b_{};
  int32_t column_ = INT32_MIN;
  int32_t row_a_ = 0;
  int32_t row_b_ = 0;
  T a0_ = 0, a1_ = 0, b0_ = 0, b1_ = 0;
};

template <>
inline CPixel CRLESamplerT<CRLE, CPixel>::Mix(uint32_t fx, uint32_t fy) const {
  return BilerpPixel(a0_, a1_, b0_, b1_, fx, fy);
}

template <>
inline uint8_t CRLESamplerT<CRLE8, uint8_t>::Mix(uint32_t fx, uint32_t fy) const {
  return static_cast<uint8_t>(BilerpByte(a0_, a1_, b0_, b1_, static_cast<int32_t>(fx), static_cast<int32_t>(fy)));
}

using CRLESampler = CRLESamplerT<CRLE, CPixel>;
using CRLE8Sampler = CRLESamplerT<CRLE8, uint8_t>;
