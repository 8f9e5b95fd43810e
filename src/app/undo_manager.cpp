/*
 * Keeps the undo and redo history as a chain of temporary files, the segments, which hold records
 * back to back. A record is a header of three words (type, value, and a count of blocks or bytes),
 * a payload, and a trailer equal to the header, so the chain can be walked both ways. Strokes are
 * gathered in memory between BeginBlocks and EndBlocks; other records are streamed to the file
 * between BeginRecord and EndRecord. segment_ and position_ mark the current point: earlier
 * records can be undone, later ones redone until the next write drops them. Step moves that point,
 * and a failed write or apply clears the history.
 */
#include "app/undo_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/error_report.h"
#include "host/files.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_manager.h"
#include "paint/cells/paint_cell_nav.h"

namespace {

constexpr const char* kHistoryResetText = "The undo history was reset.";

// Stale folders of ended processes are removed once per process, by its first journal.
bool gStaleFoldersRemoved = false;

// memcpy reads the word at any alignment, without the aliasing trouble of a pointer cast.
uint32_t LoadWord(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, 4);
  return value;
}

void StoreWord(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }

}  // namespace

CGSBUndoManager::~CGSBUndoManager() {
  Clear();
  // The buffer comes from realloc, so it goes back through free.
  std::free(buffer_);
}

gResult CGSBUndoManager::Init(int32_t width, int32_t height, CUndoCanvas* canvas) {
  canvas_ = canvas;
  Clear();
  return Resize(width, height);
}

// Negative sizes become 0. Records already in the segments are left alone; only an unfinished one
// in the buffer is dropped.
gResult CGSBUndoManager::Resize(int32_t width, int32_t height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  fill_ = 0;
  // The record buffer grows with the blocks a stroke saves; its header and trailer always fit.
  if (!GrowBuffer(2 * kUndoHeaderSize)) return kResultOutOfMemory;
  return kResultSuccess;
}

gResult CGSBUndoManager::Clear() {
  // The journal is closed before its file is deleted, and the files go before the folder, which is
  // removed only when empty. failure_reported_ is left as it is, so ResetHistory can still tell a
  // repeated failure.
  journal_.Close();
  for (int32_t i = 0; i < static_cast<int32_t>(names_.size()); ++i) DeleteSegment(i);
  names_.clear();
  ends_.clear();
  if (!folder_.empty()) host::DeleteEmptyFolder(folder_);
  folder_.clear();
  fill_ = 0;
  position_ = 0;
  // -1 means that there is no segment yet; the next PrepareForWrite then creates segment 0.
  segment_ = -1;
  first_segment_ = 0;
  stroke_failed_ = 0;
  record_open_ = 0;
  pending_index_ = -2;
  pending_.Reset();
  return SendToBackdrop(MsgUndoChanged, this, 0);
}

// Pending work counts as the newest step: it can be undone, and while it exists nothing can be
// redone.
bool CGSBUndoManager::CanUndo() const { return position_ > 0 || segment_ > first_segment_ || HasPending(); }

bool CGSBUndoManager::CanRedo() const {
  if (segment_ < 0 || HasPending()) return false;
  return segment_ + 1 < static_cast<int32_t>(names_.size()) || position_ < ends_[segment_];
}

// Makes room for the given bytes behind fill_ and keeps the contents. With fill_ 900, capacity
// 1000 and 200 bytes asked for, 1100 are needed and doubling gives 2000, unless four blocks are
// more. On failure the old buffer and capacity stay valid.
bool CGSBUndoManager::GrowBuffer(int64_t bytes) {
  int64_t need = fill_ + bytes;
  if (need <= capacity_) return true;
  int64_t size = std::max<int64_t>(need, capacity_ * 2);
  size = std::max<int64_t>(size, 4 * kUndoBlockSize);
  auto* grown = static_cast<uint8_t*>(std::realloc(buffer_, static_cast<size_t>(size)));
  if (!grown) return false;
  buffer_ = grown;
  capacity_ = size;
  return true;
}

