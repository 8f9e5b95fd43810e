/*
 * Keeps one static manual clock for the whole process, installs the headless services around it
 * before resetting them, and reinstalls the default services at teardown.
 */
#include "support/test_host.h"

#include "host/headless/headless_services.h"

namespace lmtest {

host::ManualClock& TestClock() {
  static host::ManualClock clock;
  return clock;
}

void ResetTestHost() {
  host::InstallServices(host::HeadlessTestServices(&TestClock()));
  host::ResetHeadlessServices();
}

void HostEnvironment::SetUp() { ResetTestHost(); }

void HostEnvironment::TearDown() { host::InstallServices(host::DefaultServices()); }

}  // namespace lmtest
