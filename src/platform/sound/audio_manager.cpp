/*
 * Starts, tracks and ends sounds on the host's audio output. A buffered sound is handed straight
 * to its output and leaves no record here. A streamed one gets a playback that instances_ owns
 * until Stop, PurgeFinished or ClearInstances deletes it through DeleteInstances.
 */
#include "platform/sound/audio_manager.h"

#include <cmath>
#include <new>

#include "foundation/keep_ticking.h"
#include "host/audio.h"
#include "host/clock.h"
#include "platform/sound/playback_instance.h"
#include "platform/sound/sound.h"

namespace {

// Ticks are asked for this far ahead while a playback is kept, renewed on every tick.
constexpr uint32_t kTicksAheadMs = 50;

}  // namespace

// Computes 10^(log10(2) * semitones / 12). Zero gives exactly 1, which streamed playback needs
// because it compares the ratio with 1.0; 12 gives about 2.
float SemitoneRatio(int32_t semitones) {
  const float r = static_cast<float>(std::log10(2.0));
  return static_cast<float>(std::pow(10.0, static_cast<double>(r) / 12.0 * semitones));
}

CPlatformAudioManager::~CPlatformAudioManager() { ClearInstances(); }

host::AudioOutput* CPlatformAudioManager::GetOutput() const {
  host::AudioOutput& output = host::GetAudio();
  return output.IsAvailable() ? &output : nullptr;
}

int32_t CPlatformAudioManager::Play(CSound* sound, int32_t semitones) {
  if (!sound) return 0;
  if (!sound->GetSourceStream()) {
    if (!sound->GetBuffer()) return 0;
    return sound->GetBufferOutput()->Play(sound->GetBuffer(), SemitoneRatio(semitones)) ? 0 : -1;
  }
  auto* instance = new (std::nothrow) CPlaybackInstance(sound, 1, semitones, GetOutput());
  if (!instance) return -1;
  // The playback may already be running, so a failed append must delete it, which closes its
  // stream.
  if (instances_.Append(instance) != kResultSuccess) {
    delete instance;
    return -1;
  }
  KeepTickingUntil(host::GetClock().Milliseconds() + kTicksAheadMs);
  return instance->GetSerial();
}

template <class Match>
void CPlatformAudioManager::DeleteInstances(Match match) {
  // Going backwards keeps the indexes still to visit valid when an element is removed.
  for (int32_t i = instances_.GetCount() - 1; i >= 0; --i) {
    CPlaybackInstance* instance = instances_[i];
    if (!match(*instance)) continue;
    instances_.RemoveAt(i);
    delete instance;
  }
}

void CPlatformAudioManager::Stop(CSound* sound) {
  if (!sound) return;
  DeleteInstances([sound](const CPlaybackInstance& instance) { return instance.GetSound() == sound; });
  if (sound->GetBuffer()) sound->GetBufferOutput()->Stop(sound->GetBuffer());
}

void CPlatformAudioManager::PurgeFinished() {
  DeleteInstances([](const CPlaybackInstance& instance) { return instance.IsFinished(); });
}

void CPlatformAudioManager::ClearInstances() {
  DeleteInstances([](const CPlaybackInstance&) { return true; });
  instances_.Free();
}

void CPlatformAudioManager::OnTick(uint32_t tick) {
  // Purging first lets the tick that removes the last playback also stop asking for more.
  if (tick % kPurgeTicks == 0) PurgeFinished();
  if (instances_.GetCount() > 0) KeepTickingUntil(host::GetClock().Milliseconds() + kTicksAheadMs);
}
