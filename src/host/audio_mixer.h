#pragma once
// MixerAudio: the audio output's buffers and streams and the mixing both real and headless outputs
// share. Render sums every playing buffer and every stream with queued blocks into signed 16-bit
// stereo at the output rate, resampling each by linear interpolation at its rate (times its pitch
// ratio, for buffers); a buffer stops by itself after its last frame, a stream once its last block
// has played and its client refilled none. A stream's queued blocks mix as one run of frames. One
// mutex guards both, and the clients' refills run under it, so Stop, Release and CloseStream wait
// for at most one Render.

#include <cstdint>
#include <mutex>
#include <vector>

#include "host/audio.h"

namespace host {

class MixerAudio : public AudioOutput {
 public:
  explicit MixerAudio(int32_t output_rate) : output_rate_(output_rate) {}
  ~MixerAudio() override;

  bool IsAvailable() override { return available_; }
  AudioBuffer* CreateBuffer(const PcmFormat& format, size_t bytes) override;
  uint8_t* GetData(AudioBuffer* buffer) override;
  size_t GetSize(AudioBuffer* buffer) override;
  bool Play(AudioBuffer* buffer, double ratio) override;
  void Stop(AudioBuffer* buffer) override;
  bool IsPlaying(AudioBuffer* buffer) override;
  void Release(AudioBuffer* buffer) override;
  AudioStream* OpenStream(const PcmFormat& format, AudioStreamClient* client) override;
  bool QueueBlock(AudioStream* stream, uint8_t* block, size_t bytes, size_t capacity) override;
  void CloseStream(AudioStream* stream) override;

  // Any thread: the next `frames` frames of the mix, two samples each, into `out`.
  void Render(int16_t* out, int32_t frames);
  int32_t GetOutputRate() const { return output_rate_; }
  // Buffers playing now, and streams with blocks queued.
  int32_t CountPlaying();
  // Stops every buffer and lets every stream's queued blocks go unplayed.
  void StopAll();

 protected:
  void SetAvailable(bool available) { available_ = available; }
  // Before any buffer plays.
  void SetOutputRate(int32_t rate) { output_rate_ = rate; }

 private:
  bool available_ = false;
  int32_t output_rate_;
  std::mutex mutex_;
  std::vector<AudioBuffer*> buffers_;  // every buffer made and not released
  std::vector<AudioStream*> streams_;  // every stream opened and not closed
};

}  // namespace host
