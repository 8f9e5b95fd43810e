#pragma once
// Helpers of the paint tests: random cells and maps, cell access by position, and allocation hooks
// that count or refuse chosen requests.

#include <cstdint>
#include <random>
#include <set>

#include "foundation/alloc_hooks.h"
#include "paint/cells/paint_cell.h"
#include "paint/cells/paint_cell_map.h"
#include "paint/cells/paint_cell_nav.h"

namespace painttest {

inline CPaintCell Cell(uint32_t colour, uint16_t thickness = 0, uint16_t wetness = 0, uint8_t attr1 = 0, uint8_t attr2 = 0) {
  CPaintCell c;
  c.colour = colour;
  c.thickness = thickness;
  c.wetness = wetness;
  c.attr1 = attr1;
  c.attr2 = attr2;
  return c;
}

// The cell at (x, y), reading a missing tile as empty.
inline CPaintCell CellAt(CPaintCellMap& map, int32_t x, int32_t y) {
  const CRect one(x, y, x + 1, y + 1);
  CPaintCellNav nav(&map, &one);
  nav.BeginRow(0);
  return nav.Read();
}

inline void SetCell(CPaintCellMap& map, int32_t x, int32_t y, const CPaintCell& value) {
  const CRect one(x, y, x + 1, y + 1);
  CPaintCellNav nav(&map, &one);
  nav.BeginRow(0);
  nav.Write(value, CellHoldsPaint(value));
}

// A random cell; about a third are empty, some transparent with other fields set.
inline CPaintCell RandomCell(std::mt19937& rng) {
  const uint32_t kind = rng() % 6;
  if (kind < 2) return CPaintCell();
  CPaintCell c = Cell(rng(), static_cast<uint16_t>(rng()), static_cast<uint16_t>(rng()), static_cast<uint8_t>(rng()),
                      static_cast<uint8_t>(rng()));
  if (kind == 2 || (c.colour >> 24) == 0) c.colour = 0;
  if (kind == 3) {
    // Runs of equal values for the coder.
    c = Cell(0xFF336699, 500, 0xFFFF, 7, 9);
  }
  return c;
}

// Fills every cell of the map at random (most tiles end up made).
inline void FillRandom(CPaintCellMap& map, std::mt19937& rng) {
  CPaintCellNav nav(&map, nullptr);
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    nav.BeginRow(y);
    for (int32_t x = 0; x < nav.GetWidth(); ++x) {
      const CPaintCell c = RandomCell(rng);
      nav.Write(c, CellHoldsPaint(c));
    }
  }
}

inline bool SameCells(CPaintCellMap& a, CPaintCellMap& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
  CPaintCellNav na(&a, nullptr);
  CPaintCellNav nb(&b, nullptr);
  for (int32_t y = 0; y < na.GetHeight(); ++y) {
    na.BeginRow(y);
    nb.BeginRow(y);
    for (int32_t x = 0; x < na.GetWidth(); ++x) {
      if (!(na.Read() == nb.Read())) return false;
    }
  }
  return true;
}

// Which tiles exist, as a bit per table entry.
inline std::vector<bool> TilePattern(const CPaintCellMap& map) {
  std::vector<bool> out(static_cast<size_t>(map.GetTileCount()));
  for (int32_t i = 0; i < map.GetTileCount(); ++i) out[static_cast<size_t>(i)] = map.TileAt(i) != nullptr;
  return out;
}

// While alive, refuses every request of one of the given sizes and counts the bytes handed out.
class SelectiveAllocHooks {
 public:
  explicit SelectiveAllocHooks(std::set<size_t> refused = {}) : saved_malloc_(gMallocHook), saved_realloc_(gReallocHook) {
    refused_ = std::move(refused);
    allocated_ = 0;
    gMallocHook = [](size_t size) -> void* {
      if (refused_.count(size)) return nullptr;
      allocated_ += size;
      return DefaultMalloc(size);
    };
    gReallocHook = [](void* block, size_t size) -> void* {
      if (refused_.count(size)) return nullptr;
      allocated_ += size;
      return DefaultRealloc(block, size);
    };
  }
  SelectiveAllocHooks(const SelectiveAllocHooks&) = delete;
  SelectiveAllocHooks& operator=(const SelectiveAllocHooks&) = delete;
  ~SelectiveAllocHooks() {
    gMallocHook = saved_malloc_;
    gReallocHook = saved_realloc_;
  }
  static uint64_t Allocated() { return allocated_; }

 private:
  static inline std::set<size_t> refused_;
  static inline uint64_t allocated_ = 0;
  gMallocFn saved_malloc_;
  gReallocFn saved_realloc_;
};

}  // namespace painttest
