#pragma once
// The headless audio output: a mixer with no device thread. Tests pull the mix with Render, so
// what plays, for how long and how it sounds is checked frame by frame without waiting; with
// SetDeviceAvailable(false) it behaves as a machine without a sound device.

#include "host/audio_mixer.h"

namespace host {

class HeadlessAudio : public MixerAudio {
 public:
  static constexpr int32_t kOutputRate = 44100;
  HeadlessAudio() : MixerAudio(kOutputRate) { SetAvailable(true); }
  // Buffers made before a device goes away stay valid; new ones are refused and nothing plays.
  void SetDeviceAvailable(bool available) { SetAvailable(available); }
  // A device again, and nothing playing.
  void Reset();
};

// The built-in headless output, installed by default.
HeadlessAudio& GetHeadlessAudio();

}  // namespace host
