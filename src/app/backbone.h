#pragma once
// CGSBBackbone: the application's core object. Until the core is built this holds only its undo
// pass-throughs, each doing nothing, and what the canvas asks of it (the renderer, the current tool
// and colour); the core registers itself as the core target, through which the paint engine's
// layer stack and canvas reach them (paint/layer_undo.h, paint/canvas.h). Messages it does not
// finish go on to the canvas, the renderer and the current tool.

#include <cstdint>

#include "foundation/cmd_target.h"
#include "foundation/geometry.h"
#include "foundation/result.h"
#include "paint/canvas.h"
#include "paint/layer_base.h"
#include "paint/layer_undo.h"
#include "paint/renderer.h"
#include "tools/tool_base.h"

class gCProgress;

class CGSBBackbone : public gCCmdTarget, public CLayerUndo, public CCanvasCore {
 public:
  ~CGSBBackbone() override { delete renderer_; }

  gResult BeginBlocks(int32_t, int32_t) override { return kResultSuccess; }
  gResult EndBlocks() override { return kResultSuccess; }
  gResult MarkBlocks(int32_t, int32_t, int32_t, int32_t) override { return kResultSuccess; }
  gResult RecordLayerAdded(int32_t, int32_t) override { return kResultSuccess; }
  virtual gResult RecordLayerInserted(CLayerBase*, int32_t) { return kResultSuccess; }
  gResult RecordLayerDeleted(CLayerBase*, int32_t, gCProgress*) override { return kResultSuccess; }
  gResult RecordLayerMoved(int32_t, int32_t) override { return kResultSuccess; }
  gResult RecordLayersMerged(int32_t, int32_t, const CLayerList*) override { return kResultSuccess; }
  virtual gResult RecordLayerPair(int32_t, int32_t) { return kResultSuccess; }
  gResult RecordFlatten(const CLayerList*) override { return kResultSuccess; }
  gResult RecordGroupMerged(int32_t, int32_t, const CLayerList*) override { return kResultSuccess; }
  virtual gResult RecordGroupLayers(const CLayerList*, int32_t) { return kResultSuccess; }
  gResult RecordGroupDeleted(int32_t, int32_t, const CLayerList*) override { return kResultSuccess; }
  virtual gResult RecordCanvasResize(const CLayerList*, const CRect&) { return kResultSuccess; }
  virtual gResult RecordAllLayers(const CLayerList*) { return kResultSuccess; }
  gResult RecordLayerStates(int32_t, const CLayerList*) override { return kResultSuccess; }
  gResult PrepareLayerStates(int32_t, const CLayerList*) override { return kResultSuccess; }

  // --- The canvas's core services.
  CLM3Renderer* GetRenderer() override { return renderer_; }
  CToolBase* GetCurrentTool() override { return current_tool_; }
  gResult GetColour(uint32_t* colour) override {
    *colour = colour_;
    return kResultSuccess;
  }
  float GetPaintValue() override { return paint_value_; }
  void SetColour(uint32_t colour, float value) override {
    colour_ = colour;
    paint_value_ = value;
  }
  // A new renderer with its lights in place of the old one; SetupLights' answer.
  gResult CreateRenderer() {
    delete renderer_;
    renderer_ = new CLM3Renderer();
    return renderer_->SetupLights();
  }
  void SetCurrentTool(CToolBase* tool) { current_tool_ = tool; }
  // Not owned.
  void SetCanvas(CCanvas* canvas) { canvas_ = canvas; }
  CCanvas* GetCanvas() const { return canvas_; }

  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override {
    gResult result = canvas_ ? canvas_->HandleMessage(id, sender, data, set) : kResultSuccess;
    if (result == kResultSuccess && renderer_) result = renderer_->HandleMessage(id, sender, data, set);
    if (result == kResultSuccess && current_tool_) result = current_tool_->HandleMessage(id, sender, data, set);
    return result;
  }

 private:
  CCanvas* canvas_ = nullptr;
  CLM3Renderer* renderer_ = nullptr;
  CToolBase* current_tool_ = nullptr;
  uint32_t colour_ = 0xFF6060FF;
  float paint_value_ = 0.0f;
};
