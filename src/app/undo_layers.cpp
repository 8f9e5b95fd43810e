// The journal's layer records: writing them before a layer operation, and undoing (rebuilding the
// layers from the stored entries) or redoing (repeating the operation) them.

#include <algorithm>
#include <cstring>

#include "app/undo_manager.h"
#include "foundation/command_messages.h"
#include "foundation/files/mem_file.h"
#include "foundation/progress.h"
#include "foundation/wide_string.h"
#include "paint/compose/cell_transform.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_manager.h"
#include "paint/layers/layer_messages.h"

namespace {

// Stands before each stored layer entry. The readers check it, so a stream that has lost its place
// is noticed before the length is believed.
constexpr uint32_t kEntryMarker = 19;

// For 3 layers an index of 7 becomes 2 and -1 becomes 0. An empty stack also gives 0, which is no
// valid index there; the inner max only keeps the bounds of clamp in order.
int32_t ClampIndex(int32_t index, int32_t count) { return std::clamp(index, 0, std::max(count - 1, 0)); }

}  // namespace

// An entry is the marker, a 64-bit length and the layer's own data. The length is known only
// afterwards, so a zero is written first and patched once the layer is done.
gResult CGSBUndoManager::WriteLayerEntry(CLayerBase* layer, gCStream* stream, gCProgress* progress) {
  if (!layer || !stream) return kResultBadParameter;
  gResult result = stream->WriteUInt(kEntryMarker);
  const int64_t at = stream->GetPosition();
  if (result == kResultSuccess) result = stream->WriteUInt64(0);
  if (result != kResultSuccess) return result;
  result = layer->Write(stream, 0, progress);
  const int64_t end = stream->GetPosition();
  gResult back = stream->Seek(at);
  // The 8 is the length field itself: with the field at 104 and the end at 612 the layer took 500
  // bytes. The seek to the end that follows lets the next entry be appended.
  if (back == kResultSuccess) back = stream->WriteUInt64(static_cast<uint64_t>(end - at - 8));
  if (back == kResultSuccess) back = stream->Seek(end);
  // The layer's own error goes before one from patching the length.
  return result != kResultSuccess ? result : back;
}

// The counterpart of WriteLayerEntry. The layer must already exist and be of a fitting kind, which
// is why ReadEntries peeks at the entry and inserts a layer first.
gResult CGSBUndoManager::ReadLayerEntry(CLayerBase* layer, gCStream* stream, gCProgress* progress) {
  uint32_t marker = 0;
  uint64_t length = 0;
  gResult result = stream->ReadUInt(marker);
  if (result != kResultSuccess) return result;
  if (marker != kEntryMarker) return kResultReadWrite;
  if ((result = stream->ReadUInt64(length)) != kResultSuccess) return result;
  // The length is held against what is left up to payload_end_; the max with 0 keeps a negative
  // remainder from turning into a huge unsigned number.
  const int64_t start = stream->GetPosition();
  // The entry must lie within the record being applied.
  if (length > static_cast<uint64_t>(std::max<int64_t>(payload_end_ - start, 0))) return kResultReadWrite;
  // Without a layer the entry is stepped over, which keeps the stream in place for the next one.
  if (!layer) return stream->Seek(start + static_cast<int64_t>(length));
  result = layer->Read(stream, static_cast<int64_t>(length), progress);
  if (result != kResultSuccess) return result;
  // A layer that reads less or more than its stored length would put the following entries out of
  // step, so that counts as a failure.
  return stream->GetPosition() == start + static_cast<int64_t>(length) ? kResultSuccess : kResultReadWrite;
}

// Looks at the first tag inside the next entry and puts the position back, so ReadLayerEntry can
// read the entry from its marker. The answer is 0 for a paint layer, 2 for a group's properties
// and -1 for anything else, including a failed read.
int32_t CGSBUndoManager::PeekLayerEntryKind(gCStream* stream) {
  const int64_t at = stream->GetPosition();
  uint32_t marker = 0, tag = 0;
  uint64_t length = 0;
  int32_t kind = -1;
  if (stream->ReadUInt(marker) == kResultSuccess && marker == kEntryMarker && stream->ReadUInt64(length) == kResultSuccess &&
      stream->ReadUInt(tag) == kResultSuccess) {
    if (tag == kTagLayer || tag == kTagPaintLayerProperties) kind = 0;
    else if (tag == kTagGroupLayerProperties) kind = 2;
  }
  stream->Seek(at);
  return kind;
}

gResult CGSBUndoManager::InsertLayerForEntry(int32_t index, int32_t kind) {
  CLayerManager* layers = canvas_->GetLayerManager();
  // Creates the blank layer that ReadLayerEntry then fills; the kinds are those of
  // PeekLayerEntryKind.
  if (kind == 0) return layers->InsertNewLayer(index);
  // An entry written without a layer chunk (a plain group entry) gets an entry of its own kind,
  // so that no stored entry is lost.
  if (kind == 2) return layers->InsertEntry(index, new CLayerBase);
  return kResultBadParameter;
}

