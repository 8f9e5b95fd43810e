/*
 * Fills, copies, converts and resamples rectangles of paint cells stored in tiles that may be
 * missing, and builds the cell map's resize, compaction and cloning on that. Exact copies and
 * fills walk the area tile by tile and write straight into the spans a navigator hands out.
 * Pictures and resampled data instead pass through a row buffer, which StoreRow writes out while
 * deciding which missing tiles are worth making. The public functions unlock their navigators
 * after the work, so the helpers leave locks alone. Resize and CloneFrom build a separate map and
 * take its tiles at the end, so a failed allocation leaves the old contents in place.
 */
#include "paint/cells/cell_ops.h"

#include <algorithm>
#include <cstring>

#include "foundation/array.h"
#include "imaging/image_nav.h"
#include "imaging/pixel.h"
#include "paint/cells/cell_spans.h"
#include "paint/cells/paint_cell_map.h"
#include "paint/cells/paint_cell_nav.h"
#include "paint/layers/transparent_corners.h"

namespace {

using CreatesTile = bool (*)(const CPaintCell&);

// The tile-making test for pictures: a pixel with alpha 0 does not bring a tile into being,
// whatever its RGB bits, though it still overwrites a cell in a tile that exists.
bool HasAlpha(const CPaintCell& cell) { return (cell.colour >> 24) != 0; }

// Stores values[0..count) at row `row`, column `column` of the navigator, span by span. Where a
// tile is missing, the values up to the first one that `creates` accepts are dropped and the tile
// is made for the rest, just as a cell-by-cell walk would. `step` is 1 for a row of values and 0
// for a fill (values then holds one tile row of the same cell). False when a tile could not be made.
bool StoreRow(CPaintCellNav* nav, int32_t row, const CPaintCell* values, int32_t count, CreatesTile creates, int32_t step) {
  int32_t column = 0;
  while (column < count) {
    int32_t n = 0;
    // Asking without creation still sets n to the span's length when the tile is missing, which is
    // what lets the loop step over gaps.
    CPaintCell* cells = nav->Span(row, column, false, &n);
    n = std::min(n, count - column);
    const CPaintCell* from = values + static_cast<ptrdiff_t>(column) * step;
    if (cells) {
      std::memcpy(cells, from, sizeof(CPaintCell) * static_cast<size_t>(n));
    } else {
      int32_t k = 0;
      while (k < n && !creates(from[k * step])) ++k;
      // If no value is accepted, k reaches n and the tile stays missing. The second Span call sets
      // n afresh, so it has to be cut to the row's remaining cells again.
      if (k < n) {
        cells = nav->Span(row, column, true, &n);
        if (!cells) return false;
        n = std::min(n, count - column);
        std::memcpy(cells + k, from + k * step, sizeof(CPaintCell) * static_cast<size_t>(n - k));
      }
    }
    column += n;
  }
  return true;
}

// Row `row` of the navigator's cells, missing tiles as empty cells.
void FetchCells(CPaintCellNav* nav, int32_t row, CPaintCell* out, int32_t count) {
  int32_t column = 0;
  while (column < count) {
    int32_t n = 0;
    const CPaintCell* cells = nav->Span(row, column, false, &n);
    n = std::min(n, count - column);
    if (cells) {
      std::memcpy(out + column, cells, sizeof(CPaintCell) * static_cast<size_t>(n));
    } else {
      // The caller reuses its row buffer, so a gap must be cleared or it would show cells of an
      // earlier row.
      std::memset(static_cast<void*>(out + column), 0, sizeof(CPaintCell) * static_cast<size_t>(n));
    }
    column += n;
  }
}

void FetchPixels(CImNav* image, int32_t row, CPaintCell* out, int32_t count) {
  const CPixel* pixels = image->Row(row);
  for (int32_t i = 0; i < count; ++i) {
    out[i] = CPaintCell();
    out[i].colour = pixels[i];
  }
}

// A source of rows for the resampler: cells of a navigator or pixels of a picture.
struct RowSource {
  // A caller sets one of the two pointers; cells is tested first. Fetch writes a full width of
  // cells, so the buffer must hold that many.
  CPaintCellNav* cells = nullptr;
  CImNav* image = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  void Fetch(int32_t row, CPaintCell* out) const {
    if (cells) {
      FetchCells(cells, row, out, width);
    } else {
      FetchPixels(image, row, out, width);
    }
  }
};

// The box of destination index i: [start, end) with at least one source sample.
inline void BoxOf(int64_t i, int64_t step, int32_t* start, int32_t* end) {
  // Steps are 16.16 fixed point. Reducing 10 samples to 4 gives a step of 163840 (2.5), and the
  // boxes [0,2), [2,5), [5,7) and [7,10). Because the step is rounded down, the end does not pass
  // the source count. The minimum of one sample matters when this axis is enlarged while the other
  // is reduced.
  const auto a = static_cast<int32_t>((i * step) >> 16);
  const auto b = static_cast<int32_t>(((i + 1) * step) >> 16);
  *start = a;
  *end = std::max(b, a + 1);
}

// Totals for one destination cell. r, g and b are weighted by alpha, the other fields are plain
// sums, and n counts the samples.
struct BoxSums {
  uint64_t a, r, g, b, thickness, wetness, attr1, attr2, n;
};

gResult BoxAverage(CPaintCellNav* dest, const RowSource& source, int64_t sx, int64_t sy, CreatesTile creates) {
  const int32_t dw = dest->GetWidth();
  const int32_t dh = dest->GetHeight();
  CMemBlockT<CPaintCell> source_row(source.width, 0);
  CMemBlockT<CPaintCell> dest_row(dw, 0);
  CMemBlockT<BoxSums> sums(dw, 0);
  CMemBlockT<int32_t> columns(dw * 2, 0);
  if (!source_row.GetData() || !dest_row.GetData() || !sums.GetData() || !columns.GetData()) return kResultOutOfMemory;
  int32_t* cx = columns.GetData();
  // The column boxes are the same for each row, so they are worked out once, as start and end
  // pairs.
  for (int32_t i = 0; i < dw; ++i) BoxOf(i, sx, &cx[2 * i], &cx[2 * i + 1]);
  for (int32_t j = 0; j < dh; ++j) {
    int32_t y0 = 0;
    int32_t y1 = 0;
    BoxOf(j, sy, &y0, &y1);
    std::memset(static_cast<void*>(sums.GetData()), 0, sizeof(BoxSums) * static_cast<size_t>(dw));
    for (int32_t y = y0; y < y1; ++y) {
      source.Fetch(y, source_row.GetData());
      const CPaintCell* row = source_row.GetData();
      for (int32_t i = 0; i < dw; ++i) {
        BoxSums& s = sums[i];
        for (int32_t x = cx[2 * i]; x < cx[2 * i + 1]; ++x) {
          const CPaintCell& c = row[x];
          const uint32_t alpha = c.colour >> 24;
          s.a += alpha;
          s.r += PixelRed(c.colour) * alpha;
          s.g += PixelGreen(c.colour) * alpha;
          s.b += PixelBlue(c.colour) * alpha;
          s.thickness += c.thickness;
          s.wetness += c.wetness;
          s.attr1 += c.attr1;
          s.attr2 += c.attr2;
        }
        s.n += static_cast<uint64_t>(cx[2 * i + 1] - cx[2 * i]);
      }
    }
    for (int32_t i = 0; i < dw; ++i) {
      const BoxSums& s = sums[i];
      CPaintCell& out = dest_row[i];
      out.colour = 0;
      if (s.a) {
        // Alpha is averaged over all samples but colour over the alpha total, so transparent
        // samples do not darken the result. An opaque red sample beside a transparent one gives a
        // = 255, r = 65025 and n = 2: alpha 127, red still 255. The test on s.a also keeps the
        // colour divisions from dividing by zero; n is at least 1 because no box is empty.
        out.colour = static_cast<uint32_t>((s.a / s.n) << 24 | (s.r / s.a) << 16 | (s.g / s.a) << 8 | (s.b / s.a));
      }
      out.thickness = static_cast<uint16_t>(s.thickness / s.n);
      out.wetness = static_cast<uint16_t>(s.wetness / s.n);
      out.attr1 = static_cast<uint8_t>(s.attr1 / s.n);
      out.attr2 = static_cast<uint8_t>(s.attr2 / s.n);
    }
    if (!StoreRow(dest, j, dest_row.GetData(), dw, creates, 1)) return kResultOutOfMemory;
  }
  return kResultSuccess;
}

// Bilinear sample positions along one axis: left (top) sample, its neighbour and the weight 0..255.
struct Tap {
  int32_t first;
  int32_t second;
  int32_t weight;
};

Tap TapAt(int64_t i, int32_t source_count, int64_t step, bool linear) {
  // At a step of 0x10000 the offset is 0, so an unscaled axis lands on each sample with weight 0
  // and copies it. A step of 0x18000 starts at 0x8000, halfway between samples 0 and 1. Smaller
  // steps start before sample 0, by half a sample at most.
  const int64_t offset = step < 0x8000 ? -0x8000 : step - 0x10000;
  const int64_t position = i * step + offset;
  // Magnifying by more than 2 puts the first positions before the first sample.
  if (position < 0) return {0, 0, 0};
  Tap tap;
  // Both indexes are held to the last sample. There the two are equal, so the weight no longer
  // matters and nothing is read past the row.
  tap.first = static_cast<int32_t>(std::min<int64_t>(position >> 16, source_count - 1));
  tap.second = std::min(tap.first + 1, source_count - 1);
  if (linear) {
    tap.weight = static_cast<int32_t>((position >> 8) & 0xFF);
  } else {
    // Smoothstep 3t^2 - 2t^3 of the 16-bit fraction, scaled to 256.
    const int64_t t = position & 0xFFFF;
    // Halfway, t = 0x8000 gives 16384 * 65536 * 2 >> 24 = 128; a quarter of the way gives 40,
    // where the linear weight is 64. The product can come close to 2^32, so it needs 64 bits, and
    // the result stays within 255.
    tap.weight = static_cast<int32_t>(((t * t / 65536) * (0x18000 - t) * 2) >> 24);
  }
  return tap;
}

// Weight 0 returns a exactly; the largest weight, 255, stops just short of b. With 16-bit fields
// the product fits in 32 bits.
inline int32_t Lerp(int32_t a, int32_t b, int32_t w) { return a + (((b - a) * w) >> 8); }

inline int32_t Bilerp(int32_t p0, int32_t p1, int32_t q0, int32_t q1, int32_t wx, int32_t wy) {
  return Lerp(Lerp(p0, p1, wx), Lerp(q0, q1, wx), wy);
}

gResult Bilinear(CPaintCellNav* dest, const RowSource& source, int64_t sx, int64_t sy, bool linear, CreatesTile creates) {
  const int32_t dw = dest->GetWidth();
  const int32_t dh = dest->GetHeight();
  CMemBlockT<CPaintCell> rows(source.width * 2, 0);
  CMemBlockT<CPaintCell> dest_row(dw, 0);
  CMemBlockT<Tap> taps(dw, 0);
  if (!rows.GetData() || !dest_row.GetData() || !taps.GetData()) return kResultOutOfMemory;
  for (int32_t i = 0; i < dw; ++i) taps[i] = TapAt(i, source.width, sx, linear);
  CPaintCell* upper = rows.GetData();
  CPaintCell* lower = rows.GetData() + source.width;
  // -1 marks a buffer as not loaded, since no tap has a negative row.
  int32_t upper_row = -1;
  int32_t lower_row = -1;
  for (int32_t j = 0; j < dh; ++j) {
    const Tap ty = TapAt(j, source.height, sy, linear);
    // Source rows are kept between destination rows. Going from taps (0,1) to (1,2), the lower
    // buffer becomes the upper by a pointer swap and row 2 alone is fetched. This step must come
    // before the one for the lower row, which compares against the updated upper_row.
    if (ty.first != upper_row) {
      if (ty.first == lower_row) {
        std::swap(upper, lower);
        std::swap(upper_row, lower_row);
      } else {
        source.Fetch(ty.first, upper);
        upper_row = ty.first;
      }
    }
    if (ty.second != lower_row) {
      // Both taps name the same row at the edges, for example (0,0) above the first sample, so the
      // loaded row is copied instead of fetched again.
      if (ty.second == upper_row) {
        std::memcpy(static_cast<void*>(lower), upper, sizeof(CPaintCell) * static_cast<size_t>(source.width));
      } else {
        source.Fetch(ty.second, lower);
      }
      lower_row = ty.second;
    }
    const int32_t wy = ty.weight;
    for (int32_t i = 0; i < dw; ++i) {
      const Tap& tx = taps[i];
      const CPaintCell& c0 = upper[tx.first];
      const CPaintCell& c1 = upper[tx.second];
      const CPaintCell& c2 = lower[tx.first];
      const CPaintCell& c3 = lower[tx.second];
      const int32_t wx = tx.weight;
      CPaintCell& out = dest_row[i];
      // The four colours are copied because FillTransparent takes a writable array, and the
      // buffered cells serve neighbouring columns and later rows too. When it returns false the
      // colour is 0; the remaining fields are blended regardless of alpha.
      uint32_t p[4] = {c0.colour, c1.colour, c2.colour, c3.colour};
      out.colour = FillTransparent(p) ? BilerpPixel(p[0], p[1], p[2], p[3], static_cast<uint32_t>(wx), static_cast<uint32_t>(wy)) : 0;
      out.thickness = static_cast<uint16_t>(Bilerp(c0.thickness, c1.thickness, c2.thickness, c3.thickness, wx, wy));
      out.wetness = static_cast<uint16_t>(Bilerp(c0.wetness, c1.wetness, c2.wetness, c3.wetness, wx, wy));
      out.attr1 = static_cast<uint8_t>(Bilerp(c0.attr1, c1.attr1, c2.attr1, c3.attr1, wx, wy));
      out.attr2 = static_cast<uint8_t>(Bilerp(c0.attr2, c1.attr2, c2.attr2, c3.attr2, wx, wy));
    }
    if (!StoreRow(dest, j, dest_row.GetData(), dw, creates, 1)) return kResultOutOfMemory;
  }
  return kResultSuccess;
}

gResult Resample(CPaintCellNav* dest, const RowSource& source, bool linear, CreatesTile creates) {
  const int32_t dw = dest->GetWidth();
  const int32_t dh = dest->GetHeight();
  if (dw <= 0 || dh <= 0 || source.width <= 0 || source.height <= 0) return kResultSuccess;
  const int64_t sx = static_cast<int64_t>(source.width) * 65536 / dw;
  const int64_t sy = static_cast<int64_t>(source.height) * 65536 / dh;
  // A reduction of 2 or more on either axis sends both axes to the box average, since two taps
  // would skip samples. 200 to 100 gives 0x20000 and is averaged; 199 to 100 gives 130416, below
  // the limit, and stays bilinear.
  if (sx > 0x1FFFF || sy > 0x1FFFF) return BoxAverage(dest, source, sx, sy, creates);
  return Bilinear(dest, source, sx, sy, linear, creates);
}

// The rows from `row` up to the next tile-row boundary of either rectangle (or `height`).
int32_t BandEnd(int32_t row, int32_t height, int32_t top_a, int32_t top_b) {
  // With a tile side of 128, tops of 100 and 0 end the first band at row 28 and the next at row
  // 128. Both distances are at least 1, so a band is not empty while rows remain.
  const int32_t a = kCellTileSide - ((top_a + row) & kCellTileMask);
  const int32_t b = kCellTileSide - ((top_b + row) & kCellTileMask);
  return std::min(height, row + std::min(a, b));
}

}  // namespace

