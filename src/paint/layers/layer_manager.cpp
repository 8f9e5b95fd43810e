/*
 * Keeps a picture's layers in one flat list, index 0 at the bottom, where a group is a run of
 * entries from an end marker up to its head. UpdateGroups walks that list from the top and gives
 * each entry its depth, enclosing head and inherited opacity and visibility. FindGroupEnd,
 * CountGroupLayers and the group edits read those records, so UpdateGroups must have run since the
 * last structural change. Requests arrive in HandleMessage, and edits that destroy or alter
 * entries record undo before they start. Moves and merges send MsgLayersChanged before touching
 * the list and MsgRedrawCanvas when done.
 */
#include "paint/layers/layer_manager.h"

#include <algorithm>

#include "foundation/application_services.h"
#include "foundation/command_messages.h"
#include "foundation/resources/string_table.h"
#include "host/window_system.h"
#include "foundation/progress.h"
#include "imaging/image.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_merge.h"
#include "paint/layers/layer_undo.h"
#include "paint/layers/layer_blend.h"
#include "paint/layers/layer_messages.h"

namespace {

// Tests the kind, not the class: AddLayerAt builds heads and end markers as CLayer objects too, so
// a successful cast to CLayer does not prove that an entry is a paint layer.
bool IsHead(const CLayerBase* entry) {
  return entry && (entry->GetKind() == kLayerKindOpenGroup || entry->GetKind() == kLayerKindClosedGroup);
}
// Accepts null, like IsHead. Code that needs a CLayer asks this first and casts afterwards,
// because the cast alone would let group entries through.
bool IsPaint(const CLayerBase* entry) { return entry && entry->GetKind() == kLayerKindPaint; }

// Built on the first call and then shared. NewLayerName and UniqueLayerName both trim with this
// set, so they agree on which names count as blank.
const gCString& NameBlanks() {
  static const gCString blanks(u"\t \n\r");
  return blanks;
}

// The blend or relief mode whose display name has this string id, or -1.
int32_t BlendOfNameId(uint32_t id) {
  // Pass-through is tested on its own; the other modes follow from the distance to the base, so
  // base + 3 gives mode 3 and base + 26 gives -1.
  if (id == kPassThroughNameString) return eBlendPassThrough;
  if (id >= kBlendNameStringBase && id < kBlendNameStringBase + 26) return static_cast<int32_t>(id - kBlendNameStringBase);
  return -1;
}
// The same distance rule as BlendOfNameId, with kReliefCount as the limit. The -1 lets
// HandleMessage reject an unknown name before it changes anything.
int32_t ReliefOfNameId(uint32_t id) {
  if (id >= kReliefNameStringBase && id < kReliefNameStringBase + kReliefCount) return static_cast<int32_t>(id - kReliefNameStringBase);
  return -1;
}

// The progress titles of the merges: "Merge down", "Flatten picture", "Merge group".
constexpr uint32_t kMergeProgressString = 3000000196u;
constexpr uint32_t kFlattenProgressString = 3000000197u;
constexpr uint32_t kMergeGroupProgressString = 3000000395u;
// A new group's name: "New group".
constexpr uint32_t kNewGroupNameString = 3000000381u;

// Gives an empty string when there are no application services, so callers can pass the result on
// without a test of their own.
gCString StringText(uint32_t id) {
  CApplicationServices* app = GetApplicationServices();
  return app ? app->GetStringTable().GetText(id, 0) : gCString();
}

}  // namespace

// The list holds plain pointers that this class owns, so an entry taken out of it must be deleted
// or put back, or it leaks.
CLayerManager::~CLayerManager() {
  for (int32_t i = 0; i < layers_.GetCount(); ++i) delete layers_[i];
  delete scratch_;
}

// An empty stack gives 0, which is not a valid index there, so callers test the count before they
// use the result. With four entries, 9 becomes 3 and -2 becomes 0.
int32_t CLayerManager::Clamp(int32_t index) const {
  if (layers_.GetCount() == 0) return 0;
  return std::clamp(index, 0, layers_.GetCount() - 1);
}

// Searches downwards because an end marker lies below its head. Nested markers are passed over,
// since each names its own head. The match relies on the records UpdateGroups wrote; after an
// insertion or removal they hold old indices until it runs again. Returns -1 when no marker names
// this head.
int32_t CLayerManager::FindGroupEnd(int32_t head) const {
  for (int32_t i = head - 1; i >= 0; --i) {
    if (layers_[i]->GetKind() == kLayerKindGroupEnd && layers_[i]->GetGroupHead() == head) return i;
  }
  return -1;
}

// Deletes the entry and closes the gap, but leaves current_ and the group records alone. The
// caller corrects current_ and then calls UpdateGroups.
void CLayerManager::RemoveAt(int32_t index) {
  delete layers_[index];
  layers_.RemoveAt(index);
}

// Takes ownership of the entry even on failure, when it deletes it, so a caller must not touch the
// pointer after an error. A null entry is reported as out of memory, and the index is limited to 0
// up to the count, the last meaning on top.
gResult CLayerManager::InsertEntry(int32_t index, CLayerBase* entry) {
  if (!entry) return kResultOutOfMemory;
  if (layers_.InsertAt(std::max(0, std::min(index, layers_.GetCount())), entry) != kResultSuccess) {
    delete entry;
    return kResultOutOfMemory;
  }
  UpdateGroups();
  return kResultSuccess;
}

gResult CLayerManager::InsertNewLayer(int32_t index) {
  auto* layer = new CLayer;
  if (!layer) return kResultOutOfMemory;
  // Sized before it joins the list, so a failed Resize leaves the stack unchanged and no entry of
  // another size gets in.
  const gResult result = layer->Resize(layer_width_, layer_height_);
  if (result != kResultSuccess) {
    delete layer;
    return result;
  }
  layer->SetKind(kLayerKindPaint);
  return InsertEntry(index, layer);
}

