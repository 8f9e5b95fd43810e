#pragma once
// CGSBSound: the interface sounds (resources 90000 to 90004) that panes and prompts ask the root
// backdrop for with MsgPlaySound. The backdrop embeds it and passes it that message; it plays only
// while the backdrop's sounds-on option is set.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/cmd_target.h"

class CSound;

class CGSBSound : public gCCmdTarget {
 public:
  static constexpr int32_t kFirstSoundId = 90000;
  static constexpr int32_t kSoundCount = 5;

  CGSBSound() = default;
  ~CGSBSound() override;
  CGSBSound(const CGSBSound&) = delete;
  CGSBSound& operator=(const CGSBSound&) = delete;

  // Loads the five sounds from the system resource file; a sound that does not load leaves a
  // null entry. 0, or kResultOutOfMemory when the list cannot grow.
  gResult LoadSounds();
  // MsgPlaySound plays the sound whose number is the data, while sounds are on; any other message,
  // a number outside the list or a missing sound plays nothing. Always 0, so the message goes on.
  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;

  int32_t GetCount() const { return sounds_.GetCount(); }
  // Null for a sound that did not load.
  CSound* GetSound(int32_t number) const { return sounds_[number]; }
  // Where the sounds-on option lives (the backdrop's); null plays always.
  void SetSoundsOnFlag(const int32_t* flag) { sounds_on_ = flag; }

 private:
  CArrayT<CSound*> sounds_;
  const int32_t* sounds_on_ = nullptr;
};
