#include "host/key_map.h"

#include <cstddef>

#include "host/keys.h"

namespace host {
namespace {

struct KeysymEntry {
  uint32_t keysym;
  uint32_t vk;
};

// Function, navigation, modifier and keypad keysyms. The keypad's navigation keysyms (Num Lock off)
// give the navigation keys, as they do on Windows.
constexpr KeysymEntry kSpecialKeys[] = {
    {0xff08, kVkBack},      {0xff09, kVkTab},        {0xfe20, kVkTab},  // ISO_Left_Tab is Shift+Tab
    {0xff0d, kVkReturn},    {0xff8d, kVkReturn},     {0xff13, kVkPause},
    {0xff14, kVkScroll},    {0xff1b, kVkEscape},     {0xff50, kVkHome},
    {0xff51, kVkLeft},      {0xff52, kVkUp},         {0xff53, kVkRight},
    {0xff54, kVkDown},      {0xff55, kVkPrior},      {0xff56, kVkNext},
    {0xff57, kVkEnd},       {0xff58, kVkClear},      {0xff61, kVkSnapshot},
    {0xff63, kVkInsert},    {0xff67, kVkApps},       {0xff7f, kVkNumLock},
    {0xff95, kVkHome},      {0xff96, kVkLeft},       {0xff97, kVkUp},
    {0xff98, kVkRight},     {0xff99, kVkDown},       {0xff9a, kVkPrior},
    {0xff9b, kVkNext},      {0xff9c, kVkEnd},        {0xff9d, kVkClear},
    {0xff9e, kVkInsert},    {0xff9f, kVkDelete},     {0xffaa, kVkMultiply},
    {0xffab, kVkAdd},       {0xffac, kVkSeparator},  {0xffad, kVkSubtract},
    {0xffae, kVkDecimal},   {0xffaf, kVkDivide},     {0xffe1, kVkLShift},
    {0xffe2, kVkRShift},    {0xffe3, kVkLControl},   {0xffe4, kVkRControl},
    {0xffe5, kVkCapital},   {0xffe7, kVkLMenu},      {0xffe8, kVkRMenu},
    {0xffe9, kVkLMenu},     {0xffea, kVkRMenu},      {0xffeb, kVkLWin},
    {0xffec, kVkRWin},      {0xffff, kVkDelete},
    // AltGr (ISO_Level3_Shift) has no entry on purpose: it is a level key, not Alt, and the
    // characters it types must not be taken for Alt shortcuts.
};

// Latin punctuation of the US layout's unshifted keys and the ISO extra key.
constexpr KeysymEntry kPunctuation[] = {
    {0x20, kVkSpace},     {0x27, kVkOem7},      {0x2c, kVkOemComma}, {0x2d, kVkOemMinus},
    {0x2e, kVkOemPeriod}, {0x2f, kVkOem2},      {0x3b, kVkOem1},     {0x3c, kVkOem102},
    {0x3d, kVkOemPlus},   {0x5b, kVkOem4},      {0x5c, kVkOem5},     {0x5d, kVkOem6},
    {0x60, kVkOem3},
};

// The main block by X keycode (evdev + 8): the digit row from 10, then the three letter rows.
constexpr char kDigitRow[] = "1234567890";
constexpr char kTopRow[] = "QWERTYUIOP";
constexpr char kHomeRow[] = "ASDFGHJKL";
constexpr char kBottomRow[] = "ZXCVBNM";

constexpr KeysymEntry kBlockPunctuation[] = {
    {20, kVkOemMinus}, {21, kVkOemPlus},   {34, kVkOem4},      {35, kVkOem6},  {47, kVkOem1},
    {48, kVkOem7},     {49, kVkOem3},      {51, kVkOem5},      {59, kVkOemComma},
    {60, kVkOemPeriod}, {61, kVkOem2},     {94, kVkOem102},
};

template <size_t N>
uint32_t Find(const KeysymEntry (&table)[N], uint32_t key) {
  for (const KeysymEntry& e : table)
    if (e.keysym == key) return e.vk;
  return 0;
}

// The letter or digit of `row` at keycode `code` when the row starts at keycode `first`.
template <size_t N>
uint32_t FromRow(const char (&row)[N], uint32_t first, uint32_t code) {
  if (code < first || code - first >= N - 1) return 0;
  return static_cast<uint32_t>(row[code - first]);
}

}  // namespace

uint32_t VirtualKeyFromKeysym(uint32_t keysym) {
  if (keysym >= '0' && keysym <= '9') return keysym;
  if (keysym >= 'A' && keysym <= 'Z') return keysym;
  if (keysym >= 'a' && keysym <= 'z') return keysym - 'a' + 'A';
  if (keysym >= 0xffb0 && keysym <= 0xffb9) return kVkNumpad0 + (keysym - 0xffb0);
  if (keysym >= 0xffbe && keysym <= 0xffd5) return kVkF1 + (keysym - 0xffbe);
  if (keysym < 0x100) return Find(kPunctuation, keysym);
  return Find(kSpecialKeys, keysym);
}

uint32_t VirtualKeyFromKeycode(uint32_t keycode) {
  if (uint32_t vk = FromRow(kDigitRow, 10, keycode)) return vk;
  if (uint32_t vk = FromRow(kTopRow, 24, keycode)) return vk;
  if (uint32_t vk = FromRow(kHomeRow, 38, keycode)) return vk;
  if (uint32_t vk = FromRow(kBottomRow, 52, keycode)) return vk;
  return Find(kBlockPunctuation, keycode);
}

char16_t ControlCharacter(uint32_t vk, bool ctrl) {
  if (!ctrl) {
    switch (vk) {
      case kVkBack: return 8;
      case kVkTab: return 9;
      case kVkReturn: return 13;
      case kVkEscape: return 27;
      default: return 0;
    }
  }
  if (vk >= kVkA && vk <= 'Z') return static_cast<char16_t>(vk - kVkA + 1);
  switch (vk) {
    case kVkSpace: return 32;
    case kVkOem4: return 27;
    case kVkOem5: return 28;
    case kVkOem6: return 29;
    case kVkEscape: return 27;
    case kVkReturn: return 10;
    case kVkBack: return 127;
    default: return 0;
  }
}

}  // namespace host
