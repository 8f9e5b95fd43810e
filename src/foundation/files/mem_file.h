#pragma once
// gCMemFile: the stream over a growable block of memory, either its own or one a caller owns.
// Text written here ends with a terminator (a 0 unit or byte), and the text readers read up to it.
// They never look past the data into the spare part of the block, which was never written: a
// text without a terminator runs to the end of the data and answers kResultSuccess.

#include "foundation/array.h"
#include "foundation/stream.h"

class gCMemFile : public gCStream {
 public:
  // Owns a new block of 2048 bytes; size and position 0.
  gCMemFile();
  // Works over the caller's block without owning it; the size is the block's byte count.
  explicit gCMemFile(CMemBlock* block);
  gCMemFile(const gCMemFile&) = delete;
  gCMemFile& operator=(const gCMemFile&) = delete;
  ~gCMemFile() override;

  // The block back to 2048 bytes, size and position 0. 0, or 5 (nothing changed) or 17.
  gResult Reset();
  virtual int64_t GetSize();
  // Extends the size by `count` bytes (not cleared), growing the block 2048 bytes beyond what is
  // needed. 0; kResultBadParameter without a block or for a negative count; kResultOutOfMemory when
  // the block cannot grow.
  virtual gResult GrowBy(int64_t count);
  CMemBlock* GetBlock() { return block_; }
  // The data, or null without a block.
  const uint8_t* GetData() const { return IsReady() ? block_->GetData() : nullptr; }

  gResult ReadTextLine(gCString& text) override;
  gResult ReadWideLine(gCString& text) override;
  gResult ReadWideText(gCString& text) override;
  gResult WriteData(const void* buffer, int64_t count) override;
  gResult Rewind() override;
  gResult SeekToEnd() override;
  int64_t GetPosition() override { return position_; }
  gResult GetPosition64(int64_t& position) override;
  gResult Seek(int64_t position) override;
  int32_t IsAtEnd() override;
  int64_t GetLength() override { return GetSize(); }

 protected:
  bool IsReady() const override { return block_ && block_->GetCount() > 0; }
  gResult ReadExact(void* buffer, size_t count) override;

 private:
  // A borrowed block may have shrunk under us: the size never exceeds it.
  void ClampSize();
  // Bytes from the position to the end of the data.
  int64_t Remaining() const { return position_ < size_ ? size_ - position_ : 0; }

  int64_t size_ = 0;
  int64_t position_ = 0;
  int32_t owns_block_;
  CMemBlock* block_;
};
