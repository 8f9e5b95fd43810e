/*
 * Turns SIGTERM and SIGHUP into a flag that TakeSessionEndRequest collects and a byte in a pipe
 * that makes SessionEndFd readable; the two are cleared separately.
 */
#include "host/session_end.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace host {
namespace {

std::atomic<bool> gRequested{false};
int gPipe[2] = {-1, -1};

void OnSessionSignal(int) {
  // The interrupted code may be about to read errno, which write can change.
  const int saved = errno;
  gRequested.store(true, std::memory_order_relaxed);
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(gPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

void InstallSessionEndHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The pipe comes before the handlers that write to it; without one, the flag still reports the
    // signal.
    if (pipe2(gPipe, O_NONBLOCK | O_CLOEXEC) != 0) gPipe[0] = gPipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = OnSessionSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
  });
}

bool TakeSessionEndRequest() { return gRequested.exchange(false, std::memory_order_relaxed); }

int SessionEndFd() { return gPipe[0]; }

void DrainSessionEndFd() {
  char buffer[64];
  // The pipe does not block, so read fails once it is empty and the loop ends.
  while (gPipe[0] >= 0 && read(gPipe[0], buffer, sizeof buffer) > 0) {
  }
}

}  // namespace host
