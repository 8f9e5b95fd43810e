/*
 * Reads elapsed time from the steady clock, which calendar changes don't move, and calendar
 * seconds from the system time.
 */
#include "host/clock.h"

#include <chrono>
#include <ctime>

#include <sched.h>

namespace host {
namespace {

class SystemClock : public Clock {
 public:
  // The cast keeps the low 32 bits: 4294967295 is followed by 0.
  uint32_t Milliseconds() override { return static_cast<uint32_t>(Microseconds() / 1000); }
  int64_t Microseconds() override {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
  }
  int64_t CalendarSeconds() override { return static_cast<int64_t>(std::time(nullptr)); }
  void YieldTimeSlice() override { sched_yield(); }
};

}  // namespace

Clock& GetSystemClock() {
  static SystemClock clock;
  return clock;
}

}  // namespace host