// Rebuilds `count` layers from stored entries. With same_index 0 they must be stored bottom up and
// go to first, first + 1 and so on. With same_index 1 they must be stored top down: each is
// inserted at `first` and pushes the earlier ones up, so H, L, E inserted at 4 end as E at 4, L at
// 5 and H at 6.
gResult CGSBUndoManager::ReadEntries(gCStream* stream, int32_t first, int32_t count, int32_t same_index) {
  CLayerManager* layers = canvas_->GetLayerManager();
  gCProgress progress(100, gCString(), gCProgress::kDisplayProgressPane);
  for (int32_t i = 0; i < count; ++i) {
    int32_t kind = PeekLayerEntryKind(stream);
    if (kind < 0) return kResultReadWrite;
    int32_t index = same_index ? first : first + i;
    gResult result = InsertLayerForEntry(index, kind);
    if (result != kResultSuccess) return result;
    result = ReadLayerEntry(layers->GetLayer(index), stream, &progress);
    // Layers inserted before a failure stay in the stack.
    if (result != kResultSuccess) return result;
    progress.Add(1);
  }
  return kResultSuccess;
}

// The sign of `step` decides the direction, and both ends are included. `first` must lie on the
// proper side of `last`, otherwise nothing is written.
gResult CGSBUndoManager::WriteEntryList(gCStream* stream, const CLayerList* layers, int32_t first, int32_t last, int32_t step) {
  gCProgress progress(100, gCString(), gCProgress::kDisplayProgressPane);
  gResult result = kResultSuccess;
  for (int32_t i = first; step > 0 ? i <= last : i >= last; i += step) {
    gResult one = WriteLayerEntry((*layers)[i], stream, &progress);
    // Writing goes on after a failed entry, and the first error is the one returned.
    if (result == kResultSuccess) result = one;
  }
  return result;
}

// The number of stack entries that belong together under `head`. A group has its head on top and
// its end marker at the bottom, so the walk goes down; a paint layer or an end marker counts as 1,
// and an index outside the stack as 0.
int32_t CGSBUndoManager::BlockSize(int32_t head) const {
  CLayerManager* layers = canvas_->GetLayerManager();
  CLayerBase* entry = layers->GetLayer(head);
  if (!entry) return 0;
  if (entry->GetKind() != kLayerKindOpenGroup && entry->GetKind() != kLayerKindClosedGroup) return 1;
  int32_t depth = 0;
  for (int32_t i = head - 1; i >= 0; --i) {
    int32_t kind = layers->GetLayer(i)->GetKind();
    if (kind == kLayerKindOpenGroup || kind == kLayerKindClosedGroup) ++depth;
    // Nested groups raise the depth at their head and lower it at their end marker; the marker met
    // at depth 0 is the head's own. With heads at 6 and 5 and end markers at 3 and 1, head 6
    // passes the marker at 3 at depth 1 and stops at 1, giving 6.
    if (kind == kLayerKindGroupEnd && depth-- == 0) return head - i + 1;
  }
  // A head without an end marker moves with everything below it.
  return head + 1;
}

// A paint layer needs no payload, as the index in the record is enough to delete it or add it
// again. A group stores its index and kind, which ApplyGroupAdded reads as a pair; other kinds,
// such as the end marker, make no record.
gResult CGSBUndoManager::RecordLayerAdded(int32_t index, int32_t kind) {
  if (kind == kLayerKindPaint) {
    BeginBlocks(kUndoLayerAdded, index);
    return EndBlocks();
  }
  if (kind != kLayerKindOpenGroup && kind != kLayerKindClosedGroup) return kResultSuccess;
  // BeginRecord may give no stream; EndRecord is called either way to close what was begun.
  if (gCStream* stream = BeginRecord(kUndoGroupAdded, index)) {
    if (stream->WriteInt(index) == kResultSuccess) stream->WriteInt(kind);
  }
  return EndRecord();
}

// The whole layer is stored although undo only deletes it, because redo has to bring its contents
// back.
gResult CGSBUndoManager::RecordLayerInserted(CLayerBase* layer, int32_t index) {
  if (gCStream* stream = BeginRecord(kUndoLayerInserted, index)) {
    gCProgress progress(100, gCString(), gCProgress::kDisplayProgressPane);
    WriteLayerEntry(layer, stream, &progress);
  }
  return EndRecord();
}

// Has to run while the layer still holds its contents: undo rebuilds it from this entry alone.
gResult CGSBUndoManager::RecordLayerDeleted(CLayerBase* layer, int32_t index, gCProgress* progress) {
  if (gCStream* stream = BeginRecord(kUndoLayerDeleted, index)) WriteLayerEntry(layer, stream, progress);
  return EndRecord();
}

// Must be called before the move, since the block's size is taken from the stack as it stands.
gResult CGSBUndoManager::RecordLayerMoved(int32_t from, int32_t to) {
  // The target is kept as where the moved head lands, which names the same move and lets undo
  // find the block again.
  if (canvas_ && canvas_->GetLayerManager() && canvas_->GetLayerManager()->GetCount() > 0) {
    const int32_t count = canvas_->GetLayerManager()->GetCount();
    from = ClampIndex(from, count);
    const int32_t size = BlockSize(from);
    // The clamp works on the block's lowest index and the result is turned back into the head's.
    // In a stack of 6 with a block of 3, a target of 1 gives lowest -1, clamped to 0, so the head
    // lands at 2; a target of 5 gives lowest 3 and stays 5.
    to = std::clamp(to - size + 1, 0, count - size) + size - 1;
  }
  if (gCStream* stream = BeginRecord(kUndoLayerMoved, from)) {
    if (stream->WriteInt(from) == kResultSuccess) stream->WriteInt(to);
  }
  return EndRecord();
}

