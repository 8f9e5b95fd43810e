// lumivor: the program's entry point.
//   lumivor [--headless] [--e2e-test-backdrop] [files...]
// --headless runs on the headless window system (no display; the window closes at once) and
// --e2e-test-backdrop shows the end-to-end test's backdrop; every other argument goes to the
// application's start.
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/app_win.h"
#include "host/desktop.h"
#include "host/headless/headless_window_system.h"
#include "platform/test_backdrop.h"
#include "platform/win_window.h"
#include "widgets/backdrop.h"

namespace {

constexpr int32_t kWindowWidth = 800, kWindowHeight = 600;

// The application until its core exists: a main window showing the root backdrop, which draws
// nothing yet.
class CLumivorApp : public CApp {
 public:
  gResult Start(const gCString&) override {
    CBackdrop* backdrop = test_backdrop ? new CTestBackdrop : new CBackdrop;
    if (!backdrop) return kResultOutOfMemory;
    const int32_t width = test_backdrop ? kTestBackdropWidth : kWindowWidth;
    const int32_t height = test_backdrop ? kTestBackdropHeight : kWindowHeight;
    const gResult result = CreateMainWindowSized(backdrop, -1, width, height, "Lumivor", 1);
    if (result != kResultSuccess) return result;
    // Without a display nobody closes the window: the run ends as if the user had.
    if (headless) host::GetHeadlessWindowSystem().QueueClose(MainNativeWindow());
    Activate();
    return kResultSuccess;
  }

  bool headless = false;
  bool test_backdrop = false;
};

// The one application object, constructed before main like every static object.
CLumivorApp gApplication;

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + (argc > 0 ? 1 : 0));
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--headless") == 0) {
      gApplication.headless = true;
    } else if (std::strcmp(argv[i], "--e2e-test-backdrop") == 0) {
      gApplication.test_backdrop = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  if (!gApplication.headless && !host::InstallDesktopBackend()) {
    std::fprintf(stderr, "lumivor: no display can be opened (--headless runs without one)\n");
    return 1;
  }
  const int32_t code = WinMainBody(static_cast<int>(args.size()), args.data());
  // The windows and the clipboard go while the window system still works, before static objects.
  host::ShutdownDesktopBackend();
  return code;
}
