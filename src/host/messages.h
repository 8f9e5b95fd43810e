#pragma once
// Message ids and parameter layouts of the host message queue. The numbers are the Win32 ones the
// window procedure and the run loop are written against; parameters are 64-bit, so packed pairs
// use two signed 32-bit halves instead of Win32's 16-bit words.

#include <cstdint>

namespace host {

enum : uint32_t {
  kWmNull = 0x0000,
  kWmDestroy = 0x0002,        // sent while a window is destroyed, before kWmNcDestroy
  kWmSize = 0x0005,           // wParam: kSize...; lParam: MakeParam(client width, client height)
  kWmPaint = 0x000F,          // part of the client is invalid: copy the off-screen image (TakeInvalidRect)
  kWmClose = 0x0010,          // the user asked to close; the default handling destroys the window
  kWmQuit = 0x0012,           // wParam: the exit code given to PostQuit
  kWmEndSession = 0x0016,     // the session is ending (SIGTERM/SIGHUP); wParam 1, lParam kEndSessionCloseApp
  kWmDisplayChange = 0x007E,  // the monitor layout changed
  kWmNcDestroy = 0x0082,      // the last message a window receives
  kWmNcActivate = 0x0086,     // wParam: 1 when the window became active, 0 when it lost activation
  kWmKeyDown = 0x0100,        // wParam: virtual key; lParam: kKeyFlag... bits and a repeat count of 1
  kWmKeyUp = 0x0101,
  kWmChar = 0x0102,           // wParam: one UTF-16 unit (a surrogate pair arrives as two messages)
  kWmSysKeyDown = 0x0104,     // a key pressed with Alt (and without Ctrl), or F10
  kWmSysKeyUp = 0x0105,
  kWmTimer = 0x0113,          // wParam: timer id; the run loop's tick is kTickTimerId
  kWmMouseMove = 0x0200,      // wParam: kMk... flags; lParam: MakeParam(client x, client y)
  kWmLButtonDown = 0x0201,
  kWmLButtonUp = 0x0202,
  kWmRButtonDown = 0x0204,
  kWmRButtonUp = 0x0205,
  kWmMButtonDown = 0x0207,
  kWmMButtonUp = 0x0208,
  kWmMButtonDblClk = 0x0209,  // end of the button-message range; never posted (no double-click class style)
  kWmMouseWheel = 0x020A,     // wParam: MakeWheelParam(delta, kMk... flags); lParam: MakeParam(screen x, screen y)
  kWmDropFiles = 0x0233,      // wParam: the drop id for WindowSystem::TakeDroppedFiles
  kWmUser = 0x0400,
  kWmApp = 0x8000,
  kWmLookupDone = 0x8001,     // a host-name lookup finished
  kWmPenDown = 0x8064,        // the ink pen-down notice
};

// The run loop's tick: kWmTimer with this wParam, posted without a window.
inline constexpr uint64_t kTickTimerId = 3876;

// kWmSize kinds (wParam).
enum : uint64_t { kSizeRestored = 0, kSizeMinimized = 1, kSizeMaximized = 2 };

// kWmEndSession lParam: the application is asked to close.
inline constexpr int64_t kEndSessionCloseApp = 1;

// Mouse-message key flags (wParam of pointer messages, low half of the wheel's wParam).
enum : uint32_t {
  kMkLButton = 0x0001,
  kMkRButton = 0x0002,
  kMkShift = 0x0004,
  kMkControl = 0x0008,
  kMkMButton = 0x0010,
};

// Key-message lParam bits (bits 0-15 hold the repeat count, always 1).
enum : int64_t {
  kKeyFlagAltDown = int64_t{1} << 29,      // context code: Alt was down
  kKeyFlagWasDown = int64_t{1} << 30,      // the key was already down (auto-repeat)
  kKeyFlagReleased = int64_t{1} << 31,     // set on key-up messages
};

// One wheel notch.
inline constexpr int32_t kWheelDelta = 120;

// Two signed 32-bit values in one parameter: `low` in bits 0-31, `high` in bits 32-63.
constexpr int64_t MakeParam(int32_t low, int32_t high) {
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) |
                              static_cast<uint32_t>(low));
}
constexpr int32_t ParamLow(int64_t param) { return static_cast<int32_t>(static_cast<uint32_t>(param)); }
constexpr int32_t ParamHigh(int64_t param) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(param) >> 32));
}

// The wheel's wParam: the signed delta (multiples of kWheelDelta, positive away from the user) in
// the high half, the kMk... flags in the low half.
constexpr uint64_t MakeWheelParam(int32_t delta, uint32_t flags) {
  return static_cast<uint64_t>(MakeParam(static_cast<int32_t>(flags), delta));
}
constexpr int32_t WheelDelta(uint64_t wparam) { return ParamHigh(static_cast<int64_t>(wparam)); }
constexpr uint32_t WheelFlags(uint64_t wparam) { return static_cast<uint32_t>(wparam); }

}  // namespace host