gResult CGSBUndoManager::RecordLayerDuplicated(int32_t source, int32_t copy) { return RecordLayerPair(source, copy); }

// Stores just two indices. ApplyLayerPair takes the first as the source and the second as the top
// of the copy.
gResult CGSBUndoManager::RecordLayerPair(int32_t first, int32_t second) {
  if (gCStream* stream = BeginRecord(kUndoLayerPair, first)) {
    if (stream->WriteInt(first) == kResultSuccess) stream->WriteInt(second);
  }
  return EndRecord();
}

// Keeps both layers whole, because the merge loses their separate contents. The entries follow in
// the order a, b whichever is higher, and ApplyLayersMerged depends on that order.
gResult CGSBUndoManager::RecordLayersMerged(int32_t a, int32_t b, const CLayerList* layers) {
  if (!layers || layers->GetCount() == 0) return kResultSuccess;
  a = ClampIndex(a, layers->GetCount());
  b = ClampIndex(b, layers->GetCount());
  if (gCStream* stream = BeginRecord(kUndoLayersMerged, a)) {
    gCProgress progress(100, gCString(), gCProgress::kDisplayProgressPane);
    if (stream->WriteInt(a) == kResultSuccess && stream->WriteInt(b) == kResultSuccess &&
        WriteLayerEntry((*layers)[a], stream, &progress) == kResultSuccess) {
      WriteLayerEntry((*layers)[b], stream, &progress);
    }
  }
  return EndRecord();
}

// Stores the number of layers and then the entire stack from the bottom up, the order in which
// ApplyFlatten inserts it.
gResult CGSBUndoManager::RecordFlatten(const CLayerList* layers) {
  if (!layers || layers->GetCount() == 0) return kResultSuccess;
  if (gCStream* stream = BeginRecord(kUndoFlatten, 0)) {
    if (stream->WriteInt(layers->GetCount()) == kResultSuccess) WriteEntryList(stream, layers, 0, layers->GetCount() - 1, 1);
  }
  return EndRecord();
}

gResult CGSBUndoManager::RecordGroupMerged(int32_t a, int32_t b, const CLayerList* layers) {
  if (!layers || layers->GetCount() == 0) return kResultSuccess;
  // The two ends may come in either order. For 2 and 5 the record holds 5, 2, a count of 4 and
  // then the entries from 2 up to 5.
  int32_t higher = ClampIndex(std::max(a, b), layers->GetCount());
  int32_t lower = ClampIndex(std::min(a, b), layers->GetCount());
  if (gCStream* stream = BeginRecord(kUndoGroupMerged, higher)) {
    if (stream->WriteInt(higher) == kResultSuccess && stream->WriteInt(lower) == kResultSuccess &&
        stream->WriteInt(higher - lower + 1) == kResultSuccess) {
      WriteEntryList(stream, layers, lower, higher, 1);
    }
  }
  return EndRecord();
}

// Stores the lower index, the head's kind, the count and the entries. The head's index is not in
// the payload, as the record's value carries it.
gResult CGSBUndoManager::RecordGroupDeleted(int32_t a, int32_t b, const CLayerList* layers) {
  if (!layers || layers->GetCount() == 0) return kResultSuccess;
  int32_t higher = ClampIndex(std::max(a, b), layers->GetCount());
  int32_t lower = ClampIndex(std::min(a, b), layers->GetCount());
  if (gCStream* stream = BeginRecord(kUndoGroupDeleted, higher)) {
    if (stream->WriteInt(lower) == kResultSuccess && stream->WriteInt((*layers)[higher]->GetKind()) == kResultSuccess &&
        stream->WriteInt(higher - lower + 1) == kResultSuccess) {
      // Written from the head down because undo inserts each entry at the lower index. This
      // direction and the same_index 1 in ApplyGroupDeleted must be changed together.
      WriteEntryList(stream, layers, higher, lower, -1);
    }
  }
  return EndRecord();
}

// Keeps the layers of one group before an operation on it, with the operation's bytes in front.
// `layers` has to be the canvas's own stack, because BlockSize looks there and not in the list
// passed in.
gResult CGSBUndoManager::RecordGroupLayers(const CLayerList* layers, int32_t head, const uint8_t* operation) {
  if (!layers || layers->GetCount() == 0 || !operation) return kResultSuccess;
  head = ClampIndex(head, layers->GetCount());
  const int32_t kind = (*layers)[head]->GetKind();
  if (kind != kLayerKindOpenGroup && kind != kLayerKindClosedGroup) return kResultSuccess;
  const int32_t size = BlockSize(head);
  const int32_t end = head - size + 1;
  // BlockSize also answers for a head without an end marker, by counting down to the bottom. The
  // test of the lowest entry rejects that case, so no record is made for an incomplete group.
  if (size < 2 || (*layers)[end]->GetKind() != kLayerKindGroupEnd) return kResultSuccess;
  if (gCStream* stream = BeginRecord(kUndoGroupLayers, head)) {
    if (stream->WriteData(operation, kUndoOperationRecordSize) == kResultSuccess && stream->WriteInt(size) == kResultSuccess) {
      WriteEntryList(stream, layers, head, end, -1);
    }
  }
  return EndRecord();
}

