/*
 * Checks placing a picture on a layer, and the finish that turns a covered layer into wet paint,
 * against values worked out by hand. The fixture puts a recording core and a backdrop in the
 * static message targets, so tests can compare the messages and undo blocks as well as the cells.
 * Layers are added to one manager and the last one added is current, which is the one a placement
 * changes. Many pictures encode each pixel's position in its colour, so a cell's colour tells
 * which pixel it was sampled from.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "foundation/command_messages.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "paint/layers/image_place.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_blend.h"
#include "paint/layers/layer_manager.h"
#include "paint/layers/layer_undo.h"
#include "paint/compose/linear_light.h"
#include "paint/paint_test_support.h"

namespace {

using painttest::Cell;
using painttest::CellAt;
using painttest::SetCell;

// Records the core messages and the cell records.
class PlacementCore : public gCCmdTarget, public CLayerUndo {
 public:
  // Ids are noted relative to 0xFF000000, so 0xFF000005 would read "msg 5".
  gResult HandleMessage(uint32_t id, gCCmdTarget*, int64_t, int32_t) override { return Note("msg " + std::to_string(id - 0xFF000000u)); }
  gResult BeginBlocks(int32_t type, int32_t value) override { return Note("begin " + std::to_string(type) + " " + std::to_string(value)); }
  // Each block is noted by its column and row when the record ends, as paint filled them.
  uint8_t* AddBlock() override {
    // Each block has its own buffer, so a pointer handed out earlier stays valid while more blocks
    // are added. The contents are read only in EndBlocks.
    blocks.emplace_back(kUndoBlockSize);
    return blocks.back().data();
  }
  gResult EndBlocks() override {
    // One byte each is read for column and row, so the log tells them apart only up to 255.
    for (const std::vector<uint8_t>& block : blocks) Note("block " + std::to_string(block[0]) + " " + std::to_string(block[4]));
    blocks.clear();
    return Note("end");
  }
  // The remaining records are accepted without a note, so the log holds only messages and block
  // records.
  gResult RecordLayerAdded(int32_t, int32_t) override { return kResultSuccess; }
  gResult RecordLayerMoved(int32_t, int32_t) override { return kResultSuccess; }
  gResult RecordLayersMerged(int32_t, int32_t, const CLayerList*) override { return kResultSuccess; }
  gResult RecordFlatten(const CLayerList*) override { return kResultSuccess; }
  gResult RecordGroupMerged(int32_t, int32_t, const CLayerList*) override { return kResultSuccess; }
  gResult RecordLayerDeleted(CLayerBase*, int32_t, gCProgress*) override { return kResultSuccess; }
  gResult RecordGroupDeleted(int32_t, int32_t, const CLayerList*) override { return kResultSuccess; }
  gResult RecordLayerStates(int32_t, const CLayerList*) override { return kResultSuccess; }
  gResult PrepareLayerStates(int32_t, const CLayerList*) override { return kResultSuccess; }
  gResult Note(const std::string& text) {
    log.push_back(text);
    return kResultSuccess;
  }
  std::vector<std::string> log;
  std::deque<std::vector<uint8_t>> blocks;
};

// Keeps the raw ids apart from the core's log, so a test can tell which of the two targets a
// message reached.
class Backdrop : public gCCmdTarget {
 public:
  gResult HandleMessage(uint32_t id, gCCmdTarget*, int64_t, int32_t) override {
    ids.push_back(id);
    return kResultSuccess;
  }
  std::vector<uint32_t> ids;
};

// A picture whose pixel (x, y) is opaque and tells its position.
void FillPositions(CImage& picture) {
  CImNav nav(&picture);
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    // The column goes into the green byte and the row into the blue one, so pixel (20, 5) is
    // 0xFF001405. Both must stay below 256 to be told apart.
    for (int32_t x = 0; x < nav.GetWidth(); ++x) nav.Row(y)[x] = 0xFF000000u | static_cast<uint32_t>(x << 8) | static_cast<uint32_t>(y);
  }
}

class ImagePlaceTest : public testing::Test {
 protected:
  void SetUp() override {
    gCCmdTarget::SetCoreTarget(&core);
    gCCmdTarget::SetBackdropTarget(&backdrop);
  }
  void TearDown() override {
    // The targets are static and point into this fixture, so they must be cleared before it is
    // destroyed.
    gCCmdTarget::SetCoreTarget(nullptr);
    gCCmdTarget::SetBackdropTarget(nullptr);
  }
  CLayer* AddLayer(int32_t width, int32_t height, int32_t kind = kLayerKindPaint) {
    auto* layer = new CLayer;
    EXPECT_EQ(layer->Resize(width, height), kResultSuccess);
    layer->SetKind(kind);
    EXPECT_EQ(manager.InsertEntry(manager.GetCount(), layer), kResultSuccess);
    manager.SetCurrentIndex(manager.GetCount() - 1);
    return layer;
  }
  PlacementCore core;
  Backdrop backdrop;
  // Declared after the core and the backdrop, so it is destroyed before them.
  CLayerManager manager;
};

TEST_F(ImagePlaceTest, ImportingAnOpaquePictureOfTheLayerSizeGivesWetPaintEverywhere) {
  CLayer* layer = AddLayer(150, 20);
  // Hidden on purpose: the import has to make the layer visible again, which is checked below.
  layer->SetVisible(0);
  CImage picture(150, 20);
  FillPositions(picture);
  ASSERT_EQ(manager.HandleMessage(MsgImportImage, nullptr, PointerToMessageData(&picture), 1), kResultSuccess);
  EXPECT_EQ(core.log.front(), "msg " + std::to_string(MsgSetModified - 0xFF000000u));
  EXPECT_EQ(backdrop.ids, std::vector<uint32_t>{MsgLayersChanged});
  for (int32_t y = 0; y < 20; ++y) {
    for (int32_t x = 0; x < 150; ++x) {
      // The values after the colour are thickness, wetness and the two attributes: the finish
      // gives height 60, full wetness, 250 and 0.
      ASSERT_EQ(CellAt(*layer->GetMap(), x, y), Cell(0xFF000000u | static_cast<uint32_t>(x << 8) | static_cast<uint32_t>(y), 60, 0xFFFF, 250, 0));
    }
  }
  EXPECT_EQ(layer->GetVisible(), 1);
  EXPECT_EQ(layer->GetDirtyRect(), CRect(0, 0, 150, 20));
  // The query form does nothing.
  core.log.clear();
  EXPECT_EQ(manager.HandleMessage(MsgImportImage, nullptr, PointerToMessageData(&picture), 0), kResultSuccess);
  EXPECT_TRUE(core.log.empty());
}

TEST_F(ImagePlaceTest, TransparentAreasStayWithoutTilesAndTheLayerIsNotMadePaint) {
  CLayer* layer = AddLayer(300, 10);
  CImage picture(300, 10);
  CImNav nav(&picture);
  nav.Fill(0x00FFFFFF);
  for (int32_t y = 0; y < 10; ++y) {
    for (int32_t x = 0; x < 100; ++x) nav.Row(y)[x] = 0xFF336699;
  }
  ASSERT_EQ(manager.PlaceImage(&picture), kResultSuccess);
  // The 200 transparent columns on the right made no tile; only the painted part at the left has
  // one.
  EXPECT_EQ(layer->GetMap()->CountTiles(), 1);
  EXPECT_EQ(CellAt(*layer->GetMap(), 50, 5), Cell(0xFF336699));
  EXPECT_EQ(CellAt(*layer->GetMap(), 250, 5), CPaintCell());
}

TEST_F(ImagePlaceTest, AnotherSizeIsResampledOverAnEmptiedLayer) {
  CLayer* layer = AddLayer(20, 20);
  SetCell(*layer->GetMap(), 1, 1, Cell(0xFF000000, 900, 0, 7, 7));
  CImage picture(10, 10);
  // A single colour comes through any resampling unchanged, so the cells can be compared exactly.
  CImNav(&picture).Fill(0xFF204060);
  ASSERT_EQ(manager.PlaceImage(&picture), kResultSuccess);
  // Covered everywhere, so the resampled picture became paint of the base height.
  EXPECT_EQ(CellAt(*layer->GetMap(), 1, 1), Cell(0xFF204060, 60, 0xFFFF, 250, 0));
  EXPECT_EQ(CellAt(*layer->GetMap(), 19, 19), Cell(0xFF204060, 60, 0xFFFF, 250, 0));
}

TEST_F(ImagePlaceTest, PreconditionsAnswerNothingDoneOrTheError) {
  CImage picture(4, 4);
  // An empty stack, no picture, a group head, an unsized layer.
  EXPECT_EQ(manager.PlaceImage(&picture), kResultSuccess);
  // With a layer present, the null picture is the only reason left for nothing to happen.
  AddLayer(4, 4);
  EXPECT_EQ(manager.PlaceImage(nullptr), kResultSuccess);
  EXPECT_EQ(manager.PlaceImageMode(nullptr, kPlaceFit, 0.5f, CPoint()), kResultSuccess);
  AddLayer(4, 4, kLayerKindOpenGroup);
  EXPECT_EQ(manager.PlaceImage(&picture), kResultBadParameter);
  EXPECT_EQ(manager.PlaceImageMode(&picture, kPlaceStretch, 0.5f, CPoint()), kResultBadParameter);
  // The unsized layer is now the current one. The logs are cleared after it is added, so they show
  // only what placing sends.
  AddLayer(0, 0);
  core.log.clear();
  backdrop.ids.clear();
  EXPECT_EQ(manager.PlaceImage(&picture), kResultSuccess);
  EXPECT_TRUE(core.log.empty());
  EXPECT_TRUE(backdrop.ids.empty());
}

TEST(Placement, StepsAndOrigins) {
  struct Case {
    int32_t mode;
    int32_t pw, ph, w, h;
    float control;
    CPoint offset;
    int64_t step_x, step_y, origin_x, origin_y;
  };
  // Steps are picture pixels per cell and origins the picture position of cell 0. Stretch takes
  // each axis alone, 80 / 40 = 2 and 30 / 60 = 0.5. Fit uses the larger ratio and Fill the
  // smaller, so Fill at step 1 hides 40 of 80 columns and starts at 20. Scaled centres: at step
  // 0.25, ten cells span 2.5 pixels and the origin is (10 - 2.5) / 2 = 3.75. Tiled wraps its
  // origin into the picture: -5 - 1 = -6 becomes 4.
  const Case cases[] = {
      {kPlaceStretch, 80, 30, 40, 60, 0.5f, {}, 131072, 32768, 0, 0},
      // A picture twice as wide: both steps 2, the width filled and the height centred.
      {kPlaceFit, 80, 30, 40, 30, 0.5f, {}, 131072, 131072, 0, -15 * 65536},
      {kPlaceFill, 80, 30, 40, 30, 0.5f, {}, 65536, 65536, 20 * 65536, 0},
      // Control 0.5 is the picture's own size; 0 half, 1 four times.
      {kPlaceScaled, 10, 10, 20, 20, 0.5f, {1, -2}, 65536, 65536, -5 * 65536 - 65536, -5 * 65536 + 2 * 65536},
      {kPlaceScaled, 10, 10, 10, 10, 0.0f, {}, 131072, 131072, -5 * 65536, -5 * 65536},
      {kPlaceScaled, 10, 10, 10, 10, 1.0f, {}, 16384, 16384, 5 * 49152, 5 * 49152},
      {kPlaceTiled, 10, 10, 20, 20, 0.5f, {1, 0}, 65536, 65536, 4 * 65536, 5 * 65536},
  };
  for (const Case& c : cases) {
    const CPlacement p = ComputePlacement(c.mode, c.pw, c.ph, c.w, c.h, c.control, c.offset);
    EXPECT_EQ(p.step_x, c.step_x) << c.mode;
    EXPECT_EQ(p.step_y, c.step_y) << c.mode;
    EXPECT_EQ(p.origin_x, c.origin_x) << c.mode;
    EXPECT_EQ(p.origin_y, c.origin_y) << c.mode;
    EXPECT_EQ(p.wrap, c.mode == kPlaceTiled) << c.mode;
  }
  // The control is squared first: 0.0625 * 2 + 0.5 = 0.625.
  EXPECT_DOUBLE_EQ(PlacementScaleFactor(0.25), 0.625);
}

TEST_F(ImagePlaceTest, FitLeavesEmptyBandsAndRecordsTheCellsFirst) {
  CLayer* layer = AddLayer(40, 30);
  CImage picture(80, 30);
  FillPositions(picture);
  ASSERT_EQ(manager.PlaceImageMode(&picture, kPlaceFit, 0.5f, CPoint()), kResultSuccess);
  // Undo blocks are 16 cells square, so 40 by 30 cells need three columns and two rows, noted row
  // by row.
  EXPECT_EQ(core.log, (std::vector<std::string>{"begin 0 0", "block 0 0", "block 1 0", "block 2 0", "block 0 1", "block 1 1", "block 2 1", "end"}));
  // Rows lie at -15 + 2y picture rows: up to one row outside fades, further out is untouched.
  for (int32_t y = 0; y < 30; ++y) {
    const int32_t row = -15 + 2 * y;
    const CPaintCell cell = CellAt(*layer->GetMap(), 10, y);
    // The step of 2 from -15 gives only odd rows, so none falls within the fading band: y = 7
    // lands on -1, exactly one pixel out, y = 8 on 1, y = 22 on 29 and y = 23 on 31.
    if (row <= -1 || row >= 31) {
      EXPECT_EQ(cell, CPaintCell()) << y;
    } else {
      EXPECT_EQ(cell, Cell(0xFF000000u | (20u << 8) | static_cast<uint32_t>(row), 0, 0xFFFF)) << y;
    }
  }
  // The picture's column 2x for cell x.
  EXPECT_EQ(CellAt(*layer->GetMap(), 39, 10).colour, 0xFF000000u | (78u << 8) | 5u);
}

TEST_F(ImagePlaceTest, EdgesFadeWithinOnePixel) {
  // The control squares to 0.5, which gives a scale of 1 + 3 * 0.25 / 0.75 = 2 and a step of half
  // a pixel. Twenty cells then span the ten pixels, so centring adds nothing and the offset alone
  // moves the x origin to -0.5.
  CLayer* layer = AddLayer(20, 20);
  CImage picture(10, 10);
  FillPositions(picture);
  // Two cells per picture pixel, shifted by one cell: the first column lies half a pixel out.
  ASSERT_EQ(manager.PlaceImageMode(&picture, kPlaceScaled, static_cast<float>(std::sqrt(0.5)), CPoint(1, 0)), kResultSuccess);
  EXPECT_EQ(CellAt(*layer->GetMap(), 0, 0).colour, 0x7F000000u);
  EXPECT_EQ(CellAt(*layer->GetMap(), 1, 0).colour, 0xFF000000u);
  // The last column lies on the picture's last pixel; the last row half a pixel past it.
  EXPECT_EQ(CellAt(*layer->GetMap(), 19, 0).colour >> 24, 0xFFu);
  EXPECT_EQ(CellAt(*layer->GetMap(), 19, 19).colour >> 24, 0x7Fu);
  // This corner is half a pixel out on both axes, so it fades twice: 255 to 127 to 63.
  EXPECT_EQ(CellAt(*layer->GetMap(), 0, 19).colour >> 24, 0x3Fu);
}

TEST_F(ImagePlaceTest, TilingReachesEveryCellAndWrapsTheOffset) {
  CImage picture(7, 5);
  FillPositions(picture);
  CLayer* a = AddLayer(30, 20);
  ASSERT_EQ(manager.PlaceImageMode(&picture, kPlaceTiled, 0.5f, CPoint(0, 0)), kResultSuccess);
  CLayer* b = AddLayer(30, 20);
  // At control 0.5 a cell is one pixel, so this offset is exactly one picture width and one height
  // back, and the result must equal the unshifted one.
  ASSERT_EQ(manager.PlaceImageMode(&picture, kPlaceTiled, 0.5f, CPoint(7, -5)), kResultSuccess);
  EXPECT_TRUE(painttest::SameCells(*a->GetMap(), *b->GetMap()));
  // Fully covered, so it became paint.
  EXPECT_EQ(CellAt(*a->GetMap(), 29, 19).thickness, 60);
  EXPECT_EQ(CellAt(*a->GetMap(), 29, 19).attr1, 250);
}

TEST_F(ImagePlaceTest, SamplesGoOverExistingPaintInLinearLight) {
  CLayer* layer = AddLayer(8, 8);
  // One opaque and one half-covered cell, because each takes a different blend function.
  SetCell(*layer->GetMap(), 3, 3, Cell(0xFF102030, 100, 0, 200, 40));
  SetCell(*layer->GetMap(), 4, 3, Cell(0x80102030, 100, 0, 200, 40));
  CImage picture(8, 8);
  CImNav(&picture).Fill(0x80F0E0D0);
  CImNav(&picture).Row(0)[0] = 0x00F0E0D0;
  ASSERT_EQ(manager.PlaceImageMode(&picture, kPlaceStretch, 0.5f, CPoint()), kResultSuccess);
  // The expected colours come from the blend functions themselves, so this checks which one is
  // chosen and with which arguments, not their arithmetic.
  CPixel opaque = 0;
  BlendOverOpaque(&opaque, 0xFF102030, 0x80F0E0D0, &gLinearLightTables);
  CPixel alpha = 0;
  BlendOverAlpha(&alpha, 0x80102030, 0x80F0E0D0, &gLinearLightTables);
  // Sample alpha 128 keeps (256 - 128) / 256, one half, of the old paint: 100 becomes 50, 200
  // becomes 100 and 40 becomes 20.
  EXPECT_EQ(CellAt(*layer->GetMap(), 3, 3), Cell(opaque, 50, 0xFFFF, 100, 20));
  EXPECT_EQ(CellAt(*layer->GetMap(), 4, 3), Cell(alpha, 50, 0xFFFF, 100, 20));
  // An empty cell takes the sample as it is.
  EXPECT_EQ(CellAt(*layer->GetMap(), 6, 6), Cell(0x80F0E0D0, 0, 0xFFFF));
}

TEST(MakePaint, PressesTheGrainInEitherWay) {
  // Texture values 0 and 100, one texel per cell at grain scale 0.5.
  struct Case {
    float depth;
    uint16_t dark, light;
  };
  // Depth 0.5: top = 60 + 100; relief = top - v. Depth -0.5: relief = 60 + (255 - v).
  const Case cases[] = {{0.5f, 160, 60}, {-0.5f, 315, 215}, {0.0f, 60, 60}};
  for (const Case& c : cases) {
    CLayer layer;
    ASSERT_EQ(layer.Resize(4, 2), kResultSuccess);
    for (int32_t y = 0; y < 2; ++y) {
      // Alpha 0xFE is enough to count as covered. The last column's 400 is above the highest
      // relief in the cases, 315.
      for (int32_t x = 0; x < 4; ++x) SetCell(*layer.GetMap(), x, y, Cell(0xFE112233, x == 3 ? 400 : 0, 0, 9, 9));
    }
    auto* texture = new CImage8(2, 1);
    CImNav8 nav(texture);
    nav.Row(0)[0] = 0;
    nav.Row(0)[1] = 100;
    nav.Unlock();
    // Pooled, so the layer doesn't delete the texture and the test stays its owner.
    texture->SetPooled(1);
    layer.SetPaperTexture(texture);
    layer.SetGrainScale(0.5f);
    layer.SetGrainDepth(c.depth);
    ASSERT_EQ(layer.MakePaint(60), kResultSuccess);
    // Row 1 lies below the one-row texture and wraps back to its only row.
    EXPECT_EQ(CellAt(*layer.GetMap(), 0, 1), Cell(0xFE112233, c.dark, 0xFFFF, 250, 0)) << c.depth;
    EXPECT_EQ(CellAt(*layer.GetMap(), 1, 0), Cell(0xFE112233, c.light, 0xFFFF, 250, 0)) << c.depth;
    // Column 2 wraps to texel 0, so it matches column 0.
    EXPECT_EQ(CellAt(*layer.GetMap(), 2, 0).thickness, c.dark) << c.depth;
    // A thicker cell keeps its paint.
    EXPECT_EQ(CellAt(*layer.GetMap(), 3, 0).thickness, 400) << c.depth;
    // Taken off the layer before it is deleted, so the layer isn't left pointing at freed memory.
    layer.SetPaperTexture(nullptr);
    delete texture;
  }
}

TEST(MakePaint, ALayerNotCoveredEverywhereStaysAsItIs) {
  CLayer layer;
  ASSERT_EQ(layer.Resize(4, 4), kResultSuccess);
  // An empty layer isn't covered, so the call succeeds without making a tile.
  ASSERT_EQ(layer.MakePaint(60), kResultSuccess);
  EXPECT_EQ(layer.GetMap()->CountTiles(), 0);
  for (int32_t y = 0; y < 4; ++y) {
    // A single cell at 0xFC, one below the limit of 0xFD, is enough to keep the whole layer from
    // becoming paint.
    for (int32_t x = 0; x < 4; ++x) SetCell(*layer.GetMap(), x, y, Cell(x == 2 && y == 2 ? 0xFC000000 : 0xFF000000));
  }
  ASSERT_EQ(layer.MakePaint(60), kResultSuccess);
  EXPECT_EQ(CellAt(*layer.GetMap(), 0, 0), Cell(0xFF000000));
}

TEST_F(ImagePlaceTest, ScratchLayerFollowsTheCanvasSize) {
  CLayer* layer = AddLayer(30, 20);
  SetCell(*layer->GetMap(), 1, 1, Cell(0xFF000000));
  ASSERT_EQ(manager.PrepareScratchLayer(30, 20), kResultSuccess);
  CLayer* scratch = manager.GetScratchLayer();
  ASSERT_NE(scratch, nullptr);
  // Gives the scratch layer a tile, without which the count of zero below would prove nothing.
  SetCell(*scratch->GetMap(), 2, 2, Cell(0xFF000000));
  // The same size keeps the layer and frees its tiles.
  ASSERT_EQ(manager.PrepareScratchLayer(30, 20), kResultSuccess);
  EXPECT_EQ(manager.GetScratchLayer(), scratch);
  EXPECT_EQ(scratch->GetMap()->CountTiles(), 0);
  ASSERT_EQ(manager.ResizeLayers(CResizeRecord{60, 40, 1, 0, 0, 1}), kResultSuccess);
  EXPECT_EQ(layer->GetSize(), CPoint(60, 40));
  // The scratch layer is fetched again because the resize might have replaced it.
  EXPECT_EQ(manager.GetScratchLayer()->GetSize(), CPoint(60, 40));
}

}  // namespace
