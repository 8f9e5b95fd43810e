#pragma once
// CStrokeSurface: everything a tool touches during one stroke, handed to every stroke call. It
// holds the cells the stroke paints, a second layer's cells, the paper grain and the stencil mask,
// and answers for the canvas behind them: the zoom, the undo record of the cells about to change,
// the dirty rows, the showing of what changed, the stencils' constraint of pen moves, the cursor
// and the core's paint colour. The canvas builds one at pen down (canvas_stroke_surface.h) with its
// services resolved once; the tool never learns what lies behind it.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/geometry.h"
#include "foundation/result.h"
#include "platform/pen_input.h"

class CImNav8;
class CPaintCellNav;

class CStrokeSurface {
 public:
  virtual ~CStrokeSurface() = default;

  // --- The data of the stroke, fixed from pen down to pen up.
  // The target layer's cells; never null on a surface a tool is given.
  CPaintCellNav* Cells() const { return cells_; }
  // A second layer's cells (the scratch layer under masking stencils), or null.
  CPaintCellNav* AuxCells() const { return aux_cells_; }
  // The paper grain; its size wraps the grain coordinates.
  CImNav8* Grain() const { return grain_; }
  // One byte per cell (255 = fully covered), or null.
  CImNav8* StencilMask() const { return stencil_mask_; }
  // The layer's grain depth x 512 and grain cells per canvas cell in 16.16 fixed point.
  int32_t GrainDepth() const { return grain_depth_; }
  int32_t GrainStep() const { return grain_step_; }
  // The canvas size in cells.
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

  // --- The canvas behind the cells.
  virtual float Zoom() const = 0;
  // Non-zero for an off-screen (preview) canvas, whose strokes leave the cursor alone.
  virtual int32_t IsOffScreen() const = 0;
  // Non-zero while a masking stencil covers the canvas (the stencil mask applies).
  virtual int32_t StencilsOn() const = 0;
  // Non-zero while a guiding stencil lies over the canvas: the pen-down position may be moved out
  // of it and pen moves go through Constrain.
  virtual int32_t GuidesOn() const = 0;
  // Before a step changes the cells of the rectangle (corners inclusive on the left and top):
  // keeps what the undo record needs of them.
  virtual gResult MarkUndo(const CRect& rect) = 0;
  // The step changed the cells of the rectangle (corners inclusive), clamped to the canvas.
  virtual void MarkDirty(const CRect& rect) = 0;
  // Recomposes what was marked dirty, shows the rectangle and starts the dirty rows afresh.
  virtual gResult Present(const CRect& rect) = 0;
  // The canvas points of a move to `sample`: along the stencils' edges while guiding stencils lie
  // over the canvas, else the sample's own position. 5 when out of memory.
  virtual gResult Constrain(CArrayT<CPointF>* points, const CPenSample& sample) = 0;
  // The pen went down with guiding stencils on: they may move the pen-down position.
  virtual void PenDown(CPenSample* /*sample*/) {}
  // The tool head's overlay follows the pen; `redraw` 0 when the canvas redraws the area anyway.
  virtual void FollowPen(const CPenSample& /*sample*/, int32_t /*redraw*/) {}
  // The core's paint colour and paint value (without a core 0xFF6060FF and 0).
  virtual uint32_t PaintColour() const = 0;
  virtual float PaintValue() const = 0;

 protected:
  CPaintCellNav* cells_ = nullptr;
  CPaintCellNav* aux_cells_ = nullptr;
  CImNav8* grain_ = nullptr;
  CImNav8* stencil_mask_ = nullptr;
  int32_t grain_depth_ = 0;
  int32_t grain_step_ = 0x10000;
  int32_t width_ = 0;
  int32_t height_ = 0;
};
