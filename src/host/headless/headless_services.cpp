/*
 * Builds the set of services a test runs under and clears the headless ones between tests. The set
 * is a copy of the defaults with two entries replaced, while the reset works on the shared
 * instances behind the getters.
 */
#include "host/headless/headless_services.h"

#include "host/headless/headless_audio.h"
#include "host/headless/headless_backend.h"
#include "host/headless/headless_file_dialogs.h"
#include "host/headless/headless_launch.h"
#include "host/headless/headless_window_system.h"
#include "host/headless/headless_pen.h"
#include "host/headless/headless_print.h"
#include "host/font_locator.h"

namespace host {

Services HeadlessTestServices(Clock* clock) {
  Services services = DefaultServices();
  // Only the pointer is kept, so the clock must outlive the set.
  services.clock = clock;
  services.launcher = &GetHeadlessLauncher();
  return services;
}

void ResetHeadlessServices() {
  GetHeadless().Clear();
  GetHeadlessFileDialogs().Clear();
  GetHeadlessWindowSystem().Reset();
  GetHeadlessLauncher().Clear();
  GetHeadlessPenTablet().Reset();
  GetHeadlessAudio().Reset();
  GetHeadlessFontLocator().Reset();
  GetHeadlessPrinter().Clear();
}

}  // namespace host
