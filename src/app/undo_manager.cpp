#include "app/undo_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/error_report.h"
#include "host/files.h"
#include "imaging/image_nav.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_manager.h"
#include "paint/cells/paint_cell_nav.h"

namespace {

constexpr const char* kHistoryResetText = "The undo history was reset.";

// Stale folders of ended processes are removed once per process, by its first journal.
bool gStaleFoldersRemoved = false;

uint32_t LoadWord(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, 4);
  return value;
}

void StoreWord(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }

// A stored cell that gives the layer a tile when the layer has none there. Any non-zero byte does,
// so that a transparent colour's bits come back too.
bool NeedsTile(const uint8_t* cell) {
  for (int32_t i = 0; i < 10; ++i)
    if (cell[i]) return true;
  return false;
}

// Moves the target cell towards the second by the mask byte, as the stroke under a stencil sees it.
CPaintCell BlendCell(const CPaintCell& target, const CPaintCell& second, uint32_t m) {
  if (m == 0) return target;
  if (m == 255) return second;
  CPaintCell out = target;
  auto mix = [m](int32_t t, int32_t s) { return t + (((s - t) * static_cast<int32_t>(m + 1)) >> 8); };
  out.thickness = static_cast<uint16_t>(mix(target.thickness, second.thickness));
  out.attr1 = static_cast<uint8_t>(mix(target.attr1, second.attr1));
  out.attr2 = static_cast<uint8_t>(mix(target.attr2, second.attr2));
  bool target_alpha = target.colour >= 0x01000000u;
  bool second_alpha = second.colour >= 0x01000000u;
  if (target_alpha && !second_alpha) {
    uint32_t alpha = ((target.colour >> 24) * (256 - m)) >> 8;
    out.colour = (alpha << 24) | (target.colour & 0xFFFFFF);
  } else if (target_alpha && second_alpha) {
    // Two channels at a time: 0x00FF00FF lanes moved by m / 256.
    uint32_t n_rb = target.colour & 0x00FF00FF, n_ag = (target.colour >> 8) & 0x00FF00FF;
    uint32_t s_rb = second.colour & 0x00FF00FF, s_ag = (second.colour >> 8) & 0x00FF00FF;
    uint32_t rb = ((n_rb * (256 - m) + s_rb * m) >> 8) & 0x00FF00FF;
    uint32_t ag = ((n_ag * (256 - m) + s_ag * m) >> 8) & 0x00FF00FF;
    out.colour = rb | (ag << 8);
  } else if (!target_alpha && second_alpha) {
    uint32_t alpha = ((second.colour >> 24) * m) >> 8;
    out.colour = (alpha << 24) | (second.colour & 0xFFFFFF);
  }
  return out;
}

// The cell at a map position as a navigator over the whole map would read it.
CPaintCell ReadCellAt(CPaintCellNav* nav, int32_t x, int32_t y) {
  const CRect& r = nav->GetRect();
  if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return {};
  int32_t count = 0;
  CPaintCell* cells = nav->Span(y - r.top, x - r.left, false, &count);
  return cells ? cells[0] : CPaintCell{};
}

}  // namespace

CGSBUndoManager::~CGSBUndoManager() {
  Clear();
  std::free(buffer_);
}

gResult CGSBUndoManager::Init(int32_t width, int32_t height, CUndoCanvas* canvas) {
  canvas_ = canvas;
  Clear();
  return ResetBlockMap(width, height);
}

gResult CGSBUndoManager::ResetBlockMap(int32_t width, int32_t height) {
  std::free(block_map_);
  block_map_ = nullptr;
  map_width_ = map_height_ = 0;
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  int32_t across = (width_ + 15) >> 4;
  int32_t down = (height_ + 15) >> 4;
  size_t blocks = static_cast<size_t>(across) * static_cast<size_t>(down);
  block_map_ = static_cast<uint8_t*>(std::calloc(std::max<size_t>(blocks, 1), 1));
  if (!block_map_) return kResultOutOfMemory;
  map_width_ = across;
  map_height_ = down;
  fill_ = 0;
  // The record buffer grows with the blocks a stroke saves; its header and trailer always fit.
  if (!GrowBuffer(2 * kUndoHeaderSize)) return kResultOutOfMemory;
  return kResultSuccess;
}