// Inserts a paint layer first and changes its kind afterwards, so group heads and end markers
// begin as full-size CLayer objects. Position 0 puts the entry at the bottom and the count puts it
// on top.
gResult CLayerManager::AddLayerAt(int32_t make_current, int32_t kind, int32_t index) {
  const int32_t at = std::clamp(index, 0, layers_.GetCount());
  gResult result = InsertNewLayer(at);
  if (result != kResultSuccess) return result;
  auto* layer = dynamic_cast<CLayer*>(layers_[at]);
  if (!layer) return kResultOutOfMemory;
  if (kind != kLayerKindPaint) {
    layer->SetKind(kind);
  } else {
    // Looks down for the nearest paint layer and takes over its paper. Group entries are skipped,
    // and the search ends at the first paint layer found, whether or not that one has a texture.
    for (int32_t i = at - 1; i >= 0; --i) {
      auto* below = IsPaint(layers_[i]) ? dynamic_cast<CLayer*>(layers_[i]) : nullptr;
      if (!below) continue;
      if (CImage8* texture = below->GetPaperTexture()) {
        // Shared only once pooled, so that neither layer frees what the other holds.
        if (!texture->IsPooled() && texture_pool_.Add(texture) != kResultSuccess) return kResultOutOfMemory;
        uint32_t colour = 0;
        below->GetPaperColour(&colour);
        layer->SetPaperTexture(texture);
        layer->SetPaperColour(colour);
        layer->SetPaperGloss(below->GetPaperGloss());
        layer->SetPaperAttribute2(below->GetPaperAttribute2());
        layer->SetGrainDepth(below->GetGrainDepth());
        layer->SetGrainScale(below->GetGrainScale());
        layer->SetPaperValue(below->GetPaperValue());
        layer->SetPaperFlag(below->GetPaperFlag());
        layer->SetPaperOpacity(below->GetPaperOpacity());
      }
      break;
    }
    // Comes after the paper copy and overrides the opacity copied there: a layer that joins others
    // starts with paper opacity 0, and only one alone in the stack keeps its own value.
    if (layers_.GetCount() > 1) layer->SetPaperOpacity(0.0f);
  }
  // Paint layers and group heads get names here; an end marker gets none.
  if (kind == kLayerKindPaint) layer->SetName(NewLayerName(gCString()));
  if (IsGroupHead(kind)) layer->SetName(NewLayerName(StringText(kNewGroupNameString)));
  if (make_current) current_ = at;
  // InsertEntry already updated the groups, but at that point the entry still had the paint kind
  // and current_ its old value, so the records are worked out again.
  UpdateGroups();
  return kResultSuccess;
}

int32_t CLayerManager::ClipboardHasLayer() {
  host::WindowSystem& windows = host::GetWindowSystem();
  return windows.ClipboardOffers(kLayerClipboardType) || windows.ClipboardHasImage() ? 1 : 0;
}

// Gives an empty name when automatic naming is off. A base of nothing but blanks is replaced by
// the default layer name from the string table, and either one is then made unique.
gCString CLayerManager::NewLayerName(const gCString& base) const {
  if (!name_new_layers_) return gCString();
  if (base.Trimmed(NameBlanks()).GetLength() > 0) return UniqueLayerName(base);
  CApplicationServices* app = GetApplicationServices();
  if (!app) return gCString();
  return UniqueLayerName(app->GetStringTable().GetText(kNewLayerNameString, 0));
}

// Copies one paint layer, or a whole group from end marker to head, and puts the copies directly
// above the original. An end marker on its own, or a head without a marker, is left alone and
// still reported as success.
gResult CLayerManager::DuplicateLayer(int32_t source, int32_t record) {
  if (layers_.GetCount() == 0) return kResultSuccess;
  const int32_t top = Clamp(source);
  int32_t bottom = top;
  if (IsHead(layers_[top])) {
    bottom = FindGroupEnd(top);
    if (bottom < 0) return kResultSuccess;
  } else if (!IsPaint(layers_[top])) {
    return kResultSuccess;
  }
  // The copies are made first, so that a failure leaves the stack as it was.
  const int32_t n = top - bottom + 1;
  CLayerList copies;
  gResult result = kResultSuccess;
  for (int32_t i = bottom; i <= top && result == kResultSuccess; ++i) {
    CLayerBase* original = layers_[i];
    // The copy gets the same class as the original, since a group entry may be a CLayer or a plain
    // CLayerBase.
    CLayerBase* copy = dynamic_cast<CLayer*>(original) ? new CLayer : new CLayerBase;
    if (!copy) {
      result = kResultOutOfMemory;
      break;
    }
    if (IsPaint(original)) {
      result = copy->CopyFrom(original);
    } else {
      // Of the original's size, as every entry of the stack is, so that it stores alike.
      result = copy->Resize(original->GetWidth(), original->GetHeight());
      copy->SetOpacity(original->GetOpacity());
      copy->SetVisible(original->GetVisible());
      copy->SetBlendMode(original->GetBlendMode());
      copy->SetReliefMode(original->GetReliefMode());
    }
    // Set for both branches, as a new object does not yet have the kind of a head or end marker.
    copy->SetKind(original->GetKind());
    if (result == kResultSuccess) result = copy->SetName(NewLayerName(original->GetName()));
    if (result == kResultSuccess) result = copies.Append(copy);
    // A copy that did not get into the list is deleted here; those already in it are deleted by
    // the clean-up after the loop.
    if (result != kResultSuccess) delete copy;
  }
  // Room for the copies is made before the record, so that what is recorded then happens.
  const int32_t count = layers_.GetCount();
  if (result == kResultSuccess) result = layers_.SetCount(count + n);
  if (result == kResultSuccess) result = layers_.SetCount(count);
  if (result != kResultSuccess) {
    for (int32_t k = 0; k < copies.GetCount(); ++k) delete copies[k];
    return result;
  }
  // A caller that passes 0 gets the copies without an undo step.
  if (record) {
    if (CLayerUndo* undo = GetLayerUndo()) undo->RecordLayerDuplicated(top, top + n);
  }
  // Copies go in from bottom to top, which keeps the copied end marker below its copied head.
  for (int32_t k = 0; k < n; ++k) layers_.InsertAt(top + 1 + k, copies[k]);
  // Points at the topmost copy. When that is a group head, the UpdateGroups call that follows
  // moves the selection on to a paint layer.
  current_ = top + n;
  UpdateGroups();
  return kResultSuccess;
}

