#include "paint/compose/cell_transform.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "foundation/array.h"
#include "foundation/worker_pool.h"
#include "paint/cells/paint_cell_map.h"
#include "paint/cells/paint_cell_nav.h"

namespace {
constexpr double kTwoPi = 6.283185307179586;
}  // namespace

bool IsIdentityRecord(const CViewRecord& record) {
  return record.angle == 0.0f && record.scale == 1.0f && record.offset_x == 0.0f && record.offset_y == 0.0f &&
         record.value1 == 0 && record.value2 == 0;
}

CCellTransform::CCellTransform(const CViewRecord& record, int32_t width, int32_t height)
    : width_(width), height_(height) {
  // Forward: p' = c + offset + turn(scale * flip(p - c)); the rotate drag lowers the angle as the
  // pointer goes clockwise, and y runs down, so the turn is by -angle turns. Stored: its inverse.
  const double theta = -static_cast<double>(record.angle) * kTwoPi;
  const double scale = record.scale > 0.0f && std::isfinite(record.scale) ? record.scale : 1.0;
  const double fx = record.value1 ? -1.0 : 1.0;
  const double fy = record.value2 ? -1.0 : 1.0;
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  xx_ = fx * c / scale;
  xy_ = fx * s / scale;
  yx_ = -fy * s / scale;
  yy_ = fy * c / scale;
  const double cx = width * 0.5;
  const double cy = height * 0.5;
  const double px = cx + static_cast<double>(record.offset_x);
  const double py = cy + static_cast<double>(record.offset_y);
  x0_ = cx - xx_ * px - xy_ * py;
  y0_ = cy - yx_ * px - yy_ * py;
}

bool CCellTransform::SourceOf(int32_t x, int32_t y, int32_t* source_x, int32_t* source_y) const {
  const double X = x + 0.5;
  const double Y = y + 0.5;
  const double u = xx_ * X + xy_ * Y + x0_;
  const double v = yx_ * X + yy_ * Y + y0_;
  // Compared as doubles first: far points (and NaN) never reach the integer conversion.
  if (!(u >= 0.0 && u < width_ && v >= 0.0 && v < height_)) return false;
  *source_x = static_cast<int32_t>(u);
  *source_y = static_cast<int32_t>(v);
  return true;
}

void CCellTransform::ReadRow(CPaintCellNav& nav, int32_t y, int32_t x0, int32_t x1, CPaintCell* out) const {
  const int32_t w = std::min(width_, nav.GetWidth());
  const int32_t h = std::min(height_, nav.GetHeight());
  const double Y = y + 0.5;
  const double row_u = xy_ * Y + x0_;
  const double row_v = yy_ * Y + y0_;
  // The tile last read, so that a run of cells from one tile costs no walk.
  int64_t last_tile = -1;
  const CPaintCell* tile_cells = nullptr;
  for (int32_t x = x0; x <= x1; ++x) {
    const double X = x + 0.5;
    const double u = xx_ * X + row_u;
    const double v = yx_ * X + row_v;
    CPaintCell& cell = out[x - x0];
    if (!(u >= 0.0 && u < w && v >= 0.0 && v < h)) {
      cell = CPaintCell();
      continue;
    }
    const auto sx = static_cast<int32_t>(u);
    const auto sy = static_cast<int32_t>(v);
    const int64_t tile = (static_cast<int64_t>(sy >> kCellTileShift) << 32) | static_cast<uint32_t>(sx >> kCellTileShift);
    if (tile != last_tile) {
      last_tile = tile;
      int32_t count = 0;
      const CPaintCell* at = nav.Span(sy, sx, false, &count);
      tile_cells = at ? at - (((sy & kCellTileMask) << kCellTileShift) + (sx & kCellTileMask)) : nullptr;
    }
    cell = tile_cells ? tile_cells[((sy & kCellTileMask) << kCellTileShift) + (sx & kCellTileMask)] : CPaintCell();
  }
}

namespace {

// Stores row y of cells (the map's width) through the walk: into the tiles that exist, and into
// new ones only where a cell makes a tile. False when a tile could not be made.
bool StoreRow(CPaintCellNav& to, int32_t y, const CPaintCell* cells, int32_t width) {
  for (int32_t x = 0; x < width;) {
    int32_t count = 0;
    CPaintCell* span = to.Span(y, x, false, &count);
    if (count <= 0) break;
    if (!span && std::any_of(cells + x, cells + x + count, [](const CPaintCell& c) { return CellCreatesTile(c); })) {
      span = to.Span(y, x, true, &count);
      if (!span) return false;
    }
    if (span) std::memcpy(span, cells + x, sizeof(CPaintCell) * static_cast<size_t>(count));
    x += count;
  }
  return true;
}

}  // namespace

gResult TransformCellMap(CPaintCellMap* map, const CViewRecord& record) {
  if (!map || !map->IsSized() || IsIdentityRecord(record)) return kResultSuccess;
  const int32_t w = map->GetWidth();
  const int32_t h = map->GetHeight();
  CPaintCellMap moved;
  if (moved.SetSize(w, h) != kResultSuccess) return kResultOutOfMemory;
  const CCellTransform transform(record, w, h);
  // A band is one row of tiles, so that no two bands make the same tile.
  std::atomic<bool> failed{false};
  auto band = [&](int32_t index, int32_t) {
    CMemBlockT<CPaintCell> row(w, 0);
    if (w > 0 && !row.GetData()) {
      failed = true;
      return;
    }
    CPaintCellNav from(map, nullptr);
    CPaintCellNav to(&moved, nullptr);
    const int32_t last = std::min(h, (index + 1) * kCellTileSide);
    for (int32_t y = index * kCellTileSide; y < last && !failed; ++y) {
      transform.ReadRow(from, y, 0, w - 1, row.GetData());
      if (!StoreRow(to, y, row.GetData(), w)) failed = true;
    }
  };
  const int32_t bands = (h + kCellTileSide - 1) / kCellTileSide;
  if (CWorkerPool* pool = SharedWorkerPool()) {
    pool->Run(bands, band);
  } else {
    for (int32_t i = 0; i < bands; ++i) band(i, 0);
  }
  if (failed) return kResultOutOfMemory;
  map->TakeTilesFrom(moved);
  return kResultSuccess;
}
