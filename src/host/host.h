#pragma once
// The host layer: the one place that talks to the operating system. The program sees an abstract
// Backend; tests and `lumivor --headless` install the headless backend, the program the desktop one.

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
  // Shows or hides the system's pointer over the program's windows.
  virtual void SetSystemCursorVisible(bool visible) = 0;
};

// The installed backend; the headless one until another is installed.
Backend& GetBackend();
// Installs `backend` (not owned) or, with null, the built-in headless backend again.
void SetBackend(Backend* backend);

}  // namespace host
