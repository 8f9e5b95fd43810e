#pragma once
// CCanvasCore: what the canvas asks of the application's core besides messages (the backbone
// implements it), and the registered core as the canvas's core.

#include <cstdint>

#include "foundation/cmd_target.h"
#include "foundation/result.h"

class CCanvasTool;
class CLM3Renderer;

class CCanvasCore {
 public:
  virtual ~CCanvasCore() = default;
  virtual CLM3Renderer* GetRenderer() = 0;
  virtual CCanvasTool* GetCurrentTool() = 0;
  virtual gResult GetColour(uint32_t* colour) = 0;
  virtual float GetPaintValue() = 0;
  virtual void SetColour(uint32_t colour, float value) = 0;
  // The first tool of the core's tool list with the id, or null.
  virtual CCanvasTool* FindTool(int32_t /*id*/) const { return nullptr; }
};

// The registered core as the canvas's core, or null.
inline CCanvasCore* GetCanvasCore() { return dynamic_cast<CCanvasCore*>(gCCmdTarget::GetCoreTarget()); }
