#include "host/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <new>

namespace host {

class AudioBuffer {
 public:
  PcmFormat format;
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;
  int64_t frames = 0;
  // Read position and step per output frame in source frames, 32.32 fixed point.
  uint64_t position = 0;
  uint64_t step = 0;
  bool playing = false;
};

class AudioStream {
 public:
  struct Block {
    uint8_t* data;
    int64_t frames;
    size_t capacity;
  };
  PcmFormat format;
  AudioStreamClient* client = nullptr;
  std::deque<Block> queue;
  // Read position in the front block and step per output frame, in its frames, 32.32 fixed point.
  uint64_t position = 0;
  uint64_t step = 0;
};

namespace {

bool IsPcmFormat(const PcmFormat& format) {
  return (format.bits == 8 || format.bits == 16) && (format.channels == 1 || format.channels == 2) && format.rate > 0;
}

// One channel of one frame of samples in `format` as a signed 16-bit value.
int32_t SampleOf(const uint8_t* data, const PcmFormat& format, int64_t frame, int32_t channel) {
  const uint8_t* at = data + frame * format.BytesPerFrame() + channel * (format.bits / 8);
  if (format.bits == 8) return (static_cast<int32_t>(at[0]) - 128) * 256;
  return static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8)));
}

int32_t Sample(const AudioBuffer& buffer, int64_t frame, int32_t channel) {
  return SampleOf(buffer.data.get(), buffer.format, frame, channel);
}

// The step per output frame, in 32.32 fixed point: at least 2^-32 and at most `frames` frames.
uint64_t StepOf(double step, int64_t frames) {
  return static_cast<uint64_t>(std::clamp(std::ldexp(step, 32), 1.0, std::ldexp(static_cast<double>(frames), 32)));
}

// Hands the blocks the position has gone past back to the client, queueing again what it
// refills; false once no block is left.
bool PassPlayedBlocks(AudioStream& stream) {
  const auto frame_bytes = static_cast<size_t>(stream.format.BytesPerFrame());
  while (!stream.queue.empty() && (stream.position >> 32) >= static_cast<uint64_t>(stream.queue.front().frames)) {
    const AudioStream::Block played = stream.queue.front();
    stream.queue.pop_front();
    stream.position -= static_cast<uint64_t>(played.frames) << 32;
    const size_t refilled = std::min(stream.client->OnBlockPlayed(played.data, played.capacity), played.capacity);
    if (refilled >= frame_bytes)
      stream.queue.push_back({played.data, static_cast<int64_t>(refilled / frame_bytes), played.capacity});
  }
  if (stream.queue.empty()) stream.position = 0;
  return !stream.queue.empty();
}

// Adds the stream into `mix` while it has blocks; the frame after a block's last is the next
// block's first, so the blocks sound as one run.
void MixStream(AudioStream& stream, int32_t* mix, int32_t frames) {
  const int32_t right = stream.format.channels == 2 ? 1 : 0;
  for (int32_t i = 0; i < frames && PassPlayedBlocks(stream); ++i) {
    const AudioStream::Block& block = stream.queue.front();
    const auto frame = static_cast<int64_t>(stream.position >> 32);
    const bool inside = frame + 1 < block.frames;
    const uint8_t* next_data = inside || stream.queue.size() < 2 ? block.data : stream.queue[1].data;
    const int64_t next = inside ? frame + 1 : stream.queue.size() < 2 ? frame : 0;
    const int32_t fraction = static_cast<int32_t>((stream.position >> 16) & 0xFFFF);
    for (int32_t channel = 0; channel < 2; ++channel) {
      const int32_t from = channel ? right : 0;
      const int32_t a = SampleOf(block.data, stream.format, frame, from);
      const int32_t b = SampleOf(next_data, stream.format, next, from);
      mix[2 * i + channel] += a + static_cast<int32_t>((static_cast<int64_t>(b - a) * fraction) >> 16);
    }
    stream.position += stream.step;
  }
  // A block whose last frame has just played goes back now, so a stream ends with its last frame.
  PassPlayedBlocks(stream);
}

// Adds the buffer into `mix` (two values a frame) until it ends or the mix is full; false once it
// has played its last frame.
bool MixInto(AudioBuffer& buffer, int32_t* mix, int32_t frames) {
  const uint64_t end = static_cast<uint64_t>(buffer.frames) << 32;
  const int32_t right = buffer.format.channels == 2 ? 1 : 0;
  for (int32_t i = 0; i < frames; ++i) {
    if (buffer.position >= end) return false;
    const int64_t frame = static_cast<int64_t>(buffer.position >> 32);
    const int64_t next = std::min(frame + 1, buffer.frames - 1);
    // 16 bits of the fraction keep the products inside 32 bits.
    const int32_t fraction = static_cast<int32_t>((buffer.position >> 16) & 0xFFFF);
    for (int32_t channel = 0; channel < 2; ++channel) {
      const int32_t from = channel ? right : 0;
      const int32_t a = Sample(buffer, frame, from);
      const int32_t b = Sample(buffer, next, from);
      mix[2 * i + channel] += a + static_cast<int32_t>((static_cast<int64_t>(b - a) * fraction) >> 16);
    }
    buffer.position += buffer.step;
  }
  return buffer.position < end;
}

}  // namespace

