#pragma once
// The stencils' test root: a backdrop with the canvas widget and the stencil place at its origin
// (as the main window's children 5 and 7), its edge mask, the stencil manager, a harness canvas
// with its stencil mask and a core that records what it is sent and answers the tool, unit and
// resolution queries. The pop-up menu and the prompt are recorded, not opened.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/command_messages.h"
#include "stroke_harness.h"
#include "support/test_host.h"
#include "tools/frisket_widget.h"
#include "tools/stencil_manager.h"
#include "tools/tool_host.h"
#include "widgets/backdrop.h"

namespace stencil_test {

class StencilCore : public harness::FakeCore {
 public:
  gResult HandleMessage(uint32_t id, gCCmdTarget*, int64_t data, int32_t set) override {
    sent.push_back(id);
    if (id == MsgUndoRecordStencil) recorded.push_back(MessageDataToPointer<CFrisketWidget>(data));
    if (!set && id == MsgGetToolId && data) *MessageDataToPointer<int32_t>(data) = tool;
    if (!set && id == MsgUnit && data) *MessageDataToPointer<int32_t>(data) = unit;
    if (!set && id == MsgResolution && data) *MessageDataToPointer<float>(data) = resolution;
    // The manager acts on the commands the core passes on, as the main core does.
    if (set && forward && (id == MsgDeleteStencil || id == MsgStencilMode || id == MsgStencilChanged ||
                           id == MsgResetStencilPivot)) {
      return forward->HandleMessage(id, nullptr, data, set);
    }
    return kResultSuccess;
  }
  int32_t Count(uint32_t id) const {
    int32_t n = 0;
    for (uint32_t s : sent) n += s == id;
    return n;
  }
  std::vector<uint32_t> sent;
  std::vector<CFrisketWidget*> recorded;
  int32_t tool = 4901;
  int32_t unit = 0;
  float resolution = 75.0f;
  gCCmdTarget* forward = nullptr;
};

class StencilRoot : public CBackdrop, public CToolHost, public CStencilRoot {
 public:
  StencilRoot(int32_t width, int32_t height) : edge_mask(width, height) {
    SetSize(width, height, 0);
    for (CWidget** child : {&canvas_widget, &place}) {
      *child = new CWidget();
      (*child)->SetSize(width, height, 0);
      AddChild(*child, 0);
    }
    CImNav8(&edge_mask).Fill(0);
    manager.SetRoot(this);
    manager.SetParentWidget(place);
  }
  CStencilConstraint* GetStencilConstraint() override { return &manager; }
  CLM3FrisketManager* GetStencilManager() override { return &manager; }
  CLM2CursorManager* GetCursorManager() override { return nullptr; }
  CImage8* GetEdgeMask() const override { return const_cast<CImage8*>(&edge_mask); }
  gResult OpenMenu(int32_t list, CPoint point, gCCmdTarget* owner, const int32_t* disabled, const int32_t* checked) override {
    menus.push_back({list, point, owner, Ids(disabled), Ids(checked)});
    return kResultResourceNotFound;
  }
  gResult OpenStringPrompt(CPoint point, uint32_t title, const gCString& text, gCCmdTarget* owner) override {
    prompts.push_back({point, title, text.GetAscii(), owner});
    return kResultResourceNotFound;
  }
  static std::vector<int32_t> Ids(const int32_t* list) {
    std::vector<int32_t> ids;
    for (const int32_t* v = list; v && *v; ++v) ids.push_back(*v);
    return ids;
  }

  struct MenuCall {
    int32_t list;
    CPoint point;
    gCCmdTarget* owner;
    std::vector<int32_t> disabled, checked;
  };
  struct PromptCall {
    CPoint point;
    uint32_t title;
    std::string text;
    gCCmdTarget* owner;
  };
  CWidget* canvas_widget = nullptr;
  CWidget* place = nullptr;
  CImage8 edge_mask;
  std::vector<MenuCall> menus;
  std::vector<PromptCall> prompts;
  // Last, so that it goes first, as the backdrop's own manager does before the widget tree.
  CLM3FrisketManager manager;
};

// A root of `width` x `height` view pixels over a canvas of `cells` x `cells_h` cells at the zoom.
class StencilTest : public lmtest::HeadlessTest {
 protected:
  void Build(int32_t width = 400, int32_t height = 300, int32_t cells = 300, int32_t cells_h = 200, float zoom = 1.0f) {
    Release();
    gCCmdTarget::SetCoreTarget(&core);
    gCCmdTarget::SetBackdropTarget(nullptr);
    root = std::make_unique<StencilRoot>(width, height);
    harness::CanvasOptions options;
    options.width = cells;
    options.height = cells_h;
    options.stencil_mask = true;
    canvas = std::make_unique<harness::StrokeCanvas>(options);
    canvas->canvas.SetWidget(root->canvas_widget);
    canvas->canvas.SetZoom(zoom);
    root->manager.HandleMessage(MsgSetCanvas, nullptr, PointerToMessageData(&canvas->canvas), 1);
    core.forward = &root->manager;
  }
  void Release() {
    if (canvas) canvas->canvas.SetWidget(nullptr);
    root.reset();
    canvas.reset();
  }
  void TearDown() override {
    Release();
    gCCmdTarget::SetCoreTarget(nullptr);
    lmtest::HeadlessTest::TearDown();
  }
  CLM3FrisketManager& manager() { return root->manager; }
  // A ruler made as MsgEnsureStencil makes one, then placed at `position` (cells from the centre).
  CFrisketWidget* Ruler(CPointF position, int32_t mode = 1) {
    CFrisketWidget* s = manager().CreateStencil(0, 1, mode, -1, -1);
    if (!s) return nullptr;
    Place(s, position);
    return s;
  }
  void Place(CFrisketWidget* s, CPointF position) {
    const CRect outline = s->GetOutlineRect();
    const CRect frame = s->GetFrame();
    s->SetPosition(position);
    s->UpdateLayout(0);
    manager().RebuildForMode(s->GetMode(), s->GetOutlineRect(), outline, s->GetFrame(), frame);
  }
  uint8_t PaintMask(int32_t x, int32_t y) { return CImNav8(canvas->canvas.GetStencilMask()).Row(y)[x]; }
  uint8_t EdgeMask(int32_t x, int32_t y) { return CImNav8(&root->edge_mask).Row(y)[x]; }

  StencilCore core;
  std::unique_ptr<harness::StrokeCanvas> canvas;
  std::unique_ptr<StencilRoot> root;
};

}  // namespace stencil_test
