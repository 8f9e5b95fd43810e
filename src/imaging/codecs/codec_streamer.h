#pragma once
// CStreamer: the picture libraries' view of a gCStream. Position 0 is where the stream stood when
// the streamer was made, so a picture embedded in a larger file (a resource record, a chunk) reads
// and writes as if it were a file of its own. The stream is not owned and never closed. A reading
// streamer never seeks past the end: a memory stream would grow to meet a hostile offset.

#include <cstdint>

class gCStream;

class CStreamer {
 public:
  enum : int32_t { kSeekSet = 0, kSeekCurrent = 1, kSeekEnd = 2 };

  explicit CStreamer(gCStream* stream, bool writing = false);

  // Up to `count` bytes, fewer near the end; the number read, or -1 when the stream fails.
  int64_t Read(void* buffer, int64_t count);
  // All `count` bytes or a failure.
  bool Write(const void* data, int64_t count);
  // Origin 0 from the start offset, 1 from the current position, 2 from the stream's end. The new
  // position relative to the start offset, or -1 when the stream refuses it.
  int64_t Seek(int64_t offset, int32_t origin);
  // The position relative to the start offset.
  int64_t Tell() const;
  // The bytes from the start offset to the stream's end.
  int64_t Size() const;
  // Back to the start offset, as a probe leaves the stream.
  void Rewind();

  gCStream* GetStream() const { return stream_; }
  int64_t GetStartOffset() const { return start_; }

 private:
  gCStream* stream_;
  int64_t start_;
  bool writing_;
};
