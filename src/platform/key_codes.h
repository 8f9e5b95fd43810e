#pragma once
// The key codes the widgets receive for key presses: navigation and function keys as negative
// codes, Delete as 127, the few shortcuts that carry a character with Ctrl, and any key with Alt
// as its virtual key. Typed characters come separately, as their UTF-16 units.

#include <cstdint>

enum : int32_t {
  kKeyCodeLeft = -256,
  kKeyCodeRight = -255,
  kKeyCodeUp = -254,
  kKeyCodeDown = -253,
  kKeyCodeHome = -252,
  kKeyCodeEnd = -251,
  kKeyCodePageUp = -250,
  kKeyCodePageDown = -249,
  kKeyCodeF1 = -248,  // F1 to F12 are -248 to -237
  kKeyCodeF4 = -245,
  kKeyCodeF12 = -237,
  kKeyCodeDelete = 127,
  kKeyCodeEscape = 27,
};

struct CKeyModifiers {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  // A modal widget is on top of the window's backdrop.
  bool modal = false;
};

// The code a key press gives, or false when it gives none.
bool KeyCodeForVirtualKey(uint32_t vk, const CKeyModifiers& modifiers, int32_t& code);
