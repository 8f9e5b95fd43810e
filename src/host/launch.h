#pragma once
// Opening a file, folder or address in the user's default application. The program asks through
// the installed Launcher; tests install the headless one, which records requests and answers from
// a script.

#include <string>

namespace host {

enum class LaunchStatus {
  kLaunched,
  kTargetMissing,  // the file or folder does not exist
  kNoHandler,      // nothing is set up to open it, or it may not be opened
  kOutOfMemory,
  kFailed,         // any other failure of the launch
};

class Launcher {
 public:
  virtual ~Launcher() = default;
  // Opens `target` (a UTF-8 path or an address); `parameter` is extra text for the opening program,
  // passed as one argument, never through a shell.
  virtual LaunchStatus Open(const std::string& target, const std::string& parameter) = 0;
};

// The launcher in use (host::Services): the desktop's (xdg-open) unless another is installed.
Launcher& GetLauncher();
// The desktop's launcher (xdg-open).
Launcher& GetDesktopLauncher();

}  // namespace host
