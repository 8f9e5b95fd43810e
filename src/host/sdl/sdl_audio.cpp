#include "host/sdl/sdl_audio.h"

#include <SDL.h>

namespace host {

SdlAudio::SdlAudio() : MixerAudio(44100) {}

SdlAudio::~SdlAudio() { Close(); }

bool SdlAudio::Open() {
  if (device_) return true;
  if (!subsystem_) {
    // SIGINT and SIGTERM stay the program's: the end of the session is handled there.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    subsystem_ = true;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = GetOutputRate();
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  // About 12 ms a callback: short enough that a sound starts at once, long enough not to spin.
  wanted.samples = 512;
  wanted.callback = &SdlAudio::Callback;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (!device_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
    return false;
  }
  SetAvailable(true);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudio::Close() {
  SetAvailable(false);
  if (device_) {
    // Returns once the callback thread has ended.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  if (subsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
  }
}

void SdlAudio::ForgetThreadState() { SDL_TLSCleanup(); }

int64_t SdlAudio::GetFramesRendered() const {
  if (!device_) return frames_rendered_;
  SDL_LockAudioDevice(device_);
  const int64_t frames = frames_rendered_;
  SDL_UnlockAudioDevice(device_);
  return frames;
}

void SdlAudio::Callback(void* user, uint8_t* stream, int bytes) {
  auto* self = static_cast<SdlAudio*>(user);
  const int32_t frames = bytes / static_cast<int32_t>(2 * sizeof(int16_t));
  self->Render(reinterpret_cast<int16_t*>(stream), frames);
  self->frames_rendered_ += frames;
}

}  // namespace host
