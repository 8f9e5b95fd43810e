#pragma once
// The core a benchmark's canvas in a window talks to: the renderer it composes with, no tool, a
// black colour, and every message passed back to the canvas (none while it has none).

#include <cstdint>

#include "foundation/command_messages.h"
#include "paint/canvas/canvas.h"
#include "paint/canvas/canvas_core.h"
#include "paint/compose/renderer.h"

class CBenchCanvasCore : public gCCmdTarget, public CCanvasCore {
 public:
  CLM3Renderer* GetRenderer() override { return renderer; }
  CCanvasTool* GetCurrentTool() override { return nullptr; }
  gResult GetColour(uint32_t* colour) override {
    *colour = 0;
    return kResultSuccess;
  }
  float GetPaintValue() override { return 0.0f; }
  void SetColour(uint32_t, float) override {}
  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override {
    return canvas ? canvas->HandleMessage(id, sender, data, set) : kResultSuccess;
  }
  CLM3Renderer* renderer = nullptr;
  CCanvas* canvas = nullptr;
};