// The loops go tile by tile (a band of tile rows, then one tile column of it row by row), so that
// each tile's rows follow each other in memory; within a tile the cells are visited in row order,
// so tiles are made exactly as a row-by-row walk makes them.
gResult FillCells(CPaintCellNav* nav, const CPaintCell* cell) {
  const CPaintCell value = cell ? *cell : CPaintCell();
  if (nav->IsEmpty()) return kResultSuccess;
  CPaintCell pattern[kCellTileSide];
  for (CPaintCell& c : pattern) c = value;
  // Filling with the empty cell clears the tiles that exist but does not free them; Compact does
  // that.
  const bool create = CellCreatesTile(value);
  const int32_t width = nav->GetWidth();
  const int32_t height = nav->GetHeight();
  const CRect& rect = nav->GetRect();
  const bool stream = static_cast<int64_t>(width) * height * static_cast<int64_t>(sizeof(CPaintCell)) >= kCellStreamBytes;
  gResult result = kResultSuccess;
  for (int32_t j0 = 0; j0 < height && result == kResultSuccess;) {
    const int32_t j1 = BandEnd(j0, height, rect.top, rect.top);
    for (int32_t column = 0; column < width && result == kResultSuccess;) {
      // The run stops at the tile's right edge, so it also fits the one-tile-row pattern, and the
      // count that Span reports is not needed.
      const int32_t n = std::min(width - column, kCellTileSide - ((rect.left + column) & kCellTileMask));
      for (int32_t j = j0; j < j1; ++j) {
        int32_t count = 0;
        CPaintCell* cells = nav->Span(j, column, create, &count);
        if (cells) {
          // A null span without creation is not an error: the missing tile is passed over.
          FillCellSpan(cells, pattern, n, stream);
        } else if (create) {
          result = kResultOutOfMemory;
          break;
        }
      }
      column += n;
    }
    j0 = j1;
  }
  // The fence comes after the last streamed store and before the tiles are unlocked for other
  // readers.
  if (stream) FinishCellStreams();
  nav->Unlock();
  return result;
}