uint32_t CGSBUndoManager::HeaderWord(int32_t word) const { return LoadWord(buffer_ + 4 * word); }

void CGSBUndoManager::SetHeaderWord(int32_t word, uint32_t value) { StoreWord(buffer_ + 4 * word, value); }

gResult CGSBUndoManager::BeginBlocks(int32_t type, int32_t value) {
  // Pending work is written first, so that its record comes before this one.
  FlushPending();
  fill_ = 0;
  stroke_failed_ = 0;
  if (!GrowBuffer(2 * kUndoHeaderSize)) {
    stroke_failed_ = 1;
    return kResultOutOfMemory;
  }
  SetHeaderWord(0, static_cast<uint32_t>(type));
  SetHeaderWord(1, static_cast<uint32_t>(value));
  SetHeaderWord(2, 0);
  fill_ = kUndoHeaderSize;
  return kResultSuccess;
}

CLayer* CGSBUndoManager::StrokeLayer(int32_t value) const {
  if (!canvas_ || !canvas_->GetLayerManager()) return nullptr;
  CLayerBase* entry = canvas_->GetLayerManager()->GetLayer(value);
  if (!entry || entry->GetKind() != kLayerKindPaint) return nullptr;
  return dynamic_cast<CLayer*>(entry);
}

// The returned block is uninitialized space for the caller to fill. It is valid only until the
// next call, because growing may move the buffer. Null means that no record was begun or that
// memory ran out.
uint8_t* CGSBUndoManager::AddBlock() {
  if (fill_ < kUndoHeaderSize) return nullptr;
  // Room for the block and the trailer; a block that cannot be kept spoils the whole record.
  if (!GrowBuffer(kUndoBlockSize + kUndoHeaderSize)) {
    stroke_failed_ = 1;
    return nullptr;
  }
  uint8_t* block = buffer_ + fill_;
  SetHeaderWord(2, HeaderWord(2) + 1);
  fill_ += kUndoBlockSize;
  return block;
}

gResult CGSBUndoManager::EndBlocks() {
  if (fill_ < kUndoHeaderSize) return kResultSuccess;
  // A stroke that saved no block leaves no record. Returning before PrepareForWrite also keeps the
  // steps that can still be redone.
  if (HeaderWord(0) == kUndoStroke && HeaderWord(2) == 0 && !stroke_failed_) {
    fill_ = 0;
    return kResultSuccess;
  }
  gResult result = kResultSuccess;
  if (stroke_failed_) {
    // Some block could not be kept: a record without it would not give the picture back.
    result = kResultOutOfMemory;
    ResetHistory(result, kHistoryResetText);
  } else if ((result = PrepareForWrite()) == kResultSuccess) {
    // The trailer needs no growth here: BeginBlocks and AddBlock both reserved room for it behind
    // fill_.
    std::memcpy(buffer_ + fill_, buffer_, kUndoHeaderSize);
    int64_t size = fill_ + kUndoHeaderSize;
    result = journal_.Seek(position_);
    if (result == kResultSuccess) result = journal_.WriteData(buffer_, size);
    if (result == kResultSuccess) {
      position_ += size;
      ends_[segment_] = position_;
      failure_reported_ = 0;
    } else {
      ResetHistory(kResultReadWrite, kHistoryResetText);
    }
  }
  fill_ = 0;
  stroke_failed_ = 0;
  SendToBackdrop(MsgUndoChanged, this, 0);
  return result;
}

// Returns the journal itself, placed behind a header whose size word is still 0. The caller writes
// the payload there and then calls EndRecord; it does not own the stream. position_ stays at the
// record's start until then, so an unfinished record is not part of the history.
gCStream* CGSBUndoManager::BeginRecord(int32_t type, int32_t value) {
  FlushPending();
  record_open_ = 0;
  if (PrepareForWrite() != kResultSuccess || !journal_.IsOpen()) return nullptr;
  if (journal_.Seek(position_) != kResultSuccess) return nullptr;
  uint32_t header[3] = {static_cast<uint32_t>(type), static_cast<uint32_t>(value), 0};
  if (journal_.WriteData(header, sizeof header) != kResultSuccess) {
    ResetHistory(kResultReadWrite, kHistoryResetText);
    return nullptr;
  }
  fill_ = 0;
  record_open_ = 1;
  record_type_ = type;
  return &journal_;
}