// Removes a single entry, or hands a head over to DeleteGroupAt so that its contents go with it.
// It records no undo and sends no redraw; DeleteLayer adds those.
void CLayerManager::DeleteLayerAt(int32_t index) {
  if (layers_.GetCount() == 0) return;
  const int32_t i = Clamp(index);
  if (IsHead(layers_[i])) {
    DeleteGroupAt(i);
    return;
  }
  RemoveAt(i);
  // Also right when the deleted entry lies below the current one: with current_ at 3, deleting 1
  // makes it 2, which is the same layer in its new place. Deleting 3 itself selects the one below.
  if (current_ >= i) current_ = std::max(0, current_ - 1);
  current_ = Clamp(current_);
  if (layers_.GetCount() > 0) UpdateGroups();
}

// Removes the head and everything below it down to its end marker, or down to the bottom of the
// stack if no marker names it.
void CLayerManager::DeleteGroupAt(int32_t head) {
  if (layers_.GetCount() == 0) return;
  const int32_t h = Clamp(head);
  if (!IsHead(layers_[h])) return;
  // Goes downwards so that removals do not shift the entries still to be visited. The records are
  // not refreshed inside the loop, so the end marker still names h although the head itself is
  // already gone.
  for (int32_t i = h; i >= 0; --i) {
    // Read before RemoveAt, because the entry no longer exists afterwards.
    const bool closes = layers_[i]->GetKind() == kLayerKindGroupEnd && layers_[i]->GetGroupHead() == h;
    RemoveAt(i);
    // For a group at 2 to 5 with current_ at 4, removing 5 changes nothing, then 4, 3 and 2 each
    // lower it by one, leaving 1: the entry just under the group.
    if (i <= current_) current_ = std::max(0, current_ - 1);
    if (closes) break;
  }
  current_ = Clamp(current_);
  int32_t pick = -1;
  // Settles on a paint layer here, from current_ downwards first and then above it.
  // SelectPaintLayer, reached through UpdateGroups, then finds a paint layer in place and sends no
  // message.
  for (int32_t i = current_; i >= 0 && pick < 0 && i < layers_.GetCount(); --i) pick = IsPaint(layers_[i]) ? i : -1;
  for (int32_t i = current_ + 1; i < layers_.GetCount() && pick < 0; ++i) pick = IsPaint(layers_[i]) ? i : -1;
  current_ = std::max(pick, 0);
  if (layers_.GetCount() > 0) UpdateGroups();
}

// Takes the entry, or a head with its whole block, out of the list and puts it back so that its
// top entry lands at pair.second.
void CLayerManager::MoveLayer(const CLayerPairRecord& pair) {
  SendToBackdrop(MsgLayersChanged, this, 0);
  gCProgress progress(100, gCString(), gCProgress::kDisplayProgressPane);
  const int32_t count = layers_.GetCount();
  if (count > 0) {
    const int32_t from = Clamp(pair.first);
    // A head moves with its block: down to its end marker, or to the bottom when it has none.
    int32_t last = from;
    if (IsHead(layers_[from])) {
      const int32_t end = FindGroupEnd(from);
      last = end >= 0 ? end : 0;
    }
    const int32_t size = from - last + 1;
    CLayerList block;
    // The pointers are copied out only once there is room for all of them; if the room cannot be
    // had, the stack keeps its old order.
    if (block.SetCount(size) == kResultSuccess) {
      for (int32_t k = 0; k < size; ++k) block[k] = layers_[last + k];
      // The index stays at last because each removal brings the next entry of the block down to
      // it. Nothing is deleted, as block now holds the pointers.
      for (int32_t k = 0; k < size; ++k) layers_.RemoveAt(last);
      // Turns the wanted place of the top entry into that of the bottom one. A block of three from
      // 2 to 4 in a stack of nine, moved to 7, gives 7 - 3 + 1 = 5 and fills 5 to 7. The limit
      // uses the count after the removal, here 6.
      const int32_t at = std::clamp(pair.second - size + 1, 0, layers_.GetCount());
      int32_t placed = 0;
      for (; placed < size; ++placed) {
        if (layers_.InsertAt(at + placed, block[placed]) != kResultSuccess) break;
      }
      // Out of memory part way: what could not be placed goes back on top rather than being lost.
      for (int32_t k = placed; k < size; ++k) {
        if (layers_.Append(block[k]) != kResultSuccess) delete block[k];
      }
    }
  }
  UpdateGroups();
  SendToCore(MsgRedrawCanvas, this, 1);
}

gResult MergeLayerRangeNotWritten(CLayer*, const CLayerList&, int32_t, int32_t, gCProgress*) { return kResultNotWritten; }

// Merges two paint layers into the upper one and removes the lower. The indices may come in either
// order; if they are equal, or either is not a paint layer, the stack stays as it is and only the
// update and redraw follow.
void CLayerManager::MergeLayers(const CLayerPairRecord& pair) {
  SendToBackdrop(MsgLayersChanged, this, 0);
  if (layers_.GetCount() > 0) {
    const int32_t a = Clamp(pair.first);
    const int32_t b = Clamp(pair.second);
    const int32_t lower = std::min(a, b);
    const int32_t upper = std::max(a, b);
    auto* target = IsPaint(layers_[upper]) ? dynamic_cast<CLayer*>(layers_[upper]) : nullptr;
    if (lower != upper && target && IsPaint(layers_[lower])) {
      // The range is a tenth more than the height in whole numbers: 1000 rows give 1100.
      gCProgress progress(layers_[lower]->GetHeight() * 11 / 10, StringText(kMergeProgressString),
                          gCProgress::kDisplayProgressPane);
      if (gMergeLayerRange(target, layers_, lower, upper, &progress) == kResultSuccess) {
        RemoveAt(lower);
        // Removing the lower entry shifts the merged one down by one: merging 2 into 3 leaves the
        // result at 2.
        current_ = upper - 1;
      }
      progress.Add(1);
    }
  }
  UpdateGroups();
  SendToCore(MsgRedrawCanvas, this, 1);
}

