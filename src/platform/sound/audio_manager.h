#pragma once
// CPlatformAudioManager: plays sounds (CSound) through the host's audio output. The application
// base owns one; every sound reaches it through CAppBase::GetAudioManager. With no sound device
// there is no output: sounds get no buffers and Play answers 0 without a sound.

#include <cstdint>

namespace host {
class AudioOutput;
}
class CSound;

// 2^(semitones / 12) to float precision: the speed factor that moves a sound by that many semitones.
float SemitoneRatio(int32_t semitones);

class CPlatformAudioManager {
 public:
  CPlatformAudioManager() = default;
  CPlatformAudioManager(const CPlatformAudioManager&) = delete;
  CPlatformAudioManager& operator=(const CPlatformAudioManager&) = delete;

  // The host's output when it has a device, else null (looked up at each use, so an output
  // installed after the application object was made is found).
  host::AudioOutput* GetOutput() const;
  // Starts the sound's buffer from the start, `semitones` higher (lower when negative): 0, or -1
  // when the device refuses. A sound without a buffer answers 0 and stays silent.
  int32_t Play(CSound* sound, int32_t semitones);
  // Stops every playback of the sound; when it returns the device no longer reads its samples.
  void Stop(CSound* sound);
};
