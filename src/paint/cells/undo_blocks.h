#pragma once
// Cell blocks for undo. Before cells change, the undo record keeps each 16 x 16 block they lie in
// as it was, once per record: int32 column, int32 row and the block's cells row by row, clipped to
// the layer (sizeof(CPaintCell) bytes each, the rest zero). Paint copies the blocks out and swaps
// them back; the store that keeps the record (the journal) only holds their bytes.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/geometry.h"
#include "foundation/result.h"
#include "paint/cells/paint_cell.h"

class CPaintCellMap;
class CPaintCellNav;

inline constexpr int32_t kUndoBlockSide = 16;
inline constexpr int32_t kUndoBlockSize = 8 + kUndoBlockSide * kUndoBlockSide * static_cast<int32_t>(sizeof(CPaintCell));

// The record type of cell blocks (a stroke's, or a whole layer's change) on the layer at `value`.
inline constexpr int32_t kCellBlocksRecord = 0;

// What keeps a record of blocks: BeginBlocks (type, value: kCellBlocksRecord for cell blocks of the
// layer at `value`), one AddBlock per block, EndBlocks.
class CUndoBlockStore {
 public:
  virtual ~CUndoBlockStore() = default;
  virtual gResult BeginBlocks(int32_t type, int32_t value) = 0;
  // Room for one block of kUndoBlockSize bytes in the open record; null without an open record,
  // or when it cannot grow (the record is then spoiled and not kept).
  virtual uint8_t* AddBlock() = 0;
  virtual gResult EndBlocks() = 0;
};

// The blocks one record holds already, over a canvas of a size: each goes in once.
class CUndoBlocks {
 public:
  // A map of a canvas's blocks, none held: 0, or 5 when it cannot be made (nothing is then kept).
  gResult Reset(int32_t width, int32_t height);
  // Every block the rectangle (right and bottom exclusive) touches that the record does not hold
  // yet, copied from the cells into the store. 0: a block the store has no room for spoils the
  // store's record, not the stroke.
  gResult Mark(const CRect& rect, CPaintCellNav* cells, CUndoBlockStore* store);

 private:
  CMemBlockT<uint8_t> held_;
  int32_t across_ = 0;
  int32_t down_ = 0;
};

// One record (kCellBlocksRecord) of every block of the rectangle of the cells of the layer at
// `value` (a whole-layer change).
gResult RecordCellBlocks(CUndoBlockStore* store, int32_t value, CPaintCellMap* cells, const CRect& rect);

// Exchanges a stored block with the cells it was copied from; a stored cell with any non-zero byte
// gives a missing tile back. `changed` grows by the block's part of the layer.
void SwapUndoBlock(uint8_t* block, CPaintCellNav* cells, CRect* changed);
