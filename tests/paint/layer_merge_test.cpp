// Merging a range of the layer stack into one paint layer, and a paint layer's colour row.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "compositor_test_support.h"
#include "foundation/progress.h"
#include "paint/compose/compositor_rows.h"
#include "paint/layers/layer_merge.h"
#include "paint/layers/layer_messages.h"
#include "support/fake_application.h"

namespace {

using composetest::ComposeTest;
using composetest::FirstDifference;
using painttest::Cell;
using painttest::CellAt;
using painttest::SetCell;

// The fixture's stack is the source of each merge, while the target is either a layer of that
// stack or one the fixture holds outside it.
class MergeTest : public ComposeTest {
 protected:
  gResult Merge(CLayer* target, int32_t start, int32_t end, gCProgress* progress = nullptr) {
    return MergeLayerRange(target, Layers().GetLayers(), start, end, progress);
  }
  // A fresh canvas-sized target outside the stack.
  CLayer* NewTarget() {
    // reset destroys the previous target, so a pointer from an earlier call is dead once this runs
    // again.
    target_.reset(new CLayer());
    target_->Resize(canvas.GetWidth(), canvas.GetHeight());
    return target_.get();
  }
  std::unique_ptr<CLayer> target_;
};

TEST_F(MergeTest, NothingToMergeAnswersZeroAndChangesNothing) {
  Make(16, 16);
  CLayer* target = NewTarget();
  EXPECT_EQ(Merge(target, 0, 0), kResultSuccess);
  AddPaint(1);
  SetCell(*Paint(1)->GetCellMap(), 2, 2, Cell(0xFF00FF00u));
  // Layer 1 now holds paint, yet a range of one entry still copies nothing, which the tile count
  // of zero shows.
  EXPECT_EQ(Merge(target, 1, 1), kResultSuccess);
  EXPECT_EQ(target->GetCellMap()->CountTiles(), 0);
  EXPECT_EQ(Merge(nullptr, 0, 1), kResultSuccess);
  // Order and range are mended: (5, -3) is (0, 1).
  EXPECT_EQ(Merge(target, 5, -3), kResultSuccess);
  EXPECT_EQ(CellAt(*target->GetCellMap(), 2, 2).colour, 0xFF00FF00u);
}

TEST_F(MergeTest, OntoAnOpaqueBottomTheResultKeepsItsPaper) {
  Make(140, 16);
  std::mt19937 rng(3);
  CLayer* bottom = Paint(0);
  bottom->SetPaperColour(0xFF336699u);
  bottom->SetPaperGloss(0.7f);
  bottom->SetGrainDepth(0.9f);
  bottom->SetGrainScale(0.2f);
  bottom->SetPaperTexture(Texture(4, 4, rng));
  CLayer* top = AddPaint(1);
  SetCell(*top->GetCellMap(), 3, 3, Cell(0xFFFF0000u, 500, 9, 10, 20));
  SetCell(*bottom->GetCellMap(), 134, 4, Cell(0x80000000u, 100, 7, 30, 40));
  // The target is also the upper layer of the range, so its own paint is both an input of the
  // merge and what the result replaces.
  ASSERT_EQ(Merge(top, 0, 1), kResultSuccess);
  uint32_t paper = 0;
  top->GetPaperColour(&paper);
  EXPECT_EQ(paper, 0xFF336699u);
  EXPECT_FLOAT_EQ(top->GetPaperGloss(), 0.7f);
  EXPECT_FLOAT_EQ(top->GetGrainDepth(), 0.9f);
  EXPECT_FLOAT_EQ(top->GetGrainScale(), 0.2f);
  EXPECT_FLOAT_EQ(top->GetPaperOpacity(), 1.0f);
  EXPECT_EQ(top->GetPaperTexture(), bottom->GetPaperTexture());
  // The base's paper stays out of the cells where nothing is painted; under paint it is the
  // backdrop the paint was laid on.
  EXPECT_EQ(CellAt(*top->GetCellMap(), 3, 3).colour, 0xFFFF0000u);
  EXPECT_EQ(CellAt(*top->GetCellMap(), 3, 3).thickness, 500);
  // Black at alpha 0x80 is laid over the paper in linear light, so the expected cell mixes both
  // colours, while wetness 7 and thickness 100 come from the paint unchanged.
  CPixel under = 0;
  BlendOverAlpha(&under, 0xFF336699u, 0x80000000u, &gLinearLightTables);
  EXPECT_EQ(CellAt(*top->GetCellMap(), 134, 4).colour, under);
  EXPECT_EQ(CellAt(*top->GetCellMap(), 134, 4).wetness, 7);
  EXPECT_EQ(CellAt(*top->GetCellMap(), 134, 4).thickness, 100);
  EXPECT_EQ(CellAt(*top->GetCellMap(), 0, 0), CPaintCell());
  EXPECT_EQ(CellAt(*top->GetCellMap(), 137, 9), CPaintCell());
  EXPECT_EQ(top->GetBlendMode(), 0);
  EXPECT_EQ(top->GetDirtyRect(), CRect(0, 0, 140, 16));
}

TEST_F(MergeTest, PapersAreBakedIntoTheCellsWithTheirGrainAsThickness) {
  Make(16, 8);
  std::mt19937 rng(5);
  CLayer* bottom = Paint(0);
  // With no opaque paper at the bottom there is none for the target to inherit, so the top layer's
  // paper has to go into the cells and the target's own paper opacity must end at 0.
  bottom->SetPaperOpacity(0.0f);
  CLayer* top = AddPaint(1);
  top->SetPaperOpacity(1.0f);
  top->SetPaperColour(0xFFC08040u);
  top->SetPaperGloss(0.5f);
  CImage8* grain = Texture(5, 3, rng);
  top->SetPaperTexture(grain);
  top->SetGrainScale(0.5f);
  top->SetGrainDepth(0.25f);
  CLayer* target = NewTarget();
  ASSERT_EQ(Merge(target, 0, 1), kResultSuccess);
  EXPECT_EQ(target->GetPaperOpacity(), 0.0f);
  // Thickness is measured from the lowest texel, not from 0, so that texel has to be found first;
  // 255 is the highest 8-bit value and cannot hide a lower one.
  uint8_t low = 255;
  {
    CImNav8 nav(grain);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 5; ++x) low = std::min(low, nav.Row(y)[x]);
  }
  CImNav8 nav(grain);
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 16; ++x) {
      const CPaintCell c = CellAt(*target->GetCellMap(), x, y);
      ASSERT_EQ(c.colour, 0xFFC08040u) << x << "," << y;
      // Scale 0.5: one texel per cell, sampled at row y + 1.
      const int32_t value = nav.Row((y + 1) % 3)[x % 5];
      // Cell (7, 2) reads texel (2, 0). A texel 100 above the lowest gives (128 * 100) >> 8 = 50,
      // and the lowest itself gives 0.
      EXPECT_EQ(c.thickness, (128 * (value - low)) >> 8) << x << "," << y;
      // Gloss 0.5 enters as 128 of 256, so the shift leaves 32640 >> 8 = 127.
      EXPECT_EQ(c.attr1, (128 * 255) >> 8);
    }
  }
}

