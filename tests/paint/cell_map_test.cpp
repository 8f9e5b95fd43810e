/*
 * Tests the sparse map of paint cells, which keeps them in tiles of 128 x 128 that exist only
 * where something needed them. The tests write through SetCell, FillCells or a navigator, then
 * check both the cell values and the number of tiles, because a cell in a missing tile reads as an
 * empty cell. The last two tests work on bare tiles and blend one into another through an 8-bit
 * mask.
 */
#include <gtest/gtest.h>

#include <random>

#include "foundation/failing_alloc_hooks.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "paint/cells/cell_ops.h"
#include "paint/cells/paint_cell_map.h"
#include "paint/cells/paint_cell_nav.h"
#include "paint/paint_test_support.h"
#include "widgets/region.h"

namespace {

using painttest::Cell;
using painttest::CellAt;
using painttest::SetCell;

TEST(PaintCellMap, TableSizeAndTileOfEachCell) {
  struct Case {
    int32_t width, height, across, down;
    int32_t x, y, tile;
  };
  // Each side has size / 128 + 1 tiles, rounded down: 1000 gives 8 and 300 gives 3. A cell's tile
  // is (y >> 7) x across + (x >> 7), so (999, 299) is in 2 x 8 + 7 = 23. The empty map still has
  // one table entry but no cell to write, which the -1 marks.
  const Case cases[] = {
      {128, 128, 2, 2, 127, 127, 0},  // all cells in tile 0, one spare column and row
      {256, 10, 3, 1, 128, 0, 1},     // a multiple of 128 has a spare column
      {256, 256, 3, 3, 255, 129, 4},
      {127, 1, 1, 1, 126, 0, 0},
      {1000, 300, 8, 3, 999, 299, 23},
      {0, 0, 1, 1, 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    CPaintCellMap map;
    ASSERT_EQ(map.SetSize(c.width, c.height), kResultSuccess);
    EXPECT_EQ(map.GetTilesAcross(), c.across);
    EXPECT_EQ(map.GetTilesDown(), c.down);
    EXPECT_EQ(map.GetTileCount(), c.across * c.down);
    EXPECT_EQ(map.CountTiles(), 0);
    if (c.tile < 0) continue;
    SetCell(map, c.x, c.y, Cell(0xFF000000));
    EXPECT_EQ(map.CountTiles(), 1);
    ASSERT_NE(map.TileAt(c.tile), nullptr);
    // The cell inside its tile: ((y & 127) << 7) + (x & 127).
    EXPECT_EQ(+map.TileAt(c.tile)->GetCells()[((c.y & 127) << 7) + (c.x & 127)].colour, 0xFF000000u);
  }
}

TEST(PaintCellMap, SetSizeKeepsPaintOnlyForTheSameSize) {
  CPaintCellMap map;
  // Sides below 0 or of 32001 are refused, and a refused size leaves a fresh map unsized.
  EXPECT_EQ(map.SetSize(-1, 10), kResultBadParameter);
  EXPECT_EQ(map.SetSize(10, 32001), kResultBadParameter);
  EXPECT_FALSE(map.IsSized());
  ASSERT_EQ(map.SetSize(300, 200), kResultSuccess);
  SetCell(map, 5, 5, Cell(0xFF112233, 9));
  ASSERT_EQ(map.SetSize(300, 200), kResultSuccess);
  EXPECT_EQ(CellAt(map, 5, 5), Cell(0xFF112233, 9));
  // One more column is a different size, so the paint goes even though the tile table stays 3 x 2.
  ASSERT_EQ(map.SetSize(301, 200), kResultSuccess);
  EXPECT_EQ(map.CountTiles(), 0);
  EXPECT_EQ(CellAt(map, 5, 5), CPaintCell());
  EXPECT_EQ(map.GetBounds(), CRect(0, 0, 301, 200));
}

TEST(PaintCellMap, SetSizeOutOfMemoryLeavesTheMapUnsized) {
  CPaintCellMap map;
  ASSERT_EQ(map.SetSize(300, 200), kResultSuccess);
  {
    // The inner scope puts the allocation hooks back before the checks. The failed call gives up
    // the old 300 x 200 table as well, so the map has to be sized again before use.
    FailingAllocHooks fail;
    EXPECT_EQ(map.SetSize(500, 500), kResultOutOfMemory);
  }
  EXPECT_FALSE(map.IsSized());
  EXPECT_EQ(map.GetTileCount(), 0);
}

TEST(PaintCellMap, FillCreatesTilesOnlyForPaint) {
  CPaintCellMap map;
  ASSERT_EQ(map.SetSize(400, 300), kResultSuccess);
  CPaintCellNav all(&map, nullptr);
  // A null value means empty cells, which missing tiles already stand for.
  EXPECT_EQ(FillCells(&all, nullptr), kResultSuccess);
  EXPECT_EQ(map.CountTiles(), 0);
  // Colour without alpha and wetness do not create a tile in a fill, however large they are.
  const CPaintCell wet = Cell(0x00FFFFFF, 0, 0x8000);
  EXPECT_EQ(FillCells(&all, &wet), kResultSuccess);
  EXPECT_EQ(map.CountTiles(), 0);
  // Into existing tiles the wetness-only value is written.
  SetCell(map, 130, 10, Cell(0xFF000000));
  ASSERT_EQ(map.CountTiles(), 1);
  EXPECT_EQ(FillCells(&all, &wet), kResultSuccess);
  EXPECT_EQ(map.CountTiles(), 1);
  // This cell shares tile 1 with the one set above, while (10, 10) belongs to tile 0, which is
  // still missing.
  EXPECT_EQ(CellAt(map, 131, 11), wet);
  EXPECT_EQ(CellAt(map, 10, 10), CPaintCell());
  // Each field that creates a tile does.
  for (const CPaintCell& c : {Cell(0x01000000), Cell(0, 1), Cell(0, 0, 0, 1), Cell(0, 0, 0, 0, 1)}) {
    CPaintCellMap m;
    ASSERT_EQ(m.SetSize(200, 130), kResultSuccess);
    // The rectangle crosses 128 in both directions and so touches four tiles. Its right edge is
    // exclusive: column 139 is filled and column 140 is not.
    const CRect r(120, 120, 140, 129);
    CPaintCellNav nav(&m, &r);
    EXPECT_EQ(FillCells(&nav, &c), kResultSuccess);
    EXPECT_EQ(m.CountTiles(), 4);
    EXPECT_EQ(CellAt(m, 139, 128), c);
    EXPECT_EQ(CellAt(m, 140, 128), CPaintCell());
  }
}

TEST(PaintCellMap, NavigatorClipsAndCreatesTilesOnlyForPaint) {
  CPaintCellMap map;
  ASSERT_EQ(map.SetSize(300, 300), kResultSuccess);
  // The clip is cut to the map, and navigator rows count from its top, so row 30 below is map row
  // 130, in the second row of tiles.
  const CRect clip(-20, 100, 500, 140);
  CPaintCellNav nav(&map, &clip);
  EXPECT_EQ(nav.GetRect(), CRect(0, 100, 300, 140));
  nav.BeginRow(30);
  for (int32_t x = 0; x < 300; ++x) {
    // Empty values into missing tiles are dropped; paint in the middle tile only.
    const bool paint = x >= 128 && x < 256;
    nav.Write(paint ? Cell(0xFF000000 | static_cast<uint32_t>(x)) : Cell(0x00ABCDEF), paint);
  }
  EXPECT_EQ(map.CountTiles(), 1);
  ASSERT_NE(map.TileAt(1 * 3 + 1), nullptr);
  EXPECT_EQ(CellAt(map, 200, 130).colour, 0xFF0000C8u);
  nav.BeginRow(30);
  for (int32_t x = 0; x < 300; ++x) {
    // Reading across missing tiles gives zero and still steps on, so the columns stay in line with
    // `x`.
    const CPaintCell c = nav.Read();
    EXPECT_EQ(+c.colour, x >= 128 && x < 256 ? 0xFF000000u | static_cast<uint32_t>(x) : 0u) << x;
  }
}

TEST(PaintCellMap, TilesToRegionGetTileAndCopyIntoTile) {
  CPaintCellMap map;
  ASSERT_EQ(map.SetSize(256, 256), kResultSuccess);
  SetCell(map, 0, 0, Cell(0xFF000000));
  SetCell(map, 255, 255, Cell(0xFF000000));
  CRegion region;
  // The answer counts the whole 3 x 3 table, although only tiles 0 and 4 exist, and the region
  // ends at the map's edge, not at the spare tiles'.
  EXPECT_EQ(map.AddTilesToRegion(&region), 9);
  EXPECT_EQ(region.GetBounds(), CRect(0, 0, 256, 256));
  // With 1 as the second argument GetTile only looks; with 0 it creates the tile. An index outside
  // the table gives null either way.
  EXPECT_EQ(map.GetTile(2, 1), nullptr);
  EXPECT_EQ(map.GetTile(9, 0), nullptr);
  EXPECT_EQ(map.GetTile(-1, 0), nullptr);
  CPaintCellTile* made = map.GetTile(2, 0);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(map.GetTile(2, 1), made);

  CPaintCellMap other;
  ASSERT_EQ(other.SetSize(256, 256), kResultSuccess);
  // The table has 9 entries, so index 9 is one past the end.
  EXPECT_EQ(other.CopyIntoTile(9, &map, map.TileAt(0)), kResultBadParameter);
  EXPECT_EQ(other.CopyIntoTile(3, &map, nullptr), kResultSuccess);
  EXPECT_EQ(other.CountTiles(), 0);
  EXPECT_EQ(other.CopyIntoTile(3, &map, map.TileAt(0)), kResultSuccess);
  // Tile 3 starts the second row of tiles, so its first cell is map cell (0, 128).
  EXPECT_EQ(CellAt(other, 0, 128).colour, 0xFF000000u);
}

// Mask 0 keeps the destination and mask 255 copies the source whole, wetness included. Values
// between blend, and the colour rule depends on which side has alpha. At 128, alpha goes from 64
// to 64 + 136 x 128 / 256 = 132, which is 0x84, and thickness from 200 to 200 + (800 x 129 >> 8) =
// 603. A negative difference rounds down: -200 x 129 >> 8 is -101, leaving 99.
TEST(PaintCellMap, BlendMaskedByMaskAndPaint) {
  const CPaintCell painted_src = Cell(0xC8102030, 1000, 11, 200, 100);
  const CPaintCell painted_dst = Cell(0x40F0E0D0, 200, 77, 40, 20);
  const CPaintCell empty_src = Cell(0x00000000, 0, 5, 0, 0);
  const CPaintCell empty_dst = Cell(0x00000000, 0, 77, 0, 0);
  struct Case {
    CPaintCell source, destination;
    uint8_t mask;
    CPaintCell expected;
  };
  const Case cases[] = {
      {painted_src, painted_dst, 0, painted_dst},
      {painted_src, painted_dst, 255, painted_src},
      {empty_src, painted_dst, 255, empty_src},
      // Both painted: each channel moves by (s - d) x 128 / 256; thickness and attributes by
      // (s - d) x 129 / 256; wetness stays.
      {painted_src, painted_dst, 128, Cell(0x84808080, 200 + (800 * 129 >> 8), 77, 40 + (160 * 129 >> 8), 20 + (80 * 129 >> 8))},
      // Only the destination painted: its alpha scales by (256 - m) / 256.
      {empty_src, painted_dst, 128, Cell(0x20F0E0D0, 200 + (-200 * 129 >> 8), 77, 40 + (-40 * 129 >> 8), 20 + (-20 * 129 >> 8))},
      // Only the source painted: the source RGB at alpha x m / 256.
      {painted_src, empty_dst, 128, Cell(0x64102030, 1000 * 129 >> 8, 77, 200 * 129 >> 8, 100 * 129 >> 8)},
      {empty_src, empty_dst, 128, empty_dst},
      {empty_src, empty_dst, 0, empty_dst},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mask " << int(c.mask) << " source " << std::hex << +c.source.colour << " dest "
                                    << +c.destination.colour);
    CPaintCellTile source;
    CPaintCellTile dest;
    source.GetCells()[5] = c.source;
    dest.GetCells()[5] = c.destination;
    CImage8 mask(128, 128);
    mask.GetBounds();
    CImNav8 mask_nav(&mask);
    mask_nav.Fill(c.mask);
    ASSERT_EQ(source.BlendMasked(&dest, &mask_nav), kResultSuccess);
    EXPECT_EQ(dest.GetCells()[5], c.expected);
  }
}

TEST(PaintCellMap, BlendMaskedWithoutMaskDoesNothingAndReadsOnlyTheMaskArea) {
  CPaintCellTile source;
  CPaintCellTile dest;
  source.GetCells()[0] = Cell(0xFFFFFFFF);
  // Cell (40, 40) lies outside the 30 x 30 mask used below, so it must not be copied even though
  // it holds paint.
  source.GetCells()[40 * 128 + 40] = Cell(0xFFFFFFFF);
  EXPECT_EQ(source.BlendMasked(&dest, nullptr), kResultSuccess);
  EXPECT_EQ(dest.GetCells()[0], CPaintCell());
  CImage8 small(30, 30);
  CImNav8 nav(&small);
  nav.Fill(255);
  EXPECT_EQ(source.BlendMasked(&dest, &nav), kResultSuccess);
  EXPECT_EQ(+dest.GetCells()[0].colour, 0xFFFFFFFFu);
  EXPECT_EQ(dest.GetCells()[40 * 128 + 40], CPaintCell());
}

}  // namespace