gResult CGSBUndoManager::Clear() {
  std::free(block_map_);
  block_map_ = nullptr;
  map_width_ = map_height_ = 0;
  journal_.Close();
  for (int32_t i = 0; i < static_cast<int32_t>(names_.size()); ++i) DeleteSegment(i);
  names_.clear();
  ends_.clear();
  if (!folder_.empty()) host::DeleteEmptyFolder(folder_);
  folder_.clear();
  fill_ = 0;
  position_ = 0;
  segment_ = -1;
  first_segment_ = 0;
  stroke_failed_ = 0;
  record_open_ = 0;
  pending_index_ = -2;
  pending_.Reset();
  return SendToBackdrop(MsgUndoChanged, this, 0);
}

bool CGSBUndoManager::CanUndo() const { return position_ > 0 || segment_ > first_segment_ || HasPending(); }

bool CGSBUndoManager::CanRedo() const {
  if (segment_ < 0 || HasPending()) return false;
  return segment_ + 1 < static_cast<int32_t>(names_.size()) || position_ < ends_[segment_];
}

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

gResult CGSBUndoManager::MarkBlocks(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (fill_ < kUndoHeaderSize) return kResultSuccess;
  CLayer* layer = StrokeLayer(static_cast<int32_t>(HeaderWord(1)));
  if (!layer) return kResultSuccess;
  CPaintCellNav nav(layer->GetMap(), nullptr);
  CUndoStrokeTarget target;
  target.target = &nav;
  return MarkBlocks(CRect(left, top, right, bottom), &target);
}

gResult CGSBUndoManager::MarkBlocks(const CRect& rect, const CUndoStrokeTarget* target) {
  if (!block_map_ || fill_ < kUndoHeaderSize) return kResultSuccess;
  int32_t first_column = rect.left < 0 ? 0 : rect.left >> 4;
  int32_t first_row = rect.top < 0 ? 0 : rect.top >> 4;
  int32_t end_column = std::min<int64_t>(map_width_, (int64_t{rect.right} + 15) >> 4);
  int32_t end_row = std::min<int64_t>(map_height_, (int64_t{rect.bottom} + 15) >> 4);
  for (int32_t row = first_row; row < end_row; ++row) {
    uint8_t* marks = block_map_ + static_cast<size_t>(row) * static_cast<size_t>(map_width_);
    for (int32_t column = first_column; column < end_column; ++column) {
      if (marks[column]) continue;
      SaveBlock(column, row, target);
      marks[column] = 1;
    }
  }
  return kResultSuccess;
}

gResult CGSBUndoManager::SaveBlock(int32_t column, int32_t row, const CUndoStrokeTarget* target) {
  if (!target || !target->target) return kResultSuccess;
  // Room for the block and the trailer; a block that cannot be kept spoils the whole record.
  if (!GrowBuffer(kUndoBlockSize + kUndoHeaderSize)) {
    stroke_failed_ = 1;
    return kResultOutOfMemory;
  }
  uint8_t* block = buffer_ + fill_;
  StoreWord(block, static_cast<uint32_t>(column));
  StoreWord(block + 4, static_cast<uint32_t>(row));
  uint8_t* cells = block + 8;
  std::memset(cells, 0, kUndoBlockSize - 8);
  CPaintCellNav* nav = target->target;
  const CRect& r = nav->GetRect();
  CRect box(column * kUndoBlockSide, row * kUndoBlockSide, column * kUndoBlockSide + kUndoBlockSide,
            row * kUndoBlockSide + kUndoBlockSide);
  CRect clip = box.Intersect(r);
  if (clip.Width() > 0 && clip.Height() > 0) {
    int32_t width = clip.Width();
    bool blend = target->mask && target->second;
    for (int32_t y = clip.top; y < clip.bottom; ++y) {
      uint8_t* out = cells + static_cast<size_t>(y - clip.top) * static_cast<size_t>(width) * 10;
      if (blend) {
        const CRect& mr = target->mask->GetRect();
        for (int32_t x = clip.left; x < clip.right; ++x) {
          uint32_t m = 0;
          if (x >= mr.left && x < mr.right && y >= mr.top && y < mr.bottom)
            m = target->mask->Row(y - mr.top)[x - mr.left];
          CPaintCell cell = BlendCell(ReadCellAt(nav, x, y), ReadCellAt(target->second, x, y), m);
          std::memcpy(out + static_cast<size_t>(x - clip.left) * 10, &cell, 10);
        }
        continue;
      }
      int32_t x = clip.left;
      while (x < clip.right) {
        int32_t count = 0;
        CPaintCell* span = nav->Span(y - r.top, x - r.left, false, &count);
        if (count <= 0) break;
        count = std::min(count, clip.right - x);
        if (span) std::memcpy(out + static_cast<size_t>(x - clip.left) * 10, span, static_cast<size_t>(count) * 10);
        x += count;
      }
    }
    nav->Unlock();
  }
  SetHeaderWord(2, HeaderWord(2) + 1);
  fill_ += kUndoBlockSize;
  return kResultSuccess;
}

