#include "host/launch.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace host {
namespace {

// xdg-open's documented exit codes.
LaunchStatus FromXdgOpenExit(int code) {
  switch (code) {
    case 0: return LaunchStatus::kLaunched;
    case 2: return LaunchStatus::kTargetMissing;
    case 3:  // no tool to open the target
    case 4: return LaunchStatus::kNoHandler;  // the handler refused
    default: return LaunchStatus::kFailed;
  }
}

// Runs xdg-open with the target as its one argument, never through a shell, and waits for it:
// xdg-open hands the target to the desktop and returns, so its exit code is the launch's answer.
LaunchStatus RunXdgOpen(const std::string& target) {
  // xdg-open has no "--": a target that starts with '-' is made a relative path instead.
  std::string arg = target[0] == '-' ? "./" + target : target;
  char program[] = "xdg-open";
  char* argv[] = {program, arg.data(), nullptr};
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
  if (err == ENOMEM) return LaunchStatus::kOutOfMemory;
  if (err == ENOENT || err == EACCES) return LaunchStatus::kNoHandler;
  if (err != 0) return LaunchStatus::kFailed;
  int status = 0;
  pid_t waited;
  do waited = waitpid(pid, &status, 0);
  while (waited < 0 && errno == EINTR);
  if (waited != pid || !WIFEXITED(status)) return LaunchStatus::kFailed;
  return FromXdgOpenExit(WEXITSTATUS(status));
}

// Opens documents, folders and addresses through xdg-open. xdg-open passes no parameters on, so a
// request with one is refused rather than run without it.
class DesktopLauncher : public Launcher {
 public:
  LaunchStatus Open(const std::string& target, const std::string& parameter) override {
    if (target.empty()) return LaunchStatus::kTargetMissing;
    if (!parameter.empty()) return LaunchStatus::kNoHandler;
    return RunXdgOpen(target);
  }
};

}  // namespace

Launcher& GetDesktopLauncher() {
  static DesktopLauncher launcher;
  return launcher;
}

}  // namespace host