// The same payload form as RecordGroupLayers, but with entries from the bottom up;
// ApplyLayerOperation chooses its direction by the record type.
gResult CGSBUndoManager::RecordAllLayers(const CLayerList* layers, const uint8_t* operation) {
  if (!layers || layers->GetCount() == 0 || !operation) return kResultSuccess;
  if (gCStream* stream = BeginRecord(kUndoAllLayers, 0)) {
    if (stream->WriteData(operation, kUndoOperationRecordSize) == kResultSuccess &&
        stream->WriteInt(layers->GetCount()) == kResultSuccess) {
      WriteEntryList(stream, layers, 0, layers->GetCount() - 1, 1);
    }
  }
  return EndRecord();
}

// The old size comes first for undo and the resize bytes next for redo; then come the layers and,
// last, the stencils. ApplyCanvasResize reads them in this order, and the bottom layer's size
// stands for that of the canvas.
gResult CGSBUndoManager::RecordCanvasResize(const CLayerList* layers, const uint8_t* resize) {
  if (!layers || layers->GetCount() == 0 || !resize) return kResultSuccess;
  if (gCStream* stream = BeginRecord(kUndoCanvasResize, 0)) {
    CLayerBase* bottom = (*layers)[0];
    if (stream->WriteInt(bottom->GetWidth()) == kResultSuccess && stream->WriteInt(bottom->GetHeight()) == kResultSuccess &&
        stream->WriteData(resize, kUndoResizeRecordSize) == kResultSuccess &&
        stream->WriteInt(layers->GetCount()) == kResultSuccess) {
      WriteEntryList(stream, layers, 0, layers->GetCount() - 1, 1);
      WriteStencilList(stream, 0, 0);
    }
  }
  return EndRecord();
}

// Writes the layer count, then the index, then the states. A negative index becomes -1 and means
// the state of each layer from the bottom up; otherwise just the clamped layer is written.
// ApplyStates reads this form.
gResult CGSBUndoManager::WriteStates(gCMemFile* out, int32_t index, const CLayerList* layers) {
  const int32_t count = layers->GetCount();
  gResult result = out->WriteInt(count);
  if (result == kResultSuccess) result = out->WriteInt(index < 0 ? -1 : ClampIndex(index, count));
  if (result != kResultSuccess) return result;
  int32_t first = index < 0 ? 0 : ClampIndex(index, count);
  int32_t last = index < 0 ? count - 1 : first;
  for (int32_t i = first; i <= last; ++i) {
    gResult one = (*layers)[i]->WriteState(out);
    // As in WriteEntryList, the loop goes on past a failure and keeps the first error.
    if (result == kResultSuccess) result = one;
  }
  return result;
}

gResult CGSBUndoManager::RecordLayerStates(int32_t index, const CLayerList* layers) {
  if (!layers || layers->GetCount() == 0) return kResultSuccess;
  gCMemFile states;
  WriteStates(&states, index, layers);
  if (gCStream* stream = BeginRecord(kUndoLayerStates, 0)) stream->WriteData(states.GetData(), states.GetSize());
  return EndRecord();
}

// Holds the states from before a change in memory without making a record yet. FlushPending turns
// them into one later, or a second call with the same index drops them.
gResult CGSBUndoManager::PrepareLayerStates(int32_t index, const CLayerList* layers) {
  if (!layers || layers->GetCount() == 0) return kResultSuccess;
  // -2 means nothing is pending. -1 cannot serve for that, because it is a real index here,
  // standing for all layers.
  if (pending_index_ != -2 && index == pending_index_) {
    // The same control again: the two changes make no step.
    pending_index_ = -2;
    pending_.Reset();
    return SendToBackdrop(MsgUndoChanged, this, 0);
  }
  // An earlier change to another layer becomes a record of its own before its buffer is reused.
  FlushPending();
  pending_.Reset();
  gResult result = WriteStates(&pending_, index, layers);
  if (result != kResultSuccess) {
    pending_.Reset();
    return result;
  }
  pending_index_ = index;
  return kResultSuccess;
}

// Turns the held states into an undo record. With nothing pending it only clears the buffer and
// reports success.
gResult CGSBUndoManager::FlushPending() {
  if (pending_index_ == -2) {
    pending_.Reset();
    return kResultSuccess;
  }
  // Cleared before BeginRecord, so that the flush made from there finds nothing pending and
  // returns instead of going round again.
  pending_index_ = -2;
  gCMemFile payload;
  // BeginRecord flushes again: hand the bytes over first.
  payload.WriteData(pending_.GetData(), pending_.GetSize());
  pending_.Reset();
  if (gCStream* stream = BeginRecord(kUndoLayerStates, 0)) stream->WriteData(payload.GetData(), payload.GetSize());
  return EndRecord();
}

