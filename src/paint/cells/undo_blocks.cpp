/*
 * Saves 16 x 16 blocks of paint cells before a change and exchanges them with the layer later.
 * RecordCellBlocks opens a record, sizes the held map and marks a rectangle; Mark asks the store
 * for room and CopyBlock fills it. SwapUndoBlock reads the column and row back from the block's
 * head and finds the same cells through BlockClip. Copy and swap must see the same layer
 * rectangle, since the clipped width sets how a block's rows are packed.
 */
#include "paint/cells/undo_blocks.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "paint/cells/paint_cell_nav.h"

namespace {

constexpr size_t kCellBytes = sizeof(CPaintCell);

uint32_t LoadWord(const uint8_t* at) {
  // Copied bytewise because a block is plain bytes with no promise of alignment.
  uint32_t value;
  std::memcpy(&value, at, 4);
  return value;
}

void StoreWord(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }

// A stored cell that gives the layer a tile when the layer has none there. Any non-zero byte does,
// so that a transparent colour's bits come back too.
bool NeedsTile(const uint8_t* cell) {
  for (size_t i = 0; i < kCellBytes; ++i)
    if (cell[i]) return true;
  return false;
}

// The block's part of the cells' rectangle (empty when it lies outside).
CRect BlockClip(int64_t column, int64_t row, const CRect& r) {
  // Worked in 64 bits because the column and row may come from stored bytes; the narrowing below
  // runs only once the block is known to meet the rectangle. With a layer 40 wide, column 2 spans
  // 32 to 48 and is clipped to 32 to 40.
  const int64_t left = column * kUndoBlockSide, top = row * kUndoBlockSide;
  if (left >= r.right || top >= r.bottom || left + kUndoBlockSide <= r.left || top + kUndoBlockSide <= r.top) return CRect();
  const CRect box(static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(left) + kUndoBlockSide,
                  static_cast<int32_t>(top) + kUndoBlockSide);
  return box.Intersect(r);
}

// Copies block (column, row) of the cells into `block`.
void CopyBlock(int32_t column, int32_t row, CPaintCellNav* cells, uint8_t* block) {
  StoreWord(block, static_cast<uint32_t>(column));
  StoreWord(block + 4, static_cast<uint32_t>(row));
  uint8_t* stored = block + 8;
  // Missing tiles are skipped in the loop below, so these zeros are what records their cells as
  // empty; they also fill the tail of a clipped block.
  std::memset(stored, 0, kUndoBlockSize - 8);
  const CRect& r = cells->GetRect();
  const CRect clip = BlockClip(column, row, r);
  if (clip.Width() <= 0 || clip.Height() <= 0) return;
  const size_t width = static_cast<size_t>(clip.Width());
  for (int32_t y = clip.top; y < clip.bottom; ++y) {
    // Rows are packed at the clipped width, not at 16: a block clipped to 8 columns starts its
    // second row 8 cells in.
    uint8_t* out = stored + static_cast<size_t>(y - clip.top) * width * kCellBytes;
    int32_t x = clip.left;
    while (x < clip.right) {
      int32_t count = 0;
      CPaintCell* span = cells->Span(y - r.top, x - r.left, false, &count);
      if (count <= 0) break;
      // Span runs to the end of the tile or of the layer, which may lie past this block.
      count = std::min(count, clip.right - x);
      if (span) std::memcpy(out + static_cast<size_t>(x - clip.left) * kCellBytes, span, count * kCellBytes);
      x += count;
    }
  }
  cells->Unlock();
}

}  // namespace

gResult CUndoBlocks::Reset(int32_t width, int32_t height) {
  // Cleared first so that after a failure Mark finds no blocks to visit.
  across_ = down_ = 0;
  // Rounds up so that a partial block at the edge counts: a width of 33 gives 48 / 16 = 3 blocks.
  const int32_t across = (std::max(width, 0) + kUndoBlockSide - 1) / kUndoBlockSide;
  const int32_t down = (std::max(height, 0) + kUndoBlockSide - 1) / kUndoBlockSide;
  const int64_t blocks = int64_t{across} * down;
  // At least one byte, so that a map of no blocks is still made.
  if (blocks > INT32_MAX || !held_.Resize(static_cast<int32_t>(std::max<int64_t>(blocks, 1)), 1)) return kResultOutOfMemory;
  across_ = across;
  down_ = down;
  return kResultSuccess;
}

