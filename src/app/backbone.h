#pragma once
// CGSBBackbone: the application's core object. Until the core is built this holds only its undo
// pass-throughs, each doing nothing; the core registers itself as the core target, through which
// the paint engine's layer stack reaches them (paint/layer_undo.h).

#include <cstdint>

#include "foundation/cmd_target.h"
#include "foundation/geometry.h"
#include "foundation/result.h"
#include "paint/layer_base.h"
#include "paint/layer_undo.h"

class gCProgress;

class CGSBBackbone : public gCCmdTarget, public CLayerUndo {
 public:
  ~CGSBBackbone() override = default;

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
};
