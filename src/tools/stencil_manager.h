#pragma once
// CLM3FrisketManager: the stencil manager as the stroke code reaches it. Until the stencils exist
// it hears the pen-down notice and constrains a move to the sample's own position.

#include "foundation/array.h"
#include "foundation/cmd_target.h"
#include "foundation/geometry.h"
#include "paint/canvas/stencil_constraint.h"
#include "platform/pen_input.h"

class CLM3FrisketManager : public gCCmdTarget, public CStencilConstraint {
 public:
  ~CLM3FrisketManager() override = default;
  // Pen down over the canvas while stencils are on: the pen-down position snaps out of stencils.
  virtual void OnPenDown(const CPenSample&) {}
  gResult ConstrainStroke(CCanvas*, CArrayT<CPointF>* points, const CPenSample& sample) override {
    return points->Append(CPointF(sample.x, sample.y));
  }
};
