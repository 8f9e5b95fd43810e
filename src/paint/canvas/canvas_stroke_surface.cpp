/*
 * Connects a painting tool's stroke to its canvas. The constructor gathers the canvas size,
 * renderer, host and core; Open then locks the grain and mask and sets up the cell navigators, and
 * must succeed before anything is painted. During the stroke, undo marks go to the block map,
 * dirty marks gather in the canvas's rows, and Present hands an area to the canvas and empties
 * those rows for the next step.
 */
#include "paint/canvas/canvas_stroke_surface.h"

#include "paint/canvas/canvas.h"
#include "paint/canvas/canvas_core.h"
#include "paint/canvas/canvas_host.h"
#include "paint/layers/layer_undo.h"

namespace {

// The core's colour and paint value while there is no core.
constexpr uint32_t kNoCoreColour = 0xFF6060FFu;

}  // namespace

CCanvasStrokeSurface::CCanvasStrokeSurface(CCanvas* canvas, CLayerUndo* undo)
    : canvas_(canvas),
      undo_(undo),
      renderer_(canvas->GetRenderer()),
      host_(canvas->FindHost()),
      core_(GetCanvasCore()) {
  width_ = canvas->GetWidth();
  height_ = canvas->GetHeight();
}

gResult CCanvasStrokeSurface::Open(const CStrokeCells& cells) {
  // The pointers the tool paints through are cleared first and set only after the locks succeed,
  // so a failed Open leaves none of them set. They borrow from the unique_ptrs, which must outlive
  // their use.
  cells_ = aux_cells_ = nullptr;
  grain_ = stencil_mask_ = nullptr;
  grain_nav_ = std::make_unique<CImNav8>(cells.grain);
  if (!grain_nav_->IsLocked()) return kResultOutOfMemory;
  if (cells.stencil_mask) {
    mask_nav_ = std::make_unique<CImNav8>(cells.stencil_mask);
    if (!mask_nav_->IsLocked()) return kResultOutOfMemory;
  }
  cells_nav_ = std::make_unique<CPaintCellNav>(cells.cells, nullptr);
  if (cells.aux_cells) aux_nav_ = std::make_unique<CPaintCellNav>(cells.aux_cells, nullptr);
  cells_ = cells_nav_.get();
  aux_cells_ = aux_nav_.get();
  grain_ = grain_nav_.get();
  stencil_mask_ = mask_nav_.get();
  grain_depth_ = cells.grain_depth;
  grain_step_ = cells.grain_step;
  // Without room for the map the stroke keeps no undo blocks; it still paints.
  if (undo_) {
    undo_nav_ = std::make_unique<CPaintCellNav>(cells.cells, nullptr);
    undo_blocks_.Reset(width_, height_);
  }
  canvas_->ClearDirtyRows();
  return kResultSuccess;
}

float CCanvasStrokeSurface::Zoom() const { return canvas_->GetZoom(); }

int32_t CCanvasStrokeSurface::IsOffScreen() const { return canvas_->IsOffScreen(); }

int32_t CCanvasStrokeSurface::StencilsOn() const { return canvas_->GetStencilsOn(); }

int32_t CCanvasStrokeSurface::GuidesOn() const { return canvas_->GetEdgeMaskHasContent(); }

gResult CCanvasStrokeSurface::MarkUndo(const CRect& rect) {
  // Without a recorder there is no undo navigator, and marking succeeds without doing anything.
  return undo_nav_ ? undo_blocks_.Mark(rect, undo_nav_.get(), undo_) : kResultSuccess;
}

void CCanvasStrokeSurface::MarkDirty(const CRect& rect) { canvas_->MarkDirtyRect(rect); }

gResult CCanvasStrokeSurface::Present(const CRect& rect) {
  const gResult result = canvas_->InvalidateLayerRect(rect, 1, renderer_);
  // Cleared only after the invalidation, and whatever its result, so the next marks start from
  // empty rows.
  canvas_->ClearDirtyRows();
  return result;
}

gResult CCanvasStrokeSurface::Constrain(CArrayT<CPointF>* points, const CPenSample& sample) {
  return canvas_->ConstrainToStencils(points, sample, host_);
}

void CCanvasStrokeSurface::PenDown(CPenSample* sample) {
  if (host_) host_->StrokePenDown(sample);
}

void CCanvasStrokeSurface::FollowPen(const CPenSample& sample, int32_t redraw) {
  if (host_) host_->FollowPen(*canvas_, sample, redraw);
}

uint32_t CCanvasStrokeSurface::PaintColour() const {
  uint32_t colour = kNoCoreColour;
  if (core_) core_->GetColour(&colour);
  return colour;
}

float CCanvasStrokeSurface::PaintValue() const { return core_ ? core_->GetPaintValue() : 0.0f; }
