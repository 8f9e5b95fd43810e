#pragma once
// Time sources: a monotonic millisecond clock (wraps at 2^32 like the multimedia timer), a
// microsecond clock and calendar seconds. Tests install a manual clock so timing needs no sleeping.

#include <cstdint>

namespace host {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint32_t Milliseconds() = 0;
  virtual int64_t Microseconds() = 0;
  virtual int64_t CalendarSeconds() = 0;
  // Gives up the rest of the thread's time slice (a zero-length sleep).
  virtual void YieldTimeSlice() = 0;
};

// A clock that moves only when told to; calendar seconds follow the microseconds.
class ManualClock : public Clock {
 public:
  uint32_t Milliseconds() override { return static_cast<uint32_t>(micros_ / 1000); }
  int64_t Microseconds() override { return micros_; }
  int64_t CalendarSeconds() override { return epoch_ + micros_ / 1000000; }
  // Counts instead of yielding.
  void YieldTimeSlice() override { ++yields_; }
  int64_t GetYieldCount() const { return yields_; }
  void AdvanceMs(int64_t ms) { micros_ += ms * 1000; }
  void AdvanceUs(int64_t us) { micros_ += us; }
  void SetMs(uint32_t ms) { micros_ = static_cast<int64_t>(ms) * 1000; }
  void SetEpoch(int64_t seconds) { epoch_ = seconds; }

 private:
  int64_t micros_ = 0;
  int64_t epoch_ = 1700000000;
  int64_t yields_ = 0;
};

// The clock in use (host::Services): the system's steady clock unless another is installed.
Clock& GetClock();
// The system's steady clock.
Clock& GetSystemClock();

}  // namespace host
