#include "support/test_host.h"

#include "host/headless/headless_launch.h"

namespace lmtest {

host::ManualClock& TestClock() {
  static host::ManualClock clock;
  return clock;
}

void HostEnvironment::SetUp() {
  host::SetBackend(nullptr);
  host::SetClock(&TestClock());
  // No test may ever start a real program on the desktop.
  host::SetLauncher(&host::GetHeadlessLauncher());
}

void HostEnvironment::TearDown() {
  host::SetClock(nullptr);
  host::SetLauncher(nullptr);
}

}  // namespace lmtest
