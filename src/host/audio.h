#pragma once
// Sound output: static PCM buffers, each played once from its start by one mixing thread (or, with
// no device, not at all). The program fills a buffer, plays it at a speed ratio (the pitch), and
// stops it; Stop and Release return only once the mixer no longer reads the buffer. Streams play
// blocks the program hands over one after the other, as a sound card's wave output does: the mixer
// gives each block back once played, on its own thread, for the program to refill.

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
class AudioStream;  // a stream of the installed output; opaque to the program

// The program's side of a stream.
class AudioStreamClient {
 public:
  virtual ~AudioStreamClient() = default;
  // Mixer thread: a block has played. Answer how many bytes were refilled into it (whole frames
  // count, up to `capacity`) to have it played again after the blocks still queued; 0 lets it go.
  virtual size_t OnBlockPlayed(uint8_t* block, size_t capacity) = 0;
};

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

  // A stream of samples in `format` at their own rate, fed by the client; null without a device or
  // for a format outside PcmFormat's. It sounds while blocks are queued.
  virtual AudioStream* OpenStream(const PcmFormat& format, AudioStreamClient* client) = 0;
  // Queues `bytes` bytes of the client's block (which stays the client's, and is read until it has
  // played) after those already queued; `capacity` is what a refill may use. False without a
  // device, for a null stream or block, or for less than one frame.
  virtual bool QueueBlock(AudioStream* stream, uint8_t* block, size_t bytes, size_t capacity) = 0;
  // Stops and frees the stream; when it returns the mixer neither reads its blocks nor calls its
  // client. Null is ignored.
  virtual void CloseStream(AudioStream* stream) = 0;
};

// The installed output (host::Services): the headless one until a backend installs its own.
AudioOutput& GetAudio();

}  // namespace host
