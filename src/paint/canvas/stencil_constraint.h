#pragma once
// CStencilConstraint: splits one pen move into the points along stencil edges (the stencil manager
// implements it; the canvas finds it on the root of its widget).

#include "foundation/array.h"
#include "foundation/geometry.h"
#include "foundation/result.h"
#include "platform/pen_input.h"

class CCanvas;

class CStencilConstraint {
 public:
  virtual ~CStencilConstraint() = default;
  // Appends the canvas points that the move to `sample` yields; kResultOutOfMemory.
  virtual gResult ConstrainStroke(CCanvas* canvas, CArrayT<CPointF>* points, const CPenSample& sample) = 0;
};