// Merges the whole stack into a separate new layer, so that a failed or cancelled merge can drop
// that layer and leave the old entries in place. Fewer than two entries leave nothing to do.
void CLayerManager::Flatten() {
  if (layers_.GetCount() < 2) return;
  auto* flat = new CLayer;
  if (!flat) return;
  if (flat->Resize(layer_width_, layer_height_) != kResultSuccess) {
    delete flat;
    return;
  }
  flat->SetKind(kLayerKindPaint);
  SendToBackdrop(MsgLayersChanged, this, 0);
  gCProgress progress(layer_height_ * 11 / 10, StringText(kFlattenProgressString), gCProgress::kDisplayProgressPane);
  if (gMergeLayerRange(flat, layers_, 0, layers_.GetCount() - 1, &progress) == kResultSuccess) {
    // The old entries are deleted only after the merge succeeded, because it reads its pixels from
    // them.
    for (int32_t i = layers_.GetCount() - 1; i >= 0; --i) RemoveAt(i);
    if (layers_.Append(flat) != kResultSuccess) {
      delete flat;
    }
    current_ = 0;
    progress.Add(1);
  } else {
    delete flat;
  }
  progress.Add(1);
  UpdateGroups();
  SendToCore(MsgRedrawCanvas, this, 1);
}

// Reduces a group to one paint layer at the place of its end marker. The lowest paint layer
// between marker and head receives the result, even if it belongs to a nested group.
void CLayerManager::MergeGroup(int32_t head_index) {
  if (layers_.GetCount() < 2) return;
  const int32_t h = Clamp(head_index);
  if (!IsHead(layers_[h])) return;
  const int32_t end = FindGroupEnd(h);
  if (end < 0) return;
  SendToBackdrop(MsgLayersChanged, this, 0);
  gCProgress progress(layer_height_ * 11 / 10, StringText(kMergeGroupProgressString), gCProgress::kDisplayProgressPane);
  CLayerBase* head = layers_[h];
  // Kept in locals because the head is deleted on success, before the result gets these values.
  const int32_t relief = head->GetReliefMode();
  const int32_t visible = head->GetVisible();
  const float opacity = head->GetOpacity();
  // The head is made visible and fully opaque for the merge, and its real values go to the result
  // afterwards: a group at opacity 0.5 becomes a layer at opacity 0.5.
  head->SetVisible(1);
  head->SetOpacity(1.0f);
  CLayer* target = nullptr;
  for (int32_t i = end + 1; i < h && !target; ++i) target = IsPaint(layers_[i]) ? dynamic_cast<CLayer*>(layers_[i]) : nullptr;
  if (target) {
    if (gMergeLayerRange(target, layers_, end, h, &progress) == kResultSuccess) {
      // Runs from the top down so that the indices below stay valid. For a group at 2 to 6, four
      // of the five entries go and the target ends up at 2, which is why current_ becomes end.
      for (int32_t i = h; i >= end; --i) {
        if (layers_[i] != target) RemoveAt(i);
      }
      current_ = end;
      target->SetReliefMode(relief);
      target->SetVisible(visible);
      target->SetOpacity(opacity);
    } else {
      // A failed or cancelled merge leaves the group as it was, head included.
      head->SetVisible(visible);
      head->SetOpacity(opacity);
    }
  } else {
    // A group without a paint layer has nothing to merge, so it is replaced by one new paint layer
    // in the same place.
    for (int32_t i = h; i >= end; --i) RemoveAt(i);
    if (InsertNewLayer(end) == kResultSuccess) current_ = end;
  }
  progress.Add(1);
  UpdateGroups();
  SendToCore(MsgRedrawCanvas, this, 1);
}

// Tries the trimmed text itself, then the text with 1, 2 and so on appended. Names are compared
// trimmed and without regard to case: with "Sky" and "sky 1" in the stack, "Sky" becomes "Sky 2".
// Blank text comes back empty rather than as a bare number.
gCString CLayerManager::UniqueLayerName(const gCString& text) const {
  const gCString base = text.Trimmed(NameBlanks());
  if (base.GetLength() == 0) return base;
  // Of count + 1 candidates one is free.
  for (int32_t n = 0; n <= layers_.GetCount(); ++n) {
    gCString candidate = base;
    if (n > 0) {
      gCString number;
      number.SetInt(n);
      candidate.Append(gCString(u" "));
      candidate.Append(number);
    }
    bool taken = false;
    for (int32_t i = 0; i < layers_.GetCount() && !taken; ++i) {
      taken = layers_[i]->GetName().Trimmed(NameBlanks()).CompareNoCase(candidate) == 0;
    }
    if (!taken) return candidate;
  }
  return base;
}

