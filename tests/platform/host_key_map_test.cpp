/*
 * Checks three keyboard translations against tables: X keysyms to Windows virtual keys, X keycodes
 * to virtual keys, and virtual keys to the control characters they type. An expected 0 means that
 * there is no such key or character. The functions under test are called with plain values, so the
 * rows are independent and can be added in any order.
 */
#include <gtest/gtest.h>

#include "host/key_map.h"
#include "host/keys.h"

namespace {

TEST(KeyMap, KeysymsGiveWindowsVirtualKeys) {
  struct Case {
    uint32_t keysym;
    uint32_t vk;
  };
  // Both cases of a letter give its upper-case code. Keypad digits run in sequence, so 0xffb9 is
  // 0xffb0 + 9 and gives kVkNumpad0 + 9.
  const Case cases[] = {
      {'a', 'A'},           {'Z', 'Z'},            {'7', '7'},
      {0xff0d, host::kVkReturn},   {0xff8d, host::kVkReturn},   // KP_Enter
      {0xff1b, host::kVkEscape},   {0xff08, host::kVkBack},     {0xfe20, host::kVkTab},  // ISO_Left_Tab
      {0xff55, host::kVkPrior},    {0xff56, host::kVkNext},     {0xff57, host::kVkEnd},
      {0xff50, host::kVkHome},     {0xff51, host::kVkLeft},     {0xff54, host::kVkDown},
      {0xffff, host::kVkDelete},   {0xff9f, host::kVkDelete},   // KP_Delete with Num Lock off
      {0xff95, host::kVkHome},     {0xffb0, host::kVkNumpad0},  {0xffb9, host::kVkNumpad0 + 9},
      {0xffab, host::kVkAdd},      {0xffad, host::kVkSubtract},
      {0xffbe, host::kVkF1},       {0xffc9, host::kVkF12},      {0xffd5, host::kVkF24},
      {0xffe1, host::kVkLShift},   {0xffe4, host::kVkRControl}, {0xffe9, host::kVkLMenu},
      {0xff67, host::kVkApps},
      {'=', host::kVkOemPlus},     {'-', host::kVkOemMinus},    {'`', host::kVkOem3},
      {'[', host::kVkOem4},        {'\'', host::kVkOem7},       {'<', host::kVkOem102},
      {' ', host::kVkSpace},
      {0xfe03, 0},  // AltGr is not Alt
      {0xe9, 0},    // eacute: no key of its own
      {'!', 0},
  };
  for (const Case& c : cases) EXPECT_EQ(host::VirtualKeyFromKeysym(c.keysym), c.vk) << std::hex << c.keysym;
}

TEST(KeyMap, KeycodesGiveTheLetterAtTheirPlace) {
  struct Case {
    uint32_t keycode;
    uint32_t vk;
  };
  // Codes rise by one along a row of keys: 24 is Q, so 24 + 9 = 33 is P.
  const Case cases[] = {{10, '1'}, {19, '0'}, {24, 'Q'}, {33, 'P'}, {38, 'A'}, {46, 'L'}, {52, 'Z'},
                        {58, 'M'}, {20, host::kVkOemMinus}, {94, host::kVkOem102}, {9, 0}, {36, 0}, {200, 0}};
  for (const Case& c : cases) EXPECT_EQ(host::VirtualKeyFromKeycode(c.keycode), c.vk) << c.keycode;
}

TEST(KeyMap, ControlCharactersFollowTheWindowsTranslation) {
  struct Case {
    uint32_t vk;
    bool ctrl;
    char16_t c;
  };
  // Ctrl with a letter gives its place in the alphabet, 1 for A and 26 for Z. Ctrl also changes
  // Return from 13 to 10 and Backspace from 8 to 127, and leaves Tab with none.
  const Case cases[] = {
      {host::kVkReturn, false, 13}, {host::kVkEscape, false, 27}, {host::kVkBack, false, 8},
      {host::kVkTab, false, 9},     {'A', false, 0},              {host::kVkDelete, false, 0},
      {'A', true, 1},               {'Z', true, 26},              {host::kVkSpace, true, 32},
      {host::kVkOem4, true, 27},    {host::kVkReturn, true, 10},  {host::kVkBack, true, 127},
      {'5', true, 0},               {host::kVkTab, true, 0},      {host::kVkF1, true, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(host::ControlCharacter(c.vk, c.ctrl), c.c) << c.vk << " " << c.ctrl;
}

}  // namespace
