#pragma once
// CPaintCellNav: walks a rectangle of a paint-cell map row by row and tile by tile, holding at most
// one tile locked. A missing tile reads as empty cells; a store of paint into it makes the tile.
// Cell by cell (BeginRow, then Read or Write per cell) for the tools, or span by span (Span) for the
// whole-area loops, which then step plain pointers inside a tile row.

#include <cstdint>

#include "foundation/base_object.h"
#include "foundation/geometry.h"
#include "foundation/result.h"
#include "paint/cells/paint_cell.h"
#include "paint/cells/paint_cell_map.h"

class CPaintCellNav : public gCBaseObject {
 public:
  // The map's bounds, clipped to `clip` when one is given.
  CPaintCellNav(CPaintCellMap* map, const CRect* clip);
  ~CPaintCellNav() override;
  CPaintCellNav(const CPaintCellNav&) = delete;
  CPaintCellNav& operator=(const CPaintCellNav&) = delete;

  // Unlocks the current tile; 0.
  virtual gResult Unlock();

  CPaintCellMap* GetMap() const { return map_; }
  const CRect& GetRect() const { return rect_; }
  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  bool IsEmpty() const { return width_ <= 0 || height_ <= 0; }

  // Places the walk before the first cell of row `row` (0 = the rectangle's top).
  void BeginRow(int32_t row);
  // The next cell of the row (empty in a missing tile); the walk moves past it.
  CPaintCell Read();
  // Stores into the next cell; a missing tile is made only when `create` (else the value is
  // dropped there). False when a wanted tile could not be made.
  bool Write(const CPaintCell& value, bool create);
  // Skips the next cell.
  void Skip();

  // The cells of row `row` from column `column` (both relative to the rectangle) up to the end of
  // that tile row or of the rectangle: their count, and the first cell or null when the tile is
  // missing (made first when `create`; null also when that fails). The tile stays locked until the
  // next call or Unlock.
  CPaintCell* Span(int32_t row, int32_t column, bool create, int32_t* count);

 private:
  // Locks the tile at `index` (made when `create`) and answers its cells or null.
  CPaintCell* LockTile(int64_t index, bool create);
  // Steps into the next tile of the row when the current one is used up.
  void NextCell();

  CRect rect_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t left_in_tile_ = 0;
  int64_t tile_index_ = -1;
  int32_t row_offset_ = 0;
  CPaintCellMap* map_ = nullptr;
  CPaintCellTile* tile_ = nullptr;
  CPaintCell* cell_ = nullptr;
  // Cell position in the current tile row, kept so that a tile made mid-row is entered at the
  // right cell.
  int32_t tile_x_ = 0;
  int32_t tile_locked_ = 0;
};
