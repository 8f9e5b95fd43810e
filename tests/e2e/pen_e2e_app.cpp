// The pen end to end: the application's main window on the desktop backend, whose root backdrop
// runs a stroke loop on the primary press, as the canvas does (flush, stroke flag, samples until
// the pen is up, flush), and writes a line for every sample that a new tablet packet gave.
// Lines: READY; STROKE BEGIN <client left> <client top> <tablet 0|1>; SAMPLE <kind> <x> <y>
// <pressure> <tilt> <angle> <from tablet> <inverted>; STROKE END <samples> <packets>.
// The test closes the window, which ends the program with status 0.

#include <unistd.h>

#include <cstdio>

#include "host/desktop.h"
#include "host/pen_tablet.h"
#include "platform/app_win.h"
#include "platform/pen_input.h"
#include "platform/window_base.h"
#include "widgets/backdrop.h"

namespace {

template <class... Values>
void Log(const char* format, Values... values) {
  std::printf(format, values...);
  std::printf("\n");
  std::fflush(stdout);
}

class CPenTestBackdrop : public CBackdrop {
 public:
  gResult OnAttach() override {
    Log("READY");
    return kResultSuccess;
  }
  gResult DispatchLButtonDown(intptr_t*, CPoint*) override {
    CPenInput* pen = GetPenInput();
    CWindowBase* window = GetMainWindow();
    if (!pen || !window) return kResultSuccess;
    const CPoint origin = window->GetClientOrigin();
    host::PenTablet& tablet = host::GetPenTablet();
    Log("STROKE BEGIN %d %d %d", origin.x, origin.y, pen->HasTablet() ? 1 : 0);
    pen->FlushInput();
    pen->SetStrokeActive(1);
    const uint32_t first = tablet.last_serial();
    uint32_t seen = first;
    int32_t samples = 0;
    while (pen->IsPenDown()) {
      CPenSample sample;
      const int32_t kind = pen->GetPenSample(sample);
      // A packet can arrive while the sample is read (reading the pointer takes pending events):
      // a sample without tablet data has not decoded it yet, the next one will.
      if (tablet.last_serial() == seen || !sample.from_tablet) {
        usleep(200);  // nothing new from the pen yet
        continue;
      }
      seen = tablet.last_serial();
      ++samples;
      Log("SAMPLE %d %.3f %.3f %.4f %.4f %.4f %d %d", kind, sample.x, sample.y, sample.pressure, sample.tilt,
          sample.angle, sample.from_tablet, gPenInverted);
    }
    pen->FlushInput();
    Log("STROKE END %d %u", samples, tablet.last_serial() - first);
    return kResultSuccess;
  }
};

class CPenTestApp : public CApp {
 public:
  gResult Init() override { return kResultSuccess; }  // no resource file: the window draws nothing
  gResult Start(const gCString&) override {
    auto* backdrop = new CPenTestBackdrop;
    if (!backdrop) return kResultOutOfMemory;
    const gResult result = CreateMainWindowSized(backdrop, -1, 400, 300, "Lumivor Pen E2E", 1);
    if (result == kResultSuccess) Activate();
    return result;
  }
};

CPenTestApp gApplication;

}  // namespace

int main(int argc, char** argv) {
  if (!host::InstallDesktopBackend()) {
    std::fprintf(stderr, "pen_e2e_app: no display\n");
    return 1;
  }
  const int32_t code = WinMainBody(argc, argv);
  host::ShutdownDesktopBackend();
  return code;
}
