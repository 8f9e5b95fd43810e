/*
 * Turns key, text, mouse and wheel events into queued messages and keeps one table of what is
 * down. Key and Button update the table before they build their flags, so a message describes the
 * state after its own event. A plain modifier reads as down whenever one of its sides does. The
 * sync, release and reset calls change state without posting.
 */
#include "host/input_state.h"

#include <algorithm>
#include <cmath>

#include "host/key_map.h"
#include "host/message_queue.h"
#include "host/messages.h"

namespace host {
namespace {

// The plain key of a left or right modifier.
uint32_t GenericKey(uint32_t vk) {
  switch (vk) {
    case kVkLShift:
    case kVkRShift: return kVkShift;
    case kVkLControl:
    case kVkRControl: return kVkControl;
    case kVkLMenu:
    case kVkRMenu: return kVkMenu;
    default: return vk;
  }
}

// The sides of a plain modifier key, or 0.
void Sides(uint32_t generic, uint32_t& left, uint32_t& right) {
  left = right = 0;
  if (generic == kVkShift) left = kVkLShift, right = kVkRShift;
  if (generic == kVkControl) left = kVkLControl, right = kVkRControl;
  if (generic == kVkMenu) left = kVkLMenu, right = kVkRMenu;
}

// One event never moves more than this many notches: a wild smooth-scroll delta stays bounded.
constexpr double kMaxNotches = 100;

}  // namespace

void InputState::SetKey(uint32_t vk, bool down) {
  if (vk >= kVkCount) return;
  const uint32_t generic = GenericKey(vk);
  uint32_t left, right;
  Sides(generic, left, right);
  down_[vk] = down;
  if (down) {
    down_[generic] = true;
  } else if (vk == generic) {
    // Releasing the plain key releases both sides; `left` is 0 for a key without sides.
    if (left) down_[left] = down_[right] = false;
  } else {
    // With both Shift keys down, releasing the left one leaves plain Shift down because of the
    // right.
    down_[generic] = down_[left] || down_[right];
  }
}

void InputState::Key(NativeWindow* target, uint32_t vk, bool down) {
  if (vk == 0 || vk >= kVkCount) return;
  const uint32_t generic = GenericKey(vk);
  // Read before SetKey overwrites it: a press of a key already down is a repeat.
  const bool was_down = down_[vk];
  SetKey(vk, down);
  const bool ctrl = down_[kVkControl];
  // When Alt itself is released its bit is already clear, so the key is compared too and its
  // release still counts as a system key.
  const bool alt = down_[kVkMenu] || generic == kVkMenu;
  const bool system = (alt && !ctrl) || generic == kVkF10;
  int64_t flags = 1;
  if (alt) flags |= kKeyFlagAltDown;
  if (was_down || !down) flags |= kKeyFlagWasDown;
  if (!down) flags |= kKeyFlagReleased;
  const uint32_t id = down ? (system ? kWmSysKeyDown : kWmKeyDown) : (system ? kWmSysKeyUp : kWmKeyUp);
  const uint8_t modifiers = static_cast<uint8_t>(kModifiersKnown | (down_[kVkShift] ? kModifierShift : 0) |
                                                 (ctrl ? kModifierControl : 0) | (down_[kVkMenu] ? kModifierAlt : 0));
  queue_.Post(target, id, generic, flags, modifiers);
  if (!down || alt) return;
  if (const char16_t c = ControlCharacter(generic, ctrl)) queue_.Post(target, kWmChar, c, flags, modifiers);
}

void InputState::Text(NativeWindow* target, std::u16string_view text) {
  // One message for each UTF-16 unit, so a surrogate pair arrives as two.
  for (const char16_t unit : text) queue_.Post(target, kWmChar, unit, 1);
}

void InputState::Button(NativeWindow* target, uint32_t button, bool down, Point client) {
  uint32_t id;
  switch (button) {
    case kVkLButton: id = down ? kWmLButtonDown : kWmLButtonUp; break;
    case kVkRButton: id = down ? kWmRButtonDown : kWmRButtonUp; break;
    case kVkMButton: id = down ? kWmMButtonDown : kWmMButtonUp; break;
    default: return;
  }
  // Stored first, so a press carries its own button in the flags and a release does not.
  down_[button] = down;
  queue_.Post(target, id, MouseFlags(), MakeParam(client.x, client.y));
}

void InputState::Motion(NativeWindow* target, Point client) {
  queue_.Post(target, kWmMouseMove, MouseFlags(), MakeParam(client.x, client.y));
}

void InputState::Wheel(NativeWindow* target, double notches, Point screen) {
  // An infinity or NaN added to the running sum would spoil later events too.
  if (!std::isfinite(notches)) return;
  notches = std::clamp(notches, -kMaxNotches, kMaxNotches);
  if ((wheel_ > 0 && notches < 0) || (wheel_ < 0 && notches > 0)) wheel_ = 0;  // turned back
  // Fractions add up across events: three of 0.4 make 1.2, which posts one notch and keeps 0.2.
  wheel_ += notches;
  // A little slack so that ten deltas of 0.1 make the notch they add up to.
  const double whole = std::trunc(wheel_ + (wheel_ > 0 ? 1e-9 : -1e-9));
  if (whole == 0) return;
  wheel_ -= whole;
  const int32_t delta = static_cast<int32_t>(whole) * kWheelDelta;
  queue_.Post(target, kWmMouseWheel, MakeWheelParam(delta, MouseFlags()), MakeParam(screen.x, screen.y));
}

void InputState::SyncKey(uint32_t generic, uint32_t left, uint32_t right, bool down) {
  // When the state already agrees, the sides are left alone. A newly pressed modifier sets only
  // the plain key, as its side is not known here.
  if (down_[generic] == down) return;
  down_[generic] = down;
  if (!down) down_[left] = down_[right] = false;
}

void InputState::SyncModifiers(bool shift, bool ctrl, bool alt) {
  SyncKey(kVkShift, kVkLShift, kVkRShift, shift);
  SyncKey(kVkControl, kVkLControl, kVkRControl, ctrl);
  SyncKey(kVkMenu, kVkLMenu, kVkRMenu, alt);
}

void InputState::SyncButtons(bool left, bool middle, bool right) {
  down_[kVkLButton] = left;
  down_[kVkMButton] = middle;
  down_[kVkRButton] = right;
}

void InputState::ReleaseKeys() {
  // Buttons survive the reset because only keys are let go here; the wheel's fraction stays too.
  const bool left = down_[kVkLButton], middle = down_[kVkMButton], right = down_[kVkRButton];
  down_.reset();
  SyncButtons(left, middle, right);
}

void InputState::Reset() {
  down_.reset();
  wheel_ = 0;
}

uint32_t InputState::MouseFlags() const {
  uint32_t flags = 0;
  if (down_[kVkLButton]) flags |= kMkLButton;
  if (down_[kVkRButton]) flags |= kMkRButton;
  if (down_[kVkMButton]) flags |= kMkMButton;
  if (down_[kVkShift]) flags |= kMkShift;
  if (down_[kVkControl]) flags |= kMkControl;
  return flags;
}

}  // namespace host
