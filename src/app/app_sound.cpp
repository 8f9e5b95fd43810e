/*
 * Loads a fixed run of sound resources into a list it owns, then plays the entry whose index a
 * play message carries, as long as the option flag allows it.
 */
#include "app/app_sound.h"

#include "foundation/command_messages.h"
#include "platform/sound/sound.h"

CGSBSound::~CGSBSound() {
  for (int32_t i = 0; i < sounds_.GetCount(); ++i) delete sounds_[i];
}

gResult CGSBSound::LoadSounds() {
  for (int32_t n = 0; n < kSoundCount; ++n) {
    CSound* sound = CSound::NewFromResId(kFirstSoundId + n, nullptr, nullptr);
    // A null sound is appended too, so entry n stays resource 90000 + n.
    if (sounds_.Append(sound) != kResultSuccess) {
      delete sound;
      return kResultOutOfMemory;
    }
  }
  return kResultSuccess;
}

gResult CGSBSound::HandleMessage(uint32_t id, gCCmdTarget*, int64_t data, int32_t) {
  if (sounds_on_ && !*sounds_on_) return kResultSuccess;
  if (id != MsgPlaySound) return kResultSuccess;
  if (data < 0 || data >= sounds_.GetCount()) return kResultSuccess;
  if (CSound* sound = sounds_[static_cast<int32_t>(data)]) sound->Play(0);
  return kResultSuccess;
}