gResult ImageToCells(CPaintCellNav* nav, CImNav* image) {
  // A picture that is not locked has no rows to read; the call succeeds and changes nothing.
  if (!image->IsLocked()) return kResultSuccess;
  const int32_t width = std::min(nav->GetWidth(), image->GetWidth());
  const int32_t height = std::min(nav->GetHeight(), image->GetHeight());
  if (width <= 0 || height <= 0) return kResultSuccess;
  CMemBlockT<CPaintCell> row(width, 0);
  if (!row.GetData()) return kResultOutOfMemory;
  gResult result = kResultSuccess;
  for (int32_t j = 0; j < height; ++j) {
    FetchPixels(image, j, row.GetData(), width);
    if (!StoreRow(nav, j, row.GetData(), width, HasAlpha, 1)) {
      result = kResultOutOfMemory;
      break;
    }
  }
  nav->Unlock();
  return result;
}

gResult ImageToCellsScaled(CPaintCellNav* nav, CImNav* image) {
  if (!image->IsLocked()) return kResultSuccess;
  RowSource source;
  source.image = image;
  source.width = image->GetWidth();
  source.height = image->GetHeight();
  const gResult result = Resample(nav, source, true, HasAlpha);
  nav->Unlock();
  return result;
}

// The two areas must not share cells, because the spans are copied with routines that do not allow
// overlap.
gResult CopyCells(CPaintCellNav* destination, CPaintCellNav* source) {
  const int32_t width = std::min(destination->GetWidth(), source->GetWidth());
  const int32_t height = std::min(destination->GetHeight(), source->GetHeight());
  const CRect& to = destination->GetRect();
  const CRect& from = source->GetRect();
  // A copied cell counts as 20 bytes, 10 read and 10 written. So 1200 by 1200 cells (28.8 million
  // bytes) are streamed and 1000 by 1000 are not.
  const bool stream = static_cast<int64_t>(width) * height * 20 >= kCellStreamBytes;
  gResult result = kResultSuccess;
  for (int32_t j0 = 0; j0 < height && result == kResultSuccess;) {
    const int32_t j1 = BandEnd(j0, height, to.top, from.top);
    for (int32_t column = 0; column < width && result == kResultSuccess;) {
      // A run ends at the nearer tile edge of either side. With lefts of 100 and 0 and tiles of
      // 128, the runs are 28, 100, 28 and so on.
      const int32_t n = std::min({width - column, kCellTileSide - ((to.left + column) & kCellTileMask),
                                  kCellTileSide - ((from.left + column) & kCellTileMask)});
      for (int32_t j = j0; j < j1; ++j) {
        int32_t count = 0;
        CPaintCell* d = destination->Span(j, column, false, &count);
        const CPaintCell* s = source->Span(j, column, false, &count);
        if (!s) {
          // A missing source tile means empty cells, so old paint in the destination has to be
          // cleared.
          if (d) std::memset(static_cast<void*>(d), 0, sizeof(CPaintCell) * static_cast<size_t>(n));
        } else if (d) {
          CopyCellSpan(d, s, n, stream);
        } else {
          // Cells before the first one with paint are dropped while the destination tile is
          // missing. Once it is made, the tile's later rows find it and are copied whole.
          int32_t k = 0;
          while (k < n && !CellHoldsPaint(s[k])) ++k;
          if (k < n) {
            d = destination->Span(j, column, true, &count);
            if (!d) {
              result = kResultOutOfMemory;
              break;
            }
            CopyCellSpan(d + k, s + k, n - k, stream);
          }
        }
      }
      column += n;
    }
    j0 = j1;
  }
  if (stream) FinishCellStreams();
  destination->Unlock();
  source->Unlock();
  return result;
}

