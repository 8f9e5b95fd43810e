// lumivor: the program's entry point.
//   lumivor [--headless] [painting.ptg | -rm] [more files, left alone]
// --headless runs on the headless window system (no display; the window closes at once); the first
// other argument goes to the application's start. The end-to-end tests build this file into
// lumivor_e2e as well (LM_E2E_TEST_BACKDROP), where --e2e-test-backdrop shows their test backdrop.
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/root_backdrop.h"
#include "foundation/worker_pool.h"
#include "host/desktop.h"
#include "host/headless/headless_window_system.h"
#include "host/startup_timeline.h"
#include "platform/win_window.h"
#include "panes/install_panes.h"
#include "setup_panes/install_setup_panes.h"
#include "widgets/backdrop.h"

#ifdef LM_E2E_TEST_BACKDROP
// tests/e2e/test_backdrop.cpp: the test backdrop and its client size.
CBackdrop* NewTestBackdrop(int32_t* width, int32_t* height);
#endif

namespace {

// The application, with the two ways the program runs besides the desktop: headless, where the
// window closes at once as if the user had closed it, and the end-to-end tests' backdrop.
class CLumivorApp : public CGSBApp {
 public:
  // The window shows before the panes that start hidden are made.
  CLumivorApp() { SetHiddenPanesLate(true); }

  gResult Start(const gCString& command_line) override {
    const gResult result = test_backdrop ? StartTestBackdrop() : CGSBApp::Start(command_line);
    if (result != kResultSuccess) return result;
#ifdef LM_E2E_TEST_BACKDROP
    // The end-to-end tests' ruler, in the middle of the window until the stencil picker makes one.
    if (test_stencil) {
      if (CGSBBackdrop* root = CGSBBackdrop::GetMain()) {
        CWidget* place = root->GetStencilManager()->GetParentWidget();
        if (place) root->GetStencilManager()->CreateStencil(0, 1, 1, place->GetWidth() / 2, place->GetHeight() / 2);
      }
    }
#endif
    // Without a display nobody closes the window: the run ends as if the user had.
    if (headless) host::GetHeadlessWindowSystem().QueueClose(MainNativeWindow());
    return kResultSuccess;
  }

  bool headless = false;
  bool test_backdrop = false;
  bool test_stencil = false;

 private:
  gResult StartTestBackdrop() {
#ifdef LM_E2E_TEST_BACKDROP
    int32_t width = 0, height = 0;
    CBackdrop* backdrop = NewTestBackdrop(&width, &height);
    if (!backdrop) return kResultCreateObject;
    const gResult result = CreateMainWindowSized(backdrop, -1, width, height, "Lumivor", 1);
    if (result != kResultSuccess) return result;
    Activate();
    return kResultSuccess;
#else
    return kResultBadParameter;
#endif
  }
};

// The one application object, constructed before main like every static object.
CLumivorApp gApplication;

}  // namespace

int main(int argc, char** argv) {
  host::NoteStartupStage("main entered");
  // The composing threads, needed from the first painting on, start while the desktop does: the
  // pool waits for every thread to run once, which on a busy machine takes a while. They are
  // joined before static objects go.
  std::unique_ptr<CWorkerPool> workers;
  std::thread making_workers([&workers] { workers = std::make_unique<CWorkerPool>(CWorkerPool::WorkersForCores()); });
  std::vector<char*> args(argv, argv + (argc > 0 ? 1 : 0));
  // The desktop hands over every file chosen (the entry's "%F"): the first opens, the rest are left.
  bool have_document = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--headless") == 0) {
      gApplication.headless = true;
#ifdef LM_E2E_TEST_BACKDROP
    } else if (std::strcmp(argv[i], "--e2e-test-backdrop") == 0) {
      gApplication.test_backdrop = true;
    } else if (std::strcmp(argv[i], "--e2e-stencil") == 0) {
      gApplication.test_stencil = true;
#endif
    } else if (!have_document) {
      args.push_back(argv[i]);
      have_document = true;
    }
  }
  if (!gApplication.headless && !host::InstallDesktopBackend()) {
    making_workers.join();
    std::fprintf(stderr, "lumivor: no display can be opened (--headless runs without one)\n");
    return 1;
  }
  // Nobody holds a pointer over a headless window: it waits off the screen, so that the canvas
  // draws no cursor or tool head into the screens a headless run leaves.
  if (gApplication.headless) host::GetHeadlessWindowSystem().SetPointerPosition({-1, -1});
  host::NoteStartupStage("desktop set up");
  InstallPaneFactories();
  InstallSetupPaneFactories();
  making_workers.join();
  SetSharedWorkerPool(workers.get());
  host::NoteStartupStage("composing threads made");
  const int32_t code = WinMainBody(static_cast<int>(args.size()), args.data());
  SetSharedWorkerPool(nullptr);
  // The windows and the clipboard go while the window system still works, before static objects.
  host::ShutdownDesktopBackend();
  return code;
}
