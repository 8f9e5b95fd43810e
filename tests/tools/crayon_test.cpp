// The crayon and the chalk through the stroke harness and dab by dab: grain at light and full
// pressure, the crayon's tint from crossed paint, their strength caps, the chalk's dust after a
// stroke-count reset, relief worn and paint dried, the random step, and their settings.

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/files/mem_file.h"
#include "stroke_harness.h"
#include "tool_probe.h"
#include "tools/crayon.h"
#include "tools/tool_properties.h"

namespace {

using harness::CellAt;
using harness::FillCells;
using harness::StrokeCanvas;

class CrayonTest : public tooltest::ToolStrokeTest {};

// The fixed seed gives every canvas the same grain, so the light and the full stroke are compared
// over the same peaks and valleys.
harness::CanvasOptions Grained() {
  harness::CanvasOptions o;
  o.grain_seed = 11;
  o.grain_depth = 1.0f;
  return o;
}

// Marked cells on the stroke's centre band and the mean grain under them and elsewhere.
struct Marks {
  int32_t count = 0;
  double marked = 0, unmarked = 0;
};

// Looks at 7 rows by 80 columns, 560 cells, well inside the stroke's ends at 40 and 160. A cell
// counts as marked when it has any alpha, so the canvas must start empty.
Marks CountMarks(StrokeCanvas* canvas) {
  Marks m;
  int32_t un = 0;
  CImNav8 grain(&canvas->grain);
  for (int32_t y = 97; y <= 103; ++y) {
    for (int32_t x = 60; x < 140; ++x) {
      // The grain image is indexed modulo its size, so it repeats across a larger canvas.
      const double g = grain.Row(y % grain.GetHeight())[x % grain.GetWidth()];
      if (CellAt(canvas->layer->GetCellMap(), x, y).colour >> 24) {
        m.marked += g;
        ++m.count;
      } else {
        m.unmarked += g;
        ++un;
      }
    }
  }
  // Either group can be empty, as when full pressure marks every cell; its mean then stays 0.
  if (m.count) m.marked /= m.count;
  if (un) m.unmarked /= un;
  return m;
}

TEST_F(CrayonTest, LightPressureMarksPeaksAndFullPressureFillsValleys) {
  for (int32_t chalk = 0; chalk < 2; ++chalk) {
    Marks light, full;
    for (float pressure : {0.3f, 1.0f}) {
      StrokeCanvas canvas(Grained());
      CCrayonNew crayon;
      CChalkNew chalk_tool;
      // The cast gives the conditional a common type, since pointers to two different tool classes
      // do not convert to each other.
      CToolBase* tool = chalk ? static_cast<CToolBase*>(&chalk_tool) : &crayon;
      tool->SetSize(0.3f);
      ASSERT_EQ(Stroke(tool, &canvas, 40, 100, 160, 100, pressure), kResultSuccess);
      (pressure < 0.5f ? light : full) = CountMarks(&canvas);
    }
    ASSERT_GT(light.count, 0) << chalk;
    // Higher grain values are the peaks: a light stroke has to favour them by more than 5 levels
    // on average.
    EXPECT_GT(light.marked, light.unmarked + 5.0) << chalk;
    EXPECT_GT(full.count, light.count) << chalk;
    // Nine tenths of the 560 cells, that is 504, must be marked at full pressure.
    EXPECT_GT(full.count, 80 * 7 * 9 / 10) << chalk;
  }
}

// The stroke begins inside a red patch and leaves it near x = 60. The crayon is pure blue, so red
// found further on was carried there by the head.
TEST_F(CrayonTest, ACrayonDraggedThroughRedLeavesAFadingTint) {
  StrokeCanvas canvas;
  CPaintCellMap* map = canvas.layer->GetCellMap();
  FillCells(map, CRect(20, 80, 60, 120), CPaintCell{0xFFFF0000, 0, 0, 230, 0});
  core_.core.colour = 0xFF0000FF;
  CCrayonNew crayon;
  crayon.SetSize(0.3f);
  ASSERT_EQ(Stroke(&crayon, &canvas, 30, 100, 190, 100, 0.8f), kResultSuccess);
  auto red = [&](int32_t x) {
    int32_t sum = 0;
    for (int32_t y = 97; y <= 103; ++y) {
      const CPaintCell c = CellAt(map, x, y);
      // Cells without alpha are skipped, because their colour bits are not visible paint.
      if (c.colour >> 24) sum += static_cast<int32_t>((c.colour >> 16) & 255u);
    }
    return sum;
  };
  EXPECT_GT(red(70), red(120));
  // Equality is allowed here, since the tint may already have run out by x = 120.
  EXPECT_GE(red(120), red(170));
  EXPECT_GT(red(70), 0);
}

// The crayon is tested through single dabs on chosen cells, the chalk through a whole stroke.
TEST_F(CrayonTest, StrengthCapsWearAndDrying) {
  tooltest::ToolProbe<CCrayonNew> crayon;
  crayon.SetKind(CToolBase::kStepOrdinary);
  crayon.Load(CHeadPaint{0xFF00FF00, 0, 0, 230, 0}, 10, 10);  // an empty band: deepest response
  crayon.A().sample.pressure = crayon.B().sample.pressure = 1.0f;
  int32_t top = 0;
  for (int32_t i = 0; i < 20; ++i) {
    // A fresh empty cell for each dab makes its alpha the strength of that one dab, not a build-up
    // over twenty.
    CPaintCell cell{};
    ASSERT_EQ(crayon.ApplyDab(&cell, 10, CPointF(0.5f, 0.5f), 30.0f, 256), kResultSuccess);
    top = std::max(top, static_cast<int32_t>(cell.colour >> 24));
  }
  EXPECT_EQ(top, 242);
  // Relief and wetness both start high enough for a loss to show. The wear is proportional to the
  // relief: 0.722 x 1000 = 722, leaving about 278.
  CPaintCell wet{0xFF808080, 1000, 60000, 0, 0};
  ASSERT_EQ(crayon.ApplyDab(&wet, 10, CPointF(0.5f, 0.5f), 30.0f, 256), kResultSuccess);
  EXPECT_LT(wet.wetness, 60000);
  // c' = min(1, 0.8 x 0.9025) at full pressure in the head's centre.
  EXPECT_NEAR(wet.thickness, 1000 - 722, 2);

  StrokeCanvas canvas;
  CChalkNew chalk;
  chalk.SetSize(0.3f);
  ASSERT_EQ(Stroke(&chalk, &canvas, 40, 100, 160, 100, 1.0f), kResultSuccess);
  EXPECT_EQ(CellAt(canvas.layer->GetCellMap(), 100, 100).colour >> 24, 255u);
}

// Records the hash of a stroke made from a known generator state, twice with the same tool, and
// then once more without going back to that state.
TEST_F(CrayonTest, TheChalksDustRepeatsAfterAStrokeCountReset) {
  // The generator is reseeded from the count at each pen up: after a reset, the second stroke.
  auto dust = [&](StrokeCanvas* canvas, CChalkNew* chalk) {
    chalk->ResetStrokeCount();
    core_.core.paint_value = 0.8f;
    StrokeCanvas scratch;
    // This stroke exists for its pen up, which reseeds the generator from the count just reset.
    // Without it the recorded stroke would start from whatever state the tool's earlier strokes
    // had left.
    EXPECT_EQ(Stroke(chalk, &scratch, 40, 50, 160, 50, 0.5f), kResultSuccess);
    EXPECT_EQ(Stroke(chalk, canvas, 40, 100, 160, 100, 0.8f), kResultSuccess);
    return harness::HashPlanes(canvas->layer->GetCellMap());
  };
  CChalkNew chalk;
  chalk.SetSize(0.3f);
  StrokeCanvas first, second, third;
  const uint64_t a = dust(&first, &chalk);
  const uint64_t b = dust(&second, &chalk);
  EXPECT_EQ(a, b);
  // Without the reset the next stroke draws other values.
  EXPECT_EQ(Stroke(&chalk, &third, 40, 100, 160, 100, 0.8f), kResultSuccess);
  // The path, pressure and paint are the same as before, so only the random draws can make the
  // planes differ.
  EXPECT_NE(harness::HashPlanes(third.layer->GetCellMap()), a);
  // The bytes vary from cell to cell.
  int32_t distinct = 0;
  uint8_t last = 0;
  for (int32_t x = 60; x < 140; ++x) {
    const uint8_t v = CellAt(first.layer->GetCellMap(), x, 100).attr1;
    // Counts changes between neighbouring cells, not different values: 5, 9, 5 adds three when the
    // previous value was 0. More than half of the 80 cells must differ from the one before.
    distinct += v != last;
    last = v;
  }
  EXPECT_GT(distinct, 40);
}

// Repeats the generator's arithmetic beside the tool and compares each output, then the state.
TEST_F(CrayonTest, TheRandomStepFollowsItsTwoWords) {
  struct ChalkProbe : tooltest::ToolProbe<CChalkNew> {
    using CToolBase::NextRandom;
  } chalk;
  chalk.SetRandomState(0x12345678u, 0x9ABCDEF0u);
  uint32_t w0 = 0x12345678u, w1 = 0x9ABCDEF0u;
  for (int32_t i = 0; i < 5; ++i) {
    // The low half is multiplied and the high half added as a carry. For the first word, 22136 x
    // 36969 + 4660 + 214013 = 818564457. Neither word's sum can exceed 32 bits, so nothing wraps.
    w0 = (w0 & 0xFFFFu) * 36969u + (w0 >> 16) + 214013u;
    w1 = (w1 & 0xFFFFu) * 18000u + (w1 >> 16) + 0x9E3779B9u;
    EXPECT_EQ(chalk.NextRandom(), (w0 ^ w1) & 0xFFFFu);
  }
  // Each output shows only the low 16 bits of the two words combined, so an error in the high
  // halves could stay hidden until the full words are compared.
  EXPECT_EQ(chalk.GetRandomLow(), w0);
  EXPECT_EQ(chalk.GetRandomHigh(), w1);
}

TEST_F(CrayonTest, SettingsPropertiesAndSizes) {
  struct Row {
    float stored;
    // A stored 3.0 is accepted but held to 1, while a value that is not a number fails the read
    // and leaves the field as it was.
    gResult result;
    float want;
  } rows[] = {{0.2f, kResultSuccess, 0.2f}, {3.0f, kResultSuccess, 1.0f}, {std::nanf(""), kResultInvalidFile, 0.7f}};
  for (const Row& r : rows) {
    CCrayonNew writer;
    writer.crayonHardness = r.stored;
    gCMemFile file;
    ASSERT_EQ(writer.WriteSettings(&file), kResultSuccess);
    // Writing leaves the position behind the data, so the file is rewound before it is read.
    file.Seek(0);
    CCrayonNew reader;
    // Differs from every stored value, so the check can tell a kept field from an overwritten one.
    reader.crayonHardness = 0.7f;
    EXPECT_EQ(reader.ReadSettings(&file), r.result) << r.stored;
    EXPECT_FLOAT_EQ(reader.crayonHardness, r.want) << r.stored;
  }
  {
    CChalkNew writer, reader;
    gCMemFile file;
    ASSERT_EQ(writer.WriteSettings(&file), kResultSuccess);
    file.Seek(0);
    EXPECT_EQ(reader.ReadSettings(&file), kResultSuccess);
  }
  CCrayonNew crayon;
  CChalkNew chalk;
  CToolPropertyList list;
  ASSERT_EQ(crayon.ListProperties(&list), kResultSuccess);
  // Appends to the crayon's list: its three entries come first and the chalk's two follow, without
  // a response dial.
  ASSERT_EQ(chalk.ListProperties(&list), kResultSuccess);
  const int32_t want[5] = {kPressureProperty, kResponseDialProperty, kResetToolProperty, kPressureProperty,
                           kResetToolProperty};
  ASSERT_EQ(list.GetCount(), 5);
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(list[i]->name_id_, want[i]);
    // The entries are the caller's to delete once they have been listed.
    delete list[i];
  }
  crayon.SetProperty(kResponseDialProperty, 0.9f);
  crayon.SetProperty(kPressureProperty, 0.8f);
  EXPECT_FLOAT_EQ(crayon.GetProperty(kResponseDialProperty), 0.9f);
  crayon.ResetSettings();
  EXPECT_FLOAT_EQ(crayon.GetProperty(kResponseDialProperty), 0.5f);
  EXPECT_FLOAT_EQ(crayon.GetProperty(kPressureProperty), 0.5f);
  chalk.SetProperty(kPressureProperty, 0.3f);
  EXPECT_FLOAT_EQ(chalk.GetProperty(kPressureProperty), 0.3f);
  // 80 to 100 per cent of the size; pressure held to 0..1.
  chalk.SetSize(1.0f);
  // The 80 per cent applies to the 72.5 that varies, not to the fixed 2.5, so zero pressure gives
  // 60.5. A pressure of 1.224 counts as 1 and gives 75.
  EXPECT_FLOAT_EQ(chalk.GetHeadSize(0.0f), 2.5f + 72.5f * 0.8f);
  EXPECT_FLOAT_EQ(chalk.GetHeadSize(1.0f), 75.0f);
  EXPECT_FLOAT_EQ(chalk.GetHeadSize(1.224f), 75.0f);
  EXPECT_FLOAT_EQ(crayon.GetSpacing(16.0f), 3.6f);
}

