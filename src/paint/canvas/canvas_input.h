#pragma once
// What the canvas's pointer code shares between the stroke loop (canvas_input.cpp) and the
// gestures (canvas_gestures.cpp): the main window's backdrop, the pen input, the capture, the
// mouse pressure response and the grain step.

#include <cstdint>

#include "paint/canvas/canvas.h"

class CBackdrop;
class CPenInput;

// The main window's root backdrop; else the widget's root; else the backdrop target.
CBackdrop* CanvasMainBackdrop(const CWidget* widget);
CCanvasHost* CanvasHostOf(CBackdrop* backdrop);
// The application's pen input, or a mouse-only one while there is none.
CPenInput* CanvasPenInput();

// Pointer events go to the backdrop's window while it lives (nothing without a window).
class CaptureGuard {
 public:
  explicit CaptureGuard(CBackdrop* backdrop);
  CaptureGuard(const CaptureGuard&) = delete;
  CaptureGuard& operator=(const CaptureGuard&) = delete;
  ~CaptureGuard() { Release(); }
  void Release();

 private:
  bool captured_ = false;
};

// The pressure of a mouse sample from the curved shared pen pressure `p`: the oil brush (4900)
// and the pencil (4901) have curves of their own; other tools lift the first sample less.
float MousePressureResponse(int32_t tool_id, float p, bool first);
// The 16.16 step through the grain image per canvas cell for a layer's grain scale control:
// 2 cells per cell at 0, 1 at 0.5, a quarter at 1.
int32_t GrainStepForScale(float control);
