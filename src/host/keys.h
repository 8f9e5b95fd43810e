#pragma once
// Virtual-key numbers, kept as the Win32 values so that the key-code table and the key-up codes the
// widgets compare stay as written.

#include <cstdint>

namespace host {

enum : uint32_t {
  kVkLButton = 0x01,
  kVkRButton = 0x02,
  kVkMButton = 0x04,
  kVkBack = 0x08,
  kVkTab = 0x09,
  kVkClear = 0x0C,
  kVkReturn = 0x0D,
  kVkShift = 0x10,
  kVkControl = 0x11,
  kVkMenu = 0x12,  // Alt
  kVkPause = 0x13,
  kVkCapital = 0x14,
  kVkEscape = 0x1B,
  kVkSpace = 0x20,
  kVkPrior = 0x21,  // Page Up
  kVkNext = 0x22,   // Page Down
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkSnapshot = 0x2C,
  kVkInsert = 0x2D,
  kVkDelete = 0x2E,
  kVk0 = 0x30,  // the digits are '0'..'9'
  kVkA = 0x41,  // the letters are 'A'..'Z'
  kVkLWin = 0x5B,
  kVkRWin = 0x5C,
  kVkApps = 0x5D,
  kVkNumpad0 = 0x60,  // ..0x69
  kVkMultiply = 0x6A,
  kVkAdd = 0x6B,
  kVkSeparator = 0x6C,
  kVkSubtract = 0x6D,
  kVkDecimal = 0x6E,
  kVkDivide = 0x6F,
  kVkF1 = 0x70,  // ..kVkF24 = 0x87
  kVkF4 = 0x73,
  kVkF10 = 0x79,
  kVkF12 = 0x7B,
  kVkF24 = 0x87,
  kVkNumLock = 0x90,
  kVkScroll = 0x91,
  kVkLShift = 0xA0,
  kVkRShift = 0xA1,
  kVkLControl = 0xA2,
  kVkRControl = 0xA3,
  kVkLMenu = 0xA4,
  kVkRMenu = 0xA5,  // AltGr on layouts that have it
  kVkOem1 = 0xBA,   // ;:
  kVkOemPlus = 0xBB,
  kVkOemComma = 0xBC,
  kVkOemMinus = 0xBD,
  kVkOemPeriod = 0xBE,
  kVkOem2 = 0xBF,  // /?
  kVkOem3 = 0xC0,  // `~
  kVkOem4 = 0xDB,  // [{
  kVkOem5 = 0xDC,  // \|
  kVkOem6 = 0xDD,  // ]}
  kVkOem7 = 0xDE,  // '"
  kVkOem102 = 0xE2,  // the extra key beside left Shift on ISO keyboards
  kVkPacket = 0xE7,  // a key with no virtual key of its own; its character still arrives as kWmChar
  kVkCount = 0x100,
};

}  // namespace host
