// The canvas's compositing, export and resize slots. Until the compositor is built here, the
// slots answer 0 and InvalidateLayerRect keeps count of what it was asked to redo.

#include "paint/canvas.h"
#include "paint/layer_undo.h"

CLM3Renderer* CCanvas::GetRenderer() {
  CCanvasCore* core = GetCanvasCore();
  return core ? core->GetRenderer() : nullptr;
}

gResult CCanvas::InvalidateLayerRect(const CRect& rect, int32_t /*refresh*/) {
  const CRect grown(rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1);
  invalidated_ = invalidate_count_ == 0 ? grown : invalidated_.Union(grown);
  ++invalidate_count_;
  return kResultSuccess;
}

gResult CCanvas::RenderLayers(int32_t) { return kResultSuccess; }
gResult CCanvas::RenderLayerToImage(int32_t, CImage*, int32_t) { return kResultSuccess; }
gResult CCanvas::ExportImage(gCFRef*, int32_t) { return kResultSuccess; }
gResult CCanvas::RenderRegion(const CRect&) { return kResultSuccess; }

gResult CCanvas::MarkUndoRect(const CRect& rect, const CStrokeTarget* /*target*/) {
  if (IsOffScreen()) return kResultSuccess;
  CLayerUndo* undo = GetLayerUndo();
  return undo ? undo->MarkBlocks(rect.left, rect.top, rect.right, rect.bottom) : kResultSuccess;
}

gResult CCanvas::BeginStroke() { return kResultSuccess; }
gResult CCanvas::EndStroke() { return kResultSuccess; }
gResult CCanvas::StepZoom(int32_t) { return kResultSuccess; }
gResult CCanvas::OpenTransformPanel() { return kResultSuccess; }
