/*
 * Keeps the table of tile pointers behind a sparse grid of paint cells, row by row, so a tile's
 * index is row times tiles across plus column. SetSize builds the table with no tiles in it, and
 * GetTile fills a slot the first time a caller asks for it. A null slot means no paint there,
 * which the walks over the table rely on. Cell access goes through scoped locks that end with the
 * function, early returns included.
 */
#include "paint/cells/paint_cell_map.h"

#include <algorithm>
#include <cstring>

#include "imaging/image_nav.h"
#include "widgets/region.h"

CPaintCellMap::CPaintCellTile::CPaintCellTile() : CImageBase(false) {
  SetBitsPerPixel(80);
  // Allocation can fail without the constructor reporting it, so GetTile checks HasPixels before
  // it stores the tile.
  Allocate(kCellTileSide, kCellTileSide);
}

namespace {

// Moves a channel from d towards s by (s - d) * m / 256, flooring.
inline uint32_t MoveChannel(uint32_t d, uint32_t s, uint32_t m) {
  // Flooring makes small steps uneven: with m = 1, going from 10 to 9 gives 9, but going from 9 to
  // 10 stays at 9.
  return static_cast<uint32_t>(static_cast<int32_t>(d) + ((static_cast<int32_t>(s) - static_cast<int32_t>(d)) * static_cast<int32_t>(m) >> 8));
}

inline CPaintCell BlendCell(const CPaintCell& d, const CPaintCell& s, uint32_t m) {
  CPaintCell out = d;
  const uint32_t sa = s.colour >> 24;
  const uint32_t da = d.colour >> 24;
  if (sa && da) {
    // Both cells are visible, so alpha moves as a fourth channel beside the colour bytes.
    uint32_t colour = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      colour |= (MoveChannel((d.colour >> shift) & 0xFF, (s.colour >> shift) & 0xFF, m) & 0xFF) << shift;
    }
    out.colour = colour;
  } else if (da) {
    // Only one side has alpha, so its RGB is kept and just its alpha is scaled; the transparent
    // side's RGB never bleeds in. With da = 200 and m = 64 the result is 150.
    out.colour = (d.colour & 0x00FFFFFF) | ((da * (256 - m) >> 8) << 24);
  } else if (sa) {
    out.colour = (s.colour & 0x00FFFFFF) | ((sa * m >> 8) << 24);
  }
  // One more than the mask, so 127 moves exactly halfway: thickness 0 towards 256 gives 128.
  const int32_t step = static_cast<int32_t>(m) + 1;
  out.thickness = static_cast<uint16_t>(d.thickness + ((static_cast<int32_t>(s.thickness) - d.thickness) * step >> 8));
  out.attr1 = static_cast<uint8_t>(d.attr1 + ((static_cast<int32_t>(s.attr1) - d.attr1) * step >> 8));
  out.attr2 = static_cast<uint8_t>(d.attr2 + ((static_cast<int32_t>(s.attr2) - d.attr2) * step >> 8));
  return out;
}

}  // namespace

gResult CPaintCellMap::CPaintCellTile::BlendMasked(CPaintCellTile* destination, CImNav8* mask) {
  if (!mask || !mask->IsLocked()) return kResultSuccess;
  uint8_t* source_first = nullptr;
  uint8_t* dest_first = nullptr;
  CImLocker source_lock(this, &source_first);
  CImLocker dest_lock(destination, &dest_first);
  if (!source_lock.IsLocked() || !dest_lock.IsLocked() || !source_first || !dest_first) return kResultOutOfMemory;
  const auto* source = reinterpret_cast<const CPaintCell*>(source_first);
  auto* dest = reinterpret_cast<CPaintCell*>(dest_first);
  const int32_t width = std::min(mask->GetWidth(), kCellTileSide);
  const int32_t height = std::min(mask->GetHeight(), kCellTileSide);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* m = mask->Row(y);
    // Assumes rows of exactly 128 cells with no padding between them.
    const CPaintCell* s = source + (y << kCellTileShift);
    CPaintCell* d = dest + (y << kCellTileShift);
    for (int32_t x = 0; x < width; ++x) {
      if (m[x] == 0) continue;
      // A full mask copies the whole cell, wetness included, while BlendCell keeps the
      // destination's wetness.
      d[x] = m[x] == 255 ? s[x] : BlendCell(d[x], s[x], m[x]);
    }
  }
  return kResultSuccess;
}

CPaintCellMap::~CPaintCellMap() { DeleteTiles(); }

