/*
 * Presents part of a stream as a file that begins at start_, the position found at construction.
 * Read, Seek and Tell work on the stream's own position, so other use of the stream between calls
 * moves the streamer too.
 */
#include "imaging/codecs/codec_streamer.h"

#include <algorithm>

#include "foundation/stream.h"

CStreamer::CStreamer(gCStream* stream, bool writing)
    : stream_(stream), start_(stream ? std::max<int64_t>(stream->GetPosition(), 0) : 0), writing_(writing) {}

int64_t CStreamer::Read(void* buffer, int64_t count) {
  if (!stream_ || count < 0) return -1;
  const int64_t position = stream_->GetPosition();
  const int64_t length = stream_->GetLength();
  if (position < 0 || length < 0) return -1;
  // Clips the request to what is left, so a short read near the end is no failure: with 10 bytes
  // left, a request for 32 returns 10, and the next one 0.
  const int64_t n = std::min(count, std::max<int64_t>(length - position, 0));
  if (n == 0) return 0;
  return stream_->ReadData(buffer, n) == kResultSuccess ? n : -1;
}

bool CStreamer::Write(const void* data, int64_t count) {
  if (!stream_ || count < 0) return false;
  return count == 0 || stream_->WriteData(data, count) == kResultSuccess;
}

int64_t CStreamer::Seek(int64_t offset, int32_t origin) {
  if (!stream_) return -1;
  int64_t target = start_;
  const int64_t base = origin == kSeekCurrent ? stream_->GetPosition() : origin == kSeekEnd ? stream_->GetLength() : start_;
  // An offset that would overflow the sum is refused before it can wrap to a plausible position.
  if (origin >= kSeekSet && origin <= kSeekEnd && __builtin_add_overflow(base, offset, &target)) return -1;
  // With a start of 100, seeking to 20 from the start goes to stream position 120 and returns 20;
  // seeking back 50 from there would reach 70, before the picture, and is refused. Just a writing
  // streamer may pass the end.
  if (target < start_ || (!writing_ && target > stream_->GetLength())) return -1;
  if (stream_->Seek(target) != kResultSuccess) return -1;
  return stream_->GetPosition() - start_;
}

int64_t CStreamer::Tell() const { return stream_ ? stream_->GetPosition() - start_ : -1; }

int64_t CStreamer::Size() const { return stream_ ? std::max<int64_t>(stream_->GetLength() - start_, 0) : 0; }

void CStreamer::Rewind() {
  if (stream_) stream_->Seek(start_);
}
