#pragma once
// Scoped guards around modal system interface (message boxes, file dialogs, prompts): while one
// runs, the heartbeat pauses, the canvas cursor widget is hidden and the system cursor shows.
// Start them in the order CCursorGuard, CSystemCursorGuard, CAppActiveGuard; they end in reverse.
// Without an application object they do nothing.

#include <cstdint>

class CApplicationServices;

// Deactivates the application; activates it again at the end when it was active.
class CAppActiveGuard {
 public:
  CAppActiveGuard();
  ~CAppActiveGuard();
  CAppActiveGuard(const CAppActiveGuard&) = delete;
  CAppActiveGuard& operator=(const CAppActiveGuard&) = delete;

 private:
  CApplicationServices* app_;
  int32_t was_active_ = 0;
};

// Shows the system cursor; hides it again at the end when it was hidden.
class CSystemCursorGuard {
 public:
  CSystemCursorGuard();
  ~CSystemCursorGuard();
  CSystemCursorGuard(const CSystemCursorGuard&) = delete;
  CSystemCursorGuard& operator=(const CSystemCursorGuard&) = delete;

 private:
  CApplicationServices* app_;
  int32_t system_cursor_shown_ = 0;
};

// Hides every cursor; at the end brings back the system cursor when it was shown, else the cursor
// widget when that was shown.
class CCursorGuard {
 public:
  CCursorGuard();
  ~CCursorGuard();
  CCursorGuard(const CCursorGuard&) = delete;
  CCursorGuard& operator=(const CCursorGuard&) = delete;

 private:
  CApplicationServices* app_;
  int32_t system_cursor_shown_ = 0;
  int32_t cursor_widget_shown_ = 0;
};
