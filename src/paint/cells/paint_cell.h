#pragma once
// CPaintCell: the paint lying on one canvas pixel of a layer: colour (straight alpha), thickness,
// wetness and two attribute bytes, packed into 10 bytes as tiles and planes store them.

#include <cstdint>
#include <cstring>

#pragma pack(push, 1)
struct CPaintCell {
  uint32_t colour = 0;
  uint16_t thickness = 0;
  uint16_t wetness = 0;
  uint8_t attr1 = 0;
  uint8_t attr2 = 0;

  friend bool operator==(const CPaintCell&, const CPaintCell&) = default;
};
#pragma pack(pop)

static_assert(sizeof(CPaintCell) == 10, "a paint cell is 10 bytes in tiles and files");

constexpr int32_t kCellTileShift = 7;
constexpr int32_t kCellTileSide = 1 << kCellTileShift;
constexpr int32_t kCellTileMask = kCellTileSide - 1;
constexpr int32_t kCellTileCells = kCellTileSide * kCellTileSide;

// Any cell with paint in its alpha byte, thickness, wetness or either attribute; the RGB bits of a
// transparent colour do not count. Read as two words so that whole rows test quickly.
inline bool CellHoldsPaint(const CPaintCell& cell) {
  uint64_t head;
  uint16_t tail;
  std::memcpy(&head, &cell, 8);
  std::memcpy(&tail, reinterpret_cast<const uint8_t*>(&cell) + 8, 2);
  return (head & ~uint64_t{0xFFFFFF}) != 0 || tail != 0;
}

// What creates a tile when stored: alpha, thickness or an attribute. A value whose only
// non-zero field is the wetness goes into existing tiles only.
inline bool CellCreatesTile(const CPaintCell& cell) {
  return (cell.colour >> 24) != 0 || cell.thickness != 0 || cell.attr1 != 0 || cell.attr2 != 0;
}
