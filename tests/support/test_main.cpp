// The entry point of every test suite: the headless host with a manual clock, as each test expects
// to find them; tests that change either put them back.
#include <gtest/gtest.h>

#include "support/test_host.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new lmtest::HostEnvironment);
  return RUN_ALL_TESTS();
}