// Exchanges states instead of just restoring them: the stored ones go into the layers and the
// present ones into the record. The same record therefore serves undo and redo in turn, and
// neither needs to know which one it is.
gResult CGSBUndoManager::ApplyStates(gCStream* stream) {
  CLayerManager* layers = canvas_->GetLayerManager();
  int32_t stored_count = 0, stored_index = 0;
  if (stream->ReadInt(stored_count) != kResultSuccess || stream->ReadInt(stored_index) != kResultSuccess) {
    return kResultReadWrite;
  }
  // The count and index before this point are not rewritten; they hold for both directions.
  const int64_t payload = stream->GetPosition();
  const int32_t count = layers->GetCount();
  int32_t first = stored_index < 0 ? 0 : ClampIndex(stored_index, count);
  // Layers beyond the present stack are left out: 5 stored states and 3 layers give a last index
  // of 2.
  int32_t last = stored_index < 0 ? std::min(stored_count, count) - 1 : first;
  gCMemFile scratch;
  for (int32_t i = first; i <= last; ++i) {
    CLayerBase* layer = layers->GetLayer(i);
    const int64_t before = scratch.GetSize();
    // The present state has to be taken before the read below overwrites it. Its size also serves
    // as the length of the stored state.
    if (!layer || layer->WriteState(&scratch) != kResultSuccess) break;
    const int64_t length = scratch.GetSize() - before;
    // A stored state that would reach beyond the record is refused before the layer reads it.
    if (stream->GetPosition() + length > payload_end_) return kResultReadWrite;
    auto* paint = dynamic_cast<CLayer*>(layer);
    gResult result = paint ? paint->ReadSnapshot(stream, length) : layer->Read(stream, length, nullptr);
    if (result != kResultSuccess) return result;
  }
  // The present states go in place of the stored ones when they have the same size.
  if (payload_end_ - payload == scratch.GetSize()) {
    if (stream->Seek(payload) != kResultSuccess || stream->WriteData(scratch.GetData(), scratch.GetSize()) != kResultSuccess) {
      return kResultReadWrite;
    }
  }
  // The restored states may change groups, so the group data is renewed after the last layer, not
  // for each one.
  layers->UpdateGroups();
  return kResultSuccess;
}

// Ties each record type to the method that applies it; the middle value is what KeepsCurrentIndex
// reports. Several types share a method, which then tells them apart by the type it is passed. A
// type without a row is unknown to FindRecordKind.
const CGSBUndoManager::RecordKind CGSBUndoManager::kRecordKinds[] = {
    {kUndoLayerAdded, false, &CGSBUndoManager::ApplyLayerAdded},
    {kUndoLayerInserted, false, &CGSBUndoManager::ApplyLayerEntry},
    {kUndoLayerDeleted, true, &CGSBUndoManager::ApplyLayerEntry},
    {kUndoLayerMoved, true, &CGSBUndoManager::ApplyLayerMoved},
    {kUndoLayersMerged, true, &CGSBUndoManager::ApplyLayersMerged},
    {kUndoLayerPair, true, &CGSBUndoManager::ApplyLayerPair},
    {kUndoFlatten, true, &CGSBUndoManager::ApplyFlatten},
    {kUndoCanvasResize, false, &CGSBUndoManager::ApplyCanvasResize},
    {kUndoGroupMerged, true, &CGSBUndoManager::ApplyGroupMerged},
    {kUndoGroupLayers, false, &CGSBUndoManager::ApplyLayerOperation},
    {kUndoAllLayers, false, &CGSBUndoManager::ApplyLayerOperation},
    {kUndoLayerStates, false, &CGSBUndoManager::ApplyLayerStates},
    {kUndoGroupAdded, true, &CGSBUndoManager::ApplyGroupAdded},
    {kUndoGroupDeleted, true, &CGSBUndoManager::ApplyGroupDeleted},
    {kUndoStencilStates, false, &CGSBUndoManager::ApplyStencilRecord},
    {kUndoStencilsDeleted, false, &CGSBUndoManager::ApplyStencilRecord},
    {kUndoStencilAdded, false, &CGSBUndoManager::ApplyStencilRecord},
    {kUndoStencilId, false, &CGSBUndoManager::ApplyStencilRecord},
};

const CGSBUndoManager::RecordKind* CGSBUndoManager::FindRecordKind(uint32_t type) {
  for (const RecordKind& kind : kRecordKinds) {
    if (static_cast<uint32_t>(kind.type) == type) return &kind;
  }
  return nullptr;
}

// An unknown type answers false.
bool CGSBUndoManager::KeepsCurrentIndex(uint32_t type) {
  const RecordKind* kind = FindRecordKind(type);
  return kind && kind->keeps_current_index;
}

// After a deletion the current index may point past the top, so it is clamped before the manager
// is asked to select a paint layer.
void CGSBUndoManager::SelectPaintLayer() {
  CLayerManager* layers = canvas_->GetLayerManager();
  layers->SelectPaintLayer(ClampIndex(layers->GetCurrentIndex(), layers->GetCount()));
}

void CGSBUndoManager::RedrawCanvas() { SendToCore(MsgRedrawCanvas, this, 1); }

// The apply methods check stored indices with this, because a record may no longer fit the stack
// it is applied to.
bool CGSBUndoManager::InStack(int32_t index) const {
  return index >= 0 && index < canvas_->GetLayerManager()->GetCount();
}

namespace {

bool ReadPair(gCStream* stream, int32_t* a, int32_t* b) {
  return stream->ReadInt(*a) == kResultSuccess && stream->ReadInt(*b) == kResultSuccess;
}

}  // namespace

