#pragma once
// CToolHost: what the tools reach on the root of the canvas's widget (the root backdrop
// implements it): the stencil manager and the cursor manager, either null while absent.

#include "paint/canvas/canvas.h"

class CLM2CursorManager;
class CLM3FrisketManager;

class CToolHost : public CCanvasHost {
 public:
  ~CToolHost() override = default;
  virtual CLM3FrisketManager* GetStencilManager() = 0;
  virtual CLM2CursorManager* GetCursorManager() = 0;
};