TEST_F(MergeTest, InsideAPassThroughGroupTheLayersBelowAreBackdropOnly) {
  Make(16, 16);
  Paint(0)->SetPaperColour(0xFFFFFFFFu);
  CLayer* a = AddPaint(1);
  CLayer* b = AddPaint(2);
  CLayer* c = AddPaint(3);
  SetCell(*a->GetCellMap(), 5, 5, Cell(0xFF8040C0u));
  SetCell(*a->GetCellMap(), 6, 6, Cell(0xFF8040C0u));
  SetCell(*c->GetCellMap(), 5, 5, Cell(0xFF808080u));
  SetCell(*b->GetCellMap(), 9, 9, Cell(0xFF00FF00u));
  // c now differs from b in mode, so no single mode on the target could stand for both; the merge
  // has to work out the multiply against a, and the target ends in mode 0.
  c->SetBlendMode(eBlendMultiply);
  // 0 paper, 1 end marker, 2 a, 3 b, 4 c, 5 head (pass-through).
  const int32_t head = Group(1, 3, eBlendPassThrough, 1.0f);
  ASSERT_EQ(head, 5);
  CLayer* target = NewTarget();
  ASSERT_EQ(Merge(target, 3, 4), kResultSuccess);
  // Only the range is written; where it multiplies over a, the colour is that multiply.
  EXPECT_EQ(CellAt(*target->GetCellMap(), 6, 6).colour >> 24, 0u) << "a alone is not part of the result";
  uint32_t expected = 0;
  // The blend is picked here and called through gLayerBlend, which takes no mode, so this call has
  // to come first.
  SelectLayerBlend(2, eBlendMultiply);
  gLayerBlend(&expected, 0xFF8040C0u, 0xFF808080u, &gLinearLightTables);
  EXPECT_EQ(CellAt(*target->GetCellMap(), 5, 5).colour, expected);
  EXPECT_EQ(CellAt(*target->GetCellMap(), 9, 9).colour, 0xFF00FF00u);
  EXPECT_EQ(target->GetBlendMode(), 0);
  // Two layers of one mode keep it and merge on their own, the backdrop left for later.
  b->SetBlendMode(eBlendMultiply);
  // This frees the first target, so its checks have to be finished by now.
  CLayer* same = NewTarget();
  ASSERT_EQ(Merge(same, 3, 4), kResultSuccess);
  EXPECT_EQ(same->GetBlendMode(), eBlendMultiply);
  // The grey is stored unmultiplied: the target carries the multiply mode, so applying it here as
  // well would multiply by a twice.
  EXPECT_EQ(CellAt(*same->GetCellMap(), 5, 5).colour, 0xFF808080u);
}

