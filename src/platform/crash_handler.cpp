#include "platform/crash_handler.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "platform/app_base.h"

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// A stack overflow leaves no room on the faulting stack for the handler.
alignas(16) char gAlternateStack[64 * 1024];

std::atomic<bool> gSaving{false};

void WriteNote(const char* text) {
  size_t length = 0;
  while (text[length]) ++length;
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text, length);
}

}  // namespace

void TopLevelCrashFilter(int signal_number) {
  // A second fatal signal (from the save itself, or another thread) skips straight to the end.
  if (!gSaving.exchange(true)) {
    WriteNote("lumivor: fatal signal; saving what can be saved\n");
    if (CAppBase* app = CAppBase::GetApp()) app->EmergencySave(0);
  }
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void InstallCrashHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    stack_t stack{};
    stack.ss_sp = gAlternateStack;
    stack.ss_size = sizeof gAlternateStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = TopLevelCrashFilter;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    for (const int signal_number : kFatalSignals) sigaction(signal_number, &action, nullptr);
  });
}
