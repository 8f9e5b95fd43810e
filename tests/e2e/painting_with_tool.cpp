// Writes a painting whose current tool is the one asked for, for the end-to-end tests to open in
// the program (no key or picker chooses these tools yet): the core runs headless, opens the given
// painting or makes a new one of plain paper, selects the tool as the menu bar does
// (MsgSelectTool), sets its size control and the paint colour, and saves.
// Usage: painting_with_tool <tool id> <size control> <colour RRGGBB> <out.ptg> [<in.ptg>]
// Status 0 when the painting is written; 2 on bad arguments; 1 when the core refuses a step.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/backbone.h"
#include "app/project_info.h"
#include "foundation/command_messages.h"
#include "foundation/files/file_ref.h"
#include "imaging/codecs/codecs.h"
#include "paint/canvas/canvas.h"
#include "platform/app_base.h"
#include "support/test_host.h"
#include "tools/tool_base.h"
#include "widgets/backdrop.h"
#include "widgets/widget.h"

namespace {

// Message boxes go to stderr: nobody is there to close them.
class QuietApp : public CAppBase {
 public:
  gResult ShowMessageBox(gResult code, const gCString& text) override {
    std::fprintf(stderr, "painting_with_tool: message %d: %s\n", static_cast<int>(code), text.GetAscii());
    return kResultSuccess;
  }
};

// The root backdrop the core sends to: it takes every message.
class SilentBackdrop : public CBackdrop {
 public:
  gResult HandleMessage(uint32_t, gCCmdTarget*, int64_t, int32_t) override { return kResultSuccess; }
};

gCFRef PathRef(const char* path) {
  gCString text;
  text.SetAscii(path);
  return gCFRef(text);
}

int Fail(const char* step, gResult r) {
  std::fprintf(stderr, "painting_with_tool: %s failed (%d)\n", step, static_cast<int>(r));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: painting_with_tool <tool id> <size> <colour RRGGBB> <out.ptg> [<in.ptg>]\n");
    return 2;
  }
  char* end = nullptr;
  const long id = std::strtol(argv[1], &end, 10);
  if (*end || id < kToolOilPaint || id > kToolRoller) return 2;
  const float size = std::strtof(argv[2], &end);
  if (*end) return 2;
  const unsigned long colour = std::strtoul(argv[3], &end, 16);
  if (*end || colour > 0xFFFFFFul) return 2;

  lmtest::ResetTestHost();
  InstallImageCodecs();
  QuietApp app;
  if (gResult r = app.Init(); r != kResultSuccess) return Fail("the application", r);
  SilentBackdrop backdrop;
  backdrop.SetSize(1000, 750, 0);
  CWidget* widget = new CWidget();
  widget->SetId(CCanvas::kCanvasWidgetId);
  backdrop.AddChild(widget, 0);
  widget->SetSize(1000, 750, 0);
  gCCmdTarget::SetBackdropTarget(&backdrop);
  int status = 0;
  {
    CGSBBackbone core;
    gCCmdTarget::SetCoreTarget(&core);
    auto send = [&core](uint32_t message, int64_t data) { return core.HandleMessage(message, nullptr, data, 1); };
    gResult r = send(MsgCoreStart, 0);
    if (r != kResultSuccess) status = Fail("the core's start", r);
    if (!status && argc == 6) {
      CProjectInfo in;
      in.name = gCString(u"Painting");
      in.file_ref = PathRef(argv[5]);
      if ((r = send(MsgOpenProject, PointerToMessageData(&in))) != kResultSuccess) status = Fail("opening", r);
    } else if (!status) {
      CProjectInfo info(1000, 750, gCString(u"Painting"), gCString(), nullptr);
      if ((r = send(MsgNewCanvas, PointerToMessageData(&info))) != kResultSuccess) status = Fail("the new painting", r);
    }
    if (!status && (r = send(MsgSelectTool, id)) != kResultSuccess) status = Fail("selecting the tool", r);
    if (!status && !core.GetCurrentTool()) status = Fail("selecting the tool", kResultReadWrite);
    if (!status) {
      core.GetCurrentTool()->SetSize(size);
      uint32_t argb = 0xFF000000u | static_cast<uint32_t>(colour);
      if ((r = send(MsgColourChanged, argb)) != kResultSuccess) status = Fail("the colour", r);
    }
    if (!status) {
      CProjectInfo out;
      out.name = gCString(u"Painting");
      out.file_ref = PathRef(argv[4]);
      if ((r = send(MsgSaveProject, PointerToMessageData(&out))) != kResultSuccess) status = Fail("saving", r);
    }
    gCCmdTarget::SetCoreTarget(nullptr);
  }
  gCCmdTarget::SetBackdropTarget(nullptr);
  return status;
}
