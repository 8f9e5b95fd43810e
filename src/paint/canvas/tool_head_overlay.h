#pragma once
// CToolHeadOverlay: draws the virtual tool head over a drawn part of the canvas (the cursor manager
// implements it; the canvas finds it on the root of its widget), placed by the canvas's view.

#include "foundation/geometry.h"
#include "paint/canvas/canvas_view.h"

class CImage;

class CToolHeadOverlay {
 public:
  virtual ~CToolHeadOverlay() = default;
  virtual void DrawToolHead(const CCanvasView& view, CImage* target, const CRect& rect) = 0;
};
