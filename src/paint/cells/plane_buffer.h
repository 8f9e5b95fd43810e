#pragma once
// CPlaneBuffer: the bounded byte buffer through which cell planes are coded and decoded a few rows
// at a time. Its block comes from the allocation hooks; `size` is how much of it holds data.

#include <algorithm>
#include <cstdint>

#include "foundation/array.h"
#include "host/memory.h"

class CPlaneBuffer {
 public:
  // A block of `bytes`; false (nothing held) when the hooks refuse it.
  bool Reserve(int64_t bytes) {
    if (bytes <= 0 || bytes > INT32_MAX) return false;
    if (!block_.Resize(static_cast<int32_t>(bytes), 0)) return false;
    host::AdviseHugePages(block_.GetData(), static_cast<size_t>(bytes));
    size = 0;
    position = 0;
    return true;
  }
  // Room for one row of plane values (4 bytes a value at most), or for `rows` of them.
  bool ReserveRow(int32_t width) { return ReserveRows(width, 1); }
  bool ReserveRows(int32_t width, int32_t rows) {
    if (width <= 0 || rows <= 0 || static_cast<int64_t>(width) * 4 * rows > INT32_MAX) return false;
    return row_.Resize(width * 4 * rows, 0) != 0 && row_.GetData();
  }
  uint8_t* GetRow() { return row_.GetData(); }
  int64_t GetRowBytes() const { return row_.GetCount(); }
  uint8_t* GetData() { return block_.GetData(); }
  int64_t GetCapacity() const { return block_.GetCount(); }
  void Rewind() {
    size = 0;
    position = 0;
  }
  // Room for `bytes` more after `size`, the data kept; the block at least doubles when it grows.
  bool MakeRoom(int64_t bytes) {
    if (bytes < 0) return false;
    const int64_t need = size + bytes;
    if (need <= GetCapacity()) return true;
    const int64_t grown = std::min<int64_t>(INT32_MAX, std::max(need, GetCapacity() * 2));
    if (need > grown || !block_.Resize(static_cast<int32_t>(grown), 0)) return false;
    host::AdviseHugePages(block_.GetData(), static_cast<size_t>(grown));
    return true;
  }
  // Gives the block back.
  void Release() {
    block_.Resize(0, 0);
    Rewind();
  }

  // Bytes written or read into the block, and the read position inside them.
  int64_t size = 0;
  int64_t position = 0;
  // Whether the data in the block runs to the end of the plane (no refill follows).
  bool at_data_end = false;

 private:
  CMemBlockT<uint8_t> block_;
  CMemBlockT<uint8_t> row_;
};

// A plane coded once for a save: its byte count with the 16-byte header, whether it is coded, and
// the coded rows while `held` (otherwise the rows are made again as they are written).
struct CCodedPlane {
  int64_t size = 0;
  int32_t coded = 0;
  bool held = false;
  CPlaneBuffer rows;
};
