// The canvas end to end: the main window on the desktop backend, whose backdrop holds the canvas
// widget (id 5) at its origin, and the application's core with its tools, renderer and a 400 x 300
// painting of plain paper, the oil brush in the hand. A press on the canvas paints; a right drag
// moves the picture. Lines: READY <view left> <top> <right> <bottom> once the painting is shown,
// STROKES <n> and VIEW <left> <top> after each press. The window's close request ends the program
// with status 0.

#include <cstdio>

#include "app/backbone.h"
#include "app/project_info.h"
#include "foundation/command_messages.h"
#include "host/desktop.h"
#include "paint/canvas/canvas.h"
#include "paint/layers/layer.h"
#include "platform/app_win.h"
#include "platform/window_base.h"
#include "tools/tool_base.h"
#include "widgets/backdrop.h"
#include "widgets/widget.h"

namespace {

template <class... Values>
void Log(const char* format, Values... values) {
  std::printf(format, values...);
  std::printf("\n");
  std::fflush(stdout);
}

constexpr int32_t kWidth = 600;
constexpr int32_t kHeight = 450;

CGSBBackbone* gCore = nullptr;

class CCanvasTestBackdrop : public CBackdrop, public CCanvasHost {
 public:
  CStencilConstraint* GetStencilConstraint() override { return nullptr; }
  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override {
    if (id == MsgTogglePanes) Log("TOGGLE");
    return CBackdrop::HandleMessage(id, sender, data, set);
  }
  gResult DispatchLButtonDown(intptr_t* taken, CPoint* point) override {
    const gResult result = CBackdrop::DispatchLButtonDown(taken, point);
    Report();
    return result;
  }
  gResult DispatchRButtonDown(intptr_t* taken, CPoint* point) override {
    const gResult result = CBackdrop::DispatchRButtonDown(taken, point);
    Report();
    return result;
  }

 private:
  void Report() {
    ++presses_;
    Log("STROKES %d", presses_);
    if (CCanvas* canvas = gCore ? gCore->GetCanvas() : nullptr) {
      Log("VIEW %d %d", canvas->GetViewRect().left, canvas->GetViewRect().top);
      if (auto* layer = dynamic_cast<CLayer*>(canvas->GetLayer(0))) Log("TILES %d", layer->GetCellMap()->CountTiles());
    }
  }
  int32_t presses_ = 0;
};

class CCanvasTestApp : public CApp {
 public:
  ~CCanvasTestApp() override {
    gCCmdTarget::SetCoreTarget(nullptr);
    delete gCore;
    gCore = nullptr;
  }
  gResult Init() override { return kResultSuccess; }  // no resource file: the backdrop is built here
  gResult Start(const gCString&) override {
    auto* backdrop = new CCanvasTestBackdrop;
    backdrop->SetBackgroundColour(0xFF505860, 0);
    auto* widget = new CWidget();
    widget->SetId(CCanvas::kCanvasWidgetId);
    if (backdrop->AddChild(widget, 0) != kResultSuccess) return kResultOutOfMemory;
    widget->SetSize(kWidth, kHeight, 0);
    gCCmdTarget::SetBackdropTarget(backdrop);
    gResult result = CreateMainWindowSized(backdrop, -1, kWidth, kHeight, "Lumivor Canvas E2E", 1);
    if (result != kResultSuccess) return result;
    Activate();

    gCore = new CGSBBackbone();
    gCCmdTarget::SetCoreTarget(gCore);
    result = gCore->HandleMessage(MsgCoreStart, nullptr, 0, 1);
    if (result != kResultSuccess) return result;
    CProjectInfo info(400, 300, gCString(u"e2e"), gCString(), nullptr);
    result = gCore->HandleMessage(MsgNewCanvas, nullptr, PointerToMessageData(&info), 1);
    if (result != kResultSuccess) return result;
    result = gCore->HandleMessage(MsgSelectTool, nullptr, kToolOilPaint, 1);
    if (result != kResultSuccess) return result;
    gCore->HandleMessage(MsgRedrawCanvas, nullptr, 0, 1);
    backdrop->Refresh();
    const CRect view = gCore->GetCanvas()->GetViewRect();
    Log("READY %d %d %d %d", view.left, view.top, view.right, view.bottom);
    return kResultSuccess;
  }
};

CCanvasTestApp gApplication;

}  // namespace

int main(int argc, char** argv) {
  if (!host::InstallDesktopBackend()) {
    std::fprintf(stderr, "canvas_e2e_app: no display\n");
    return 1;
  }
  const int32_t code = WinMainBody(argc, argv);
  host::ShutdownDesktopBackend();
  return code;
}
