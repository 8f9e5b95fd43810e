#pragma once
// Keyboard translation shared by the backends: X keysyms (GDK keyvals are the same numbers) and
// hardware keycodes to virtual keys, and the control characters a key stroke types.

#include <cstdint>

namespace host {

// The virtual key of a keysym taken without modifiers (level 1 of the key), or 0 when it has none.
uint32_t VirtualKeyFromKeysym(uint32_t keysym);

// The virtual key of the main typing block by position, for layouts whose letters are not Latin
// (a Cyrillic or Greek key still answers the letter at its place, as the Windows layouts do).
// `keycode` is an X keycode (evdev code + 8); 0 when the key is not in the block.
uint32_t VirtualKeyFromKeycode(uint32_t keycode);

// The character a key-down types by itself, which no input method commits: Return 13, Escape 27,
// Backspace 8, Tab 9, and with Ctrl the letters 1..26, Space 32, [ \ ] as 27..29, Return 10 and
// Backspace 127. 0 when the key types nothing of the kind (printable text comes from the input method).
char16_t ControlCharacter(uint32_t vk, bool ctrl);

}  // namespace host
