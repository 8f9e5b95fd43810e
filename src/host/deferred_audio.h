#pragma once
// A sound output whose device opens on a thread of its own, so that the start does not wait for
// the sound system (the default device can take 100 ms to answer, or to fail). The first call
// waits for the open to end; from then on every call goes to the device's output when it opened
// and to the fallback when it did not, as if the start had waited for the open.

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "host/audio.h"

namespace host {

class DeferredAudio : public AudioOutput {
 public:
  // Runs `open` on a thread of its own at once; it answers the opened output or null.
  DeferredAudio(std::function<std::unique_ptr<AudioOutput>()> open, AudioOutput& fallback);
  // Waits for the open, then closes the device.
  ~DeferredAudio() override;
  DeferredAudio(const DeferredAudio&) = delete;
  DeferredAudio& operator=(const DeferredAudio&) = delete;

  // Whether the device opened (waits for the open).
  bool Opened();

  bool IsAvailable() override { return Output().IsAvailable(); }
  AudioBuffer* CreateBuffer(const PcmFormat& format, size_t bytes) override { return Output().CreateBuffer(format, bytes); }
  uint8_t* GetData(AudioBuffer* buffer) override { return Output().GetData(buffer); }
  size_t GetSize(AudioBuffer* buffer) override { return Output().GetSize(buffer); }
  bool Play(AudioBuffer* buffer, double ratio) override { return Output().Play(buffer, ratio); }
  void Stop(AudioBuffer* buffer) override { Output().Stop(buffer); }
  bool IsPlaying(AudioBuffer* buffer) override { return Output().IsPlaying(buffer); }
  void Release(AudioBuffer* buffer) override { Output().Release(buffer); }
  AudioStream* OpenStream(const PcmFormat& format, AudioStreamClient* client) override {
    return Output().OpenStream(format, client);
  }
  bool QueueBlock(AudioStream* stream, uint8_t* block, size_t bytes, size_t capacity) override {
    return Output().QueueBlock(stream, block, bytes, capacity);
  }
  void CloseStream(AudioStream* stream) override { Output().CloseStream(stream); }

 private:
  // The output in use once the open has ended.
  AudioOutput& Output();

  AudioOutput& fallback_;
  std::unique_ptr<AudioOutput> opened_;  // written by the thread, read after it is joined
  std::thread opener_;
  std::once_flag joined_;
};

}  // namespace host
