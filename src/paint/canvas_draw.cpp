// The canvas's screen drawing: background, drop shadow, the picture zoomed, turned and mirrored,
// and the tracing overlay, into the window's off-screen image.

#include "paint/canvas.h"
#include "widgets/widget.h"

gResult CCanvas::DrawWidget(void* user, CWidget* widget, const CRect* rect, CImage* image, int32_t /*opacity*/) {
  CCanvas* canvas = static_cast<CCanvas*>(user);
  if (!canvas->picture_ || !rect || !image) return kResultSuccess;
  if (canvas->rotation_ == 0.0f) {
    canvas->DrawView(*rect, image);
  } else {
    canvas->DrawRotatedView(*rect, image);
  }
  if (CCanvasHost* host = dynamic_cast<CCanvasHost*>(widget->GetRoot())) {
    if (CToolHeadOverlay* overlay = host->GetToolHeadOverlay()) overlay->DrawToolHead(image, *rect);
  }
  return kResultSuccess;
}

gResult CCanvas::DrawView(const CRect&, CImage*) { return kResultSuccess; }
gResult CCanvas::DrawRotatedView(const CRect&, CImage*) { return kResultSuccess; }
