#pragma once
// The desktop backend (GTK 3): installed by the program, never by tests that run without a display.

namespace host {

// Opens the display and installs the desktop window system, with the session-end signals.
// False when no display can be opened; the headless system stays installed then.
bool InstallDesktopBackend();
// Destroys the windows still open, hands the clipboard to a clipboard manager if one runs and
// puts the headless system back. Call it before the program's end, while GTK still works.
void ShutdownDesktopBackend();

}  // namespace host