gResult CGSBUndoManager::EndRecord() {
  if (!record_open_ || !journal_.IsOpen()) return kResultSuccess;
  record_open_ = 0;
  gResult result = kResultSuccess;
  // Layer records end with the current index before the operation, which undo gives back.
  if (KeepsCurrentIndex(static_cast<uint32_t>(record_type_)) && canvas_ && canvas_->GetLayerManager()) {
    result = journal_.WriteInt(canvas_->GetLayerManager()->GetCurrentIndex());
  }
  // The payload size is known only now. A record begun at 1000 whose payload ends at 1112 has 1112
  // - 1000 - 12 = 100 bytes. Reading the first 8 header bytes fetches type and value for the
  // trailer and leaves the stream right at the size word, which is then overwritten.
  int64_t end = journal_.GetPosition();
  uint32_t header[3] = {0, 0, static_cast<uint32_t>(end - position_ - kUndoHeaderSize)};
  if (result == kResultSuccess) result = journal_.Seek(position_);
  if (result == kResultSuccess) result = journal_.ReadData(header, 8);
  if (result == kResultSuccess) result = journal_.WriteData(&header[2], 4);
  if (result == kResultSuccess) result = journal_.Seek(end);
  if (result == kResultSuccess) result = journal_.WriteData(header, sizeof header);
  if (result != kResultSuccess) {
    ResetHistory(kResultReadWrite, kHistoryResetText);
    return result;
  }
  position_ = journal_.GetPosition();
  ends_[segment_] = position_;
  fill_ = 0;
  failure_reported_ = 0;
  SendToBackdrop(MsgUndoChanged, this, 0);
  return kResultSuccess;
}

// Reports only the first of several failures in a row; the flag is lowered again once a record has
// been written in full.
void CGSBUndoManager::ResetHistory(gResult code, const char* text) {
  if (!failure_reported_) ReportError(code, text);
  failure_reported_ = 1;
  int32_t width = width_, height = height_;
  Clear();
  Resize(width, height);
}

void CGSBUndoManager::DeleteSegment(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(names_.size()) || names_[index].empty()) return;
  host::DeleteFile(names_[index]);
  // The slot stays with an empty name, so the indexes of the other segments do not shift.
  // OpenJournal refuses such a slot.
  names_[index].clear();
}

gResult CGSBUndoManager::PrepareForWrite() {
  // Writing ends the chance to redo. With segment_ 1 of four segments, keep is 2 and segments 2
  // and 3 are deleted; the current segment is then cut at position_.
  int32_t keep = segment_ + 1;
  for (int32_t i = keep; i < static_cast<int32_t>(names_.size()); ++i) DeleteSegment(i);
  if (static_cast<int32_t>(names_.size()) > keep) {
    names_.resize(static_cast<size_t>(keep));
    ends_.resize(static_cast<size_t>(keep));
  }
  if (segment_ >= 0) ends_[segment_] = std::min(ends_[segment_], position_);
  // The size is checked only between records, so a record is never split and a segment may run
  // past segment_size_ by its last record. As the list was just trimmed, segment_ + 1 is a new
  // slot and OpenJournal creates a file for it.
  if (!journal_.IsOpen() || position_ > segment_size_) {
    gResult result = OpenJournal(segment_ + 1);
    if (result != kResultSuccess) {
      ResetHistory(kResultReadWrite, kHistoryResetText);
      return result;
    }
    // The oldest segments go while the kept ones exceed the disk limit; the current one stays.
    int64_t used = 0;
    for (int32_t i = first_segment_; i < segment_; ++i) used += ends_[i];
    // With ends of 40, 50 and 30 and a limit of 100, the sum of 120 is too much; dropping the
    // first leaves 80, and first_segment_ becomes 1.
    while (first_segment_ < segment_ && used > disk_limit_) {
      used -= ends_[first_segment_];
      DeleteSegment(first_segment_);
      ++first_segment_;
    }
  }
  return kResultSuccess;
}