void CPaintCellMap::DeleteTiles() {
  CPaintCellTile** table = tiles_.GetData();
  for (int32_t i = 0; i < tiles_.GetCount(); ++i) {
    delete table[i];
    // Cleared because the table can outlive its tiles, as after FreeAllTiles.
    table[i] = nullptr;
  }
}

gResult CPaintCellMap::SetSize(int32_t width, int32_t height) {
  if (width < 0 || height < 0 || width > kMaxCellMapSide || height > kMaxCellMapSide) return kResultBadParameter;
  if (sized_ && width == bounds_.right && height == bounds_.bottom) return kResultSuccess;
  sized_ = 0;
  DeleteTiles();
  tiles_.Resize(0, 0);
  across_ = 0;
  down_ = 0;
  // A width of 127 gives one column and 128 gives two, so even a zero size has one tile slot. The
  // largest table is 251 x 251 = 63001 entries.
  const int32_t across = (width >> kCellTileShift) + 1;
  const int32_t down = (height >> kCellTileShift) + 1;
  const int64_t count = static_cast<int64_t>(across) * down;
  if (!tiles_.Resize(static_cast<int32_t>(count), 1)) return kResultOutOfMemory;
  across_ = across;
  down_ = down;
  bounds_ = CRect(0, 0, width, height);
  sized_ = 1;
  return kResultSuccess;
}

void CPaintCellMap::FreeAllTiles() { DeleteTiles(); }

int32_t CPaintCellMap::AddTilesToRegion(CRegion* region) {
  for (int32_t i = 0; i < tiles_.GetCount(); ++i) {
    if (!TileAt(i)) continue;
    // Squares are not clipped to the bounds, so edge tiles can reach past the canvas.
    const int32_t x = (i % across_) * kCellTileSide;
    const int32_t y = (i / across_) * kCellTileSide;
    region->AddRect(CRect(x, y, x + kCellTileSide, y + kCellTileSide));
  }
  return tiles_.GetCount();
}

CPaintCellTile* CPaintCellMap::GetTile(int64_t index, int32_t no_create) {
  if (index < 0 || index >= tiles_.GetCount()) return nullptr;
  // A reference to the slot, so the assignment below updates the table itself.
  CPaintCellTile*& entry = tiles_.GetData()[index];
  if (entry || no_create) return entry;
  auto* tile = new CPaintCellTile();
  if (!tile) return nullptr;
  if (!tile->HasPixels()) {
    delete tile;
    return nullptr;
  }
  entry = tile;
  return tile;
}

gResult CPaintCellMap::CopyIntoTile(int64_t index, CPaintCellMap*, CPaintCellTile* source) {
  if (index < 0 || index >= tiles_.GetCount()) return kResultBadParameter;
  if (!source || !source->HasPixels()) return kResultSuccess;
  // Made only once the source is known to have pixels, so an absent source adds no tile.
  CPaintCellTile* dest = GetTile(index, 0);
  if (!dest || !dest->HasPixels()) return kResultSuccess;
  uint8_t* source_first = nullptr;
  uint8_t* dest_first = nullptr;
  CImLocker source_lock(source, &source_first);
  CImLocker dest_lock(dest, &dest_first);
  if (!source_lock.IsLocked() || !dest_lock.IsLocked()) return kResultSuccess;
  const int64_t source_bytes = static_cast<int64_t>(source->GetByteStride()) * source->GetHeight();
  const int64_t dest_bytes = static_cast<int64_t>(dest->GetByteStride()) * dest->GetHeight();
  std::memcpy(dest_first, source_first, static_cast<size_t>(std::min(source_bytes, dest_bytes)));
  return kResultSuccess;
}

int32_t CPaintCellMap::CountTiles() const {
  int32_t n = 0;
  for (int32_t i = 0; i < tiles_.GetCount(); ++i) n += TileAt(i) ? 1 : 0;
  return n;
}

void CPaintCellMap::TakeTilesFrom(CPaintCellMap& other) {
  // Must come before the swap: the old table goes to the other map, where Resize drops the
  // pointers without deleting tiles. The other map must not be this one, or its paint is lost.
  DeleteTiles();
  tiles_.Swap(other.tiles_);
  other.tiles_.Resize(0, 0);
  across_ = other.across_;
  down_ = other.down_;
  bounds_ = other.bounds_;
  sized_ = other.sized_;
  other.across_ = other.down_ = 0;
  other.bounds_ = CRect();
  other.sized_ = 0;
}
