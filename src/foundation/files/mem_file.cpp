/*
 * Keeps a byte stream in one memory block, with the data size and the position tracked apart from
 * the block's own length. The spare bytes behind the size are room for growth, not data. Writes
 * and seeks past the end go through GrowBy, while the readers stop at the size. A borrowed block
 * can change between calls, so the size is clamped to the block before it is relied on. Readers
 * move the position only after the result has been stored, so a failed read can be repeated from
 * the same place.
 */
#include "foundation/files/mem_file.h"

#include <cstring>

#include "foundation/text_scan.h"

namespace {
constexpr int32_t kBlockStep = 2048;
}  // namespace

gCMemFile::gCMemFile() : gCStream(kKindOwnedMemory), owns_block_(1), block_(new CMemBlock(kBlockStep, 0)) {}

// All bytes already in the block count as data, and writing starts over them at position 0. A null
// block is accepted; IsReady then answers false.
gCMemFile::gCMemFile(CMemBlock* block) : gCStream(kKindBorrowedMemory), owns_block_(0), block_(block) {
  if (block_) size_ = block_->GetCount();
}

gCMemFile::~gCMemFile() {
  if (owns_block_) delete block_;
}

// Only lowers the size: bytes the owner adds to a borrowed block do not become data. The position
// may stay beyond the new size, where Remaining answers 0.
void gCMemFile::ClampSize() {
  const int64_t count = block_ ? block_->GetCount() : 0;
  if (size_ > count) size_ = count;
}

gResult gCMemFile::Reset() {
  if (!block_) return kResultInvalidFile;
  // Resizing comes first, so a failure leaves size and position as they were. IsReady is not
  // asked, which lets a block of length 0 be brought back into use.
  if (!block_->Resize(kBlockStep, 0)) return kResultOutOfMemory;
  size_ = 0;
  position_ = 0;
  return kResultSuccess;
}

int64_t gCMemFile::GetSize() {
  ClampSize();
  return size_;
}

gResult gCMemFile::GrowBy(int64_t count) {
  if (!IsReady() || count < 0) return kResultBadParameter;
  ClampSize();
  // Resize takes 32 bits, so the sum of size, count and step must fit. Subtracting avoids forming
  // that sum first: at size 1000 the largest count is 2147480599.
  if (count > INT32_MAX - kBlockStep - size_) return kResultOutOfMemory;
  // Equality also grows the block, which keeps at least one byte spare: size 2000 plus 48 meets a
  // block of 2048 and resizes it to 4096.
  if (size_ + count >= block_->GetCount()) {
    if (!block_->Resize(static_cast<int32_t>(size_ + count + kBlockStep), 0)) return kResultOutOfMemory;
    block_->GetData()[block_->GetCount() - 1] = 0;
  }
  size_ += count;
  return kResultSuccess;
}

gResult gCMemFile::ReadExact(void* buffer, size_t count) {
  if (!IsReady()) return kResultInvalidFile;
  ClampSize();
  if (count == 0) return kResultSuccess;
  // All or nothing: a request beyond the data copies no bytes and leaves the position alone.
  if (static_cast<uint64_t>(Remaining()) < count) return kResultReadWrite;
  std::memcpy(buffer, block_->GetData() + position_, count);
  position_ += static_cast<int64_t>(count);
  return kResultSuccess;
}

gResult gCMemFile::WriteData(const void* buffer, int64_t count) {
  if (!IsReady()) return kResultInvalidFile;
  if (count < 0 || (count > 0 && !buffer)) return kResultBadParameter;
  ClampSize();
  // Only the part beyond the data is added: position 10, count 8 and size 12 grow the size by 6.
  if (position_ + count > size_) {
    const gResult result = GrowBy(position_ + count - size_);
    if (result != kResultSuccess) return result;
  }
  // The data pointer is fetched after GrowBy, because resizing may move the block.
  if (count > 0) std::memcpy(block_->GetData() + position_, buffer, static_cast<size_t>(count));
  position_ += count;
  return kResultSuccess;
}

