/*
 * Turns rows of pixels into a raw or run-length block and reads such a block back from any pixel.
 * On the coding side a row view hides where the values come from, SplitRow cuts each row into
 * runs, and the same cutting drives first the size count and then the writer. On the reading side
 * SeekTo sets a cursor, a literal flag and a remaining count, which the read calls then advance
 * from run to run. Resizing or recoding a block drops that position, so SeekTo has to come before
 * reading. The CRLE and CRLE8 methods check the navigator's depth and pass a fitting row view to
 * the shared coder.
 */
#include "imaging/rle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/image_base.h"
#include "imaging/image_nav.h"

namespace {

// Row views the coder splits: 32-bit words (alpha-0 pixels are all alike), bytes, or one byte of
// each 32-bit pixel.
struct WordRow {
  const CPixel* p;
  // The second test holds only when both alphas are 0, so 0x00112233 and 0x00445566 can share a
  // run. The writer stores the run's first value, and the hidden colours of the others are lost.
  bool Equal(int32_t i, int32_t j) const { return p[i] == p[j] || ((p[i] | p[j]) & kPixelAlpha) == 0; }
  CPixel Value(int32_t i) const { return p[i]; }
};
struct ByteRow {
  const uint8_t* p;
  bool Equal(int32_t i, int32_t j) const { return p[i] == p[j]; }
  uint8_t Value(int32_t i) const { return p[i]; }
};
struct ChannelRow {
  const CPixel* p;
  int shift;
  // The cast keeps the 8 bits above shift. Equal compares these cut values, so pixels that differ
  // only in other channels still form a run.
  uint8_t Value(int32_t i) const { return static_cast<uint8_t>(p[i] >> shift); }
  bool Equal(int32_t i, int32_t j) const { return Value(i) == Value(j); }
};

// Splits one row into runs, left to right, calling emit(literal, first column, count) for each;
// stops and answers false as soon as emit does. The size pass and the writer share it, so the
// size they agree on is exact.
template <class Row, class Emit>
bool SplitRow(const Row& row, int32_t w, int64_t maxRun, Emit&& emit) {
  // Repeats hold at least 2 pixels and literals at least 1, neither more than maxRun, and no run
  // leaves the row. A A B C C C becomes a repeat of 2, the literal B C and a repeat of 2. With
  // maxRun 126, 127 equal bytes become a repeat of 126 and a literal of 1.
  int32_t x = 0;
  while (x < w) {
    if (x < w - 1) {
      int32_t n = 1;
      while (x + n < w && n < maxRun && row.Equal(x, x + n)) ++n;
      if (n >= 2) {
        if (!emit(0, x, n)) return false;
        x += n;
        continue;
      }
    }
    // A literal ends with the pixel that equals its successor; the successor opens the next run.
    int32_t j = 1;
    while (x + j < w && j < maxRun && !row.Equal(x + j - 1, x + j)) ++j;
    if (!emit(1, x, j)) return false;
    x += j;
  }
  return true;
}

bool IsLockedAt(CImNavBase* nav, int32_t bytesPerPixel) {
  return nav && nav->IsLocked() && nav->GetBytesPerPixel() == bytesPerPixel;
}

// The sizing methods have no error code, so an unsuitable navigator is answered with its pixel
// count and a null one with 0.
int64_t AreaOf(CImNavBase* nav) {
  return nav ? static_cast<int64_t>(nav->GetWidth()) * nav->GetHeight() : 0;
}

// Rounds to the nearest integer: 101 elements give 81, so a run-length form of at most 80 is kept.
int64_t ThresholdOf(int64_t rawSize) { return std::lrintf(static_cast<float>(rawSize) * 0.8f); }

int ChannelShift(int32_t alpha) { return alpha ? 24 : 8; }

}  // namespace

// ---- storage and reader ----

template <class T, class Format>
int32_t CRLEBlockT<T, Format>::Resize(int32_t count, int32_t zeroFill) {
  // The cursor may point into the old storage, so it is dropped before that storage can move.
  // Width, height and form stay as they were; callers set them with SetCoded.
  Exhaust();
  return CMemBlockT<T>::Resize(count, zeroFill);
}