gResult CGSBUndoManager::ApplyLayerAdded(uint32_t, int32_t value, gCStream*, int32_t undo) {
  CLayerManager* layers = canvas_->GetLayerManager();
  if (undo) {
    if (!InStack(value)) return kResultBadParameter;
    layers->DeleteLayerAt(value);
    // The layer was added above the current one.
    layers->SetCurrentIndex(ClampIndex(value - 1, layers->GetCount()));
  } else {
    // An index equal to the count is allowed, since that adds the layer on top; a deletion needs
    // an existing index and uses InStack.
    if (value < 0 || value > layers->GetCount()) return kResultBadParameter;
    // Makes the layer below current before the add, as it was at the first add; for value 0 this
    // is -1.
    layers->SetCurrentIndex(value - 1);
    if (layers->AddLayerAt(1, kLayerKindPaint, value) != kResultSuccess) return kResultOutOfMemory;
  }
  RedrawCanvas();
  return kResultSuccess;
}

gResult CGSBUndoManager::ApplyLayerEntry(uint32_t type, int32_t value, gCStream* stream, int32_t undo) {
  CLayerManager* layers = canvas_->GetLayerManager();
  // An insertion's undo and a deletion's redo delete; the other two read the entry back.
  if ((type == kUndoLayerInserted) == (undo != 0)) {
    if (!InStack(value)) return kResultBadParameter;
    layers->DeleteLayerAt(value);
    SelectPaintLayer();
  } else {
    if (value < 0 || value > layers->GetCount()) return kResultBadParameter;
    // A single entry, so the same_index argument makes no difference.
    gResult result = ReadEntries(stream, value, 1, 0);
    if (result != kResultSuccess) return result;
    // An inserted layer comes (back) as the current one; a deleted one's current index comes
    // from the record.
    if (type == kUndoLayerInserted) layers->SetCurrentIndex(value);
  }
  RedrawCanvas();
  return kResultSuccess;
}

gResult CGSBUndoManager::ApplyLayerMoved(uint32_t, int32_t, gCStream* stream, int32_t undo) {
  int32_t a = 0, b = 0;
  if (!ReadPair(stream, &a, &b)) return kResultReadWrite;
  // Both directions need `a` in the stack: redo moves the block from there, and undo brings it
  // back there.
  if (!InStack(a)) return kResultBadParameter;
  CLayerPairRecord pair;
  pair.first = a;
  pair.second = b;
  if (undo) {
    // The moved block (a layer, or a head with its group) has its head at `b`; moving it back
    // to `a` restores the stack.
    pair.first = b;
    pair.second = a;
    if (!InStack(b)) return kResultBadParameter;
  }
  canvas_->GetLayerManager()->MoveLayer(pair);
  return kResultSuccess;
}

gResult CGSBUndoManager::ApplyLayersMerged(uint32_t, int32_t, gCStream* stream, int32_t undo) {
  CLayerManager* layers = canvas_->GetLayerManager();
  int32_t a = 0, b = 0;
  if (!ReadPair(stream, &a, &b)) return kResultReadWrite;
  CLayerPairRecord pair;
  pair.first = a;
  pair.second = b;
  // Redo merges the present layers again and leaves the stored entries unread.
  if (!undo) {
    layers->MergeLayers(pair);
    RedrawCanvas();
    return kResultSuccess;
  }
  // Each stored entry goes back to its own index: the lower into a new layer, the upper into
  // the merged one.
  int32_t lower = std::min(a, b), upper = std::max(a, b);
  // The merged layer stands at the lower index and the stack is one shorter, so upper - 1 must
  // exist now for `upper` to exist after the insertion.
  if (lower == upper || upper - 1 >= layers->GetCount()) return kResultBadParameter;
  // For a = 3 and b = 2 the new layer goes in at 2 and pushes the merged one up to 3. The first
  // entry then fills 3 and the second fills 2.
  if (layers->InsertNewLayer(lower) != kResultSuccess) return kResultOutOfMemory;
  gCProgress progress(100, gCString(), gCProgress::kDisplayProgressPane);
  gResult result = ReadLayerEntry(layers->GetLayer(a), stream, &progress);
  if (result == kResultSuccess) result = ReadLayerEntry(layers->GetLayer(b), stream, &progress);
  layers->UpdateGroups();
  RedrawCanvas();
  return result;
}

gResult CGSBUndoManager::ApplyLayerPair(uint32_t, int32_t, gCStream* stream, int32_t undo) {
  // A duplicate: {source, the copy's top}. Undo deletes the copy (a head takes its group
  // along); redo copies the source again, which lands where it landed when the source's block
  // is the one it was.
  CLayerManager* layers = canvas_->GetLayerManager();
  int32_t a = 0, b = 0;
  if (!ReadPair(stream, &a, &b)) return kResultReadWrite;
  if (undo) {
    // The copy lies above its source and has the same shape; if the sizes differ, the stack is not
    // the one recorded and nothing is deleted.
    if (!InStack(b) || b <= a || BlockSize(b) != BlockSize(a)) return kResultBadParameter;
    layers->DeleteLayerAt(b);
  } else {
    // The copy's top lies one block above the source's: a head at 4 with a block of 3 gives 7, and
    // a single layer at 2 gives 3.
    if (!InStack(a) || b != a + BlockSize(a)) return kResultBadParameter;
    // An end marker has block size 1 and would pass the test above, but it is no layer to copy by
    // itself.
    if (layers->GetLayer(a)->GetKind() == kLayerKindGroupEnd) return kResultBadParameter;
    gResult result = layers->DuplicateLayer(a, 0);
    if (result != kResultSuccess) return result;
  }
  RedrawCanvas();
  return kResultSuccess;
}