// Makes the given segment current, creating its file when the index lies past the list. On failure
// the journal is closed and position_ is 0, but segment_ still has its old value, so callers must
// set a consistent point themselves.
gResult CGSBUndoManager::OpenJournal(int32_t index) {
  journal_.Close();
  position_ = 0;
  if (index < 0) return kResultBadParameter;
  if (index >= static_cast<int32_t>(names_.size())) {
    if (folder_.empty()) {
      std::string parent = folder_parent_.empty() ? host::TempFolder() : folder_parent_;
      if (!gStaleFoldersRemoved) {
        gStaleFoldersRemoved = true;
        host::RemoveStaleFolders(parent, kFolderPrefix);
      }
      folder_ = host::MakePrivateFolder(parent, kFolderPrefix);
      if (folder_.empty()) return kResultGenericFailure;
    }
    // A name already taken (by anything planted there) is passed over, never opened.
    int fd = -1;
    std::string path;
    for (int32_t attempt = 0; attempt < 64 && fd < 0; ++attempt) {
      char unique[16];
      // Each attempt takes the next number: a counter of 26 gives LMU00001A.tmp. The mask keeps it
      // to six hex digits, which fit the array.
      std::snprintf(unique, sizeof unique, "%06X", static_cast<unsigned>(name_counter_++ & 0xFFFFFF));
      path = folder_ + "LMU" + unique + ".tmp";
      fd = host::CreateExclusiveFile(path);
    }
    if (fd < 0) return kResultGenericFailure;
    names_.resize(static_cast<size_t>(index) + 1);
    ends_.resize(static_cast<size_t>(index) + 1, 0);
    names_[index] = path;
    ends_[index] = 0;
    journal_.Attach(fd);
  } else {
    if (names_[index].empty()) return kResultFileNotFound;
    int fd = host::OpenFileNoFollow(names_[index]);
    if (fd < 0) return kResultFileOpen;
    journal_.Attach(fd);
  }
  segment_ = index;
  // This is the right place for undo, which goes on with the last record of the segment. FetchStep
  // sets position_ to 0 when it redoes.
  position_ = ends_[index];
  return kResultSuccess;
}

gResult CGSBUndoManager::SeekToPosition() { return journal_.Seek(position_); }