class CrayonGolden : public tooltest::GoldenTest {};

// The chalk gets a scene of its own, while the crayon is drawn over finished oil so that it has
// paint to cross. Separate canvases keep the two results independent.
TEST_P(CrayonGolden, ChalkOnPaperAndCrayonOverOil) {
  {
    CChalkNew chalk;
    chalk.SetSize(0.2f);
    core_.core.paint_value = 0.6f;
    StrokeCanvas canvas(tooltest::SceneOptions());
    tooltest::PaintScene(&canvas, &chalk, &core_.core, &clock());
    tooltest::ExpectGolden(&canvas, 15490844320840626660ull, "chalk");
  }
  StrokeCanvas canvas(tooltest::SceneOptions());
  tooltest::PaintOilScene(&canvas, &core_.core, &clock());
  CCrayonNew crayon;
  crayon.SetSize(0.25f);
  // Set after the oil scene, which is handed the same core, so that the crayon draws with this
  // colour.
  core_.core.colour = 0xFF3060C0;
  ASSERT_EQ(tooltest::RunLater(&crayon, &canvas, tooltest::DragOverScene(0.8f), &clock()), kResultSuccess);
  tooltest::ExpectGolden(&canvas, 18052352333653760520ull, "crayon");
}

INSTANTIATE_TEST_SUITE_P(Lanes, CrayonGolden, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Plain" : "Active"; });

}  // namespace
