#pragma once
// What the targets above the paint engine share: the headless host with a manual clock, an
// application with the program's string tables (the readers compare header texts with them) and,
// for the project file, a started core with a canvas inside a backdrop, made once per process.

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "app/backbone.h"
#include "foundation/command_messages.h"
#include "foundation/files/file_ref.h"
#include "host/clock.h"
#include "host/headless/headless_services.h"
#include "host/text_convert.h"
#include "imaging/codecs/codecs.h"
#include "paint/canvas/canvas.h"
#include "platform/app_base.h"
#include "widgets/backdrop.h"
#include "widgets/widget.h"

namespace lmfuzz {

class FuzzApp : public CAppBase {
 public:
  gResult ShowMessageBox(gResult, const gCString&) override { return kResultSuccess; }
};

// The application, its string tables loaded; aborts when the program's Resources/ is missing.
inline FuzzApp& App() {
  static FuzzApp* app = [] {
    static host::ManualClock clock;
    host::InstallServices(host::HeadlessTestServices(&clock));
    host::ResetHeadlessServices();
    InstallImageCodecs();
    auto* made = new FuzzApp();
    if (made->Init() != kResultSuccess) {
      std::fprintf(stderr, "fuzz: the application does not start (no Resources/ beside the target?)\n");
      std::abort();
    }
    return made;
  }();
  return *app;
}

// A backdrop holding the canvas widget, and the core started with a canvas of 64 x 48.
struct Painting {
  CBackdrop backdrop;
  CWidget* widget = new CWidget();
  CGSBBackbone core;
  Painting() {
    App();
    backdrop.SetSize(320, 240, 0);
    widget->SetId(CCanvas::kCanvasWidgetId);
    backdrop.AddChild(widget, 0);
    widget->SetSize(320, 240, 0);
    gCCmdTarget::SetBackdropTarget(&backdrop);
    gCCmdTarget::SetCoreTarget(&core);
    core.HandleMessage(MsgCoreStart, nullptr, 0, 1);
    CProjectInfo info(64, 48, gCString(u"Untitled"), gCString(), nullptr);
    if (core.HandleMessage(MsgNewCanvas, nullptr, PointerToMessageData(&info), 1) != kResultSuccess) std::abort();
  }
};

// A file of this process's own in the shared-memory folder (or /tmp), for readers that open paths.
inline const std::string& ScratchPath(const char* extension) {
  static const std::string path = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/lmfuzz-" +
                                  std::to_string(getpid()) + extension;
  return path;
}
inline bool WriteScratch(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}
inline gCFRef RefTo(const std::string& path) { return gCFRef(gCString(host::ToUtf16(path).c_str())); }

}  // namespace lmfuzz
