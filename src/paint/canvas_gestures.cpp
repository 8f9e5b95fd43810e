// The presses on the canvas that do not paint: the view drag, the view tools, the colour sampler
// and the wheel.

#include "paint/canvas.h"
#include "paint/canvas_input.h"

gResult CCanvas::DragView(void* user, CWidget* widget, intptr_t* taken, CPoint*) {
  CCanvas* canvas = static_cast<CCanvas*>(user);
  return canvas ? canvas->RunDragView(widget, taken) : kResultSuccess;
}

gResult CCanvas::OnWheel(void* user, CWidget* widget, intptr_t* taken, CPoint*, int32_t, int32_t second) {
  CCanvas* canvas = static_cast<CCanvas*>(user);
  return canvas ? canvas->Wheel(widget, taken, second) : kResultSuccess;
}

gResult CCanvas::RunDragView(CWidget*, intptr_t*) { return kResultSuccess; }
gResult CCanvas::RunMoveTool(CCanvasTool*) { return kResultSuccess; }
gResult CCanvas::RunRotateTool(CCanvasTool*) { return kResultSuccess; }
gResult CCanvas::RunZoomTool(CCanvasTool*) { return kResultSuccess; }
gResult CCanvas::RunColourSampler() { return kResultSuccess; }
gResult CCanvas::Wheel(CWidget*, intptr_t*, int32_t) { return kResultSuccess; }