// Rebuilds the group records of the entire stack in one pass from the top, so each head is met
// before its contents. outer holds what the entry at hand inherits, and saved keeps the
// surrounding values of the groups still open. Call it after a change to order, kinds, opacity or
// visibility.
void CLayerManager::UpdateGroups() {
  CLayerGroupRecord outer;
  outer.depth = 0;
  outer.head = -1;
  CArrayT<CLayerGroupRecord> saved;
  for (int32_t i = layers_.GetCount() - 1; i >= 0; --i) {
    CLayerBase* entry = layers_[i];
    CLayerGroupRecord record = outer;
    // Opacities multiply on the way in: a layer at 0.5 inside a group at 0.5 gets a quarter of
    // what surrounds the group.
    record.inherited_opacity = outer.inherited_opacity * entry->GetOpacity();
    // Only ever cleared, so a visible layer inside a hidden group still counts as hidden.
    if (!entry->GetVisible()) record.inherited_visible = 0;
    // Stored before outer changes. A head therefore belongs to the group around it, while an end
    // marker still names the head it closes, which is the link FindGroupEnd looks for.
    entry->SetGroupRecord(record);
    const int32_t kind = entry->GetKind();
    if (kind == kLayerKindGroupEnd) {
      CLayerGroupRecord zero;
      zero.kind = zero.depth = zero.head = zero.shown = zero.inherited_visible = 0;
      zero.inherited_opacity = 0.0f;
      outer = zero;
      if (saved.GetCount() > 0) {
        outer = saved[saved.GetCount() - 1];
        saved.RemoveAt(saved.GetCount() - 1);
      }
      // The marker takes over whether the surroundings are shown, not its own group, but keeps its
      // own head in the record.
      record.shown = outer.shown;
      entry->SetGroupRecord(record);
    } else if (kind == kLayerKindOpenGroup || kind == kLayerKindClosedGroup) {
      // The surrounding values are saved first; the group's own are built on them only if that
      // worked, so that an end marker never restores values that were not stored.
      if (saved.Append(outer) == kResultSuccess) {
        outer.inherited_opacity = record.inherited_opacity;
        outer.depth += 1;
        outer.inherited_visible = record.inherited_visible;
        outer.head = i;
        // Affects only the contents, since the head's record is already written: a closed group
        // hides its entries but stays listed itself. An open group inside a closed one inherits
        // the 0.
        if (kind == kLayerKindClosedGroup) outer.shown = 0;
      }
    }
  }
  // Every update ends here, so a current index left on a head or end marker by an edit is moved to
  // a paint layer.
  SelectPaintLayer(current_);
}

// Returns the entry at the index if it is a paint layer, else the nearest one below, else the
// nearest one above. Null means that the stack has no paint layer, and current_ then stays as it
// is.
CLayerBase* CLayerManager::SelectPaintLayer(int32_t index) {
  if (layers_.GetCount() == 0) return nullptr;
  const int32_t i = Clamp(index);
  if (IsPaint(layers_[i])) return layers_[i];
  int32_t pick = -1;
  for (int32_t k = i - 1; k >= 0 && pick < 0; --k) pick = IsPaint(layers_[k]) ? k : -1;
  for (int32_t k = i + 1; k < layers_.GetCount() && pick < 0; ++k) pick = IsPaint(layers_[k]) ? k : -1;
  if (pick < 0) return nullptr;
  CLayerIndexRecord record;
  record.index = pick;
  // With a core the choice is sent as a message rather than written to current_; the
  // MsgCurrentLayer case of HandleMessage also marks the layer dirty and tells the backdrop.
  if (GetCoreTarget()) {
    SendToCore(MsgCurrentLayer, this, PointerToMessageData(&record));
  } else {
    // Without a core (a preview canvas's manager) the choice is made here.
    current_ = pick;
  }
  return layers_[pick];
}

// Counts the entries of one group, or of the stack for index -1. Take markers at 0 and 2, paint at
// 1 and 3, and heads at 4 (closed by 2) and 5 (closed by 0). Asking for 5 gives 4 entries, 2 with
// paint_only, 2 with direct_only and 1 with both. An index that is not a head gives 0.
void CLayerManager::CountGroupLayers(CCountGroupLayersRecord* record) const {
  record->count = 0;
  int32_t group = -1;
  int32_t start = layers_.GetCount() - 1;
  if (record->index != -1) {
    if (layers_.GetCount() == 0) return;
    group = Clamp(record->index);
    if (!IsHead(layers_[group])) return;
    start = group - 1;
  }
  for (int32_t i = start; i >= 0; --i) {
    const CLayerBase* entry = layers_[i];
    if (entry->GetKind() == kLayerKindGroupEnd && entry->GetGroupHead() == group) break;
    if (record->paint_only && entry->GetKind() != kLayerKindPaint) continue;
    // A nested group counts once here: its head belongs to this group, but its end marker names
    // the nested head.
    if (record->direct_only && entry->GetGroupHead() != group) continue;
    ++record->count;
  }
}

// Keeps at least one paint layer in the stack. A paint layer may go if another exists; a group may
// go if there is one above its head or below its end marker, since those inside go with it. An end
// marker cannot be deleted by itself.
int32_t CLayerManager::CanDeleteLayer(int32_t index) const {
  if (layers_.GetCount() == 0) return 0;
  const int32_t i = Clamp(index);
  const CLayerBase* entry = layers_[i];
  auto paint_in = [this](int32_t from, int32_t to) {
    for (int32_t k = from; k < to; ++k) {
      if (IsPaint(layers_[k])) return true;
    }
    return false;
  };
  if (IsPaint(entry)) return paint_in(0, i) || paint_in(i + 1, layers_.GetCount()) ? 1 : 0;
  if (IsHead(entry)) {
    const int32_t end = FindGroupEnd(i);
    return paint_in(i + 1, layers_.GetCount()) || paint_in(0, end >= 0 ? end : i) ? 1 : 0;
  }
  return 0;
}

// Takes -1 as the current layer and limits other values to the stack. Null means an empty stack or
// a group entry, so callers must test the result.
CLayer* CLayerManager::PaintLayerAt(int64_t data) const {
  if (layers_.GetCount() == 0) return nullptr;
  const int32_t index = data == -1 ? Clamp(current_) : Clamp(static_cast<int32_t>(data));
  CLayerBase* entry = layers_[index];
  return IsPaint(entry) ? dynamic_cast<CLayer*>(entry) : nullptr;
}

gResult CLayerManager::DeleteLayer(int32_t index) {
  if (!CanDeleteLayer(index)) return kResultBadParameter;
  SendToBackdrop(MsgLayersChanged, this, 0);
  const int32_t i = Clamp(index);
  gCProgress progress(100, gCString(), gCProgress::kDisplayProgressPane);
  CLayerUndo* undo = GetLayerUndo();
  if (IsHead(layers_[i])) {
    const int32_t end = FindGroupEnd(i);
    // Undo is recorded while the entries still exist, as the deletion that follows frees them.
    if (undo) undo->RecordGroupDeleted(i, end >= 0 ? end : i, &layers_);
    DeleteGroupAt(i);
  } else {
    if (undo) undo->RecordLayerDeleted(layers_[i], i, &progress);
    DeleteLayerAt(i);
  }
  SendToCore(MsgRedrawCanvas, this, 1);
  return kResultSuccess;
}