TEST_F(MergeTest, HiddenAndTransparentLayersAddNothingAndStrongOnesHandOverWetness) {
  Make(16, 16);
  Paint(0)->SetPaperOpacity(0.0f);
  SetCell(*Paint(0)->GetCellMap(), 1, 1, Cell(0xFF101010u, 100, 1000, 0, 0));
  CLayer* top = AddPaint(1);
  SetCell(*top->GetCellMap(), 1, 1, Cell(0xFFF0F0F0u, 300, 7000, 0, 0));
  struct Case {
    float opacity;
    int32_t visible;
    uint16_t wetness;
    bool adds;
  };
  // Opacity 0 and a hidden layer leave the bottom cell as it was. At 0.4 the top changes colour
  // and thickness but the wetness stays 1000; at 0.6 its 7000 takes over, so the switch lies
  // between these two.
  for (const Case& k : {Case{0.0f, 1, 1000, false}, Case{0.9f, 0, 1000, false}, Case{0.4f, 1, 1000, true},
                        Case{0.6f, 1, 7000, true}}) {
    top->SetOpacity(k.opacity);
    top->SetVisible(k.visible);
    Layers().UpdateGroups();
    CLayer* target = NewTarget();
    ASSERT_EQ(Merge(target, 0, 1), kResultSuccess);
    const CPaintCell cell = CellAt(*target->GetCellMap(), 1, 1);
    EXPECT_EQ(cell.wetness, k.wetness) << k.opacity;
    EXPECT_EQ(cell.colour != 0xFF101010u, k.adds) << k.opacity;
    EXPECT_EQ(cell.thickness != 100, k.adds) << k.opacity;
  }
}

