#include "support/test_host.h"

namespace lmtest {

host::ManualClock& TestClock() {
  static host::ManualClock clock;
  return clock;
}

void HostEnvironment::SetUp() {
  host::SetBackend(nullptr);
  host::SetClock(&TestClock());
}

void HostEnvironment::TearDown() { host::SetClock(nullptr); }

}  // namespace lmtest