gResult gCMemFile::Rewind() {
  if (!IsReady()) return kResultInvalidFile;
  position_ = 0;
  return kResultSuccess;
}

gResult gCMemFile::SeekToEnd() {
  if (!IsReady()) return kResultInvalidFile;
  position_ = GetSize();
  return kResultSuccess;
}

gResult gCMemFile::GetPosition64(int64_t& position) {
  if (!IsReady()) return kResultInvalidFile;
  position = position_;
  return kResultSuccess;
}

gResult gCMemFile::Seek(int64_t position) {
  if (!IsReady() || position < 0) return kResultBadParameter;
  ClampSize();
  if (position > size_) {
    // Seeking past the end extends the data up to the new position, and the gap is not cleared.
    const gResult result = GrowBy(position - size_);
    if (result != kResultSuccess) return result;
  }
  position_ = position;
  return kResultSuccess;
}

int32_t gCMemFile::IsAtEnd() {
  if (!IsReady()) return 1;
  return position_ >= GetSize() ? 1 : 0;
}

// The readers look no further than the end of the data: the spare part of the block was never
// written. Text without a terminator runs to the end of the data.
gResult gCMemFile::ReadTextLine(gCString& text) {
  if (!IsReady()) return kResultInvalidFile;
  if (IsAtEnd()) return kResultReadWrite;
  const auto* start = reinterpret_cast<const char*>(block_->GetData() + position_);
  const int64_t remaining = Remaining();
  const void* zero = std::memchr(start, 0, static_cast<size_t>(remaining));
  // The terminator is stepped over but not stored: the bytes a, b, 0, c give a text of 2 and move
  // the position by 3.
  const int64_t length = zero ? static_cast<const char*>(zero) - start : remaining;
  const gResult result = length > 0 ? text.SetAsciiN(start, static_cast<int32_t>(length)) : text.SetText(u"");
  if (result != kResultSuccess) return result;
  position_ += zero ? length + 1 : length;
  return kResultSuccess;
}

gResult gCMemFile::ReadWideLine(gCString& text) {
  if (IsAsciiMode()) return ReadTextLine(text);
  if (!IsReady()) return kResultInvalidFile;
  if (IsAtEnd()) return kResultReadWrite;
  const uint8_t* start = block_->GetData() + position_;
  // Whole units only. With 7 bytes left there are 3 units, and the odd last byte is never tested
  // as half of one.
  const int64_t units = Remaining() / 2;
  int64_t length = 0;
  while (length < units && (start[2 * length] | start[2 * length + 1]) != 0) ++length;
  CWideCollector out(text);
  for (int64_t i = 0; i < length; ++i) out.Add(ReadTextUnit(start + 2 * i, 0));
  const gResult result = out.Finish();
  if (result != kResultSuccess) return result;
  // A terminator at unit 1 moves the position by 4 bytes. Without one the position goes to the
  // end, past an odd last byte too.
  position_ = length < units ? position_ + 2 * length + 2 : size_;
  return kResultSuccess;
}

gResult gCMemFile::ReadWideText(gCString& text) {
  if (IsAsciiMode()) return ReadTextLine(text);
  if (!IsReady()) return kResultInvalidFile;
  if (IsAtEnd()) return kResultReadWrite;
  CWideCollector out(text);
  int32_t swap = IsByteSwapped();
  CWideTextScanner scanner(out, swap);
  const size_t used = scanner.Feed(block_->GetData() + position_, static_cast<size_t>(Remaining()));
  // The swap state is handed back to the stream even when Finish then fails.
  SetByteSwap(swap);
  const gResult result = out.Finish();
  if (result != kResultSuccess) return result;
  position_ = scanner.IsDone() ? position_ + static_cast<int64_t>(used) : size_;
  return kResultSuccess;
}
