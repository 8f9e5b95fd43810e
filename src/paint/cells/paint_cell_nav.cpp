/*
 * Turns positions in a clipped rectangle into cell pointers inside locked map tiles. The cell walk
 * and Span share one tile slot: BeginRow aims it, Read, Write and Skip advance through NextCell,
 * and each LockTile call first drops the tile held before. A null cell_ marks a missing tile, and
 * the counters still advance over it, so the column stays right.
 */
#include "paint/cells/paint_cell_nav.h"

#include <algorithm>

CPaintCellNav::CPaintCellNav(CPaintCellMap* map, const CRect* clip) : map_(map) {
  rect_ = map ? map->GetBounds() : CRect();
  if (clip) rect_ = rect_.Intersect(*clip);
  // A clip that misses the map can leave a negative extent, which becomes 0 here.
  width_ = std::max(0, rect_.Width());
  height_ = std::max(0, rect_.Height());
}

CPaintCellNav::~CPaintCellNav() { CPaintCellNav::Unlock(); }

gResult CPaintCellNav::Unlock() {
  if (tile_locked_) tile_->UnlockAll();
  tile_locked_ = 0;
  tile_ = nullptr;
  cell_ = nullptr;
  return kResultSuccess;
}

CPaintCell* CPaintCellNav::LockTile(int64_t index, bool create) {
  Unlock();
  tile_ = map_->GetTile(index, create ? 0 : 1);
  if (!tile_) return nullptr;
  uint8_t* first = nullptr;
  // On failure tile_locked_ is still 0, so a later Unlock will not release a tile that was never
  // locked.
  if (tile_->LockAll(&first) != kResultSuccess || !first) {
    tile_ = nullptr;
    return nullptr;
  }
  tile_locked_ = 1;
  return reinterpret_cast<CPaintCell*>(first);
}

void CPaintCellNav::BeginRow(int32_t row) {
  const int32_t y = rect_.top + row;
  tile_index_ = static_cast<int64_t>(y >> kCellTileShift) * map_->GetTilesAcross() + (rect_.left >> kCellTileShift);
  tile_x_ = rect_.left & kCellTileMask;
  left_in_tile_ = kCellTileSide - tile_x_;
  row_offset_ = (y & kCellTileMask) << kCellTileShift;
  CPaintCell* cells = LockTile(tile_index_, false);
  // Cells lie row by row in a tile, so row_offset_ holds for the whole walk and NextCell only adds
  // it to the next tile's start.
  if (cells) cell_ = cells + row_offset_ + tile_x_;
}

void CPaintCellNav::NextCell() {
  if (left_in_tile_ > 0) return;
  ++tile_index_;
  tile_x_ = 0;
  left_in_tile_ = kCellTileSide;
  CPaintCell* cells = LockTile(tile_index_, false);
  if (cells) cell_ = cells + row_offset_;
}

CPaintCell CPaintCellNav::Read() {
  NextCell();
  CPaintCell value;
  if (cell_) value = *cell_++;
  --left_in_tile_;
  ++tile_x_;
  return value;
}

void CPaintCellNav::Skip() {
  NextCell();
  if (cell_) ++cell_;
  --left_in_tile_;
  ++tile_x_;
}

bool CPaintCellNav::Write(const CPaintCell& value, bool create) {
  NextCell();
  bool made = true;
  if (!cell_ && create) {
    // Making the tile waits until a store needs it; tile_x_ counted the cells passed meanwhile, so
    // the pointer enters mid-row at the right cell.
    CPaintCell* cells = LockTile(tile_index_, true);
    if (cells) {
      cell_ = cells + row_offset_ + tile_x_;
    } else {
      made = false;
    }
  }
  if (cell_) *cell_++ = value;
  --left_in_tile_;
  ++tile_x_;
  return made;
}

CPaintCell* CPaintCellNav::Span(int32_t row, int32_t column, bool create, int32_t* count) {
  const int32_t x = rect_.left + column;
  const int32_t y = rect_.top + row;
  *count = std::min(width_ - column, kCellTileSide - (x & kCellTileMask));
  const int64_t index = static_cast<int64_t>(y >> kCellTileShift) * map_->GetTilesAcross() + (x >> kCellTileShift);
  // A locked tile exists already, so create has no bearing here, and stepping down rows of one
  // tile takes no new lock.
  if (index == tile_index_ && tile_locked_) {
    return reinterpret_cast<CPaintCell*>(tile_->GetCells()) + ((y & kCellTileMask) << kCellTileShift) + (x & kCellTileMask);
  }
  tile_index_ = index;
  CPaintCell* cells = LockTile(index, create);
  if (!cells) {
    tile_index_ = -1;
    return nullptr;
  }
  return cells + ((y & kCellTileMask) << kCellTileShift) + (x & kCellTileMask);
}