TEST_F(MergeTest, ABrokenGroupAboveAnswersOneAndACancelAnswersFour) {
  Make(16, 16);
  AddPaint(1);
  AddPaint(2);
  // The group's end marker goes in at 1 and its head at 4, so the range 2 to 3 covers just the two
  // paint layers inside.
  Group(1, 2, 0, 1.0f);
  // The head above the range made a paint layer: the structure no longer holds.
  canvas.GetLayer(4)->SetKind(kLayerKindPaint);
  CLayer* target = NewTarget();
  EXPECT_EQ(Merge(target, 2, 3), kResultGenericFailure);
  canvas.GetLayer(4)->SetKind(kLayerKindOpenGroup);
  Layers().UpdateGroups();
  EXPECT_EQ(Merge(target, 2, 3), kResultSuccess);
  // The application answers the progress's start: cancelled.
  struct CancellingApp : public CFakeApplication {
    gResult HandleNotification(uint32_t code, gCCmdTarget*, int64_t) override {
      return code == MsgProgressBegin ? kResultCancelled : kResultSuccess;
    }
  } app;
  gCProgress progress(20, gCString(), gCProgress::kDisplayProgressPane);
  EXPECT_EQ(Merge(target, 2, 3, &progress), kResultCancelled);
  // Through the stack's merge-down, a cancel keeps the stack.
  const int32_t count = Layers().GetCount();
  // No progress is passed in here, so the merge-down has to ask the application itself for the
  // cancel to take effect.
  Layers().MergeLayers(CLayerPairRecord{2, 3});
  EXPECT_EQ(Layers().GetCount(), count);
}

TEST_F(MergeTest, FlatteningLooksAsTheStackLooked) {
  Make(16, 16);
  std::mt19937 rng(9);
  Daub(Paint(0), CRect(0, 0, 16, 16), rng, 3);
  CLayer* top = AddPaint(1);
  Daub(top, CRect(2, 2, 14, 14), rng, 2);
  top->SetOpacity(0.8f);
  renderer.relief_on = 0;
  const std::vector<uint32_t> before = Compose(-2);
  Layers().Flatten();
  ASSERT_EQ(Layers().GetCount(), 1);
  const std::vector<uint32_t> after = Compose(-2);
  // Colour by colour within the rounding of two linear-light passes.
  for (size_t i = 0; i < before.size(); ++i) {
    // Shifts 0, 8, 16 and 24 pick the four 8-bit channels; 0x40 in after against 0x43 in before
    // still passes, 0x44 does not.
    for (int s = 0; s < 32; s += 8) {
      ASSERT_NEAR(static_cast<int>((after[i] >> s) & 255), static_cast<int>((before[i] >> s) & 255), 3) << i;
    }
  }
}

TEST_F(MergeTest, CompositePaintRowLaysOneLayerOverARow) {
  Make(16, 4);
  CLayer* layer = Paint(0);
  layer->SetPaperOpacity(0.5f);
  layer->SetPaperColour(0xFF0000FFu);
  SetCell(*layer->GetCellMap(), 3, 1, Cell(0x80FF0000u));
  layer->SetBlendMode(eBlendScreen);
  layer->SetOpacity(0.75f);
  std::vector<CPixel> row(16, 0xFF204060u);
  layer->CompositePaintRow(0, 1, row.data(), 1.0f);
  const CPixel paper = compose::ScaleAlpha(0xFF0000FFu, 129);
  SelectLayerBlend(2, eBlendScreen);
  for (int32_t x = 0; x < 16; ++x) {
    const CPixel c = x == 3 ? 0x80FF0000u : 0u;
    CPixel o = 0;
    // The order matters: paint goes over paper first, then the layer opacity of 0.75 (192 of 256)
    // scales the result, and only then the screen mode blends it onto the row.
    BlendOverAlpha(&o, paper, c, &gLinearLightTables);
    CPixel expected = 0;
    gLayerBlend(&expected, 0xFF204060u, compose::ScaleAlpha(o, 192), &gLinearLightTables);
    EXPECT_EQ(row[x], expected) << x;
  }
  // Hidden, or a zero factor: nothing.
  std::vector<CPixel> untouched(16, 0x11223344u);
  // The layer is still visible here, so the zero factor alone has to stop it; the second call
  // tests hiding with the full factor.
  layer->CompositePaintRow(0, 1, untouched.data(), 0.0f);
  layer->SetVisible(0);
  layer->CompositePaintRow(0, 1, untouched.data(), 1.0f);
  for (CPixel p : untouched) EXPECT_EQ(p, 0x11223344u);
}

}  // namespace