// Finds the record before or after the current point, crossing into neighbouring segments where
// needed, and loads its header. kResultHandled means that there is nothing to apply, be it the end
// of the history or an unreadable record.
gResult CGSBUndoManager::FetchStep(uint8_t** record, gCStream** stream, int32_t undo) {
  *record = buffer_;
  *stream = &journal_;
  if (segment_ < 0) return kResultHandled;
  int64_t header_at = 0;
  if (undo) {
    // A record takes at least a header and a trailer, so with less than that before position_ the
    // search goes on in the previous segment. An emptied segment, whose end is 0, is passed by the
    // same test.
    while (position_ - kUndoHeaderSize < kUndoHeaderSize) {
      if (segment_ <= first_segment_) {
        position_ = 0;
        return kResultHandled;
      }
      if (OpenJournal(segment_ - 1) != kResultSuccess) {
        position_ = 0;
        segment_ = first_segment_;
        return kResultHandled;
      }
    }
    header_at = position_ - kUndoHeaderSize;
  } else {
    while (ends_[segment_] < position_ + kUndoHeaderSize) {
      int32_t last = static_cast<int32_t>(names_.size()) - 1;
      if (segment_ >= last) {
        position_ = ends_[segment_];
        return kResultHandled;
      }
      if (OpenJournal(segment_ + 1) != kResultSuccess) {
        segment_ = last;
        position_ = ends_[last];
        return kResultHandled;
      }
      position_ = 0;
    }
    header_at = position_;
  }
  fill_ = 0;
  if (!GrowBuffer(2 * kUndoHeaderSize) || journal_.Seek(header_at) != kResultSuccess ||
      journal_.ReadData(buffer_, kUndoHeaderSize) != kResultSuccess) {
    position_ = 0;
    return kResultHandled;
  }
  uint8_t read_header[kUndoHeaderSize];
  std::memcpy(read_header, buffer_, kUndoHeaderSize);
  uint32_t type = HeaderWord(0);
  int64_t count = HeaderWord(2);
  int64_t payload = type == kUndoStroke ? count * kUndoBlockSize : count;
  int64_t size = payload + 2 * kUndoHeaderSize;
  // Strokes are read whole because their blocks are exchanged in memory and written back. For
  // other types only the header is loaded, and the stream is left at the payload for the apply
  // method.
  bool whole = type == kUndoStroke && count > 0;
  if (undo) {
    // Counts back from the trailer. For a 100-byte payload and a trailer at 112, size is 124 and
    // start is 112 + 12 - 124 = 0.
    int64_t start = header_at + kUndoHeaderSize - size;
    bool fits = start >= 0 && (!whole || GrowBuffer(size));
    if (fits) {
      if (whole) {
        fits = journal_.Seek(start) == kResultSuccess && journal_.ReadData(buffer_, size) == kResultSuccess;
      } else {
        fits = journal_.Seek(start) == kResultSuccess && journal_.ReadData(buffer_, kUndoHeaderSize) == kResultSuccess;
      }
    }
    // The header at the start must be the trailer's twin, else the segment cannot be trusted.
    if (fits && std::memcmp(buffer_, read_header, kUndoHeaderSize) != 0) fits = false;
    if (!fits) {
      // An end of 0 empties the segment, so later steps in either direction pass over it.
      ends_[segment_] = 0;
      position_ = 0;
      return kResultHandled;
    }
    position_ = start;
    payload_end_ = start + kUndoHeaderSize + payload;
  } else {
    bool fits = ends_[segment_] - position_ >= size && (!whole || GrowBuffer(size));
    if (fits) {
      if (whole) {
        fits = journal_.Seek(position_) == kResultSuccess && journal_.ReadData(buffer_, size) == kResultSuccess &&
               journal_.Seek(position_ + kUndoHeaderSize) == kResultSuccess;
      } else {
        fits = journal_.Seek(position_ + kUndoHeaderSize) == kResultSuccess;
      }
    }
    if (!fits) {
      position_ = ends_[segment_];
      return kResultHandled;
    }
    payload_end_ = position_ + kUndoHeaderSize + payload;
    // A stroke keeps position_ at its start, since SwapRecordBlocks writes the record back there
    // and moves on only afterwards.
    if (!whole) position_ += size;
  }
  fill_ = whole ? size : kUndoHeaderSize;
  *record = buffer_;
  return kResultSuccess;
}

// Exchanges the saved blocks with those of the layer and writes the record back over itself. It
// then holds the opposite state at the same size, so one record serves undo and redo in turn.
gResult CGSBUndoManager::SwapRecordBlocks(CRect* changed, CPaintCellNav* nav, int32_t undo) {
  changed->SetEmpty();
  int64_t count = HeaderWord(2);
  for (int64_t k = 0; k < count; ++k) SwapUndoBlock(buffer_ + kUndoHeaderSize + k * kUndoBlockSize, nav, changed);
  int64_t size = count * kUndoBlockSize + 2 * kUndoHeaderSize;
  gResult result = journal_.Seek(position_);
  if (result == kResultSuccess) result = journal_.WriteData(buffer_, size);
  if (result != kResultSuccess) {
    // Put back what was exchanged: the document stays as it was.
    CRect again;
    for (int64_t k = 0; k < count; ++k) SwapUndoBlock(buffer_ + kUndoHeaderSize + k * kUndoBlockSize, nav, &again);
    fill_ = 0;
    return kResultReadWrite;
  }
  // The journal now stands just behind the rewritten record. For undo, FetchStep has already set
  // position_ to the record's start.
  if (!undo) position_ = journal_.GetPosition();
  fill_ = 0;
  return kResultSuccess;
}