// Empties a paint layer but keeps it in the stack. A group entry is refused as a bad parameter,
// while an empty stack counts as success.
gResult CLayerManager::ClearLayer(int32_t index) {
  if (layers_.GetCount() == 0) return kResultSuccess;
  CLayerBase* entry = layers_[Clamp(index)];
  if (!entry) return kResultSuccess;
  auto* layer = IsPaint(entry) ? dynamic_cast<CLayer*>(entry) : nullptr;
  if (!layer) return kResultBadParameter;
  SendToBackdrop(MsgLayersChanged, this, 0);
  if (CLayerUndo* undo = GetLayerUndo()) {
    // Recorded over the layer's full area and before Clear, which removes the content that undo
    // has to bring back.
    RecordCellBlocks(undo, Clamp(index), layer->GetCellMap(), CRect(0, 0, layer->GetWidth(), layer->GetHeight()));
  }
  layer->Clear();
  SendToCore(MsgRedrawCanvas, this, 0);
  return kResultSuccess;
}

// Reads or writes one property through the caller's record: numbers travel in record->number and a
// name through record->text. A null record or an empty stack is ignored and reported as success.
gResult CLayerManager::OnPropertyMessage(uint32_t id, int64_t data, int32_t set) {
  auto* record = MessageDataToPointer<CLayerIndexRecord>(data);
  if (!record || layers_.GetCount() == 0) return kResultSuccess;
  const int32_t index = Clamp(record->index);
  CLayerBase* entry = layers_[index];
  CLayerUndo* undo = GetLayerUndo();
  switch (id) {
    case MsgLayerOpacity:
      if (!set) {
        record->number = entry->GetOpacity();
        return kResultSuccess;
      }
      // A change marked as continuing records no further undo state, so a run of opacity steps is
      // undone to the value before its first step.
      if (undo && record->value != kLayerChangeContinues) undo->RecordLayerStates(index, &layers_);
      SendToCore(MsgSetModified, this, 0);
      entry->SetOpacity(record->number);
      break;
    case MsgLayerVisible:
      if (!set) {
        record->number = entry->GetVisible() ? 1.0f : 0.0f;
        return kResultSuccess;
      }
      SendToCore(MsgSetModified, this, 0);
      if (record->number == -1.0f) {
        // Alone: when every other entry is hidden they all come back, else they all go.
        if (undo) undo->PrepareLayerStates(-1, &layers_);
        bool others_hidden = true;
        for (int32_t i = 0; i < layers_.GetCount(); ++i) {
          // The chosen entry is left out of both loops, so its own visibility does not change. A
          // second request finds the others hidden and brings them back.
          if (i != index && layers_[i]->GetVisible()) others_hidden = false;
        }
        for (int32_t i = 0; i < layers_.GetCount(); ++i) {
          if (i != index) layers_[i]->SetVisible(others_hidden ? 1 : 0);
        }
        UpdateGroups();
        SendToCore(MsgRedrawCanvas, this, 0);
        return kResultSuccess;
      }
      if (undo) undo->PrepareLayerStates(index, &layers_);
      entry->SetVisible(record->number != 0.0f ? 1 : 0);
      break;
    case MsgLayerName:
      if (!record->text) return kResultSuccess;
      if (!set) return record->text->Set(entry->GetName());
      if (undo) undo->RecordLayerStates(index, &layers_);
      SendToCore(MsgSetModified, this, 0);
      // Returns without updating groups or redrawing, because a name affects neither the records
      // nor the picture.
      return entry->SetName(*record->text);
    default:
      return kResultSuccess;
  }
  UpdateGroups();
  // A property leaves the structure as it is: data 0 redraws without the layer stack rebuilding.
  SendToCore(MsgRedrawCanvas, this, 0);
  return kResultSuccess;
}

gResult CLayerManager::OnPaintMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) {
  switch (id) {
    case MsgDryLayer:
    case MsgWetLayer: {
      SendToCore(MsgSetModified, this, 0);
      SendToBackdrop(MsgLayersChanged, this, 0);
      const bool dry = id == MsgDryLayer;
      for (int32_t i = 0; i < layers_.GetCount(); ++i) {
        // A value of -1 treats all paint layers; any other value is limited to the stack and picks
        // one.
        if (data != -1 && i != Clamp(static_cast<int32_t>(data))) continue;
        auto* layer = IsPaint(layers_[i]) ? dynamic_cast<CLayer*>(layers_[i]) : nullptr;
        if (!layer) continue;
        if (dry) {
          layer->DryAll();
        } else {
          layer->WetAll();
        }
      }
      return kResultSuccess;
    }
    case MsgGetLayerPaper:
      // The sender argument carries the address of an image pointer to fill in, not an object that
      // sent something. It becomes null when there is no paint layer at the index.
      if (!set && sender) {
        CLayer* layer = PaintLayerAt(data);
        *reinterpret_cast<CImage8**>(sender) = layer ? layer->GetPaperTexture() : nullptr;
      }
      return kResultSuccess;
    case MsgGetLayerThumbnail:
      if (sender) {
        // The range is checked before PaintLayerAt, which would otherwise turn -1 into the current
        // layer and a too large index into the top one. Here both give null.
        CLayer* layer = data >= 0 && data < layers_.GetCount() ? PaintLayerAt(data) : nullptr;
        *reinterpret_cast<CImage**>(sender) = layer ? layer->GetThumbnail() : nullptr;
      }
      return kResultSuccess;
    case MsgThumbnailSize: {
      auto* size = MessageDataToPointer<CLayerIndexRecord>(data);
      if (!size) return kResultSuccess;
      if (!set) {
        size->index = gThumbnailSize.x;
        size->value = gThumbnailSize.y;
        return kResultSuccess;
      }
      // The size lies in a global rather than in this manager, so layers that get their thumbnail
      // later can use it as well, as MsgDrawLayerThumbnail does.
      gThumbnailSize = CPoint(size->index, size->value);
      gResult first = kResultSuccess;
      for (int32_t i = 0; i < layers_.GetCount(); ++i) {
        if (!IsPaint(layers_[i])) continue;
        const gResult result = layers_[i]->SetThumbnailSize(size->index, size->value);
        // One failure does not stop the rest: each paint layer is given the new size, and the
        // first error is the one returned.
        if (first == kResultSuccess) first = result;
      }
      gLayersChanged = 0;
      return first;
    }
    case MsgPaperTextureAdded: {
      auto* image = MessageDataToPointer<CImage8>(data);
      return image ? texture_pool_.Add(image) : kResultSuccess;
    }
    case MsgIsKnownTexture: {
      auto* record = MessageDataToPointer<CLayerIndexRecord>(data);
      if (!record) return kResultSuccess;
      record->index = 0;
      for (int32_t i = 0; i < texture_pool_.GetCount(); ++i) {
        // Here sender is the texture being asked about. It is compared by address, so an equal
        // copy of a pooled texture is not recognised.
        if (static_cast<gCCmdTarget*>(texture_pool_.GetAt(i)) == sender) record->index = 1;
      }
      return kResultSuccess;
    }
    default:
      return kResultSuccess;
  }
}

