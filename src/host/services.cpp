/*
 * Keeps one process-wide set of service pointers and hands out each service by reference. The set
 * starts as DefaultServices and changes through InstallServices, which fills every gap from the
 * defaults, so the getters dereference without a null check. A getter reads the set anew on each
 * call, so a reference taken before an install still names the earlier service.
 */
#include "host/services.h"

#include "host/audio.h"
#include "host/clock.h"
#include "host/file_dialogs.h"
#include "host/font_locator.h"
#include "host/headless/headless_audio.h"
#include "host/headless/headless_backend.h"
#include "host/headless/headless_file_dialogs.h"
#include "host/headless/headless_pen.h"
#include "host/headless/headless_print.h"
#include "host/headless/headless_surface.h"
#include "host/headless/headless_window_system.h"
#include "host/launch.h"
#include "host/message_queue.h"
#include "host/printing.h"

namespace host {
namespace {

// Made on first use, so that static objects of the program may already use a service.
Services& Installed() {
  static Services services = DefaultServices();
  return services;
}

template <class T>
T* OrDefault(T* service, T* fallback) {
  return service ? service : fallback;
}

}  // namespace

Services DefaultServices() {
  Services services;
  services.dialogs = &GetHeadless();
  services.file_dialogs = &GetHeadlessFileDialogs();
  services.pen = &GetHeadlessPenTablet();
  services.windows = &GetHeadlessWindowSystem();
  services.surfaces = &GetHeadlessSurfaces();
  services.clock = &GetSystemClock();
  services.launcher = &GetDesktopLauncher();
  services.audio = &GetHeadlessAudio();
  services.fonts = &GetHeadlessFontLocator();
  services.printer = &GetHeadlessPrinter();
  return services;
}

// A null member goes back to its default, not to what was installed before: a set with just a
// clock returns the printer to the headless one. The members are assigned one by one without a
// lock, so no other thread may be using the getters meanwhile.
void InstallServices(const Services& services) {
  const Services defaults = DefaultServices();
  Services& installed = Installed();
  installed.dialogs = OrDefault(services.dialogs, defaults.dialogs);
  installed.file_dialogs = OrDefault(services.file_dialogs, defaults.file_dialogs);
  installed.pen = OrDefault(services.pen, defaults.pen);
  installed.windows = OrDefault(services.windows, defaults.windows);
  installed.surfaces = OrDefault(services.surfaces, defaults.surfaces);
  installed.clock = OrDefault(services.clock, defaults.clock);
  installed.launcher = OrDefault(services.launcher, defaults.launcher);
  installed.audio = OrDefault(services.audio, defaults.audio);
  installed.fonts = OrDefault(services.fonts, defaults.fonts);
  installed.printer = OrDefault(services.printer, defaults.printer);
  // Takes the installed pointer, not the argument's, so that a null window system still gives the
  // queue the default one.
  GetMessageQueue().SetEventSource(installed.windows);
}

// The reference is to the live set, so a later install shows through it.
const Services& GetServices() { return Installed(); }

Backend& GetBackend() { return *Installed().dialogs; }
FileDialogs& GetFileDialogs() { return *Installed().file_dialogs; }
PenTablet& GetPenTablet() { return *Installed().pen; }
WindowSystem& GetWindowSystem() { return *Installed().windows; }
SurfaceFactory& GetSurfaceFactory() { return *Installed().surfaces; }
Clock& GetClock() { return *Installed().clock; }
Launcher& GetLauncher() { return *Installed().launcher; }
AudioOutput& GetAudio() { return *Installed().audio; }
FontLocator& GetFontLocator() { return *Installed().fonts; }
Printer& GetPrinter() { return *Installed().printer; }

}  // namespace host
