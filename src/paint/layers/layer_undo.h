#pragma once
// CLayerUndo: what the layer stack records for undo, through the core. The core object (the
// backbone) implements it; the layer manager reaches it through the registered core target, and
// without one (preview canvases, tests without a core) nothing is recorded.

#include <cstdint>

#include "foundation/cmd_target.h"
#include "foundation/result.h"
#include "paint/cells/undo_blocks.h"
#include "paint/layers/layer_base.h"

class gCProgress;

// The size of the operation record RecordAllLayers keeps: the transform record.
inline constexpr int32_t kLayerOperationRecordSize = 24;

// The value word of an opacity set (CLayerIndexRecord) that continues the change before it on the
// same layer, as a slider's drag does after its first change: it records nothing of its own, so
// that the whole drag is the first change's undo step.
inline constexpr int32_t kLayerChangeContinues = 1;

// Cell records: the blocks of cells about to change (paint/cells/undo_blocks.h).
class CLayerUndo : public CUndoBlockStore {
 public:
  ~CLayerUndo() override = default;

  // A layer (kind 0) or an empty group (its head's kind 1 or 2) just added at `index`.
  virtual gResult RecordLayerAdded(int32_t index, int32_t kind) = 0;
  // A copy of the layer (or of the group) at `source` is about to go in directly above it, its
  // top landing at `copy`; the current index is still the one before. Does nothing unless the
  // recorder keeps duplicates.
  virtual gResult RecordLayerDuplicated(int32_t /*source*/, int32_t /*copy*/) { return kResultSuccess; }
  // Stack operations about to run: a move {from, to}, a merge of two layers, the flattening, a
  // group merge {head, end marker}.
  virtual gResult RecordLayerMoved(int32_t from, int32_t to) = 0;
  virtual gResult RecordLayersMerged(int32_t first, int32_t second, const CLayerList* layers) = 0;
  virtual gResult RecordFlatten(const CLayerList* layers) = 0;
  virtual gResult RecordGroupMerged(int32_t head, int32_t end, const CLayerList* layers) = 0;
  // A layer about to be deleted, with its content.
  virtual gResult RecordLayerDeleted(CLayerBase* layer, int32_t index, gCProgress* progress) = 0;
  // A group about to be deleted: its head and end-marker indexes.
  virtual gResult RecordGroupDeleted(int32_t head, int32_t end, const CLayerList* layers) = 0;
  // The settings of one layer (or of all for -1); the prepared form is written only when the next
  // record comes, so that repeated changes of one control make one step.
  virtual gResult RecordLayerStates(int32_t index, const CLayerList* layers) = 0;
  virtual gResult PrepareLayerStates(int32_t index, const CLayerList* layers) = 0;
  // Every layer's content before the layer transform changes them all, with the transform record
  // (a CViewRecord, kLayerOperationRecordSize bytes) that a redo applies again. Does nothing
  // unless the recorder keeps such operations.
  virtual gResult RecordAllLayers(const CLayerList* /*layers*/, const uint8_t* /*operation*/) { return kResultSuccess; }
  // The whole stack about to be resized by the record. Does nothing unless the recorder keeps
  // canvas resizes.
  virtual gResult RecordCanvasResize(const CLayerList* /*layers*/, const CResizeRecord& /*record*/,
                                     gCProgress* /*progress*/) {
    return kResultSuccess;
  }
};

// The core's recorder, or null.
inline CLayerUndo* GetLayerUndo() { return dynamic_cast<CLayerUndo*>(gCCmdTarget::GetCoreTarget()); }
