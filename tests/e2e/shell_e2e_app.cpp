// The splash and the file dialogs end to end on the desktop backend. At start it shows the
// splash, then the main window; keys on the main window: 'c' closes the splash, 'o' runs the open
// dialog and 's' the save dialog over a list of text and Photoshop files (Photoshop preselected),
// starting in the folder given as the first argument. Lines: SPLASH <made 0|1> <x> <y> <w> <h>;
// READY; SPLASH CLOSED; OPEN <result> <path> <default type>; SAVE <result> <path> <type code>.
// The test closes the main window, which ends the program with status 0.

#include <cstdio>

#include "foundation/files/file_dialogs.h"
#include "foundation/files/file_type_list.h"
#include "host/desktop.h"
#include "platform/app_win.h"
#include "widgets/backdrop.h"
#include "widgets/splash_screen.h"

namespace {

template <class... Values>
void Log(const char* format, Values... values) {
  std::printf(format, values...);
  std::printf("\n");
  std::fflush(stdout);
}

gCString gFolder;

void FillList(gCFTypeList& list) {
  list.AddTypes({kFileTypeText, kFileTypePsd, kFileTypeLastIndex});
  list.SetDefaultType(kFileTypePsd);
}

class CShellTestBackdrop : public CBackdrop {
 public:
  gResult OnAttach() override {
    Log("READY");
    return kResultSuccess;
  }
  gResult DispatchKeyDown(intptr_t* taken, int32_t key) override {
    *taken = 1;
    if (key == 'c') {
      if (CSplashWindow* splash = GetSplashWindow()) splash->Destroy();
      Log("SPLASH CLOSED");
    } else if (key == 'o') {
      gCFTypeList list;
      FillList(list);
      gCFRef ref(gFolder);
      const gResult result = AskOpenFileRef(ref, &list);
      Log("OPEN %d %s %d", result, result == kResultSuccess ? ref.GetFullPath().GetAscii() : "-", list.GetDefaultType());
    } else if (key == 's') {
      gCFTypeList list;
      FillList(list);
      gCFRef ref(gFolder);
      const gResult result = AskSaveFileRef(ref, &list);
      Log("SAVE %d %s 0x%08x", result, result == kResultSuccess ? ref.GetFullPath().GetAscii() : "-", ref.GetType());
    }
    return kResultSuccess;
  }
};

class CShellTestApp : public CApp {
 public:
  gResult Init() override { return kResultSuccess; }  // no resource file: the windows draw nothing
  gResult Start(const gCString&) override {
    auto* content = new CWidget;
    content->GetLayout()->xsiz = 240;
    content->GetLayout()->ysiz = 160;
    content->GetLayout()->xcnt = content->GetLayout()->ycnt = 1;
    CSplashScreen* splash = CreateSplashScreen(content, "Lumivor Splash", nullptr, 1, 1);
    if (splash) {
      const CPoint origin = splash->GetSplashWindow()->GetClientOrigin();
      Log("SPLASH 1 %d %d %d %d", origin.x, origin.y, splash->GetWidth(), splash->GetHeight());
    } else {
      delete content;
      Log("SPLASH 0");
    }
    auto* backdrop = new CShellTestBackdrop;
    if (!backdrop) return kResultOutOfMemory;
    const gResult result = CreateMainWindowSized(backdrop, -1, 400, 300, "Lumivor Shell E2E", 1);
    if (result == kResultSuccess) Activate();
    return result;
  }
};

CShellTestApp gApplication;

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) gFolder.SetAscii(argv[1]);
  if (!host::InstallDesktopBackend()) {
    std::fprintf(stderr, "shell_e2e_app: no display\n");
    return 1;
  }
  char* program[] = {argv[0]};
  const int32_t code = WinMainBody(1, program);
  host::ShutdownDesktopBackend();
  return code;
}