gResult CGSBUndoManager::EndBlocks() {
  if (fill_ < kUndoHeaderSize) return kResultSuccess;
  if (HeaderWord(0) == 0 && HeaderWord(2) == 0 && !stroke_failed_) {
    fill_ = 0;
    return kResultSuccess;
  }
  gResult result = kResultSuccess;
  if (stroke_failed_) {
    // Some block could not be kept: a record without it would not give the picture back.
    result = kResultOutOfMemory;
    ResetHistory(result, kHistoryResetText);
  } else if ((result = PrepareForWrite()) == kResultSuccess) {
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
  if (block_map_) std::memset(block_map_, 0, static_cast<size_t>(map_width_) * static_cast<size_t>(map_height_));
  SendToBackdrop(MsgUndoChanged, this, 0);
  return result;
}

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

void CGSBUndoManager::ResetHistory(gResult code, const char* text) {
  if (!failure_reported_) ReportError(code, text);
  failure_reported_ = 1;
  int32_t width = width_, height = height_;
  Clear();
  ResetBlockMap(width, height);
}

void CGSBUndoManager::DeleteSegment(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(names_.size()) || names_[index].empty()) return;
  host::DeleteFile(names_[index]);
  names_[index].clear();
}

gResult CGSBUndoManager::PrepareForWrite() {
  int32_t keep = segment_ + 1;
  for (int32_t i = keep; i < static_cast<int32_t>(names_.size()); ++i) DeleteSegment(i);
  if (static_cast<int32_t>(names_.size()) > keep) {
    names_.resize(static_cast<size_t>(keep));
    ends_.resize(static_cast<size_t>(keep));
  }
  if (segment_ >= 0) ends_[segment_] = std::min(ends_[segment_], position_);
  if (!journal_.IsOpen() || position_ > segment_size_) {
    gResult result = OpenJournal(segment_ + 1);
    if (result != kResultSuccess) {
      ResetHistory(kResultReadWrite, kHistoryResetText);
      return result;
    }
    // The oldest segments go while the kept ones exceed the disk limit; the current one stays.
    int64_t used = 0;
    for (int32_t i = first_segment_; i < segment_; ++i) used += ends_[i];
    while (first_segment_ < segment_ && used > disk_limit_) {
      used -= ends_[first_segment_];
      DeleteSegment(first_segment_);
      ++first_segment_;
    }
  }
  return kResultSuccess;
}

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
  position_ = ends_[index];
  return kResultSuccess;
}

gResult CGSBUndoManager::SeekToPosition() { return journal_.Seek(position_); }