gResult CLayerManager::HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) {
  // Converted for every message, although for some of them data is a plain index or kind. Use
  // record only in cases whose data really is a record.
  auto* record = MessageDataToPointer<CLayerIndexRecord>(data);
  switch (id) {
    case MsgLayerOpacity:
    case MsgLayerVisible:
    case MsgLayerName:
      return OnPropertyMessage(id, data, set);
    case MsgDryLayer:
    case MsgWetLayer:
    case MsgGetLayerPaper:
    case MsgGetLayerThumbnail:
    case MsgThumbnailSize:
    case MsgPaperTextureAdded:
    case MsgIsKnownTexture:
      return OnPaintMessage(id, sender, data, set);
    case MsgImportImage:
      if (!set) return kResultSuccess;
      SendToCore(MsgSetModified, this, 0);
      return PlaceImage(MessageDataToPointer<CImage>(data));
    case MsgDeleteLayer: {
      const int32_t index = data == -1 ? current_ : static_cast<int32_t>(data);
      // Checked before the picture is marked as modified, so a refused deletion leaves no trace.
      if (layers_.GetCount() > 1 && CanDeleteLayer(index)) {
        SendToCore(MsgSetModified, this, 0);
        return DeleteLayer(index);
      }
      return kResultSuccess;
    }
    case MsgAddLayer: {
      if (!set) return kResultSuccess;
      // Directly above the current layer: a paint layer, or an empty group (end marker, then its
      // head of the kind asked for).
      const int32_t at = layers_.GetCount() == 0 ? 0 : Clamp(current_) + 1;
      const int32_t kind = data == 1 || data == 2 ? static_cast<int32_t>(data) : kLayerKindPaint;
      SendToBackdrop(MsgLayersChanged, this, 0);
      SendToCore(MsgSetModified, this, 0);
      // The end marker goes in first because it lies below. With the current layer at 2, it lands
      // at 3 and the head at 4, which is also the index recorded for undo. The marker has no head
      // until the second call, whose UpdateGroups then pairs the two.
      gResult result = AddLayerAt(1, kind == kLayerKindPaint ? kLayerKindPaint : kLayerKindGroupEnd, at);
      if (result == kResultSuccess && kind != kLayerKindPaint) result = AddLayerAt(0, kind, at + 1);
      if (result == kResultSuccess) {
        if (CLayerUndo* undo = GetLayerUndo()) undo->RecordLayerAdded(kind == kLayerKindPaint ? at : at + 1, kind);
      }
      UpdateGroups();
      SendToCore(MsgRedrawCanvas, this, 1);
      return result;
    }
    case MsgClipboardHasLayer:
      if (record) record->index = ClipboardHasLayer();
      return kResultSuccess;
    case MsgDrawLayerThumbnail: {
      auto* thumbnail = MessageDataToPointer<CLayerThumbnailRecord>(data);
      if (!thumbnail || layers_.GetCount() == 0) return kResultSuccess;
      // Only -1 means the current layer; other indices are not limited to the stack, and one
      // outside it draws nothing.
      const int32_t index = thumbnail->index == -1 ? Clamp(current_) : thumbnail->index;
      auto* layer = index >= 0 && index < layers_.GetCount() && IsPaint(layers_[index]) ? dynamic_cast<CLayer*>(layers_[index]) : nullptr;
      if (!layer) return kResultSuccess;
      // A layer made before the stack's thumbnail size was known (read from a file at start-up,
      // or while another picture's size held) gets its thumbnail at that size first.
      const CImage* own = layer->GetThumbnail();
      if (gThumbnailSize.x > 0 && gThumbnailSize.y > 0 &&
          (own->GetWidth() != gThumbnailSize.x || own->GetHeight() != gThumbnailSize.y || !own->HasPixels())) {
        const gResult sized = layer->SetThumbnailSize(gThumbnailSize.x, gThumbnailSize.y);
        if (sized != kResultSuccess) return sized;
      }
      // Only the current layer's thumbnail is given the mask and the scratch image. The record
      // receives plain pointers, and scratch_ stays owned by the manager.
      if (index == current_ && thumbnail_mask_) {
        thumbnail->scratch = scratch_;
        thumbnail->mask = thumbnail_mask_;
      }
      return layer->RefreshThumbnailRect(*thumbnail, static_cast<float>(layer->GetWidth()), static_cast<float>(layer->GetHeight()));
    }
    case MsgDuplicateLayer: {
      auto* pair = MessageDataToPointer<CLayerPairRecord>(data);
      if (!set || !pair) return kResultSuccess;
      SendToBackdrop(MsgLayersChanged, this, 0);
      SendToCore(MsgSetModified, this, 0);
      const gResult result = DuplicateLayer(pair->first);
      SendToCore(MsgRedrawCanvas, this, 1);
      return result;
    }
    case MsgMergeLayers:
    case MsgMoveLayer: {
      auto* pair = MessageDataToPointer<CLayerPairRecord>(data);
      if (!set || !pair || layers_.GetCount() == 0) return kResultSuccess;
      SendToCore(MsgSetModified, this, 0);
      CLayerUndo* undo = GetLayerUndo();
      if (id == MsgMoveLayer) {
        if (undo) undo->RecordLayerMoved(Clamp(pair->first), pair->second);
        MoveLayer(*pair);
      } else {
        if (undo) undo->RecordLayersMerged(Clamp(pair->first), Clamp(pair->second), &layers_);
        MergeLayers(*pair);
      }
      return kResultSuccess;
    }
    case MsgFlattenLayers:
      if (!set || layers_.GetCount() < 2) return kResultSuccess;
      SendToCore(MsgSetModified, this, 0);
      if (CLayerUndo* undo = GetLayerUndo()) undo->RecordFlatten(&layers_);
      Flatten();
      return kResultSuccess;
    case MsgMergeGroup: {
      if (!set || layers_.GetCount() < 2) return kResultSuccess;
      const int32_t head = Clamp(static_cast<int32_t>(data));
      // The same tests as in MergeGroup, made earlier so that a request that would do nothing
      // neither marks the picture as modified nor adds an undo step.
      if (!IsHead(layers_[head]) || FindGroupEnd(head) < 0) return kResultSuccess;
      SendToCore(MsgSetModified, this, 0);
      if (CLayerUndo* undo = GetLayerUndo()) undo->RecordGroupMerged(head, FindGroupEnd(head), &layers_);
      MergeGroup(head);
      return kResultSuccess;
    }
    case MsgClearLayer:
      SendToCore(MsgSetModified, this, 0);
      return ClearLayer(data == -1 ? current_ : static_cast<int32_t>(data));
    case MsgRedrawCanvas:
      gLayersChanged = 0;
      return kResultSuccess;
    case MsgGetLayerCount:
      if (record) record->index = layers_.GetCount();
      return kResultSuccess;
    case MsgCountGroupLayers:
      if (data) CountGroupLayers(MessageDataToPointer<CCountGroupLayersRecord>(data));
      return kResultSuccess;
    case MsgCurrentLayer:
      if (!record) return kResultSuccess;
      if (!set) {
        record->index = current_;
      } else if (Clamp(record->index) != current_) {
        SendToBackdrop(MsgLayersChanged, this, 0);
        current_ = Clamp(record->index);
        // The whole layer is marked dirty after current_ has changed. A group entry gives null
        // here and is skipped.
        if (CLayer* layer = PaintLayerAt(current_)) layer->AddDirtyRect(CRect(0, 0, layer->GetWidth(), layer->GetHeight()));
        SendToBackdrop(MsgCurrentLayerChanged, this, current_);
      }
      return kResultSuccess;
    case MsgGetLayerInfo:
      if (data && !set && layers_.GetCount() > 0) {
        auto* info = MessageDataToPointer<CLayerGroupRecord>(data);
        // The record serves both ways: its word field brings the index in, and the entry's group
        // record is written into the same object.
        layers_[Clamp(info->word)]->GetGroupRecord(*info);
      }
      return kResultSuccess;
    case MsgLayerBlendModeName:
    case MsgLayerHeightModeName: {
      if (!record || layers_.GetCount() == 0) return kResultSuccess;
      CLayerBase* entry = layers_[Clamp(record->index)];
      const bool blend = id == MsgLayerBlendModeName;
      if (!set) {
        record->value = static_cast<int32_t>(blend ? LayerBlendNameId(entry->GetBlendMode()) : ReliefNameId(entry->GetReliefMode()));
        return kResultSuccess;
      }
      const int32_t mode = blend ? BlendOfNameId(static_cast<uint32_t>(record->value)) : ReliefOfNameId(static_cast<uint32_t>(record->value));
      // Rejected before undo, the modified mark or the entry is touched.
      if (mode < 0) return kResultBadParameter;
      if (CLayerUndo* undo = GetLayerUndo()) undo->RecordLayerStates(Clamp(record->index), &layers_);
      SendToBackdrop(MsgLayersChanged, this, 0);
      SendToCore(MsgSetModified, this, 0);
      if (blend) {
        entry->SetBlendMode(mode);
      } else {
        entry->SetReliefMode(mode);
      }
      UpdateGroups();
      SendToCore(MsgRedrawCanvas, this, 0);
      return kResultSuccess;
    }
    case MsgGroupOpen:
      if (!record || layers_.GetCount() == 0) return kResultSuccess;
      if (CLayerBase* entry = layers_[Clamp(record->index)]; IsHead(entry)) {
        if (set) {
          // A value of 1 opens the group and any other closes it. UpdateGroups then carries the
          // change into the shown state of the contents; no undo is recorded.
          entry->SetKind(record->value == 1 ? kLayerKindOpenGroup : kLayerKindClosedGroup);
          UpdateGroups();
        } else {
          record->value = entry->GetKind();
        }
      }
      return kResultSuccess;
    case MsgCanDeleteLayer:
      if (record) record->value = CanDeleteLayer(record->index);
      return kResultSuccess;
    case MsgRevealLayer: {
      if (!set || layers_.GetCount() == 0) return kResultSuccess;
      const int32_t index = data == -1 ? current_ : Clamp(static_cast<int32_t>(data));
      int32_t head = layers_[index]->GetGroupHead();
      // Climbs from head to enclosing head and opens the closed ones, so that all groups around
      // the entry end up open. Changing a kind leaves the stored heads intact, so one UpdateGroups
      // after the loop is enough. The step limit ends the loop even if the records were to form a
      // circle.
      for (int32_t steps = 0; steps <= layers_.GetCount() + 1 && head >= 0 && head < layers_.GetCount() && IsHead(layers_[head]); ++steps) {
        if (layers_[head]->GetKind() == kLayerKindClosedGroup) layers_[head]->SetKind(kLayerKindOpenGroup);
        head = layers_[head]->GetGroupHead();
      }
      UpdateGroups();
      return kResultSuccess;
    }
    default:
      return kResultSuccess;
  }
}