template <class T, class Format>
void CRLEBlockT<T, Format>::SetCoded(int32_t width, int32_t height, int32_t runLength) {
  width_ = width;
  height_ = height;
  run_length_ = runLength;
  Exhaust();
}

template <class T, class Format>
void CRLEBlockT<T, Format>::Exhaust() {
  // With literal_ 0, ReadNext stays on this shared zero. When the large count runs out,
  // TakeNextHeader recognises the address and sets the same state again, so zeros go on without
  // end.
  cursor_ = &kZero;
  literal_ = 0;
  remaining_ = INT32_MAX;
}

template <class T, class Format>
void CRLEBlockT<T, Format>::TakeNextHeader() {
  // SeekTo gives a raw block one literal run up to its last pixel, so the end of that run is the
  // end of the block.
  if (!run_length_ || cursor_ == &kZero) {
    Exhaust();
    return;
  }
  // At the end of a run the cursor stands on its last element, or on the value of a repeat, so the
  // next header is one further on. Rows lie back to back, which lets this step cross a row end
  // too.
  TakeHeaderAt(cursor_ + 1);
}

template <class T, class Format>
void CRLEBlockT<T, Format>::TakeHeaderAt(const T* header) {
  const int64_t pos = header - data_;
  if (pos >= count_) {
    Exhaust();
    return;
  }
  const int32_t n = Format::RunCount(*header);
  const int32_t literal = Format::IsLiteral(*header);
  // A zero count is the spare element after the last run (or damage): nothing follows.
  if (n == 0 || count_ - pos - 1 < (literal ? n : 1)) {
    Exhaust();
    return;
  }
  cursor_ = header + 1;
  literal_ = literal;
  remaining_ = n;
}

template <class T, class Format>
gResult CRLEBlockT<T, Format>::SeekTo(int32_t x, int32_t y) {
  // Done first, so that each failure below leaves the block reading zeros.
  Exhaust();
  if (y < 0 || y >= height_ || width_ <= 0) return kResultBadParameter;
  x = std::clamp(x, 0, width_ - 1);
  if (!run_length_) {
    const int64_t total = static_cast<int64_t>(width_) * height_;
    if (count_ < total) return kResultDamaged;
    const int64_t at = static_cast<int64_t>(y) * width_ + x;
    cursor_ = data_ + at;
    literal_ = 1;
    remaining_ = static_cast<int32_t>(total - at);
    return kResultSuccess;
  }
  const int64_t table = Format::TableSize(height_);
  if (count_ < table) return kResultDamaged;
  // The table leads straight to the row; from there the runs are walked from the left, so the cost
  // grows with the number of runs before x.
  int64_t pos = Format::RowOffset(data_, y);
  int64_t before = 0;  // pixels of the row before the run at pos
  for (;;) {
    // Also rejects an offset that is negative or points into the row table itself.
    if (pos < table || pos >= count_) return kResultDamaged;
    const int32_t n = Format::RunCount(data_[pos]);
    const int32_t literal = Format::IsLiteral(data_[pos]);
    const int64_t length = literal ? n : 1;
    if (n == 0 || count_ - pos - 1 < length) return kResultDamaged;
    // With a repeat of 5 followed by a literal of 4, x = 7 stops at the literal with before = 5:
    // the cursor goes 2 elements past its first, and 9 - 7 = 2 pixels remain.
    if (before + n > x) {
      cursor_ = data_ + pos + 1 + (literal ? x - before : 0);
      literal_ = literal;
      remaining_ = static_cast<int32_t>(before + n - x);
      return kResultSuccess;
    }
    pos += 1 + length;
    before += n;
  }
}

template <class T, class Format>
void CRLEBlockT<T, Format>::ReadInto(T* out, int32_t count) {
  while (count > 0) {
    // remaining_ is at least 1 here, so each pass makes progress. On an exhausted block the fill
    // branch writes zeros.
    const int32_t take = std::min(count, remaining_);
    if (literal_) std::memcpy(out, cursor_, static_cast<size_t>(take) * sizeof(T));
    else std::fill(out, out + take, *cursor_);
    out += take;
    count -= take;
    if (take < remaining_) {
      remaining_ -= take;
      cursor_ += literal_ ? take : 0;
    } else {
      cursor_ += literal_ ? take - 1 : 0;  // on the run's last element, as ReadNext leaves it
      TakeNextHeader();
    }
  }
}

