#pragma once
// The host layer: the one place that talks to the operating system. Its services (host/services.h)
// are installed together by a backend: the headless one serves tests and `lumivor --headless`, the
// desktop one the program. Backend is its dialogs: message boxes.

#include <cstdint>
#include <string>

namespace host {

class NativeWindow;  // a top-level window of the backend; opaque to the program

// Message-box button sets and answers keep the numbers the program's callers use.
enum : uint32_t { kMbOk = 0, kMbOkCancel = 1, kMbYesNoCancel = 3, kMbYesNo = 4 };
enum : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

class Backend {
 public:
  virtual ~Backend() = default;
  // Shows a modal message box and answers the button the user chose.
  virtual int MessageBox(NativeWindow* owner, const std::u16string& text, const std::u16string& caption,
                         uint32_t buttons) = 0;
};

// The installed dialogs (host::Services); the headless ones until a backend installs its own.
Backend& GetBackend();

}  // namespace host