gResult CGSBUndoManager::ApplyFlatten(uint32_t, int32_t, gCStream* stream, int32_t undo) {
  CLayerManager* layers = canvas_->GetLayerManager();
  if (!undo) {
    // A single layer is already flat, so only the redraw is left.
    if (layers->GetCount() > 1) layers->Flatten();
    RedrawCanvas();
    return kResultSuccess;
  }
  int32_t stored = 0;
  if (stream->ReadInt(stored) != kResultSuccess) return kResultReadWrite;
  // Undo expects exactly the one layer that the flatten left.
  if (layers->GetCount() != 1 || stored < 1) return kResultBadParameter;
  // Deleted first, so that the stored stack is rebuilt from index 0 with no layer left above it.
  layers->DeleteLayerAt(0);
  gResult result = ReadEntries(stream, 0, stored, 0);
  layers->UpdateGroups();
  RedrawCanvas();
  return result;
}

gResult CGSBUndoManager::ApplyGroupMerged(uint32_t, int32_t value, gCStream* stream, int32_t undo) {
  CLayerManager* layers = canvas_->GetLayerManager();
  if (!undo) {
    // The value is the group's upper end as RecordGroupMerged stored it, so redo needs nothing
    // from the stream.
    if (!InStack(value)) return kResultBadParameter;
    layers->MergeGroup(value);
    RedrawCanvas();
    return kResultSuccess;
  }
  int32_t a = 0, b = 0, stored = 0;
  if (!ReadPair(stream, &a, &b) || stream->ReadInt(stored) != kResultSuccess) return kResultReadWrite;
  // The count is stored although the indices imply it, which makes it a check: 5 and 2 must come
  // with 4.
  if (!InStack(b) || stored != a - b + 1) return kResultBadParameter;
  // The merged layer sits at the lower index and makes room for the entries, which are inserted
  // upwards from there.
  layers->DeleteLayerAt(b);
  gResult result = ReadEntries(stream, b, stored, 0);
  layers->UpdateGroups();
  RedrawCanvas();
  return result;
}

// The stack keeps its layers and only their size and contents are put back, unlike ReadEntries,
// which inserts new ones. The canvas takes the old size before the layers do.
gResult CGSBUndoManager::ReadResizedEntries(gCStream* stream, int32_t width, int32_t height) {
  CLayerManager* layers = canvas_->GetLayerManager();
  int32_t recorded = 0;
  if (stream->ReadInt(recorded) != kResultSuccess || recorded < 0) return kResultReadWrite;
  const int32_t stored = std::min(recorded, layers->GetCount());
  if (canvas_->SetCanvasSize(width, height) != kResultSuccess) return kResultOutOfMemory;
  gCProgress progress(100, gCString(), gCProgress::kDisplayProgressPane);
  // The loop runs over the recorded count, not the present one, because the stencil list follows
  // and is reached only after the last entry.
  for (int32_t i = 0; i < recorded; ++i) {
    // Entries beyond the present stack, or of a layer that cannot take the size, are passed.
    CLayerBase* layer = i < stored ? layers->GetLayer(i) : nullptr;
    // Setting the pointer to null makes ReadLayerEntry step over the entry's bytes.
    if (layer && layer->Resize(width, height) != kResultSuccess) layer = nullptr;
    gResult result = ReadLayerEntry(layer, stream, &progress);
    if (result != kResultSuccess) return result;
  }
  return kResultSuccess;
}

// Continues where ReadResizedEntries stopped, so it cannot be called before it. Each stencil is
// stored as its id followed by its state.
gResult CGSBUndoManager::ReadResizedStencils(gCStream* stream) {
  int32_t stencils = 0;
  if (stream->ReadInt(stencils) != kResultSuccess) return kResultReadWrite;
  gCMemFile scratch;
  // No more stencils are restored than exist now.
  for (int32_t i = 0; i < std::min(stencils, StencilCount()); ++i) {
    int32_t id = 0;
    if (stream->ReadInt(id) != kResultSuccess) return kResultReadWrite;
    gResult result = RestoreStencil(id, stream, &scratch);
    if (result != kResultSuccess) return result;
  }
  return kResultSuccess;
}

gResult CGSBUndoManager::ApplyCanvasResize(uint32_t, int32_t, gCStream* stream, int32_t undo) {
  CLayerManager* layers = canvas_->GetLayerManager();
  int32_t width = 0, height = 0;
  uint8_t resize[kUndoResizeRecordSize];
  // The pair is the size before the resize, which undo returns to; the resize bytes are read in
  // both directions to get past them.
  if (!ReadPair(stream, &width, &height) || stream->ReadData(resize, kUndoResizeRecordSize) != kResultSuccess) {
    return kResultReadWrite;
  }
  if (undo) {
    if (gResult result = ReadResizedEntries(stream, width, height); result != kResultSuccess) return result;
    Resize(width, height);
    // The scratch layer has to match the restored size.
    layers->PrepareScratchLayer(width, height);
    if (gResult result = ReadResizedStencils(stream); result != kResultSuccess) return result;
  } else {
    int32_t new_size[2];
    // The new width and height are the first two integers of the resize record. They are copied
    // out because a byte array need not be aligned for int32_t.
    std::memcpy(new_size, resize, sizeof new_size);
    if (canvas_->ResizeCanvas(resize) != kResultSuccess) return kResultOutOfMemory;
    Resize(new_size[0], new_size[1]);
    SendToBackdrop(MsgRefreshStencils, this, 0);
  }
  layers->UpdateGroups();
  RedrawCanvas();
  return kResultSuccess;
}

