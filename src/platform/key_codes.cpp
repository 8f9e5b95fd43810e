/*
 * Turns a virtual key and its modifiers into a widget key code in stages: navigation and function
 * keys first, then Ctrl shortcuts, then keys with Alt. The first stage that applies decides, and a
 * key without a code gives false and leaves the output untouched.
 */
#include "platform/key_codes.h"

#include "host/keys.h"

namespace {

struct NamedKey {
  uint32_t vk;
  int32_t code;
};

constexpr NamedKey kNavigationKeys[] = {
    {host::kVkPrior, kKeyCodePageUp}, {host::kVkNext, kKeyCodePageDown}, {host::kVkEnd, kKeyCodeEnd},
    {host::kVkHome, kKeyCodeHome},    {host::kVkLeft, kKeyCodeLeft},     {host::kVkUp, kKeyCodeUp},
    {host::kVkRight, kKeyCodeRight},  {host::kVkDown, kKeyCodeDown},     {host::kVkDelete, kKeyCodeDelete},
};

bool NavigationOrFunctionKey(uint32_t vk, const CKeyModifiers& modifiers, int32_t& code) {
  for (const NamedKey& key : kNavigationKeys) {
    if (key.vk != vk) continue;
    code = key.code;
    return true;
  }
  // The function keys are consecutive, so F5 gives -248 + 4 = -244.
  if (vk < host::kVkF1 || vk > host::kVkF12) return false;
  // Alt+F4 over a prompt dismisses the prompt instead of closing the window.
  code = vk == host::kVkF4 && modifiers.modal && modifiers.alt ? kKeyCodeEscape
                                                                : kKeyCodeF1 + static_cast<int32_t>(vk - host::kVkF1);
  return true;
}

bool ControlShortcut(uint32_t vk, bool shift, int32_t& code) {
  switch (vk) {
    case host::kVkAdd: code = '+'; return true;
    case host::kVkOemPlus: code = shift ? '+' : '='; return true;
    case host::kVkOemMinus: code = '-'; return true;
    case host::kVkOem3: code = '`'; return true;
    case host::kVkTab: code = static_cast<int32_t>(vk); return true;
    default: break;
  }
  // The digit row, kVk0 to kVk0 + 9, passes through as its virtual key.
  if (vk < host::kVk0 || vk > host::kVk0 + 9) return false;
  code = static_cast<int32_t>(vk);
  return true;
}

}  // namespace

bool KeyCodeForVirtualKey(uint32_t vk, const CKeyModifiers& modifiers, int32_t& code) {
  if (NavigationOrFunctionKey(vk, modifiers, code)) return true;
  // With Ctrl down the answer is final: Ctrl+Alt with a key that is no shortcut gives nothing
  // instead of reaching the Alt rule. The press of Ctrl itself goes on to that rule.
  if (modifiers.ctrl && vk != host::kVkControl) return ControlShortcut(vk, modifiers.shift, code);
  if (vk == host::kVkMenu || !modifiers.alt) return false;
  // Keypad digits and operators type their characters instead.
  if (vk >= host::kVkNumpad0 && vk <= host::kVkAdd) return false;
  code = static_cast<int32_t>(vk);
  return true;
}
