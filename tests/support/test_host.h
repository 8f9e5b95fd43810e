#pragma once
// Test helpers for the headless host: a manual clock installed for the whole run, and a fixture
// that starts each test with an empty message-box record.

#include <gtest/gtest.h>

#include "host/clock.h"
#include "host/headless/headless_backend.h"

namespace lmtest {

// The manual clock every test suite runs under.
host::ManualClock& TestClock();

class HostEnvironment : public testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;
};

// Base fixture: the headless backend cleared before and after each test.
class HeadlessTest : public testing::Test {
 protected:
  void SetUp() override { host::GetHeadless().Clear(); }
  void TearDown() override { host::GetHeadless().Clear(); }
  host::HeadlessBackend& headless() { return host::GetHeadless(); }
  host::ManualClock& clock() { return TestClock(); }
};

}  // namespace lmtest
