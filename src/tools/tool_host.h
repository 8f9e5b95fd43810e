#pragma once
// CToolHost: what the tools reach on the root of the canvas's widget (the root backdrop
// implements it): the stencil manager and the cursor manager, either null while absent. A stroke's
// pen-down notice goes to the stencils and its pen moves to the cursor.

#include "paint/canvas/canvas_host.h"
#include "tools/cursor_manager.h"
#include "tools/stencil_manager.h"

class CToolHost : public CCanvasHost {
 public:
  ~CToolHost() override = default;
  virtual CLM3FrisketManager* GetStencilManager() = 0;
  virtual CLM2CursorManager* GetCursorManager() = 0;

  void StrokePenDown(CPenSample* sample) override {
    if (CLM3FrisketManager* stencils = GetStencilManager()) stencils->OnPenDown(sample);
  }
  void FollowPen(const CCanvasView& view, const CPenSample& sample, int32_t redraw) override {
    if (CLM2CursorManager* cursor = GetCursorManager()) cursor->UpdateCursor(view, sample, redraw);
  }
};
