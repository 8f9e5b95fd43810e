#pragma once
// The sound device through SDL2's audio subsystem alone (no SDL video): SDL's callback thread
// pulls the mix. Without a device (no sound card, no server) Open fails quietly and the output
// stays unavailable, so the program is silent without an error box. Tests run it on SDL's
// "dummy" driver (SDL_AUDIODRIVER=dummy), which paces the callback like a real card.

#include <cstdint>

#include "host/audio_mixer.h"

namespace host {

class SdlAudio : public MixerAudio {
 public:
  SdlAudio();
  // Closes the device, which joins SDL's callback thread.
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // Starts the audio subsystem and opens the default device at 44100 Hz, 16-bit stereo (SDL
  // converts for devices that differ). False, and unavailable, when either fails.
  bool Open();
  void Close();
  // Frames the device has pulled since Open (any thread).
  int64_t GetFramesRendered() const;
  // SDL keeps state per calling thread (its last error) that it frees only for threads of its
  // own: a thread of ours that opened a device calls this before it ends.
  static void ForgetThreadState();

 private:
  static void Callback(void* user, uint8_t* stream, int bytes);

  uint32_t device_ = 0;
  bool subsystem_ = false;
  int64_t frames_rendered_ = 0;  // written by the callback, read under SDL's device lock
};

}  // namespace host
