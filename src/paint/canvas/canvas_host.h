#pragma once
// CCanvasHost: what the canvas needs of the root of its widget (the main window's backdrop
// implements it; the tools' CToolHost adds their managers); a plain backdrop has none of its
// services.

#include <cstdint>

#include "paint/canvas/canvas_view.h"
#include "paint/canvas/stencil_constraint.h"
#include "paint/canvas/tool_head_overlay.h"
#include "platform/pen_input.h"

class CWidget;

class CCanvasHost {
 public:
  virtual ~CCanvasHost() = default;
  // The stencil constraint, or null while there is none.
  virtual CStencilConstraint* GetStencilConstraint() = 0;
  virtual CToolHeadOverlay* GetToolHeadOverlay() { return nullptr; }
  // The backdrop's animation: a press on the canvas only ends it.
  virtual int32_t IsAnimationMode() { return 0; }
  virtual void EndAnimationMode() {}
  // The cursor option that paints with the alternative cursor (41 instead of 34).
  virtual int32_t UsesAltPaintCursor() { return 0; }
  // Sets the cursor for the widget under the pointer.
  virtual void UpdateCursorFor(CWidget* /*widget*/) {}
  // Shows the view transform panel for the layer; nothing where there is none.
  virtual void ShowViewTransformPanel(int32_t /*layer*/) {}
  // A stroke's pen went down with guiding stencils on (they may move the position), and the
  // stroke's pen moved over the view: the stencils and the tool head's overlay hear of it
  // (nothing without them).
  virtual void StrokePenDown(CPenSample* /*sample*/) {}
  virtual void FollowPen(const CCanvasView& /*view*/, const CPenSample& /*sample*/, int32_t /*redraw*/) {}
};
