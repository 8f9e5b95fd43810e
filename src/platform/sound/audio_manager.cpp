#include "platform/sound/audio_manager.h"

#include <cmath>

#include "host/audio.h"
#include "platform/sound/sound.h"

float SemitoneRatio(int32_t semitones) {
  const float r = static_cast<float>(std::log10(2.0));
  return static_cast<float>(std::pow(10.0, static_cast<double>(r) / 12.0 * semitones));
}

host::AudioOutput* CPlatformAudioManager::GetOutput() const {
  host::AudioOutput& output = host::GetAudio();
  return output.IsAvailable() ? &output : nullptr;
}

int32_t CPlatformAudioManager::Play(CSound* sound, int32_t semitones) {
  if (!sound || !sound->GetBuffer()) return 0;
  return sound->GetBufferOutput()->Play(sound->GetBuffer(), SemitoneRatio(semitones)) ? 0 : -1;
}

void CPlatformAudioManager::Stop(CSound* sound) {
  if (sound && sound->GetBuffer()) sound->GetBufferOutput()->Stop(sound->GetBuffer());
}