template <class T, class Format>
gResult CRLEBlockT<T, Format>::Validate() const {
  if (width_ < 0 || height_ < 0) return kResultDamaged;
  // A raw block has no structure to check, only enough storage for its pixels.
  if (!run_length_) return count_ >= static_cast<int64_t>(width_) * height_ ? kResultSuccess : kResultDamaged;
  if (width_ == 0 || height_ == 0) return kResultDamaged;
  const int64_t table = Format::TableSize(height_);
  if (count_ < table) return kResultDamaged;
  int64_t pos = table;
  for (int32_t y = 0; y < height_; ++y) {
    // Rows follow each other without gaps, each starting with a fresh run.
    if (Format::RowOffset(data_, y) != pos) return kResultDamaged;
    int64_t covered = 0;
    while (covered < width_) {
      if (pos >= count_) return kResultDamaged;
      const int32_t n = Format::RunCount(data_[pos]);
      const int64_t length = Format::IsLiteral(data_[pos]) ? n : 1;
      // A run may not reach past the end of its row, so covered ends exactly at width_.
      if (n == 0 || covered + n > width_ || count_ - pos - 1 < length) return kResultDamaged;
      pos += 1 + length;
      covered += n;
    }
  }
  return pos < count_ ? kResultSuccess : kResultDamaged;  // room for the spare element
}

// ---- coder ----

namespace {

// Answers raw as soon as the run-length form cannot pay, without finishing the count. For a
// uniform 100 x 20 byte image, raw is 2000; the table takes 80, each row one repeat of 2 bytes,
// and the spare element 1, so the answer is 121.
template <class Format, class RowAt>
int64_t RunLengthSize(RowAt rowAt, int32_t w, int32_t h) {
  const int64_t raw = static_cast<int64_t>(w) * h;
  if (w <= 8 || h <= 8) return raw;
  int64_t s = Format::TableSize(h);
  if (s >= raw) return raw;
  for (int32_t y = 0; y < h; ++y) {
    if (s >= raw - 4) return raw;
    const bool whole = SplitRow(rowAt(y), w, Format::kMaxRun, [&](int32_t literal, int32_t, int32_t n) {
      // s grows only after this test, so the running size stays below raw throughout.
      const int64_t limit = literal ? raw - n - 2 : raw - 2;
      if (s >= limit) return false;
      s += literal ? n + 1 : 2;
      return true;
    });
    if (!whole) return raw;
  }
  // The added 1 is the spare element after the last run, which Validate requires.
  return s < raw - 10 ? s + 1 : raw;
}

// Writes the row table and the runs into out[0, size); false when a run does not fit.
template <class Format, class T, class RowAt>
bool WriteRunLength(T* out, int64_t size, RowAt rowAt, int32_t w, int32_t h) {
  int64_t pos = Format::TableSize(h);
  if (pos > size) return false;
  for (int32_t y = 0; y < h; ++y) {
    // Offsets count from the start of the block, table included, so the first row begins at
    // TableSize(h).
    Format::SetRowOffset(out, y, pos);
    const auto row = rowAt(y);
    const bool whole = SplitRow(row, w, Format::kMaxRun, [&](int32_t literal, int32_t x, int32_t n) {
      const int64_t need = literal ? n + 1 : 2;
      // Checked before the header is written, so nothing goes past size even when the storage is
      // too small.
      if (size - pos < need) return false;
      out[pos++] = Format::Header(literal, n);
      if (!literal) {
        out[pos++] = row.Value(x);
        return true;
      }
      for (int32_t i = 0; i < n; ++i) out[pos++] = row.Value(x + i);
      return true;
    });
    if (!whole) return false;
  }
  return true;
}

template <class T, class RowAt>
void WriteRaw(T* out, RowAt rowAt, int32_t w, int32_t h) {
  for (int32_t y = 0; y < h; ++y) {
    const auto row = rowAt(y);
    T* dst = out + static_cast<int64_t>(y) * w;
    for (int32_t x = 0; x < w; ++x) dst[x] = row.Value(x);
  }
}

}  // namespace