// Must run before the cells change, since it copies them as they are now. Columns 10 to 33
// (exclusive) touch blocks 0, 1 and 2; blocks outside the canvas are cut off by the clamps.
gResult CUndoBlocks::Mark(const CRect& rect, CPaintCellNav* cells, CUndoBlockStore* store) {
  const int32_t first_column = rect.left < 0 ? 0 : rect.left / kUndoBlockSide;
  const int32_t first_row = rect.top < 0 ? 0 : rect.top / kUndoBlockSide;
  const int32_t end_column = static_cast<int32_t>(std::min<int64_t>(across_, (int64_t{rect.right} + kUndoBlockSide - 1) / kUndoBlockSide));
  const int32_t end_row = static_cast<int32_t>(std::min<int64_t>(down_, (int64_t{rect.bottom} + kUndoBlockSide - 1) / kUndoBlockSide));
  for (int32_t row = first_row; row < end_row; ++row) {
    uint8_t* held = held_.GetData() + static_cast<size_t>(row) * static_cast<size_t>(across_);
    for (int32_t column = first_column; column < end_column; ++column) {
      if (held[column]) continue;
      if (uint8_t* block = store->AddBlock()) CopyBlock(column, row, cells, block);
      // Set even when the store had no room, so that the block is not asked for again: by then its
      // cells may have changed.
      held[column] = 1;
    }
  }
  return kResultSuccess;
}

gResult RecordCellBlocks(CUndoBlockStore* store, int32_t value, CPaintCellMap* cells, const CRect& rect) {
  // No clip, so blocks are cut by the map's bounds and not by the changed rectangle.
  CPaintCellNav nav(cells, nullptr);
  CUndoBlocks blocks;
  gResult result = store->BeginBlocks(kCellBlocksRecord, value);
  if (result == kResultSuccess) result = blocks.Reset(nav.GetRect().right, nav.GetRect().bottom);
  if (result == kResultSuccess) result = blocks.Mark(rect, &nav, store);
  // Runs after a failure too, so each BeginBlocks is paired with an EndBlocks; the earlier failure
  // is the one returned.
  const gResult ended = store->EndBlocks();
  return result != kResultSuccess ? result : ended;
}

// Exchanges rather than restores: afterwards the block holds the cells it replaced, so a second
// swap brings them back and one block serves both undo and redo.
void SwapUndoBlock(uint8_t* block, CPaintCellNav* cells, CRect* changed) {
  const int32_t column = static_cast<int32_t>(LoadWord(block));
  const int32_t row = static_cast<int32_t>(LoadWord(block + 4));
  const CRect& r = cells->GetRect();
  const CRect clip = BlockClip(column, row, r);
  if (clip.Width() <= 0 || clip.Height() <= 0) return;
  const size_t width = static_cast<size_t>(clip.Width());
  uint8_t* stored_cells = block + 8;
  for (int32_t y = clip.top; y < clip.bottom; ++y) {
    uint8_t* stored = stored_cells + static_cast<size_t>(y - clip.top) * width * kCellBytes;
    int32_t x = clip.left;
    while (x < clip.right) {
      int32_t count = 0;
      CPaintCell* span = cells->Span(y - r.top, x - r.left, false, &count);
      if (count <= 0) break;
      count = std::min(count, clip.right - x);
      uint8_t* at = stored + static_cast<size_t>(x - clip.left) * kCellBytes;
      if (!span) {
        bool needed = false;
        // Looks for a stored cell worth a tile before making one, so swapping empty cells over a
        // missing tile leaves it missing.
        for (int32_t i = 0; i < count && !needed; ++i) needed = NeedsTile(at + i * kCellBytes);
        if (needed) span = cells->Span(y - r.top, x - r.left, true, &count);
        // The second Span call wrote count afresh, up to the tile's end, so it is cut to the block
        // again.
        count = std::min(count, clip.right - x);
      }
      if (span) {
        // One block row is enough, as count never exceeds the clipped width of at most 16 cells.
        uint8_t scratch[kUndoBlockSide * kCellBytes];
        const size_t bytes = static_cast<size_t>(count) * kCellBytes;
        std::memcpy(scratch, span, bytes);
        std::memcpy(span, at, bytes);
        std::memcpy(at, scratch, bytes);
      }
      // Without a tile both sides are empty cells already.
      x += count;
    }
  }
  cells->Unlock();
  *changed = changed->Width() > 0 && changed->Height() > 0 ? changed->Union(clip) : clip;
}
