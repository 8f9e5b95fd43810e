#pragma once
// CCanvasStrokeSurface: the stroke surface of a canvas. Made at pen down with the undo recorder the
// stroke's cells are kept for (null: none), it resolves once what else a stroke reaches behind the
// canvas (the renderer, the root of the canvas's widget, the core's colour) and locks the cells,
// the grain and the mask for the stroke's length. The preview canvas and the stroke harness make
// theirs the same way.

#include <cstdint>
#include <memory>

#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "paint/cells/paint_cell_nav.h"
#include "paint/cells/undo_blocks.h"
#include "paint/stroke_surface.h"

class CCanvas;
class CCanvasCore;
class CCanvasHost;
class CLayerUndo;
class CLM3Renderer;
class CPaintCellMap;

// What a stroke paints on: the target cells, optionally a second layer's cells and the mask, the
// grain with its depth (x 512) and step (16.16).
struct CStrokeCells {
  CPaintCellMap* cells = nullptr;
  CPaintCellMap* aux_cells = nullptr;
  CImage8* grain = nullptr;
  CImage8* stencil_mask = nullptr;
  int32_t grain_depth = 0;
  int32_t grain_step = 0x10000;
};

class CCanvasStrokeSurface : public CStrokeSurface {
 public:
  CCanvasStrokeSurface(CCanvas* canvas, CLayerUndo* undo);
  CCanvasStrokeSurface(const CCanvasStrokeSurface&) = delete;
  CCanvasStrokeSurface& operator=(const CCanvasStrokeSurface&) = delete;
  ~CCanvasStrokeSurface() override = default;

  // Locks what the stroke paints on and starts the canvas's dirty rows afresh: 0, or 5 when the
  // grain or the mask cannot be locked (the surface then has no cells).
  gResult Open(const CStrokeCells& cells);

  float Zoom() const override;
  int32_t IsOffScreen() const override;
  int32_t StencilsOn() const override;
  int32_t GuidesOn() const override;
  gResult MarkUndo(const CRect& rect) override;
  void MarkDirty(const CRect& rect) override;
  gResult Present(const CRect& rect) override;
  gResult Constrain(CArrayT<CPointF>* points, const CPenSample& sample) override;
  void PenDown(CPenSample* sample) override;
  void FollowPen(const CPenSample& sample, int32_t redraw) override;
  uint32_t PaintColour() const override;
  float PaintValue() const override;

  CCanvas* GetCanvas() const { return canvas_; }

 private:
  CCanvas* canvas_;
  CLayerUndo* undo_;
  CLM3Renderer* renderer_;
  CCanvasHost* host_;
  CCanvasCore* core_;
  std::unique_ptr<CPaintCellNav> cells_nav_;
  std::unique_ptr<CPaintCellNav> aux_nav_;
  std::unique_ptr<CImNav8> grain_nav_;
  std::unique_ptr<CImNav8> mask_nav_;
  // The blocks the stroke's undo record holds already, and a navigator of its own over the target
  // cells to copy them with (the tool's navigator keeps its tile).
  CUndoBlocks undo_blocks_;
  std::unique_ptr<CPaintCellNav> undo_nav_;
};
