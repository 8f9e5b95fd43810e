#pragma once
// The real sound device path on SDL's dummy driver, whose callback thread pulls the mix at the pace
// of a sound card: a headless test whose services take a device as their audio.

#include <sched.h>

#include <chrono>
#include <cstdlib>

#include "host/headless/headless_services.h"
#include "host/sdl/sdl_audio.h"
#include "support/test_host.h"

namespace lmtest {

class SdlDeviceTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
  // The test services with the device as their audio.
  static void InstallDevice(host::AudioOutput* device) {
    host::Services services = host::HeadlessTestServices(&TestClock());
    services.audio = device;
    host::InstallServices(services);
  }
  // Waits (at most 10 s: the callback thread may be slow on a loaded machine) for the condition.
  template <class Condition>
  static bool WaitFor(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      sched_yield();
    }
    return true;
  }
};

}  // namespace lmtest
