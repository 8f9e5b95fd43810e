/*
 * Feeds a streamed sound to the audio output through two blocks that take turns. The constructor
 * fills and queues them, then each played block comes back to OnBlockPlayed for refilling; both
 * ways end in FillLocked, which advances position_ and plays_left_. One lock guards these and
 * queued_, since a refill can come while the constructor is still running.
 */
#include "platform/sound/playback_instance.h"

#include <algorithm>
#include <cmath>

#include "platform/sound/sound.h"

namespace {

std::atomic<int32_t> gPlaybackSerial{0};

host::PcmFormat FormatOf(const CSound& sound) {
  host::PcmFormat format;
  format.rate = sound.GetSampleRate();
  format.channels = sound.IsStereo() ? 2 : 1;
  format.bits = sound.Is16Bit() ? 16 : 8;
  return format;
}

}  // namespace

CPlatformAudioManager::CPlaybackInstance::CPlaybackInstance(CSound* sound, int32_t plays, int32_t semitones,
                                                            host::AudioOutput* output)
    : serial_(gPlaybackSerial.fetch_add(1)), rate_ratio_(SemitoneRatio(semitones)), plays_left_(plays), sound_(sound) {
  if (output && sound && sound->GetSourceStream()) {
    output_ = output;
    stream_ = output->OpenStream(FormatOf(*sound), this);
  }
  // An empty first fill still counts as started: nothing is queued, so the playback ends up
  // finished but keeps its serial.
  bool started = stream_ && QueueFilled(buffers_[0]);
  // A sound that fitted in the first block needs no second.
  if (started && GetPosition() < 1.0) started = QueueFilled(buffers_[1]);
  if (!started) serial_ = -1;
  std::lock_guard<std::mutex> guard(lock_);
  if (!started || queued_ == 0) finished_ = 1;
}

CPlatformAudioManager::CPlaybackInstance::~CPlaybackInstance() {
  // Set before the close so that a refill arriving meanwhile returns at once instead of reading
  // the source.
  stopping_ = 1;
  // Waits for a refill that is running; none comes after.
  if (stream_) output_->CloseStream(stream_);
}

bool CPlatformAudioManager::CPlaybackInstance::QueueFilled(uint8_t* block) {
  int32_t bytes = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    bytes = FillLocked(block);
    // Counted before the block is queued, because it may be played and come back to OnBlockPlayed
    // before QueueBlock returns. A refusal takes the count back.
    if (bytes > 0) ++queued_;
  }
  if (bytes == 0 || output_->QueueBlock(stream_, block, static_cast<size_t>(bytes), kBlockBytes)) return true;
  std::lock_guard<std::mutex> guard(lock_);
  --queued_;
  return false;
}

size_t CPlatformAudioManager::CPlaybackInstance::OnBlockPlayed(uint8_t* block, size_t) {
  std::lock_guard<std::mutex> guard(lock_);
  if (stopping_) return 0;
  const int32_t bytes = FillLocked(block);
  // The other block may still be playing: finished only once it has gone too.
  if (bytes == 0 && --queued_ == 0) finished_ = 1;
  return static_cast<size_t>(bytes);
}

int32_t CPlatformAudioManager::CPlaybackInstance::Fill(uint8_t* destination) {
  std::lock_guard<std::mutex> guard(lock_);
  return FillLocked(destination);
}

double CPlatformAudioManager::CPlaybackInstance::GetPosition() {
  std::lock_guard<std::mutex> guard(lock_);
  return position_;
}

int32_t CPlatformAudioManager::CPlaybackInstance::GetPlaysLeft() {
  std::lock_guard<std::mutex> guard(lock_);
  return plays_left_;
}

int32_t CPlatformAudioManager::CPlaybackInstance::FillLocked(uint8_t* destination) {
  gCStream* source = sound_ ? sound_->GetSourceStream() : nullptr;
  if (!source || position_ >= 1.0 || plays_left_ == 0) return 0;
  const int32_t b = sound_->GetBytesPerFrame();
  const int64_t frames = sound_->GetDataLength() / b;
  const double ratio = rate_ratio_;
  int32_t written = 0;
  for (;;) {
    const int32_t room = (kBlockBytes - written) / b;
    if (room < kMinimumFillFrames) return written;
    // A sound of two frames or fewer has no known length: it plays what its stream holds.
    const bool known = frames > 2;
    double start = 0.0;
    int64_t n = room;
    if (known) {
      // position_ is a fraction of frames - 2. With 10002 frames of 4 bytes at ratio 1, three
      // fills take 4096, 4096 and 1808 frames and leave position_ at 0.4096, 0.8192 and 1.0.
      const auto last = static_cast<double>(frames - 2);
      start = last * position_;
      const double end = std::min(start + ratio * room, last);
      n = std::llround((end - start) / ratio);
      position_ = std::min(end / last, 1.0);
      // With plays left, or -1 for endless, the position wraps and the loop fills the rest of the
      // block from the sound's start, so repeats join without a gap. In the example the last pass
      // writes 7232 bytes, leaving room for 2288 more frames.
      if (position_ >= 1.0 && ((plays_left_ > 0 && --plays_left_ > 0) || plays_left_ == -1)) position_ = 0.0;
    }
    if (ratio != 1.0) return 0;
    if (known) {
      // Seeking on each pass makes the read independent of where a wrap or another playback of the
      // same sound left the stream.
      if (source->Seek(sound_->GetDataOffset() + b * std::llround(start)) != kResultSuccess) return 0;
    } else if (source->GetPosition() >= source->GetLength()) {
      // Finished once the blocks still queued have played too.
      if (queued_ == 0) finished_ = 1;
      return written;
    }
    if (source->ReadData(destination + written, b * n) != kResultSuccess) return 0;
    written += static_cast<int32_t>(b * n);
    if (!known || plays_left_ == 0) return written;
  }
}
