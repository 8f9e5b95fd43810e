#pragma once
// CCanvasView: what the tool head's overlay and the cursor read of the canvas's view outside a
// stroke (the canvas implements it; canvas_view.cpp): the zoom, the turn and the mirrorings, the
// mapping between canvas points and the main window, and the lights that shade paint relief.

#include <cstdint>

#include "foundation/geometry.h"

class CCanvasTool;
struct CLightRecord;
class CWidget;

class CCanvasView {
 public:
  virtual ~CCanvasView() = default;
  // Screen pixels per cell.
  virtual float Zoom() const = 0;
  // The view's turn in whole turns, and whether it is mirrored left to right and top to bottom.
  virtual float Turns() const = 0;
  virtual int32_t FlipsH() const = 0;
  virtual int32_t FlipsV() const = 0;
  // A canvas point in the coordinates of the window's root widget, and back.
  virtual CPointF CanvasToWindow(CPointF point) const = 0;
  virtual CPointF WindowToCanvas(CPointF point) const = 0;
  // The renderer's lights (none without a renderer) and whether relief is lit.
  virtual int32_t LightCount() const = 0;
  virtual const CLightRecord* Light(int32_t index) const = 0;
  virtual int32_t ReliefLit() const = 0;
  // The canvas's widget; the tool at the pointer (the other end's while the pen is turned over);
  // whether the view is being dragged. Null and 0 when there are none.
  virtual CWidget* ViewWidget() const = 0;
  virtual CCanvasTool* PointerTool() const = 0;
  virtual int32_t IsViewDragging() const = 0;
};

// The view of the canvas a MsgSetCanvas message carries; null for none.
CCanvasView* CanvasViewFromMessage(int64_t data);
