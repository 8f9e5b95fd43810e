// The eraser dab by dab and through the stroke harness: relief worn before paint, a flat cell
// cleared, the tap's disc, colours kept, the stencil's covered cells spared, and its settings.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "foundation/files/mem_file.h"
#include "stroke_harness.h"
#include "tool_probe.h"
#include "tools/eraser.h"
#include "tools/tool_properties.h"

namespace {

using harness::CellAt;
using harness::FillCells;
using harness::StrokeCanvas;

using EraserProbe = tooltest::ToolProbe<CEraserNew>;

class EraserTest : public tooltest::ToolStrokeTest {};

// Both heads get the same pressure, so a dab sees that pressure wherever it lies between them. The
// return value is the pointer passed in, which callers may ignore.
EraserProbe* Pressed(EraserProbe* eraser, int32_t kind, float pressure) {
  eraser->SetKind(kind);
  eraser->A().sample.pressure = eraser->B().sample.pressure = pressure;
  return eraser;
}

// The cell starts with both relief and full alpha. One dab must lower the thickness alone,
// repeated dabs must bring it to zero, and only the dabs after that are expected to empty the
// alpha.
TEST_F(EraserTest, ReliefIsWornDownBeforeAnyPaintIsTaken) {
  EraserProbe eraser;
  Pressed(&eraser, CToolBase::kStepOrdinary, 0.3f);
  CPaintCell cell{0xFF3060A0, 1000, 65535, 250, 90};
  const CPaintCell start = cell;
  ASSERT_EQ(eraser.ApplyDab(&cell, 0, CPointF(0.5f, 0.5f), 20.0f, 256), kResultSuccess);
  EXPECT_LT(cell.thickness, 1000);
  EXPECT_EQ(cell.colour, start.colour);
  EXPECT_EQ(cell.wetness, start.wetness);
  EXPECT_EQ(cell.attr1, start.attr1);
  int32_t dabs = 1;
  // The cap of 1000 dabs keeps an eraser that stops wearing relief from looping forever; the check
  // for zero thickness after the loop then fails instead.
  while (cell.thickness && dabs < 1000) {
    // Colour is compared before each dab, while relief is still left. The dab that takes the last
    // of the relief may already cut into alpha, so the colour after it is not compared.
    EXPECT_EQ(cell.colour, start.colour);
    ASSERT_EQ(eraser.ApplyDab(&cell, 0, CPointF(0.5f, 0.5f), 20.0f, 256), kResultSuccess);
    ++dabs;
  }
  ASSERT_EQ(cell.thickness, 0);
  for (int32_t i = 0; i < 200; ++i) ASSERT_EQ(eraser.ApplyDab(&cell, 0, CPointF(0.5f, 0.5f), 20.0f, 256), kResultSuccess);
  EXPECT_EQ(cell.colour, 0x003060A0u) << "colour channels stay, alpha goes";
  EXPECT_LT(cell.wetness, 65535) << "the excess takes wetness too";
}

TEST_F(EraserTest, AFlatCellAtFullPressureIsClearedInOneDab) {
  EraserProbe eraser;
  Pressed(&eraser, CToolBase::kStepOrdinary, 1.0f);
  // Removal at the centre: 256 x 1 x 1 / 240 x 280 = 299 levels.
  CPaintCell cell{0xFF808080, 0, 200, 250, 255};
  // 299 levels exceed every starting value here (alpha 255, wetness 200, attr1 250, attr2 255), so
  // each must stop at zero and not wrap round.
  ASSERT_EQ(eraser.ApplyDab(&cell, 0, CPointF(0.5f, 0.5f), 20.0f, 256), kResultSuccess);
  EXPECT_EQ(cell.colour, 0x00808080u);
  EXPECT_EQ(cell.wetness, 0);
  EXPECT_EQ(cell.attr1, 0);
  EXPECT_EQ(cell.attr2, 0);
  // Half coverage takes half.
  CPaintCell half{0xFF808080, 0, 65535, 250, 255};
  // Coverage 128 of 256 halves the 299 levels to 149.5, and the fraction is dropped: alpha ends at
  // 255 - 149 = 106 and attr1 at 250 - 149 = 101.
  ASSERT_EQ(eraser.ApplyDab(&half, 0, CPointF(0.5f, 0.5f), 20.0f, 128), kResultSuccess);
  EXPECT_EQ(half.colour >> 24, 255u - 149u);
  EXPECT_EQ(half.attr1, 250 - 149);
}

TEST_F(EraserTest, ATapErasesADiscThatFadesOverItsOutermostCell) {
  EraserProbe eraser;
  eraser.SetProperty(kResponseDialProperty, 0.0f);  // a hard eraser: a flat profile
  Pressed(&eraser, CToolBase::kStepTap, 1.0f);
  const float width = 10.0f;  // a radius of five cells
  // Erases a fresh flat cell r cells to the right of the tap's centre and returns the alpha lost.
  // With width 10, r = 5 gives u = 1.0, right on the rim, and r = 6 gives u = 1.1, outside it. The
  // result cannot pass 255, however strong the removal.
  auto taken = [&](float r) {
    CPaintCell cell{0xFF808080, 0, 0, 0, 0};
    EXPECT_EQ(eraser.ApplyDab(&cell, 0, CPointF(0.5f + r / width, 0.5f), width, 256), kResultSuccess);
    return 255 - static_cast<int32_t>(cell.colour >> 24);
  };
  EXPECT_EQ(taken(0.0f), 255);
  EXPECT_EQ(taken(5.0f), 0);
  EXPECT_EQ(taken(6.0f), 0);
  // Over the last cell the removal falls linearly toward the rim.
  EXPECT_EQ(taken(3.9f), 255);
  // Over the last cell the removal falls linearly to the rim, on top of the profile there.
  for (float r : {4.2f, 4.5f, 4.9f}) {
    // The profile is read at the matching distance from its middle: r = 4.5 gives 0.5 - 0.5 * 0.9
    // = 0.05. The rim factor is 5.0 - 4.5 = 0.5, so about 149.5 * c levels should go. Even at r =
    // 4.2 the product stays below 255, so the alpha limit does not hide the slope.
    float c = 0, unused = 0;
    eraser.SampleProfile(&c, &unused, 0.5f - 0.5f * (r / 5.0f), width);
    EXPECT_NEAR(taken(r), 299.0 * c * (5.0 - r), 1.0) << r;
  }
}

TEST_F(EraserTest, AStrokeTakesOnlyAlphaAndSparesCellsUnderAFullStencil) {
  harness::CanvasOptions o;
  o.stencil_mask = true;
  StrokeCanvas canvas(o);
  CPaintCellMap* map = canvas.layer->GetCellMap();
  // Zero thickness leaves no relief to wear first, so the single stroke can reach the alpha.
  FillCells(map, CRect(20, 60, 180, 140), CPaintCell{0xFF2080C0, 0, 0, 200, 40});
  for (int32_t y = 60; y < 140; ++y) {
    // The full stencil covers columns 100 to 119 over the whole filled height, so the stroke along
    // y = 100 has to cross it.
    for (int32_t x = 100; x < 120; ++x) canvas.SetMask(x, y, 255);
  }
  CEraserNew eraser;
  eraser.SetSize(0.2f);
  ASSERT_EQ(Stroke(&eraser, &canvas, 30, 100, 170, 100, 1.0f), kResultSuccess);
  int32_t cleared = 0;
  for (int32_t y = 60; y < 140; ++y) {
    for (int32_t x = 20; x < 180; ++x) {
      const CPaintCell c = CellAt(map, x, y);
      EXPECT_EQ(c.colour & 0xFFFFFF, 0x2080C0u);
      if (x >= 100 && x < 120) {
        ASSERT_EQ(c.colour >> 24, 255u) << x << "," << y;
      }
      cleared += (c.colour >> 24) == 0;
    }
  }
  // A loose lower bound, equal to six cleared rows over 100 columns; it shows the stroke did
  // erase, without fixing its exact width.
  EXPECT_GT(cleared, 100 * 6);
  EXPECT_EQ(CellAt(map, 60, 70).colour >> 24, 255u) << "far from the path";
}

TEST_F(EraserTest, SettingsPropertiesAndSizes) {
  CEraserNew eraser;
  CToolPropertyList list;
  ASSERT_EQ(eraser.ListProperties(&list), kResultSuccess);
  const int32_t want[3] = {kPressureProperty, kResponseDialProperty, kResetToolProperty};
  ASSERT_EQ(list.GetCount(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(list[i]->name_id_, want[i]);
    // The test frees each listed property itself. The id check above does not abort on a mismatch,
    // so the entry is still deleted.
    delete list[i];
  }
  struct Row {
    float stored;
    gResult result;
    float want;
  } rows[] = {{0.2f, kResultSuccess, 0.2f},
              {2.0f, kResultSuccess, 1.0f},
              {-1.0f, kResultSuccess, 0.0f},
              {std::nanf(""), kResultInvalidFile, 0.7f}};
  // Each value is put straight into the field, written out and read by a second eraser.
  // Out-of-range numbers come back clamped to 0..1, while NaN makes the read fail and leaves the
  // reader's earlier 0.7 in place.
  for (const Row& r : rows) {
    CEraserNew writer;
    writer.eraserSoftness = r.stored;
    gCMemFile file;
    ASSERT_EQ(writer.WriteSettings(&file), kResultSuccess);
    file.Seek(0);
    CEraserNew reader;
    reader.eraserSoftness = 0.7f;
    EXPECT_EQ(reader.ReadSettings(&file), r.result) << r.stored;
    EXPECT_FLOAT_EQ(reader.eraserSoftness, r.want) << r.stored;
    // The profile has two floats per sample, and all must be finite even after the rejected NaN.
    for (int32_t i = 0; i < 2 * kHeadSamples; ++i) ASSERT_TRUE(std::isfinite(reader.GetProfile()[i]));
  }
  // Both settings are moved off 0.5 first, so the reset has something to undo.
  eraser.SetProperty(kResponseDialProperty, 0.9f);
  eraser.SetProperty(kPressureProperty, 0.8f);
  EXPECT_FLOAT_EQ(eraser.GetProperty(kResponseDialProperty), 0.9f);
  eraser.ResetSettings();
  EXPECT_FLOAT_EQ(eraser.GetProperty(kResponseDialProperty), 0.5f);
  EXPECT_FLOAT_EQ(eraser.GetProperty(kPressureProperty), 0.5f);
  // The profile peaks at the centre; light pressure narrows the head; pressure held to 0..1.
  EXPECT_FLOAT_EQ(eraser.GetProfile()[2 * 60], 1.0f);
  eraser.SetSize(0.5f);
  EXPECT_LT(eraser.GetHeadSize(0.0f), eraser.GetHeadSize(1.0f));
  EXPECT_FLOAT_EQ(eraser.GetHeadSize(1.224f), eraser.GetHeadSize(1.0f));
  EXPECT_FLOAT_EQ(eraser.GetSpacing(24.0f), 3.0f);
}

class EraserGolden : public tooltest::GoldenTest {};

TEST_P(EraserGolden, SceneOverOil) {
  StrokeCanvas canvas(tooltest::SceneOptions());
  tooltest::PaintOilScene(&canvas, &core_.core, &clock());
  CEraserNew eraser;
  eraser.SetSize(0.2f);
  ASSERT_EQ(tooltest::RunLater(&eraser, &canvas, tooltest::DragOverScene(0.9f), &clock()), kResultSuccess);
  // Both parameter values are held to this one number, so the plain and active runs must produce
  // the same result.
  tooltest::ExpectGolden(&canvas, 16155458335688140011ull, "eraser");
}

INSTANTIATE_TEST_SUITE_P(Lanes, EraserGolden, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Plain" : "Active"; });

}  // namespace
