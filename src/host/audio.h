#pragma once
// Sound output: static PCM buffers, each played once from its start by one mixing thread (or, with
// no device, not at all). The program fills a buffer, plays it at a speed ratio (the pitch), and
// stops it; Stop and Release return only once the mixer no longer reads the buffer.

#include <cstddef>
#include <cstdint>

namespace host {

// Uncompressed PCM as a buffer holds it: 8-bit unsigned or 16-bit signed little-endian samples,
// one or two interleaved channels.
struct PcmFormat {
  int32_t rate = 22050;
  int32_t channels = 1;
  int32_t bits = 8;
  int32_t BytesPerFrame() const { return channels * bits / 8; }
};

class AudioBuffer;  // a buffer of the installed output; opaque to the program

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // False when there is no device: buffers cannot be made and nothing sounds.
  virtual bool IsAvailable() = 0;
  // A buffer of `bytes` bytes (whole frames) for samples in `format`, zero-filled; null without a
  // device, for a format outside PcmFormat's, or out of memory.
  virtual AudioBuffer* CreateBuffer(const PcmFormat& format, size_t bytes) = 0;
  // The buffer's samples, to be written before it plays.
  virtual uint8_t* GetData(AudioBuffer* buffer) = 0;
  virtual size_t GetSize(AudioBuffer* buffer) = 0;
  // Starts the buffer from its first frame at `ratio` times its own rate (2 sounds an octave up in
  // half the time). A buffer that is already playing goes on at the new ratio. False without a device.
  virtual bool Play(AudioBuffer* buffer, double ratio) = 0;
  // Stops the buffer; when it returns the mixer no longer reads it.
  virtual void Stop(AudioBuffer* buffer) = 0;
  virtual bool IsPlaying(AudioBuffer* buffer) = 0;
  // Stops and frees the buffer; null is ignored.
  virtual void Release(AudioBuffer* buffer) = 0;
};

// The installed output (host::Services): the headless one until a backend installs its own.
AudioOutput& GetAudio();

}  // namespace host
