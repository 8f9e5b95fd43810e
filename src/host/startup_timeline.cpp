/*
 * Writes each stage name's first note to stderr with a nanosecond wall-clock time.
 */
#include "host/startup_timeline.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <set>
#include <string>

namespace host {
namespace {

bool TimelineWanted() {
  // Looked up once, so changing the variable after the first note has no effect.
  static const bool wanted = std::getenv("LM_STARTUP_TIMELINE") != nullptr;
  return wanted;
}

}  // namespace

void NoteStartupStage(const char* stage) {
  if (!TimelineWanted() || !stage) return;
  timespec now{};
  // Read before taking the lock, so that waiting for another thread does not shift the time.
  clock_gettime(CLOCK_REALTIME, &now);
  // The composing threads may note a stage too.
  static std::mutex lock;
  static std::set<std::string> noted;
  const std::lock_guard<std::mutex> hold(lock);
  if (!noted.insert(stage).second) return;
  std::fprintf(stderr, "lumivor-startup %lld %s\n",
               static_cast<long long>(now.tv_sec) * 1000000000LL + static_cast<long long>(now.tv_nsec), stage);
}

}  // namespace host