// A linear value of 1 picks linear weights and any other value smoothstep. Both rectangles are
// used in full, so their sizes set the scale.
gResult ScaleCells(CPaintCellNav* destination, CPaintCellNav* source, int32_t linear) {
  RowSource rows;
  rows.cells = source;
  rows.width = source->GetWidth();
  rows.height = source->GetHeight();
  const gResult result = Resample(destination, rows, linear == 1, CellCreatesTile);
  destination->Unlock();
  source->Unlock();
  return result;
}

gResult CPaintCellMap::Resize(const CResizeRecord& record) {
  if (record.width < 0 || record.height < 0) return kResultBadParameter;
  // The shortcut needs a sized map; one without a size goes on and takes the new size, even 0 by
  // 0.
  if (sized_ && record.width == bounds_.right && record.height == bounds_.bottom) return kResultSuccess;
  CPaintCellMap fresh;
  gResult result = fresh.SetSize(record.width, record.height);
  if (result != kResultSuccess) return result;
  if (sized_) {
    if (record.mode == 0) {
      // Mode 0 moves the old picture without scaling and keeps what falls inside the new bounds.
      // Going from 100 by 100 to 80 by 80 with offset (-10,-10), placed is (0,0,80,80) and from is
      // (10,10,90,90). With no overlap the new map stays empty.
      const CRect placed = bounds_.AddPoint(CPoint(record.offset_x, record.offset_y)).Intersect(fresh.GetBounds());
      if (placed.Width() > 0 && placed.Height() > 0) {
        const CRect from = placed.SubtractPoint(CPoint(record.offset_x, record.offset_y));
        CPaintCellNav dest(&fresh, &placed);
        CPaintCellNav src(this, &from);
        result = CopyCells(&dest, &src);
      }
    } else {
      CPaintCellNav dest(&fresh, nullptr);
      CPaintCellNav src(this, nullptr);
      result = ScaleCells(&dest, &src, record.interpolation == 1 ? 1 : 0);
    }
    if (result != kResultSuccess) return result;
  }
  TakeTilesFrom(fresh);
  return kResultSuccess;
}