// The three encoders every block variant shares, over any row view.
template <class T, class Format>
struct CRLECoder {
  using Block = CRLEBlockT<T, Format>;

  template <class RowAt>
  static int64_t Size(RowAt rowAt, int32_t w, int32_t h) {
    return RunLengthSize<Format>(rowAt, w, h);
  }

  // Does not allocate: the storage must already have its size. A failed write may have overwritten
  // part of it, so the block is then marked empty.
  template <class RowAt>
  static gResult WriteInPlace(Block& block, RowAt rowAt, int32_t w, int32_t h) {
    if (!WriteRunLength<Format>(block.data_, block.count_, rowAt, w, h)) {
      block.SetCoded(0, 0, 0);
      return kResultBadParameter;
    }
    block.SetCoded(w, h, 1);
    return kResultSuccess;
  }

  template <class RowAt>
  static gResult EncodeChecked(Block& block, RowAt rowAt, int32_t w, int32_t h) {
    const int64_t raw = static_cast<int64_t>(w) * h;
    const int64_t size = Size(rowAt, w, h);
    // Where Size answered raw, this is false and the raw form is chosen.
    const bool runLength = size < ThresholdOf(raw);
    const int64_t count = runLength ? size : raw;
    // The block is emptied before allocating, so a failed Resize does not leave the old dimensions
    // on it.
    block.SetCoded(0, 0, 0);
    // The zero fill matters for the run-length form: the writer does not touch the spare element,
    // and its zero count is what ends reading after the last run.
    if (count > INT32_MAX || !block.Resize(static_cast<int32_t>(count), 1)) return kResultOutOfMemory;
    if (runLength) return WriteInPlace(block, rowAt, w, h);
    WriteRaw(block.data_, rowAt, w, h);
    block.SetCoded(w, h, 0);
    return kResultSuccess;
  }
};


