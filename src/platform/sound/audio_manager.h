#pragma once
// CPlatformAudioManager: plays sounds (CSound) through the host's audio output. The application
// base owns one; every sound reaches it through CAppBase::GetAudioManager. A sound with samples in
// a buffer plays that buffer; a sound that streams from a source stream plays through a playback
// instance of its own (playback_instance.h), which the manager keeps until it has finished and
// the application base's tick purges it. With no sound device there is no output: sounds get no
// buffers, Play answers 0 for them and -1 for streamed ones, all without a sound.

#include <cstdint>

#include "foundation/array.h"

namespace host {
class AudioOutput;
}
class CSound;

// 2^(semitones / 12) to float precision: the speed factor that moves a sound by that many semitones.
float SemitoneRatio(int32_t semitones);

class CPlatformAudioManager {
 public:
  class CPlaybackInstance;
  // A purge comes on every tick whose count is a multiple of this.
  static constexpr uint32_t kPurgeTicks = 256;

  CPlatformAudioManager() = default;
  ~CPlatformAudioManager();
  CPlatformAudioManager(const CPlatformAudioManager&) = delete;
  CPlatformAudioManager& operator=(const CPlatformAudioManager&) = delete;

  // The host's output when it has a device, else null (looked up at each use, so an output
  // installed after the application object was made is found).
  host::AudioOutput* GetOutput() const;
  // A buffered sound: starts its buffer from the start, `semitones` higher (lower when negative):
  // 0, or -1 when the device refuses; without a buffer 0, silent. A streamed sound: a new playback
  // of one play, and its serial; -1 when it cannot start or memory runs out.
  int32_t Play(CSound* sound, int32_t semitones);
  // Stops every playback of the sound (a streamed sound's instances go, last first); when it
  // returns the device no longer reads its samples.
  void Stop(CSound* sound);
  // Deletes the finished playbacks, last first.
  void PurgeFinished();
  // Deletes every playback.
  void ClearInstances();
  // The application base's tick `tick`: purges on every kPurgeTicks-th, and keeps the ticks
  // coming while a playback is kept.
  void OnTick(uint32_t tick);

  int32_t GetInstanceCount() const { return instances_.GetCount(); }
  CPlaybackInstance* GetInstance(int32_t index) const { return instances_.GetAt(index); }

 private:
  // Deletes the playbacks that match, last first.
  template <class Match>
  void DeleteInstances(Match match);

  CArrayT<CPlaybackInstance*> instances_;
};