namespace {

bool TileHoldsPaint(CPaintCellTile* tile) {
  uint8_t* first = nullptr;
  CImLocker lock(tile, &first);
  // A tile that cannot be read counts as painted, so Compact does not delete contents it could not
  // check.
  if (!lock.IsLocked() || !first) return true;
  // Eight cells at a time: 80 bytes as ten words; the colour words' RGB bits are masked out.
  const auto* cells = reinterpret_cast<const CPaintCell*>(first);
  // Cells are tested one at a time and the first with paint ends the search, so an empty tile is
  // the slowest case.
  for (int32_t i = 0; i < kCellTileCells; ++i) {
    if (CellHoldsPaint(cells[i])) return true;
  }
  return false;
}

}  // namespace

// Pointers obtained earlier from a navigator's Span must not be used afterwards, as their tile may
// have been deleted. The slot is set to null so that it reads as missing.
void CPaintCellMap::Compact() {
  CPaintCellTile** table = tiles_.GetData();
  for (int32_t i = 0; i < tiles_.GetCount(); ++i) {
    if (table[i] && !TileHoldsPaint(table[i])) {
      delete table[i];
      table[i] = nullptr;
    }
  }
}

gResult CPaintCellMap::CloneFrom(CPaintCellMap* source) {
  // Cloning from itself or from a map without a size succeeds and leaves this map as it was.
  if (source == this || !source->IsSized()) return kResultSuccess;
  CPaintCellMap copy;
  gResult result = copy.SetSize(source->GetWidth(), source->GetHeight());
  if (result != kResultSuccess) return result;
  const bool stream = static_cast<int64_t>(source->CountTiles()) * kCellTileCells * 20 >= kCellStreamBytes;
  for (int32_t i = 0; i < source->GetTileCount(); ++i) {
    CPaintCellTile* tile = source->TileAt(i);
    // Tiles without paint are not copied, so the clone can hold fewer tiles than its source.
    if (!tile || !tile->HasPixels() || !TileHoldsPaint(tile)) continue;
    // Both maps have the same size, so the same index names the same tile in each.
    CPaintCellTile* made = copy.GetTile(i, 0);
    if (!made) return kResultOutOfMemory;
    CopyCellSpan(made->GetCells(), tile->GetCells(), kCellTileCells, stream);
  }
  if (stream) FinishCellStreams();
  TakeTilesFrom(copy);
  return kResultSuccess;
}
