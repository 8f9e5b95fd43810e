#pragma once
// CPlaneBuffer: the bounded byte buffer through which cell planes are coded and decoded a few rows
// at a time. Its block comes from the allocation hooks; `size` is how much of it holds data.

#include <cstdint>

#include "foundation/array.h"

class CPlaneBuffer {
 public:
  // A block of `bytes`; false (nothing held) when the hooks refuse it.
  bool Reserve(int64_t bytes) {
    if (bytes <= 0 || bytes > INT32_MAX) return false;
    if (!block_.Resize(static_cast<int32_t>(bytes), 0)) return false;
    size = 0;
    position = 0;
    return true;
  }
  // Room for one row of plane values (4 bytes a value at most).
  bool ReserveRow(int32_t width) { return row_.Resize(width * 4, 0) != 0 && row_.GetData(); }
  uint8_t* GetRow() { return row_.GetData(); }
  uint8_t* GetData() { return block_.GetData(); }
  int64_t GetCapacity() const { return block_.GetCount(); }
  void Rewind() {
    size = 0;
    position = 0;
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
