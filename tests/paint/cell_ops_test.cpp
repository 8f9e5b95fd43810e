/*
 * Tests the bulk operations on cell maps: filling, copying, taking in pictures, resizing,
 * compacting and cloning. The fast routines are compared with slow models in this file that handle
 * one cell at a time, on random paint from fixed seeds. Where tiles matter the pattern of existing
 * tiles is compared too, since a missing tile and an empty one read alike. The out-of-memory tests
 * let the refusal come later on each pass and check that the old map survives.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "foundation/failing_alloc_hooks.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "paint/cells/cell_ops.h"
#include "paint/cells/paint_cell_map.h"
#include "paint/cells/paint_cell_nav.h"
#include "paint/paint_test_support.h"

namespace {

using painttest::Cell;
using painttest::CellAt;
using painttest::SetCell;

// A map whose cell (x, y) holds a colour made of its position, so moves are easy to read.
void FillPositions(CPaintCellMap& map) {
  CPaintCellNav nav(&map, nullptr);
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    nav.BeginRow(y);
    for (int32_t x = 0; x < nav.GetWidth(); ++x) {
      // Puts x in the bits from 12 up and y in the low 12 bits, so the two stay apart while y is
      // below 4096: (299, 199) gives 0xFF000000 | 299 << 12 | 199. The thickness is x + y.
      nav.Write(Cell(0xFF000000u | static_cast<uint32_t>(x) << 12 | static_cast<uint32_t>(y), static_cast<uint16_t>(x + y)), true);
    }
  }
}

// The slow model of a cell copy: one cell at a time through the navigators.
void CopyModel(CPaintCellNav* dest, CPaintCellNav* source) {
  // Areas of different size are lined up at their top left corners, and only the part they share
  // is copied.
  const int32_t w = std::min(dest->GetWidth(), source->GetWidth());
  const int32_t h = std::min(dest->GetHeight(), source->GetHeight());
  for (int32_t y = 0; y < h; ++y) {
    dest->BeginRow(y);
    source->BeginRow(y);
    for (int32_t x = 0; x < w; ++x) {
      const CPaintCell c = source->Read();
      // The flag lets Write create a missing tile, so empty source cells clear existing tiles but
      // make no new ones.
      dest->Write(c, CellHoldsPaint(c));
    }
  }
}

TEST(CellOps, FillAndCopyMatchTheCellByCellWalk) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 12; ++trial) {
    CPaintCellMap source;
    // Paint goes only into rows below 140 and the map is 260 high, so the last row of tiles is
    // never created. That exercises copying from missing tiles.
    ASSERT_EQ(source.SetSize(300 + trial, 260), kResultSuccess);
    // Sparse paint, so some source tiles stay missing.
    for (int k = 0; k < 40; ++k) SetCell(source, rng() % source.GetWidth(), rng() % 140, painttest::RandomCell(rng));
    CPaintCellMap fast;
    CPaintCellMap slow;
    ASSERT_EQ(fast.SetSize(290, 270), kResultSuccess);
    ASSERT_EQ(slow.SetSize(290, 270), kResultSuccess);
    const CPaintCell pre = Cell(0x80102030, 3, 4);
    // The corner stays below 200, so the rectangle is never empty. Both maps get the same paint
    // here, one by the fast fill and one cell by cell, so the copy also has old paint to
    // overwrite.
    const CRect pre_rect(static_cast<int32_t>(rng() % 200), static_cast<int32_t>(rng() % 200), 250, 260);
    CPaintCellNav fill_fast(&fast, &pre_rect);
    ASSERT_EQ(FillCells(&fill_fast, &pre), kResultSuccess);
    CPaintCellNav fill_slow(&slow, &pre_rect);
    for (int32_t y = 0; y < fill_slow.GetHeight(); ++y) {
      fill_slow.BeginRow(y);
      for (int32_t x = 0; x < fill_slow.GetWidth(); ++x) fill_slow.Write(pre, true);
    }
    // The two areas start at different offsets inside their tiles, so a run of cells can cross a
    // tile edge in the source and in the destination at different places.
    const CRect to(static_cast<int32_t>(rng() % 100), static_cast<int32_t>(rng() % 100), 290, 270);
    const CRect from(static_cast<int32_t>(rng() % 100), static_cast<int32_t>(rng() % 100), 300, 260);
    CPaintCellNav df(&fast, &to);
    CPaintCellNav sf(&source, &from);
    ASSERT_EQ(CopyCells(&df, &sf), kResultSuccess);
    CPaintCellNav ds(&slow, &to);
    CPaintCellNav ss(&source, &from);
    CopyModel(&ds, &ss);
    EXPECT_TRUE(painttest::SameCells(fast, slow)) << trial;
    EXPECT_EQ(painttest::TilePattern(fast), painttest::TilePattern(slow)) << trial;
  }
}

TEST(CellOps, ImageToCellsTakesTheOverlapAndMakesTilesForAlphaOnly) {
  CImage picture(200, 20);
  CImNav pixels(&picture);
  pixels.Fill(0x00FFFFFF);
  pixels.Row(5)[150] = 0x80FF0000;
  CPaintCellMap map;
  ASSERT_EQ(map.SetSize(180, 300), kResultSuccess);
  SetCell(map, 3, 3, Cell(0xFF000000, 7, 7, 7, 7));
  CPaintCellNav nav(&map, nullptr);
  ASSERT_EQ(ImageToCells(&nav, &pixels), kResultSuccess);
  // Tile 0 was there because of the cell at (3, 3), and the one pixel with alpha, in column 150,
  // creates tile 1. The transparent white creates none.
  EXPECT_EQ(map.CountTiles(), 2);
  EXPECT_EQ(CellAt(map, 150, 5), Cell(0x80FF0000));
  // Cells of an existing tile take the pixel and lose their other fields.
  EXPECT_EQ(CellAt(map, 3, 3), Cell(0x00FFFFFF));
  // Cells of the new tile before its first painted pixel were dropped, as the walk does.
  EXPECT_EQ(CellAt(map, 149, 5), CPaintCell());
  EXPECT_EQ(CellAt(map, 151, 5), Cell(0x00FFFFFF));
  // The picture has only 20 rows, so row 25 keeps its empty cell although its tile exists.
  EXPECT_EQ(CellAt(map, 3, 25), CPaintCell());
}

TEST(CellOps, ResizeModeZeroShiftsByTheOffset) {
  struct Case {
    int32_t width, height, dx, dy;
  };
  // These cover a cut on the left, no change, growth with a shift both ways, a crop from the
  // middle, and a shift of 400 that moves the whole 300 wide picture out of sight.
  const Case cases[] = {{290, 200, -10, 0}, {300, 200, 0, 0}, {320, 230, 15, 25}, {150, 140, -140, -50}, {310, 200, 400, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " by " << c.dx << ", " << c.dy);
    CPaintCellMap map;
    ASSERT_EQ(map.SetSize(300, 200), kResultSuccess);
    FillPositions(map);
    CResizeRecord record;
    record.width = c.width;
    record.height = c.height;
    record.offset_x = c.dx;
    record.offset_y = c.dy;
    ASSERT_EQ(map.Resize(record), kResultSuccess);
    ASSERT_EQ(map.GetBounds(), CRect(0, 0, c.width, c.height));
    for (int32_t y = 0; y < c.height; y += 7) {
      for (int32_t x = 0; x < c.width; x += 5) {
        // A new cell comes from the old cell at its position minus the offset: with dx -10, column
        // 0 takes old column 10. Positions outside the old 300 x 200 are empty.
        const int32_t sx = x - c.dx;
        const int32_t sy = y - c.dy;
        const bool inside = sx >= 0 && sy >= 0 && sx < 300 && sy < 200;
        const CPaintCell want = inside ? Cell(0xFF000000u | static_cast<uint32_t>(sx) << 12 | static_cast<uint32_t>(sy), static_cast<uint16_t>(sx + sy)) : CPaintCell();
        ASSERT_EQ(CellAt(map, x, y), want) << x << ", " << y;
      }
    }
  }
}

TEST(CellOps, ResizeToTheSameSizeDoesNothingAndRefusesNegativeSides) {
  CPaintCellMap map;
  ASSERT_EQ(map.SetSize(300, 200), kResultSuccess);
  FillPositions(map);
  for (int32_t mode : {0, 1}) {
    // With the size unchanged both modes return success before the offset (50, -30) has any
    // effect.
    CResizeRecord record{300, 200, mode, 50, -30, 1};
    ASSERT_EQ(map.Resize(record), kResultSuccess);
    EXPECT_EQ(CellAt(map, 10, 10).colour, 0xFF000000u | 10u << 12 | 10u);
  }
  EXPECT_EQ(map.Resize(CResizeRecord{-1, 200, 0, 0, 0, 1}), kResultBadParameter);
  EXPECT_EQ(map.Resize(CResizeRecord{300, -5, 1, 0, 0, 1}), kResultBadParameter);
}

TEST(CellOps, ResizeOutOfMemoryKeepsTheMap) {
  CPaintCellMap map;
  ASSERT_EQ(map.SetSize(300, 200), kResultSuccess);
  FillPositions(map);
  // The count is taken before any failure, so the loop can tell that no tile was lost or added.
  const int32_t tiles = map.CountTiles();
  for (int allowed = 0; allowed < 12; ++allowed) {
    for (int32_t mode : {0, 1}) {
      gResult result;
      {
        // The hooks are gone again before the map is read. Wherever the refusal falls, and in both
        // modes, size, tiles and the last cell must be as before, so the old map may be given up
        // only once the new one is complete.
        FailingAllocHooks fail(allowed);
        result = map.Resize(CResizeRecord{350, 250, mode, 3, 3, 1});
      }
      ASSERT_EQ(result, kResultOutOfMemory) << allowed << " " << mode;
      EXPECT_EQ(map.GetBounds(), CRect(0, 0, 300, 200));
      EXPECT_EQ(map.CountTiles(), tiles);
      EXPECT_EQ(CellAt(map, 299, 199).colour, 0xFF000000u | 299u << 12 | 199u);
    }
  }
}

// A slow model of the resampler, one destination cell at a time from the formulas.
struct ScaleModel {
  CPaintCellMap& source;
  int32_t sw, sh, dw, dh;
  bool linear;

  CPaintCell At(int32_t x, int32_t y) const { return CellAt(source, x, y); }

  // Turns the fractional part of a 16.16 position into a weight of 0 to 255. The linear form takes
  // its top 8 bits. The other follows the smooth curve t x t x (3 - 2t): half way gives 128 in
  // both, but a quarter gives 40 instead of 64.
  int32_t Weight(int64_t position) const {
    if (linear) return static_cast<int32_t>((position >> 8) & 0xFF);
    const double t = static_cast<double>(position & 0xFFFF);
    return static_cast<int32_t>(static_cast<int64_t>(std::floor(t * t / 65536.0) * (0x18000 - t) * 2) >> 24);
  }

  // Averages the block of source cells that falls on one result cell. Going from 1000 to 100, cell
  // 1 covers source cells 10 to 19.
  CPaintCell Box(int32_t i, int32_t j, int64_t sx, int64_t sy) const {
    const int32_t x0 = static_cast<int32_t>(i * sx >> 16);
    const int32_t x1 = std::max(static_cast<int32_t>((i + 1) * sx >> 16), x0 + 1);
    const int32_t y0 = static_cast<int32_t>(j * sy >> 16);
    // When only the other side shrinks, a step here can be under one cell. From 3 rows to 140, row
    // 0 would cover 0 to 0; the max keeps one row, so `n` is never 0.
    const int32_t y1 = std::max(static_cast<int32_t>((j + 1) * sy >> 16), y0 + 1);
    uint64_t a = 0, r = 0, g = 0, b = 0, t = 0, w = 0, p = 0, q = 0, n = 0;
    for (int32_t y = y0; y < y1; ++y) {
      for (int32_t x = x0; x < x1; ++x) {
        const CPaintCell c = At(x, y);
        const uint32_t alpha = c.colour >> 24;
        a += alpha;
        // Colour is weighted by alpha, so a transparent cell counts towards the mean alpha but
        // adds nothing to the colour.
        r += ((c.colour >> 16) & 0xFF) * alpha;
        g += ((c.colour >> 8) & 0xFF) * alpha;
        b += (c.colour & 0xFF) * alpha;
        t += c.thickness;
        w += c.wetness;
        p += c.attr1;
        q += c.attr2;
        ++n;
      }
    }
    CPaintCell out;
    // Alpha is divided by the number of cells and colour by the sum of alpha. The test also
    // prevents a division by zero when the whole block is transparent; the colour then stays 0.
    if (a) out.colour = static_cast<uint32_t>(a / n << 24 | r / a << 16 | g / a << 8 | b / a);
    out.thickness = static_cast<uint16_t>(t / n);
    out.wetness = static_cast<uint16_t>(w / n);
    out.attr1 = static_cast<uint8_t>(p / n);
    out.attr2 = static_cast<uint8_t>(q / n);
    return out;
  }

  // Moves from a to b by w / 256 and rounds down for falling values too: from 1 to 0 at weight 128
  // gives 1 + floor(-0.5) = 0, where integer division would leave 1.
  static int32_t L(int32_t a, int32_t b, int32_t w) { return a + static_cast<int32_t>(std::floor((b - a) * w / 256.0)); }

  // Blends the four source cells around one position, first across and then down. Transparent
  // neighbours borrow a colour before the blend so that edges do not darken.
  CPaintCell Bilinear(int32_t i, int32_t j, int64_t sx, int64_t sy) const {
    auto tap = [this](int64_t k, int64_t step, int32_t count, int32_t* first, int32_t* second, int32_t* weight) {
      // Finds the source position of result cell k. From 10 to 40 the step is 0x4000 and the
      // positions are -0x8000, -0x4000, 0 and 0x4000, so the first two clamp to source cell 0.
      // From 3 to 2 the step is 0x18000 and they are 0.5 and 2.0; the second is the last source
      // cell, which is why its neighbour is limited to count - 1.
      const int64_t position = k * step + (step < 0x8000 ? -0x8000 : step - 0x10000);
      if (position < 0) {
        *first = *second = 0;
        *weight = 0;
        return;
      }
      *first = static_cast<int32_t>(position >> 16);
      *second = std::min(*first + 1, count - 1);
      *weight = Weight(position);
    };
    int32_t x0, x1, wx, y0, y1, wy;
    tap(i, sx, sw, &x0, &x1, &wx);
    tap(j, sy, sh, &y0, &y1, &wy);
    const CPaintCell c[4] = {At(x0, y0), At(x1, y0), At(x0, y1), At(x1, y1)};
    uint32_t p[4];
    bool any = false;
    for (int k = 0; k < 4; ++k) any = any || (c[k].colour >> 24) != 0;
    // The corners are numbered left to right, then top to bottom. Each one tries its neighbour in
    // the same row first, then the one in the same column, then the diagonal one.
    const int partner[4][3] = {{1, 2, 3}, {0, 3, 2}, {3, 0, 1}, {2, 1, 0}};
    for (int k = 0; k < 4; ++k) {
      p[k] = c[k].colour;
      if (p[k] >> 24) continue;
      for (int n : partner[k]) {
        if (c[n].colour >> 24) {
          // Takes the colour only: alpha stays 0, so the corner still thins the result. The test
          // reads `c`, not `p`, so a borrowed colour is never passed on.
          p[k] = c[n].colour & 0xFFFFFF;
          break;
        }
      }
    }
    CPaintCell out;
    // If all four corners are transparent the colour stays 0, even where they hold RGB values.
    if (any) {
      for (int shift = 0; shift < 32; shift += 8) {
        auto ch = [&](int k) { return static_cast<int32_t>((p[k] >> shift) & 0xFF); };
        out.colour |= static_cast<uint32_t>(L(L(ch(0), ch(1), wx), L(ch(2), ch(3), wx), wy) & 0xFF) << shift;
      }
    }
    // Thickness, wetness and the two attributes are blended as they are, without regard to alpha.
    auto field = [&](auto get) { return L(L(get(c[0]), get(c[1]), wx), L(get(c[2]), get(c[3]), wx), wy); };
    out.thickness = static_cast<uint16_t>(field([](const CPaintCell& v) { return static_cast<int32_t>(v.thickness); }));
    out.wetness = static_cast<uint16_t>(field([](const CPaintCell& v) { return static_cast<int32_t>(v.wetness); }));
    out.attr1 = static_cast<uint8_t>(field([](const CPaintCell& v) { return static_cast<int32_t>(v.attr1); }));
    out.attr2 = static_cast<uint8_t>(field([](const CPaintCell& v) { return static_cast<int32_t>(v.attr2); }));
    return out;
  }

  // The steps are source cells per result cell in 16.16. A step of 2 or more in either direction
  // sends both directions through the box: 4 to 2 is exactly 0x20000 and is averaged, while 1000
  // to 600 is about 1.67 and interpolates.
  CPaintCell Cell(int32_t i, int32_t j) const {
    const int64_t sx = static_cast<int64_t>(sw) * 65536 / dw;
    const int64_t sy = static_cast<int64_t>(sh) * 65536 / dh;
    return sx > 0x1FFFF || sy > 0x1FFFF ? Box(i, j, sx, sy) : Bilinear(i, j, sx, sy);
  }
};

TEST(CellOps, ScaleCellsMatchesTheModel) {
  struct Case {
    int32_t sw, sh, dw, dh;
    int32_t linear;
  };
  // The list mixes both paths and both weights. In 64 x 64 to 31 x 64 only the width passes the
  // factor 2, and in 140 x 20 to 141 x 9 the width grows while the height is averaged.
  const Case cases[] = {{10, 10, 40, 40, 1}, {10, 10, 40, 40, 0}, {37, 50, 13, 20, 1}, {50, 40, 70, 90, 0},
                        {64, 64, 31, 64, 1}, {140, 20, 141, 9, 1}, {33, 33, 33, 66, 0}, {200, 3, 17, 140, 1}};
  std::mt19937 rng(11);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh << " linear " << c.linear);
    CPaintCellMap source;
    ASSERT_EQ(source.SetSize(c.sw, c.sh), kResultSuccess);
    painttest::FillRandom(source, rng);
    CPaintCellMap dest;
    ASSERT_EQ(dest.SetSize(c.dw, c.dh), kResultSuccess);
    CPaintCellNav dn(&dest, nullptr);
    CPaintCellNav sn(&source, nullptr);
    ASSERT_EQ(ScaleCells(&dn, &sn, c.linear), kResultSuccess);
    const ScaleModel model{source, c.sw, c.sh, c.dw, c.dh, c.linear == 1};
    // The model stores its results in row order as a cell walk would: a result without
    // tile-making paint is dropped where its tile does not exist yet.
    CPaintCellMap expected;
    ASSERT_EQ(expected.SetSize(c.dw, c.dh), kResultSuccess);
    CPaintCellNav en(&expected, nullptr);
    for (int32_t j = 0; j < c.dh; ++j) {
      en.BeginRow(j);
      for (int32_t i = 0; i < c.dw; ++i) {
        const CPaintCell want = model.Cell(i, j);
        // Rows are written top to bottom because the order shows: a cell without tile-making paint
        // survives only if an earlier cell has already created its tile.
        en.Write(want, CellCreatesTile(want));
      }
    }
    en.Unlock();
    EXPECT_TRUE(painttest::SameCells(dest, expected));
    EXPECT_EQ(painttest::TilePattern(dest), painttest::TilePattern(expected));
  }
}

TEST(CellOps, RescaleExamples) {
  // 1000 to 100: each cell is the box average of 10 x 10 cells.
  CPaintCellMap big;
  ASSERT_EQ(big.SetSize(1000, 1000), kResultSuccess);
  // These are exactly the 100 source cells behind result cell (1, 2), so its neighbour (2, 2) has
  // to stay empty.
  const CRect block(10, 20, 20, 30);
  CPaintCellNav block_nav(&big, &block);
  const CPaintCell red = Cell(0xC8FF0000, 1000, 0, 100, 50);
  ASSERT_EQ(FillCells(&block_nav, &red), kResultSuccess);
  SetCell(big, 10, 20, Cell(0x640000FF, 0, 5000));
  CResizeRecord down{100, 100, 1, 0, 0, 1};
  ASSERT_EQ(big.Resize(down), kResultSuccess);
  // 99 cells of alpha 200 red and one of alpha 100 blue.
  const uint32_t alpha = (99 * 200 + 100) / 100;
  // The sum of alpha is 99 x 200 + 100 = 19900, so alpha is 199, red 5049000 / 19900 = 253 and
  // blue 25500 / 19900 = 1, all rounded down.
  const uint32_t r = 99 * 200 * 255 / (99 * 200 + 100);
  const uint32_t b = 100 * 255 / (99 * 200 + 100);
  EXPECT_EQ(CellAt(big, 1, 2), Cell(alpha << 24 | r << 16 | b, 99 * 1000 / 100, 5000 / 100, 99 * 100 / 100, 99 * 50 / 100));
  EXPECT_EQ(CellAt(big, 2, 2), CPaintCell());

  // 1000 to 600 interpolates: a sharp edge becomes a ramp.
  CPaintCellMap edge;
  ASSERT_EQ(edge.SetSize(1000, 1000), kResultSuccess);
  // Source column 500 is the last empty one and 501 the first painted one.
  const CRect right(501, 0, 1000, 1000);
  CPaintCellNav right_nav(&edge, &right);
  const CPaintCell thick = Cell(0xFF000000, 1000);
  ASSERT_EQ(FillCells(&right_nav, &thick), kResultSuccess);
  ASSERT_EQ(edge.Resize(CResizeRecord{600, 600, 1, 0, 0, 1}), kResultSuccess);
  EXPECT_EQ(CellAt(edge, 100, 300).thickness, 0);
  EXPECT_EQ(CellAt(edge, 500, 300).thickness, 1000);
  // Result column 300 falls at about 500.66 in the source, between the empty and the painted
  // column, so its thickness lies strictly between 0 and 1000.
  const int32_t mid = +CellAt(edge, 300, 300).thickness;
  EXPECT_GT(mid, 0);
  EXPECT_LT(mid, 1000);

  // 10 to 40: the first two rows and columns come from the first source row and column alone.
  CPaintCellMap small;
  ASSERT_EQ(small.SetSize(10, 10), kResultSuccess);
  for (int32_t y = 0; y < 10; ++y) {
    for (int32_t x = 0; x < 10; ++x) SetCell(small, x, y, Cell(0xFF000000, static_cast<uint16_t>(100 * x + 1000 * y)));
  }
  ASSERT_EQ(small.Resize(CResizeRecord{40, 40, 1, 0, 0, 1}), kResultSuccess);
  EXPECT_EQ(CellAt(small, 0, 0).thickness, 0);
  EXPECT_EQ(CellAt(small, 1, 1).thickness, 0);
  EXPECT_EQ(CellAt(small, 1, 0).thickness, 0);
  EXPECT_EQ(CellAt(small, 0, 1).thickness, 0);
  // The third column sits on source column 0 exactly, the fourth a quarter of the way on.
  EXPECT_EQ(CellAt(small, 2, 0).thickness, 0);
  // A quarter is weight 64, and neighbouring columns differ by 100, so 100 x 64 / 256 = 25; rows
  // differ by 1000 and give 250. The smooth weight of 40 would give 15 here, so this also pins the
  // linear form.
  EXPECT_EQ(CellAt(small, 3, 0).thickness, 25);
  EXPECT_EQ(CellAt(small, 0, 3).thickness, 250);
}

TEST(CellOps, ImageToCellsScaledResamplesThePicture) {
  // 4 to 2 halves exactly: a box average of alpha-weighted colours. 3 to 2 interpolates, and the
  // transparent pixel takes its partner's colour instead of pulling towards black.
  for (int32_t side : {4, 3}) {
    CImage picture(side, side);
    CImNav pixels(&picture);
    pixels.Fill(0xFF204060);
    pixels.Row(0)[0] = 0x00000000;
    CPaintCellMap map;
    ASSERT_EQ(map.SetSize(2, 2), kResultSuccess);
    CPaintCellNav nav(&map, nullptr);
    ASSERT_EQ(ImageToCellsScaled(&nav, &pixels), kResultSuccess);
    // Side 4 averages alphas 0, 255, 255 and 255 to 765 / 4 = 191, which is 0xBF. Side 3 blends
    // half way: 0 and 255 give 127 across, then 127 and 255 give 191 down. Both paths agree and
    // the colour is untouched.
    EXPECT_EQ(CellAt(map, 0, 0), Cell(0xBF204060)) << side;
    EXPECT_EQ(CellAt(map, 1, 1), Cell(0xFF204060)) << side;
  }
}

TEST(CellOps, CompactKeepsOnlyTilesWithPaint) {
  CPaintCellMap map;
  ASSERT_EQ(map.SetSize(300, 300), kResultSuccess);
  CPaintCellNav all(&map, nullptr);
  const CPaintCell paint = Cell(0xFF000000);
  ASSERT_EQ(FillCells(&all, &paint), kResultSuccess);
  ASSERT_EQ(map.CountTiles(), 9);
  // Empties the cells but leaves all nine tiles in place, which gives Compact something to remove.
  ASSERT_EQ(FillCells(&all, nullptr), kResultSuccess);
  // Wetness alone keeps a tile here, although it does not create one in a fill. Column 200 lies in
  // tile 1, the only one left at the end.
  SetCell(map, 200, 10, Cell(0, 0, 1));    // one wet cell
  SetCell(map, 10, 200, Cell(0x00FFFFFF));  // RGB without alpha is no paint
  map.Compact();
  EXPECT_EQ(map.CountTiles(), 1);
  EXPECT_NE(map.TileAt(1), nullptr);
}

TEST(CellOps, CloneFromCopiesPaintedTilesOnly) {
  CPaintCellMap source;
  ASSERT_EQ(source.SetSize(300, 200), kResultSuccess);
  SetCell(source, 5, 5, Cell(0xFF123456, 1, 2, 3, 4));
  ASSERT_NE(source.GetTile(2, 0), nullptr);  // an empty tile
  // The copy starts with another size and its own paint, and both must be replaced by the
  // source's.
  CPaintCellMap copy;
  ASSERT_EQ(copy.SetSize(50, 50), kResultSuccess);
  SetCell(copy, 1, 1, Cell(0xFF000000));
  ASSERT_EQ(copy.CloneFrom(&source), kResultSuccess);
  EXPECT_EQ(copy.GetBounds(), source.GetBounds());
  EXPECT_EQ(copy.CountTiles(), 1);
  EXPECT_EQ(CellAt(copy, 5, 5), Cell(0xFF123456, 1, 2, 3, 4));
  EXPECT_EQ(CellAt(copy, 1, 1), CPaintCell());
  // The copy has to own a tile of its own; with a shared one, painting on either map would change
  // both.
  EXPECT_NE(copy.TileAt(0), source.TileAt(0));

  CPaintCellMap other;
  ASSERT_EQ(other.SetSize(10, 10), kResultSuccess);
  SetCell(other, 1, 1, Cell(0xFF000000));
  // With 0, 1 or 2 requests allowed the clone cannot finish, and the old 10 x 10 map must keep its
  // size and paint.
  for (int allowed = 0; allowed < 3; ++allowed) {
    gResult result;
    {
      FailingAllocHooks fail(allowed);
      result = other.CloneFrom(&source);
    }
    EXPECT_EQ(result, kResultOutOfMemory);
    EXPECT_EQ(other.GetBounds(), CRect(0, 0, 10, 10));
    EXPECT_EQ(CellAt(other, 1, 1), Cell(0xFF000000));
  }
}

TEST(CellOps, OperationsAnswerOutOfMemoryForATileTheyNeed) {
  CPaintCellMap map;
  ASSERT_EQ(map.SetSize(300, 300), kResultSuccess);
  CPaintCellNav all(&map, nullptr);
  const CPaintCell paint = Cell(0xFF000000);
  // The refusal starts only after the map has its table and the navigator exists, so what fails is
  // the first tile the fill needs. The error must reach the caller and no tile may be left behind.
  FailingAllocHooks fail;
  EXPECT_EQ(FillCells(&all, &paint), kResultOutOfMemory);
  EXPECT_EQ(map.CountTiles(), 0);
}

}  // namespace
