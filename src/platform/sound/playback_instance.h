#pragma once
// One playback of a streamed sound: two blocks of samples read from the sound's source stream,
// queued on a stream of the audio output and refilled on the mixer's thread as each one plays.
// Streamed sounds play at their own speed only: at any other ratio the fill gives nothing.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "host/audio.h"
#include "platform/sound/audio_manager.h"

class CSound;

class CPlatformAudioManager::CPlaybackInstance : public host::AudioStreamClient {
 public:
  static constexpr int32_t kBlockBytes = 16384;
  // A fill stops once less room than this is left in the block.
  static constexpr int32_t kMinimumFillFrames = 256;

  // Plays the sound `plays` times (-1: endlessly) `semitones` higher through `output`: the first
  // block and, unless the sound fitted in it, the second are filled and queued at once. Without a
  // stream of the output (or no output) the instance is finished with serial -1; with nothing to
  // play it is finished at once.
  CPlaybackInstance(CSound* sound, int32_t plays, int32_t semitones, host::AudioOutput* output);
  // Marks the instance stopping, then closes its stream: when it returns no fill runs or will.
  ~CPlaybackInstance() override;
  CPlaybackInstance(const CPlaybackInstance&) = delete;
  CPlaybackInstance& operator=(const CPlaybackInstance&) = delete;

  // Any thread, under the instance's lock: the next samples into `destination` (kBlockBytes), the
  // bytes written; 0 when the sound has played its plays, a seek or read fails, or the ratio is
  // not 1. Reaching the end starts the sound again while plays are left.
  int32_t Fill(uint8_t* destination);
  // Mixer thread: refills the block unless the instance is stopping. Once no block is left to
  // play the instance is finished.
  size_t OnBlockPlayed(uint8_t* block, size_t capacity) override;

  bool IsFinished() const { return finished_.load() != 0; }
  int32_t GetSerial() const { return serial_; }
  CSound* GetSound() const { return sound_; }
  float GetRateRatio() const { return rate_ratio_; }
  // The fraction of the sound handed out, and the plays still to come.
  double GetPosition();
  int32_t GetPlaysLeft();

 private:
  int32_t FillLocked(uint8_t* destination);
  // Fills and queues one block; false when the output refuses it.
  bool QueueFilled(uint8_t* block);

  std::atomic<int32_t> finished_{0};
  std::atomic<int32_t> stopping_{0};
  int32_t serial_;
  float rate_ratio_;
  double position_ = 0.0;
  int32_t plays_left_;
  CSound* sound_;
  uint8_t buffers_[2][kBlockBytes] = {};
  host::AudioOutput* output_ = nullptr;
  host::AudioStream* stream_ = nullptr;
  int32_t queued_ = 0;  // blocks handed to the stream and not let go
  std::mutex lock_;
};
