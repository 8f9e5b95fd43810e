#pragma once
// CGSBBackdrop: the root backdrop of the main window. Until it is built this holds only what the
// canvas and the tools reach on it: the stencil manager and the cursor manager, both stubs.

#include "paint/canvas.h"
#include "tools/cursor_manager.h"
#include "tools/stencil_manager.h"
#include "tools/tool_host.h"
#include "widgets/backdrop.h"

class CGSBBackdrop : public CBackdrop, public CToolHost {
 public:
  ~CGSBBackdrop() override = default;

  CStencilConstraint* GetStencilConstraint() override { return &stencils_; }
  CLM3FrisketManager* GetStencilManager() override { return &stencils_; }
  CLM2CursorManager* GetCursorManager() override { return &cursor_; }

 private:
  CLM3FrisketManager stencils_;
  CLM2CursorManager cursor_;
};