gResult CGSBUndoManager::ApplyStroke(int32_t undo) {
  CLayerManager* layers = canvas_->GetLayerManager();
  // The clamp needs at least one layer, which Step has checked. The index goes into both header
  // and trailer, because the next undo compares the two.
  int32_t index = std::clamp(static_cast<int32_t>(HeaderWord(1)), 0, layers->GetCount() - 1);
  SetHeaderWord(1, static_cast<uint32_t>(index));
  StoreWord(buffer_ + fill_ - kUndoHeaderSize + 4, static_cast<uint32_t>(index));
  CLayer* layer = StrokeLayer(index);
  if (!layer || layer->GetWidth() != canvas_->GetCanvasWidth() || layer->GetHeight() != canvas_->GetCanvasHeight()) {
    // Applied in neither direction: the history no longer matches the document.
    ResetHistory(kResultDamaged, kHistoryResetText);
    return kResultDamaged;
  }
  CPaintCellNav nav(layer->GetMap(), nullptr);
  CRect changed;
  if (SwapRecordBlocks(&changed, &nav, undo) != kResultSuccess) {
    ResetHistory(kResultReadWrite, kHistoryResetText);
    return kResultReadWrite;
  }
  if (changed.Width() > 0 && changed.Height() > 0) {
    layer->AddDirtyRect(changed);
    canvas_->InvalidateLayerRect(index, changed);
  }
  SendToCore(MsgLayerStackRefresh, this, index);
  return kResultSuccess;
}

// Expects payload_end_ to be already lowered by Step, so that it points at the stored index. If
// reading fails, the current index stays as it is.
void CGSBUndoManager::RestoreCurrentIndex(gCStream* stream) {
  CLayerManager* layers = canvas_->GetLayerManager();
  int32_t current = 0;
  if (stream->Seek(payload_end_) != kResultSuccess || stream->ReadInt(current) != kResultSuccess) return;
  layers->SetCurrentIndex(std::clamp(current, 0, std::max(layers->GetCount() - 1, 0)));
}

void CGSBUndoManager::Step(int32_t undo) {
  if (!canvas_) return;
  // Flushing comes before the CanUndo test, so that pending work is already a record and is the
  // first to be undone.
  FlushPending();
  if (undo ? !CanUndo() : !CanRedo()) return;
  CLayerManager* layers = canvas_->GetLayerManager();
  if (!layers || layers->GetCount() <= 0) return;
  layers->SetCurrentIndex(std::clamp(layers->GetCurrentIndex(), 0, layers->GetCount() - 1));
  SendToCore(MsgStencilsCommit, this, 0);
  uint8_t* record = nullptr;
  gCStream* stream = nullptr;
  if (FetchStep(&record, &stream, undo) != kResultSuccess || fill_ < kUndoHeaderSize) return;
  const uint32_t type = HeaderWord(0);
  if (type == kUndoStroke) {
    if (ApplyStroke(undo) != kResultSuccess) return;
  } else if (const RecordKind* kind = FindRecordKind(type)) {
    // A type this journal does not know is passed over.
    if (kind->keeps_current_index) payload_end_ -= 4;
    if ((this->*kind->apply)(type, static_cast<int32_t>(HeaderWord(1)), stream, undo) != kResultSuccess) {
      // Applied in neither direction: the history no longer matches the document.
      ResetHistory(kResultDamaged, kHistoryResetText);
      return;
    }
    if (undo && kind->keeps_current_index) RestoreCurrentIndex(stream);
  }
  // The apply method may have left the stream anywhere, so it is brought to position_, which is
  // now behind the redone record.
  if (!undo) SeekToPosition();
  SendToBackdrop(MsgUndoChanged, this, 0);
  canvas_->RefreshView();
}