gResult CGSBUndoManager::FetchStep(uint8_t** record, gCStream** stream, int32_t undo) {
  *record = buffer_;
  *stream = &journal_;
  if (segment_ < 0) return kResultHandled;
  int64_t header_at = 0;
  if (undo) {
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
  int64_t payload = type == 0 ? count * kUndoBlockSize : count;
  int64_t size = payload + 2 * kUndoHeaderSize;
  bool whole = type == 0 && count > 0;
  if (undo) {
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
    if (!whole) position_ += size;
  }
  fill_ = whole ? size : kUndoHeaderSize;
  *record = buffer_;
  return kResultSuccess;
}

void CGSBUndoManager::SwapBlock(uint8_t* block, CRect* changed, CPaintCellNav* nav) {
  int32_t column = static_cast<int32_t>(LoadWord(block));
  int32_t row = static_cast<int32_t>(LoadWord(block + 4));
  const CRect& r = nav->GetRect();
  int64_t left = int64_t{column} * kUndoBlockSide, top = int64_t{row} * kUndoBlockSide;
  if (left >= r.right || top >= r.bottom || left + kUndoBlockSide <= r.left || top + kUndoBlockSide <= r.top) return;
  CRect box(static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(left) + kUndoBlockSide,
            static_cast<int32_t>(top) + kUndoBlockSide);
  CRect clip = box.Intersect(r);
  if (clip.Width() <= 0 || clip.Height() <= 0) return;
  int32_t width = clip.Width();
  uint8_t* cells = block + 8;
  for (int32_t y = clip.top; y < clip.bottom; ++y) {
    uint8_t* stored = cells + static_cast<size_t>(y - clip.top) * static_cast<size_t>(width) * 10;
    int32_t x = clip.left;
    while (x < clip.right) {
      int32_t count = 0;
      CPaintCell* span = nav->Span(y - r.top, x - r.left, false, &count);
      if (count <= 0) break;
      count = std::min(count, clip.right - x);
      uint8_t* at = stored + static_cast<size_t>(x - clip.left) * 10;
      if (!span) {
        bool needed = false;
        for (int32_t i = 0; i < count && !needed; ++i) needed = NeedsTile(at + i * 10);
        if (needed) span = nav->Span(y - r.top, x - r.left, true, &count);
        count = std::min(count, clip.right - x);
      }
      if (span) {
        uint8_t scratch[kUndoBlockSide * 10];
        size_t bytes = static_cast<size_t>(count) * 10;
        std::memcpy(scratch, span, bytes);
        std::memcpy(span, at, bytes);
        std::memcpy(at, scratch, bytes);
      }
      // Without a tile both sides are empty cells already.
      x += count;
    }
  }
  nav->Unlock();
  *changed = changed->Width() > 0 && changed->Height() > 0 ? changed->Union(clip) : clip;
}

gResult CGSBUndoManager::SwapRecordBlocks(CRect* changed, CPaintCellNav* nav, int32_t undo) {
  changed->SetEmpty();
  int64_t count = HeaderWord(2);
  for (int64_t k = 0; k < count; ++k) SwapBlock(buffer_ + kUndoHeaderSize + k * kUndoBlockSize, changed, nav);
  int64_t size = count * kUndoBlockSize + 2 * kUndoHeaderSize;
  gResult result = journal_.Seek(position_);
  if (result == kResultSuccess) result = journal_.WriteData(buffer_, size);
  if (result != kResultSuccess) {
    // Put back what was exchanged: the document stays as it was.
    CRect again;
    for (int64_t k = 0; k < count; ++k) SwapBlock(buffer_ + kUndoHeaderSize + k * kUndoBlockSize, &again, nav);
    fill_ = 0;
    return kResultReadWrite;
  }
  if (!undo) position_ = journal_.GetPosition();
  fill_ = 0;
  return kResultSuccess;
}

gResult CGSBUndoManager::ApplyStroke(int32_t undo) {
  CLayerManager* layers = canvas_->GetLayerManager();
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

bool CGSBUndoManager::KeepsCurrentIndex(uint32_t type) {
  return type == 3 || type == 4 || type == 5 || type == 6 || type == 7 || type == 9 || type == 13 || type == 14;
}

void CGSBUndoManager::RestoreCurrentIndex(gCStream* stream) {
  CLayerManager* layers = canvas_->GetLayerManager();
  int32_t current = 0;
  if (stream->Seek(payload_end_) != kResultSuccess || stream->ReadInt(current) != kResultSuccess) return;
  layers->SetCurrentIndex(std::clamp(current, 0, std::max(layers->GetCount() - 1, 0)));
}

void CGSBUndoManager::Step(int32_t undo) {
  if (!canvas_) return;
  FlushPending();
  if (undo ? !CanUndo() : !CanRedo()) return;
  CLayerManager* layers = canvas_->GetLayerManager();
  if (!layers || layers->GetCount() <= 0) return;
  layers->SetCurrentIndex(std::clamp(layers->GetCurrentIndex(), 0, layers->GetCount() - 1));
  SendToCore(MsgStencilsCommit, this, 0);
  uint8_t* record = nullptr;
  gCStream* stream = nullptr;
  if (FetchStep(&record, &stream, undo) != kResultSuccess || fill_ < kUndoHeaderSize) return;
  switch (HeaderWord(0)) {
    case 0:
      if (ApplyStroke(undo) != kResultSuccess) return;
      break;
    default:
      if (HeaderWord(0) > 18) break;
      if (KeepsCurrentIndex(HeaderWord(0))) payload_end_ -= 4;
      if ((HeaderWord(0) >= 15 ? ApplyStencilRecord(HeaderWord(0), static_cast<int32_t>(HeaderWord(1)), stream, undo)
                               : ApplyLayerRecord(HeaderWord(0), static_cast<int32_t>(HeaderWord(1)), stream, undo)) != kResultSuccess) {
        // Applied in neither direction: the history no longer matches the document.
        ResetHistory(kResultDamaged, kHistoryResetText);
        return;
      }
      if (undo && KeepsCurrentIndex(HeaderWord(0))) RestoreCurrentIndex(stream);
      break;
  }
  if (!undo) SeekToPosition();
  SendToBackdrop(MsgUndoChanged, this, 0);
  canvas_->RefreshView();
}