// Built byte by byte, so neither alignment nor the machine's byte order matters: 90 01 00 00 (hex)
// reads as 0x190, or 400. A set top bit gives a negative offset, which SeekTo rejects.
int64_t CRLEByteFormat::RowOffset(const uint8_t* data, int32_t y) {
  const uint8_t* p = data + 4 * static_cast<int64_t>(y);
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void CRLEByteFormat::SetRowOffset(uint8_t* data, int32_t y, int64_t offset) {
  uint8_t* p = data + 4 * static_cast<int64_t>(y);
  const auto v = static_cast<uint32_t>(offset);
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// rle.h declares these two instances extern, so the member functions defined here reach other
// sources only through these lines. Another format needs an entry in both places.
template class CRLEBlockT<CPixel, CRLEWordFormat>;
template class CRLEBlockT<uint8_t, CRLEByteFormat>;

namespace {

using WordCoder = CRLECoder<CPixel, CRLEWordFormat>;
using ByteCoder = CRLECoder<uint8_t, CRLEByteFormat>;

// The view holds a plain pointer and fetches each row when asked, so the navigator must stay
// locked while coding.
auto WordRows(CImNavBase* nav) {
  return [nav](int32_t y) { return WordRow{reinterpret_cast<const CPixel*>(nav->RowBytes(y))}; };
}
auto ByteRows(CImNavBase* nav) {
  return [nav](int32_t y) { return ByteRow{nav->RowBytes(y)}; };
}
auto ChannelRows(CImNavBase* nav, int32_t alpha) {
  return [nav, shift = ChannelShift(alpha)](int32_t y) {
    return ChannelRow{reinterpret_cast<const CPixel*>(nav->RowBytes(y)), shift};
  };
}

}  // namespace

// ---- CRLE ----

int64_t CRLE::EncodedSize(CImNavBase* nav) const {
  if (!IsLockedAt(nav, 4)) return AreaOf(nav);
  return WordCoder::Size(WordRows(nav), nav->GetWidth(), nav->GetHeight());
}

int64_t CRLE::EncodedSizeOfImage(CImageBase* image) const {
  CImNav nav(image, nullptr);
  // An image that does not lock is answered with its pixel count, as AreaOf does for a navigator.
  if (!nav.IsLocked()) return image ? static_cast<int64_t>(image->GetWidth()) * image->GetHeight() : 0;
  return EncodedSize(&nav);
}

// Expects storage already resized, normally to EncodedSize. It does not fall back to the raw form:
// runs that do not fit are an error.
gResult CRLE::EncodeImNav(CImNavBase* nav) {
  if (!IsLockedAt(nav, 4)) return kResultBadParameter;
  return WordCoder::WriteInPlace(*this, WordRows(nav), nav->GetWidth(), nav->GetHeight());
}

gResult CRLE::EncodeImNavChecked(CImNavBase* nav) {
  if (!IsLockedAt(nav, 4)) return kResultBadParameter;
  return WordCoder::EncodeChecked(*this, WordRows(nav), nav->GetWidth(), nav->GetHeight());
}

gResult CRLE::EncodeImage(CImageBase* image) {
  CImNav nav(image, nullptr);
  if (!nav.IsLocked()) return kResultOutOfMemory;
  return EncodeImNavChecked(&nav);
}

// ---- CRLE8 ----

int64_t CRLE8::EncodedSize(CImNavBase* nav) const {
  if (!IsLockedAt(nav, 1)) return AreaOf(nav);
  return ByteCoder::Size(ByteRows(nav), nav->GetWidth(), nav->GetHeight());
}

int64_t CRLE8::EncodedSizeOfImage8(CImageBase* image) const {
  CImNav8 nav(image, nullptr);
  if (!nav.IsLocked()) return image ? static_cast<int64_t>(image->GetWidth()) * image->GetHeight() : 0;
  return EncodedSize(&nav);
}

gResult CRLE8::EncodeRuns(CImNavBase* nav) {
  if (!IsLockedAt(nav, 1)) return kResultBadParameter;
  return ByteCoder::WriteInPlace(*this, ByteRows(nav), nav->GetWidth(), nav->GetHeight());
}

gResult CRLE8::EncodeImNav8(CImNavBase* nav) {
  if (!IsLockedAt(nav, 1)) return kResultBadParameter;
  return ByteCoder::EncodeChecked(*this, ByteRows(nav), nav->GetWidth(), nav->GetHeight());
}

gResult CRLE8::EncodeImage8(CImageBase* image) {
  CImNav8 nav(image, nullptr);
  if (!nav.IsLocked()) return kResultOutOfMemory;
  return EncodeImNav8(&nav);
}

// Sizes are in bytes of the chosen channel, one per pixel, so the raw size compared against is
// width x height and not four times that.
int64_t CRLE8::EncodedSizeByte(CImNavBase* nav, int32_t alpha) const {
  if (!IsLockedAt(nav, 4)) return AreaOf(nav);
  return ByteCoder::Size(ChannelRows(nav, alpha), nav->GetWidth(), nav->GetHeight());
}

gResult CRLE8::EncodeRunsByte(CImNavBase* nav, int32_t alpha) {
  if (!IsLockedAt(nav, 4)) return kResultBadParameter;
  return ByteCoder::WriteInPlace(*this, ChannelRows(nav, alpha), nav->GetWidth(), nav->GetHeight());
}

gResult CRLE8::EncodeImNavByte(CImNavBase* nav, int32_t alpha) {
  if (!IsLockedAt(nav, 4)) return kResultBadParameter;
  return ByteCoder::EncodeChecked(*this, ChannelRows(nav, alpha), nav->GetWidth(), nav->GetHeight());
}

gResult CRLE8::EncodeImageByte(CImageBase* image, int32_t alpha) {
  CImNav nav(image, nullptr);
  if (!nav.IsLocked()) return kResultOutOfMemory;
  return EncodeImNavByte(&nav, alpha);
}

gResult CRLE8::AllocateRaw(int32_t width, int32_t height) {
  if (width < 0 || height < 0) return kResultBadParameter;
  // Multiplied in 64 bits, so 50000 x 50000 is refused by the INT32_MAX test instead of wrapping.
  const int64_t count = static_cast<int64_t>(width) * height;
  SetCoded(0, 0, 0);
  if (count > INT32_MAX || !Resize(static_cast<int32_t>(count), 1)) return kResultOutOfMemory;
  // Follows Resize, which leaves the dimensions alone; until here the block counts as empty.
  SetCoded(width, height, 0);
  return kResultSuccess;
}