// Undo puts the stored contents back into the existing layers. Redo runs the transform again for
// the whole stack, while for a group it only compacts the paint layers.
gResult CGSBUndoManager::ApplyLayerOperation(uint32_t type, int32_t value, gCStream* stream, int32_t undo) {
  CLayerManager* layers = canvas_->GetLayerManager();
  uint8_t operation[kUndoOperationRecordSize];
  int32_t stored = 0;
  if (stream->ReadData(operation, kUndoOperationRecordSize) != kResultSuccess || stream->ReadInt(stored) != kResultSuccess) {
    return kResultReadWrite;
  }
  // A group's layers run down from its head at `value`; all layers up from the bottom.
  const bool group = type == kUndoGroupLayers;
  // Every layer's operation is the layer transform, its record the operation record.
  static_assert(sizeof(CViewRecord) == kUndoOperationRecordSize, "the transform record is the operation record");
  CViewRecord transform;
  // Copied for the same reason as the resize record: the bytes may not be aligned for the
  // structure.
  std::memcpy(&transform, operation, sizeof transform);
  const int32_t first = group ? value : 0;
  const int32_t step = group ? -1 : 1;
  if (!InStack(first)) return kResultBadParameter;
  // Keeps the loop inside the stack. Going down from a head at 4 there are at most 5 layers; going
  // up there are as many as the stack holds.
  stored = std::clamp(stored, 0, group ? first + 1 : layers->GetCount());
  gCProgress progress(100, gCString(), gCProgress::kDisplayProgressPane);
  // A step that fails part way still shows what the layers now hold.
  gResult result = kResultSuccess;
  for (int32_t i = 0; i < stored && result == kResultSuccess; ++i) {
    CLayerBase* layer = layers->GetLayer(first + step * i);
    if (undo) {
      // Entries are read in the order they were written, so each finds its own layer as long as
      // the stack has the recorded order.
      result = ReadLayerEntry(layer, stream, &progress);
    } else if (auto* paint = dynamic_cast<CLayer*>(layer); paint && paint->GetKind() == kLayerKindPaint) {
      if (group) {
        // A group's operation is not repeated: its layers only lose their empty tiles.
        paint->Compact();
      } else {
        result = TransformCellMap(paint->GetCellMap(), transform);
      }
      // The whole layer is marked, because a transform can change pixels anywhere in it.
      paint->AddDirtyRect(CRect(0, 0, paint->GetWidth(), paint->GetHeight()));
    }
  }
  layers->UpdateGroups();
  RedrawCanvas();
  return result;
}

// Takes no notice of the direction, as ApplyStates exchanges the states both ways.
gResult CGSBUndoManager::ApplyLayerStates(uint32_t, int32_t, gCStream* stream, int32_t) {
  if (ApplyStates(stream) != kResultSuccess) return kResultReadWrite;
  RedrawCanvas();
  return kResultSuccess;
}

gResult CGSBUndoManager::ApplyGroupAdded(uint32_t, int32_t value, gCStream* stream, int32_t undo) {
  CLayerManager* layers = canvas_->GetLayerManager();
  int32_t a = 0, b = 0;
  if (!ReadPair(stream, &a, &b)) return kResultReadWrite;
  if (undo) {
    // The head must have the recorded kind; otherwise another layer has taken its place and
    // nothing is deleted.
    if (!InStack(value) || layers->GetLayer(value)->GetKind() != b) return kResultBadParameter;
    layers->DeleteGroupAt(value);
    SelectPaintLayer();
  } else {
    // Built again as the add built it: the end marker made current, then the head above it.
    if (value < 1 || value - 1 > layers->GetCount()) return kResultBadParameter;
    // The end marker goes directly below the head: for a value of 4 the marker is added at 3 and
    // the head at 4. This is why a value below 1 is refused.
    if (layers->AddLayerAt(1, kLayerKindGroupEnd, value - 1) != kResultSuccess ||
        layers->AddLayerAt(0, b, value) != kResultSuccess) {
      return kResultOutOfMemory;
    }
    layers->UpdateGroups();
  }
  RedrawCanvas();
  return kResultSuccess;
}

gResult CGSBUndoManager::ApplyGroupDeleted(uint32_t, int32_t value, gCStream* stream, int32_t undo) {
  CLayerManager* layers = canvas_->GetLayerManager();
  if (!undo) {
    // Redo needs only the head's index, which is the record's value.
    if (!InStack(value)) return kResultBadParameter;
    layers->DeleteGroupAt(value);
    RedrawCanvas();
    return kResultSuccess;
  }
  int32_t b = 0, kind = 0, stored = 0;
  // The kind is read only to get past it; the entries themselves tell what to insert.
  if (!ReadPair(stream, &b, &kind) || stream->ReadInt(stored) != kResultSuccess) return kResultReadWrite;
  // The lower index may equal the count when the group was on top. With a head at 6 and a lower
  // index of 4 the count must be 3.
  if (b < 0 || b > layers->GetCount() || stored != value - b + 1) return kResultBadParameter;
  // The entries were stored from the head down, so each is inserted at the same index and the end
  // marker finishes lowest.
  gResult result = ReadEntries(stream, b, stored, 1);
  layers->UpdateGroups();
  SelectPaintLayer();
  RedrawCanvas();
  return result;
}
