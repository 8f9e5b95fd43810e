// The palette knife in its three modes through the stroke harness and dab by dab: an empty knife,
// dragging wet paint, scraping, the stored mode, and the smudge of its third mode.

#include <gtest/gtest.h>

#include "foundation/command_messages.h"
#include "foundation/files/mem_file.h"
#include "paint/cells/paint_cell_nav.h"
#include "stroke_harness.h"
#include "support/test_host.h"
#include "tool_probe.h"
#include "tools/palette_knife.h"
#include "tools/tool_properties.h"

namespace {

using harness::CellAt;
using harness::FillCells;
using harness::RunStroke;
using harness::StrokeCanvas;

using KnifeProbe = tooltest::ToolProbe<CPaletteKnifeNew>;

class KnifeTest : public tooltest::ToolStrokeTest {};

uint32_t Alpha(uint32_t c) { return c >> 24; }

CPaletteKnifeNew* Knife(CPaletteKnifeNew* knife, int32_t mode) {
  knife->SetProperty(kKnifeModeProperty, static_cast<float>(mode));
  knife->SetSize(0.2f);
  return knife;
}

TEST_F(KnifeTest, AnEmptyKnifeOverPaperLaysNothingInAnyMode) {
  for (int32_t mode : {0, 1, 2}) {
    StrokeCanvas canvas;
    const uint64_t blank = harness::HashPlanes(canvas.layer->GetCellMap());
    CPaletteKnifeNew knife;
    ASSERT_EQ(Stroke(Knife(&knife, mode), &canvas, 30, 100, 170, 120), kResultSuccess);
    EXPECT_EQ(harness::HashPlanes(canvas.layer->GetCellMap()), blank) << "mode " << mode;
    for (const CHeadPaint& p : knife.GetHeadB().paint) ASSERT_EQ(Alpha(p.colour), 0u) << "mode " << mode;
  }
}

TEST_F(KnifeTest, ADragOverWetPaintLaysTheCarriedPaintOnOpaque) {
  StrokeCanvas canvas;
  CPaintCellMap* map = canvas.layer->GetCellMap();
  FillCells(map, CRect(40, 70, 80, 130), CPaintCell{0xFFFF0000, 300, 65535, 250, 0});
  CPaletteKnifeNew knife;
  ASSERT_EQ(Stroke(Knife(&knife, 0), &canvas, 50, 100, 170, 100), kResultSuccess);
  // Beyond the block: the carried red, wet, with relief, opaque where the head's edge ramp is full.
  int32_t painted = 0, opaque = 0;
  for (int32_t x = 90; x < 150; ++x) {
    for (int32_t y = 85; y < 116; ++y) {
      const CPaintCell c = CellAt(map, x, y);
      if (!Alpha(c.colour)) continue;
      ++painted;
      EXPECT_EQ(c.colour & 0xFFFFFF, 0xFF0000u);
      EXPECT_EQ(c.wetness, 65535);
      EXPECT_GT(c.thickness, 0);
    }
    opaque += Alpha(CellAt(map, x, 100).colour) >= 250;
  }
  EXPECT_GT(painted, 60 * 24);
  EXPECT_GT(opaque, 60 * 9 / 10);
  for (const CHeadPaint& p : knife.GetHeadB().paint) EXPECT_EQ(p.colour, 0xFFFF0000u);
}

TEST_F(KnifeTest, ScrapingLowersWetReliefMoreUnderPressureButNeverBelow5AndSparesDryCells) {
  KnifeProbe knife;
  knife.SetKind(CToolBase::kStepOrdinary);
  knife.Load(CHeadPaint{0xFF808080, 0, 0, 250, 0}, 0, 0);  // no paint amount: no growth after
  struct Row {
    float pressure;
    uint16_t thickness, wetness;
    bool lower;  // false: unchanged
  } rows[] = {{0.3f, 1000, 65535, true}, {1.0f, 1000, 65535, true}, {1.0f, 1000, 0, false},
              {1.0f, 6, 65535, true},    {1.0f, 5, 65535, false},   {1.0f, 3, 65535, false}};
  int32_t scraped[2] = {0, 0};
  for (const Row& r : rows) {
    knife.A().sample.pressure = knife.B().sample.pressure = r.pressure;
    CPaintCell cell{0xFF808080, r.thickness, r.wetness, 250, 0};
    for (int i = 0; i < 50; ++i) ASSERT_EQ(knife.ApplyDab(&cell, 0, CPointF(0.5f, 0.5f), 30.0f, 256), kResultSuccess);
    if (r.lower) {
      EXPECT_LT(cell.thickness, r.thickness) << r.pressure << " " << r.thickness;
      EXPECT_GE(cell.thickness, 5) << r.pressure << " " << r.thickness;
    } else {
      EXPECT_EQ(cell.thickness, r.thickness) << r.pressure << " " << r.thickness << " " << r.wetness;
    }
    if (r.thickness == 1000 && r.wetness) {
      CPaintCell once{0xFF808080, r.thickness, r.wetness, 250, 0};
      ASSERT_EQ(knife.ApplyDab(&once, 0, CPointF(0.5f, 0.5f), 30.0f, 256), kResultSuccess);
      scraped[r.pressure == 1.0f] = 1000 - once.thickness;
    }
  }
  EXPECT_GT(scraped[1], scraped[0]);
  EXPECT_GT(scraped[0], 0);
}

TEST_F(KnifeTest, TheStoredModeAndItsProfiles) {
  // A stored -3 reads as 1; 2 is taken from settings and from the pane; 7 is kept but acts as 0.
  auto read_back = [](int32_t stored) {
    CPaletteKnifeNew writer;
    writer.knifeMode = stored;
    gCMemFile file;
    EXPECT_EQ(writer.WriteSettings(&file), kResultSuccess);
    file.Seek(0);
    CPaletteKnifeNew reader;
    EXPECT_EQ(reader.ReadSettings(&file), kResultSuccess);
    return reader.knifeMode;
  };
  EXPECT_EQ(read_back(-3), 1);
  EXPECT_EQ(read_back(2), 2);
  EXPECT_EQ(read_back(0), 0);

  CPaletteKnifeNew straight, odd, smudge;
  ASSERT_EQ(odd.SetProperty(kKnifeModeProperty, 6.6f), kResultSuccess);
  EXPECT_EQ(odd.knifeMode, 7);
  EXPECT_FLOAT_EQ(odd.GetProperty(kKnifeModeProperty), 7.0f);
  for (int32_t i = 0; i < 240; ++i) EXPECT_EQ(odd.GetProfile()[i], straight.GetProfile()[i]);
  EXPECT_EQ(odd.GetMinSize(), 4.0f);
  EXPECT_EQ(odd.GetSpacing(50.0f), 3.0f);
  smudge.SetProperty(kKnifeModeProperty, 2.0f);
  EXPECT_EQ(smudge.GetMinSize(), 3.0f);
  EXPECT_EQ(smudge.GetMaxSize(), 150.0f);
  EXPECT_EQ(smudge.GetSpacing(50.0f), 4.0f);
  EXPECT_EQ(smudge.StepsFinely(), 1);
  EXPECT_EQ(smudge.PicksUpPaint(), 0);
  EXPECT_EQ(smudge.GetTapAspect(), 1.0f);
  EXPECT_EQ(straight.GetTapAspect(), 0.1f);
  EXPECT_EQ(straight.GetDirectionInertia(), 5.0f);

  // The one-sided profile rises across the head; the straight one is symmetric.
  CPaletteKnifeNew one;
  one.SetProperty(kKnifeModeProperty, 1.0f);
  EXPECT_LT(one.GetProfile()[2 * 10], one.GetProfile()[2 * 110]);
  EXPECT_FLOAT_EQ(straight.GetProfile()[2 * 10], straight.GetProfile()[2 * 109]);

  // Pressure, the mode selector with its three images, the reset button.
  CToolPropertyList list;
  ASSERT_EQ(straight.HandleMessage(MsgGetToolControls, nullptr, PointerToMessageData(&list), 0), kResultSuccess);
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list[0]->name_id_, kPressureProperty);
  EXPECT_EQ(list[1]->name_id_, kKnifeModeProperty);
  EXPECT_EQ(list[1]->kind_, CToolProperty::kImageSelector);
  EXPECT_EQ(list[1]->count_, 3);
  EXPECT_EQ(list[1]->first_id_, 50130);
  EXPECT_EQ(list[1]->last_id_, 50135);
  EXPECT_EQ(list[2]->kind_, CToolProperty::kButton);
  for (int32_t i = 0; i < list.GetCount(); ++i) delete list[i];