MixerAudio::~MixerAudio() {
  for (AudioBuffer* buffer : buffers_) delete buffer;
  for (AudioStream* stream : streams_) delete stream;
}

AudioBuffer* MixerAudio::CreateBuffer(const PcmFormat& format, size_t bytes) {
  if (!available_) return nullptr;
  if (!IsPcmFormat(format) || bytes % static_cast<size_t>(format.BytesPerFrame()) != 0) return nullptr;
  auto* buffer = new (std::nothrow) AudioBuffer;
  if (!buffer) return nullptr;
  buffer->format = format;
  buffer->frames = static_cast<int64_t>(bytes / static_cast<size_t>(format.BytesPerFrame()));
  buffer->data.reset(new (std::nothrow) uint8_t[bytes ? bytes : 1]());
  if (!buffer->data) {
    delete buffer;
    return nullptr;
  }
  buffer->size = bytes;
  std::lock_guard<std::mutex> lock(mutex_);
  buffers_.push_back(buffer);
  return buffer;
}

uint8_t* MixerAudio::GetData(AudioBuffer* buffer) { return buffer ? buffer->data.get() : nullptr; }
size_t MixerAudio::GetSize(AudioBuffer* buffer) { return buffer ? buffer->size : 0; }

bool MixerAudio::Play(AudioBuffer* buffer, double ratio) {
  if (!available_ || !buffer || !(ratio > 0.0) || buffer->frames == 0) return false;
  const double step = static_cast<double>(buffer->format.rate) * ratio / output_rate_;
  std::lock_guard<std::mutex> lock(mutex_);
  // At least a 2^-32 step, and at most a whole buffer per output frame.
  buffer->step = StepOf(step, buffer->frames);
  if (buffer->playing) return true;
  buffer->position = 0;
  buffer->playing = true;
  return true;
}

void MixerAudio::Stop(AudioBuffer* buffer) {
  if (!buffer) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!buffer->playing) return;
  buffer->playing = false;
}

bool MixerAudio::IsPlaying(AudioBuffer* buffer) {
  if (!buffer) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  return buffer->playing;
}

void MixerAudio::Release(AudioBuffer* buffer) {
  if (!buffer) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), buffer), buffers_.end());
  }
  delete buffer;
}

AudioStream* MixerAudio::OpenStream(const PcmFormat& format, AudioStreamClient* client) {
  if (!available_ || !client || !IsPcmFormat(format)) return nullptr;
  auto* stream = new (std::nothrow) AudioStream;
  if (!stream) return nullptr;
  stream->format = format;
  stream->client = client;
  // Any length: the stream has no end of its own.
  stream->step = StepOf(static_cast<double>(format.rate) / output_rate_, INT32_MAX);
  std::lock_guard<std::mutex> lock(mutex_);
  streams_.push_back(stream);
  return stream;
}

bool MixerAudio::QueueBlock(AudioStream* stream, uint8_t* block, size_t bytes, size_t capacity) {
  if (!available_ || !stream || !block) return false;
  const auto frames = static_cast<int64_t>(bytes / static_cast<size_t>(stream->format.BytesPerFrame()));
  if (frames == 0) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  stream->queue.push_back({block, frames, std::max(capacity, bytes)});
  return true;
}

void MixerAudio::CloseStream(AudioStream* stream) {
  if (!stream) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    streams_.erase(std::remove(streams_.begin(), streams_.end(), stream), streams_.end());
  }
  delete stream;
}

void MixerAudio::StopAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (AudioBuffer* buffer : buffers_) buffer->playing = false;
  for (AudioStream* stream : streams_) {
    stream->queue.clear();
    stream->position = 0;
  }
}

int32_t MixerAudio::CountPlaying() {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto buffers = std::count_if(buffers_.begin(), buffers_.end(), [](AudioBuffer* b) { return b->playing; });
  const auto streams = std::count_if(streams_.begin(), streams_.end(), [](AudioStream* s) { return !s->queue.empty(); });
  return static_cast<int32_t>(buffers + streams);
}

void MixerAudio::Render(int16_t* out, int32_t frames) {
  // A block at a time keeps the sums on the stack.
  constexpr int32_t kBlock = 256;
  std::lock_guard<std::mutex> lock(mutex_);
  for (int32_t done = 0; done < frames;) {
    const int32_t n = std::min(kBlock, frames - done);
    int32_t mix[2 * kBlock] = {};
    for (AudioBuffer* buffer : buffers_) {
      if (buffer->playing && !MixInto(*buffer, mix, n)) buffer->playing = false;
    }
    for (AudioStream* stream : streams_) MixStream(*stream, mix, n);
    for (int32_t i = 0; i < 2 * n; ++i) out[2 * done + i] = static_cast<int16_t>(std::clamp(mix[i], -32768, 32767));
    done += n;
  }
}

}  // namespace host
