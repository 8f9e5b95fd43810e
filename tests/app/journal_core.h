/*
 * Joins a layer stack to an undo journal without a full application core. Recording calls made on
 * the core pass straight to the journal, and the current-layer message goes back to the stack, so
 * both work through one object. A test has to set the journal before anything is recorded, while
 * the stack may stay null. Starting a block record also picks the paint layer whose cells later
 * marks refer to, so that start has to come before the marks.
 */
#pragma once
// The core the layer stack and the canvas reach in the journal's tests.

#include "app/backbone.h"
#include "app/undo_manager.h"
#include "foundation/command_messages.h"
#include "paint/cells/paint_cell_nav.h"
#include "paint/cells/undo_blocks.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_manager.h"

namespace lmtest {

// The core the layer stack and the canvas reach: its pass-throughs go to the journal, and
// MsgCurrentLayer goes back to the stack as the real core does. MarkBlocks keeps the blocks of the
// open record's paint layer as a stroke's surface does.
class JournalCore : public CGSBBackbone {
 public:
  gResult BeginBlocks(int32_t type, int32_t value) override {
    // The value is taken as a layer index. No stack, an index that yields no CLayer, or a layer of
    // another kind leaves the pointer null, and MarkBlocks then does nothing, though the journal
    // is still told of the record.
    record_layer_ = stack ? dynamic_cast<CLayer*>(stack->GetLayer(value)) : nullptr;
    if (record_layer_ && record_layer_->GetKind() != kLayerKindPaint) record_layer_ = nullptr;
    // The block marks are sized to this layer and start afresh with each record, so marks from an
    // earlier stroke or a layer of another size cannot carry over.
    if (record_layer_) blocks_.Reset(record_layer_->GetWidth(), record_layer_->GetHeight());
    return journal->BeginBlocks(type, value);
  }
  uint8_t* AddBlock() override { return journal->AddBlock(); }
  gResult EndBlocks() override { return journal->EndBlocks(); }
  gResult MarkBlocks(int32_t l, int32_t t, int32_t r, int32_t b) {
    if (!record_layer_) return kResultSuccess;
    CPaintCellNav cells(record_layer_->GetCellMap(), nullptr);
    // Mark is handed this core, whose AddBlock forwards to the journal.
    return blocks_.Mark(CRect(l, t, r, b), &cells, this);
  }
  gResult RecordLayerAdded(int32_t index, int32_t kind) override { return journal->RecordLayerAdded(index, kind); }
  gResult RecordLayerInserted(CLayerBase* layer, int32_t index) override { return journal->RecordLayerInserted(layer, index); }
  gResult RecordLayerDeleted(CLayerBase* layer, int32_t index, gCProgress* progress) override {
    return journal->RecordLayerDeleted(layer, index, progress);
  }
  gResult RecordLayerMoved(int32_t from, int32_t to) override { return journal->RecordLayerMoved(from, to); }
  gResult RecordLayersMerged(int32_t a, int32_t b, const CLayerList* layers) override {
    return journal->RecordLayersMerged(a, b, layers);
  }
  gResult RecordLayerPair(int32_t a, int32_t b) override { return journal->RecordLayerPair(a, b); }
  gResult RecordLayerDuplicated(int32_t source, int32_t copy) override { return journal->RecordLayerDuplicated(source, copy); }
  gResult RecordFlatten(const CLayerList* layers) override { return journal->RecordFlatten(layers); }
  gResult RecordGroupMerged(int32_t a, int32_t b, const CLayerList* layers) override {
    return journal->RecordGroupMerged(a, b, layers);
  }
  gResult RecordGroupDeleted(int32_t a, int32_t b, const CLayerList* layers) override {
    return journal->RecordGroupDeleted(a, b, layers);
  }
  gResult RecordLayerStates(int32_t index, const CLayerList* layers) override { return journal->RecordLayerStates(index, layers); }
  gResult PrepareLayerStates(int32_t index, const CLayerList* layers) override {
    return journal->PrepareLayerStates(index, layers);
  }
  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override {
    // Refreshes are counted so that a test can check them. Apart from the current-layer message
    // with a stack set, every message is answered with success and has no other effect.
    if (id == MsgLayerStackRefresh) ++refreshes;
    if (stack && id == MsgCurrentLayer) return stack->HandleMessage(id, sender, data, set);
    return kResultSuccess;
  }
  CGSBUndoManager* journal = nullptr;
  CLayerManager* stack = nullptr;
  int32_t refreshes = 0;

 private:
  CLayer* record_layer_ = nullptr;
  CUndoBlocks blocks_;
};

}  // namespace lmtest