  smudge.SetPressureLevel(0.9f);
  ASSERT_EQ(smudge.HandleMessage(MsgResetTool, nullptr, 0, 1), kResultSuccess);
  EXPECT_EQ(smudge.knifeMode, 0);
  EXPECT_FLOAT_EQ(smudge.GetPressureLevel(), 0.5f);
}

// ---- The smudge (mode 2) ----

// A block of wet red between x 90 and 110, rows 80 to 120, smudged along y = 100 from x0 to x1.
// Where paint appears outside the block, and whether the block kept its wetness.
struct SmudgeResult {
  int32_t left = 1000, right = -1000, top = 1000, bottom = -1000;  // painted cells outside the block
  bool wetness_kept = true;
};

SmudgeResult Smudge(float x0, float x1, host::ManualClock* clock) {
  StrokeCanvas canvas;
  CPaintCellMap* map = canvas.layer->GetCellMap();
  const CRect block(90, 80, 110, 120);
  FillCells(map, block, CPaintCell{0xFFFF0000, 200, 65535, 250, 40});
  CPaletteKnifeNew knife;
  EXPECT_EQ(RunStroke(Knife(&knife, 2), &canvas, harness::LineScript(x0, 100, x1, 100, 40, 20, 0.8f, 1), clock),
            kResultSuccess);
  SmudgeResult r;
  for (int32_t y = 0; y < 200; ++y) {
    for (int32_t x = 0; x < 200; ++x) {
      const CPaintCell c = CellAt(map, x, y);
      const bool inside = x >= block.left && x < block.right && y >= block.top && y < block.bottom;
      if (inside) {
        r.wetness_kept = r.wetness_kept && c.wetness == 65535;
        continue;
      }
      r.wetness_kept = r.wetness_kept && c.wetness == 0;
      if (!Alpha(c.colour)) continue;
      r.left = std::min(r.left, x);
      r.right = std::max(r.right, x);
      r.top = std::min(r.top, y);
      r.bottom = std::max(r.bottom, y);
    }
  }
  return r;
}

