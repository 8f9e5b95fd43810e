#pragma once
// The live keyboard and mouse-button state, and the messages input events become. Both backends
// feed it (the desktop from GDK events, the headless one from a test's script), so key messages,
// control characters, button flags and wheel units come out the same way from either.

#include <bitset>
#include <cstdint>
#include <string_view>

#include "host/keys.h"
#include "host/window_types.h"

namespace host {

class MessageQueue;
class NativeWindow;

class InputState {
 public:
  explicit InputState(MessageQueue& queue) : queue_(queue) {}

  // A key went down or up. Posts kWmKeyDown/Up, or kWmSysKeyDown/Up with Alt (without Ctrl) or
  // for F10, then for a key-down the control character it types (ControlCharacter), unless Alt is
  // down. Left/right modifier keys post the plain Shift, Control or Alt key.
  void Key(NativeWindow* target, uint32_t vk, bool down);
  // Text the input method committed: one kWmChar per UTF-16 unit.
  void Text(NativeWindow* target, std::u16string_view text);
  // `button` is kVkLButton, kVkRButton or kVkMButton; `client` the pointer in client coordinates.
  void Button(NativeWindow* target, uint32_t button, bool down, Point client);
  void Motion(NativeWindow* target, Point client);
  // Wheel movement in notches (positive away from the user, fractions from smooth scrolling);
  // posts kWmMouseWheel whenever whole notches have gathered, in units of kWheelDelta.
  void Wheel(NativeWindow* target, double notches, Point screen);

  // Corrects the modifier and button state from a system event's state mask, for releases that
  // happened while another program had the input. Posts nothing.
  void SyncModifiers(bool shift, bool ctrl, bool alt);
  void SyncButtons(bool left, bool middle, bool right);
  // Keyboard focus went elsewhere: every key counts as released (buttons stay, the grab keeps them).
  void ReleaseKeys();
  void Reset();

  bool IsKeyDown(uint32_t vk) const { return vk < kVkCount && down_[vk]; }
  // The kMk... flags of the buttons and modifiers that are down.
  uint32_t MouseFlags() const;

 private:
  void SetKey(uint32_t vk, bool down);
  void SyncKey(uint32_t generic, uint32_t left, uint32_t right, bool down);

  MessageQueue& queue_;
  std::bitset<kVkCount> down_;
  double wheel_ = 0;  // gathered wheel movement in notches, less than one
};

}  // namespace host
