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

  // The canvas's questions: the animation mode (a press on the canvas ends it) and the cursor.
  int32_t IsAnimationMode() override { return animation_mode_; }
  void SetAnimationMode(int32_t on) { animation_mode_ = on; }
  // Clears the mode and redraws the whole window.
  void EndAnimationMode() override {
    animation_mode_ = 0;
    InvalidateFrame(1);
  }
  int32_t UsesAltPaintCursor() override { return cursor_.GetAltPaintCursor(); }
  void UpdateCursorFor(CWidget* widget) override { cursor_.UpdateCursor(widget); }

 private:
  CLM3FrisketManager stencils_;
  CLM2CursorManager cursor_;
  int32_t animation_mode_ = 0;
};