TEST_F(KnifeTest, SmudgeDragsPaintForwardAlongTheStrokeOnly) {
  const SmudgeResult right = Smudge(60, 150, &clock());
  EXPECT_GE(right.left, 110);  // nothing behind the block
  EXPECT_GT(right.right, 114);
  EXPECT_GE(right.top, 79);  // nor above or below it
  EXPECT_LE(right.bottom, 120);
  EXPECT_TRUE(right.wetness_kept);

  clock().SetMs(10000);
  const SmudgeResult left = Smudge(150, 60, &clock());
  EXPECT_LE(left.right, 89);
  EXPECT_LT(left.left, 85);
  EXPECT_TRUE(left.wetness_kept);
}

TEST_F(KnifeTest, SmudgeTakesAtMostHalfOfThePaintBehindAndNothingWhereNothingLay) {
  KnifeProbe knife;
  knife.SetProperty(kKnifeModeProperty, 2.0f);
  StrokeCanvas canvas;
  CPaintCellMap* map = canvas.layer->GetCellMap();
  FillCells(map, CRect(0, 0, 20, 40), CPaintCell{0xFF0000FF, 400, 65535, 200, 100});
  // The head moves 10 cells right, from x 15 to x 25, rows 10 to 30, at full pressure.
  knife.A().sample.pressure = knife.B().sample.pressure = 1.0f;
  knife.A().left = CPointF(15, 10);
  knife.A().right = CPointF(15, 30);
  knife.B().left = CPointF(25, 10);
  knife.B().right = CPointF(25, 30);
  knife.B().sample.x = 25;
  knife.B().sample.y = 20;
  knife.SetKind(CToolBase::kStepOrdinary);
  CRect rect;
  ASSERT_EQ(knife.LayDabs(canvas.surface.get(), &rect), kResultSuccess);
  // Cells 10 behind lay blue: they took half of it at most; cells with bare paper behind did not
  // change, and neither did the blue the head read from.
  const CPaintCell took = CellAt(map, 22, 20);
  EXPECT_GT(Alpha(took.colour), 0u);
  EXPECT_LE(Alpha(took.colour), 128u);
  EXPECT_EQ(took.colour & 0xFFFFFF, 0x0000FFu);
  EXPECT_LE(took.thickness, 200);
  EXPECT_EQ(took.wetness, 0);
  EXPECT_EQ(Alpha(CellAt(map, 31, 20).colour), 0u);
  EXPECT_EQ(CellAt(map, 17, 20), (CPaintCell{0xFF0000FF, 400, 65535, 200, 100}));
}

}  // namespace
