#pragma once
// CUndoSegmentFile: one journal segment as a stream over a descriptor that the journal created
// exclusively in its private folder. Reads and writes go to the stream's own position (pread and
// pwrite), so a short write is seen as the failure it is.

#include <cstddef>
#include <cstdint>

#include "foundation/stream.h"

class CUndoSegmentFile : public gCStream {
 public:
  CUndoSegmentFile() : gCStream(kKindFile) {}
  CUndoSegmentFile(const CUndoSegmentFile&) = delete;
  CUndoSegmentFile& operator=(const CUndoSegmentFile&) = delete;
  ~CUndoSegmentFile() override { Close(); }

  // Takes over the descriptor (closing any held one); position 0.
  void Attach(int fd);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Text is never kept in the journal: 6.
  gResult ReadTextLine(gCString&) override { return kResultBadParameter; }
  gResult ReadWideLine(gCString&) override { return kResultBadParameter; }
  gResult ReadWideText(gCString&) override { return kResultBadParameter; }
  // All bytes or kResultReadWrite (the position then stays); kResultInvalidFile when nothing is
  // open.
  gResult WriteData(const void* buffer, int64_t count) override;
  gResult Rewind() override { return Seek(0); }
  gResult SeekToEnd() override;
  int64_t GetPosition() override { return IsOpen() ? position_ : -1; }
  gResult GetPosition64(int64_t& position) override;
  gResult Seek(int64_t position) override;
  int32_t IsAtEnd() override;
  int64_t GetLength() override;

 protected:
  bool IsReady() const override { return fd_ >= 0; }
  gResult ReadExact(void* buffer, size_t count) override;

 private:
  int fd_ = -1;
  int64_t position_ = 0;
};
