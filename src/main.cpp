// lumivor: the program's entry point.
//   lumivor [--headless] [files...]
// --headless runs on the headless window system (no display; the window closes at once); every
// other argument goes to the application's start. The end-to-end tests build this file into
// lumivor_e2e as well (LM_E2E_TEST_BACKDROP), where --e2e-test-backdrop shows their test backdrop.
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/app_win.h"
#include "host/desktop.h"
#include "host/headless/headless_window_system.h"
#include "platform/win_window.h"
#include "widgets/backdrop.h"

#ifdef LM_E2E_TEST_BACKDROP
// tests/e2e/test_backdrop.cpp: the test backdrop and its client size.
CBackdrop* NewTestBackdrop(int32_t* width, int32_t* height);
#endif

namespace {

// The application until its core exists: a main window showing the root backdrop of the
// resource file's "Lumivor" record, sized and titled by it.
class CLumivorApp : public CApp {
 public:
  gResult Start(const gCString&) override {
    int32_t width = 0, height = 0;
    CBackdrop* backdrop = NewBackdrop(&width, &height);
    if (!backdrop) return kResultCreateObject;
    const gResult result = CreateMainWindowSized(backdrop, -1, width, height, width ? "Lumivor" : nullptr, 1);
    if (result != kResultSuccess) return result;
    // The first picture; the end-to-end test backdrop draws its own.
    if (!test_backdrop) backdrop->Refresh();
    // Without a display nobody closes the window: the run ends as if the user had.
    if (headless) host::GetHeadlessWindowSystem().QueueClose(MainNativeWindow());
    Activate();
    return kResultSuccess;
  }

  bool headless = false;
  bool test_backdrop = false;

 private:
  CBackdrop* NewBackdrop(int32_t* width, int32_t* height) {
#ifdef LM_E2E_TEST_BACKDROP
    if (test_backdrop) return NewTestBackdrop(width, height);
#endif
    (void)width;
    (void)height;
    // A failed load has said why already.
    return CBackdrop::NewFromResName(gCString(u"Lumivor"), nullptr, nullptr);
  }
};

// The one application object, constructed before main like every static object.
CLumivorApp gApplication;

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + (argc > 0 ? 1 : 0));
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--headless") == 0) {
      gApplication.headless = true;
#ifdef LM_E2E_TEST_BACKDROP
    } else if (std::strcmp(argv[i], "--e2e-test-backdrop") == 0) {
      gApplication.test_backdrop = true;
#endif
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
