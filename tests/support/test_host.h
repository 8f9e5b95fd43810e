#pragma once
// Test helpers for the headless host: every suite runs under the headless services with a manual
// clock (installed once for the run), and a fixture that puts every headless service back to its
// start before and after each test.

#include <gtest/gtest.h>

#include "host/clock.h"
#include "host/headless/headless_backend.h"
#include "host/headless/headless_window_system.h"

namespace lmtest {

// The manual clock every test suite runs under.
host::ManualClock& TestClock();
// Installs the headless test services (host::HeadlessTestServices with TestClock) and resets
// them: the state every test starts from.
void ResetTestHost();

class HostEnvironment : public testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;
};

// Base fixture: the test host reset before and after each test.
class HeadlessTest : public testing::Test {
 protected:
  void SetUp() override { ResetTestHost(); }
  void TearDown() override { ResetTestHost(); }
  host::HeadlessBackend& headless() { return host::GetHeadless(); }
  host::ManualClock& clock() { return TestClock(); }
  // The one pointer-visibility flag, the window system's.
  bool system_cursor_visible() { return host::GetHeadlessWindowSystem().cursor_visible(); }
};

}  // namespace lmtest
