// Head paint: pick-up along the head's edge, the smoothing across head samples and the lookups.

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "paint/cells/paint_cell_nav.h"
#include "stroke_harness.h"
#include "support/test_host.h"
#include "tools/dab_math.h"

namespace {

using harness::RecordingTool;

class HeadPaintTest : public lmtest::HeadlessTest {};

void SetCell(CPaintCellMap* map, int32_t x, int32_t y, const CPaintCell& value) {
  const CRect one(x, y, x + 1, y + 1);
  CPaintCellNav nav(map, &one);
  nav.BeginRow(0);
  nav.Write(value, true);
}

TEST_F(HeadPaintTest, PickUpCopiesBIntoAAndSkipsANarrowHead) {
  harness::StrokeCanvas canvas;
  RecordingTool tool;
  tool.picks_up = 1;
  tool.HeadB().paint[3].colour = 0xFF112233;
  tool.HeadB().left = CPointF(50, 50);
  tool.HeadB().right = CPointF(51.0f, 50);
  ASSERT_EQ(tool.PickUpPaint(canvas.surface.get()), kResultSuccess);
  EXPECT_EQ(tool.GetHeadA().paint[3].colour, 0xFF112233u);
  EXPECT_TRUE(tool.hooks.empty());
  EXPECT_TRUE(tool.hook_null.empty());
}

TEST_F(HeadPaintTest, OffCanvasAndLastRowSamplesGetNoCell) {
  harness::StrokeCanvas canvas;  // 200 x 200
  RecordingTool tool;
  // From off the left edge across, on the last row: every sample is off or on the last row.
  tool.HeadB().left = CPointF(-10, 199.5f);
  tool.HeadB().right = CPointF(110, 199.5f);
  ASSERT_EQ(tool.PickUpPaint(canvas.surface.get()), kResultSuccess);
  EXPECT_EQ(tool.hook_null.size(), 120u);
  // Across the last column.
  tool.hook_null.clear();
  tool.HeadB().left = CPointF(189, 100);
  tool.HeadB().right = CPointF(201, 100);
  ASSERT_EQ(tool.PickUpPaint(canvas.surface.get()), kResultSuccess);
  EXPECT_EQ(tool.hook_null.size(), 20u);  // samples at x >= 199 (the last column)
  EXPECT_EQ(tool.hooks.size(), 100u);
}

TEST_F(HeadPaintTest, SideFlagPutsTheLeftEdgePaintInEntry119) {
  harness::StrokeCanvas canvas;
  CPaintCellMap* map = canvas.layer->GetCellMap();
  for (int y = 99; y <= 101; ++y)
    for (int x = 19; x <= 21; ++x) SetCell(map, x, y, CPaintCell{0xFF00FF00, 40, 100, 3, 4});
  for (int32_t side = 0; side < 2; ++side) {
    RecordingTool tool;
    tool.SetSide(side);
    tool.HeadB().left = CPointF(20, 100);
    tool.HeadB().right = CPointF(140, 100);
    ASSERT_EQ(tool.PickUpPaint(canvas.surface.get()), kResultSuccess);
    ASSERT_EQ(tool.hooks.size(), 120u);
    EXPECT_EQ(tool.hooks[0].first, side ? 119 : 0);
    EXPECT_EQ(tool.hooks[0].second.colour, 0xFF00FF00u);
    EXPECT_EQ(tool.hooks[0].second.thickness, 40);
    // Further along the cells are empty; an empty corner took the painted one's colour.
    EXPECT_EQ(tool.hooks[5].second.colour >> 24, 0u);
  }
}

TEST_F(HeadPaintTest, PickUpInterpolatesBilinearly) {
  harness::StrokeCanvas canvas;
  CPaintCellMap* map = canvas.layer->GetCellMap();
  SetCell(map, 60, 60, CPaintCell{0xFF000000, 0, 0, 0, 0});
  SetCell(map, 61, 60, CPaintCell{0xFFFF0000, 256, 0, 200, 0});
  SetCell(map, 60, 61, CPaintCell{0xFF000000, 0, 0, 0, 0});
  SetCell(map, 61, 61, CPaintCell{0xFFFF0000, 256, 0, 200, 0});
  RecordingTool tool;
  tool.HeadB().left = CPointF(60.5f, 60.25f);
  tool.HeadB().right = CPointF(180.5f, 60.25f);
  ASSERT_EQ(tool.PickUpPaint(canvas.surface.get()), kResultSuccess);
  const CPaintCell& c = tool.hooks[0].second;
  EXPECT_EQ((c.colour >> 16) & 255, 127u);
  EXPECT_EQ(c.colour >> 24, 255u);
  EXPECT_EQ(c.thickness, 128);
  EXPECT_EQ(c.attr1, 100);
}

TEST_F(HeadPaintTest, SmoothingAnIsolatedEntryHalvesItsAlpha) {
  RecordingTool tool;
  CHeadPaint& p = tool.HeadB().paint[50];
  p = CHeadPaint{0xC8336699, 30, 1000, 40, 60};
  tool.SmoothPaintLoad();
  const CToolHead& b = tool.GetHeadB();
  EXPECT_EQ(b.paint[50].colour, 0x64336699u);
  EXPECT_EQ(b.paint[50].wetness, 1000);
  EXPECT_EQ(b.paint[50].thickness, 30);
  EXPECT_EQ(b.paint[50].attr1, 40u);
  // The neighbours take a quarter of its alpha, its colour, half its wetness and its attributes.
  EXPECT_EQ(b.paint[49].colour, 0x32336699u);
  EXPECT_EQ(b.paint[51].colour, 0x32336699u);
  EXPECT_EQ(b.paint[49].wetness, 500);
  EXPECT_EQ(b.paint[51].attr2, 60u);
  EXPECT_EQ(b.paint[49].thickness, 0);
  EXPECT_EQ(b.paint[48].colour, 0u);
}

TEST_F(HeadPaintTest, SampleProfileWideAndNarrowHeads) {
  RecordingTool tool;
  float (*profile)[2] = tool.Profile();
  for (int i = 0; i < 120; ++i) {
    profile[i][0] = static_cast<float>(i);
    profile[i][1] = static_cast<float>(2 * i);
  }
  float first = 0, second = 0;
  tool.SampleProfile(&first, &second, 0.5f, 240.0f);
  EXPECT_FLOAT_EQ(first, 59.0f);
  EXPECT_FLOAT_EQ(second, 118.0f);
  // 10 cells wide: n = 12, the window 53.5 .. 65.5: entries 54..64 whole, 53 and 65 by half.
  tool.SampleProfile(&first, &second, 0.5f, 10.0f);
  EXPECT_NEAR(first, (649.0f + 26.5f + 32.5f) / 12, 1e-4f);
  EXPECT_NEAR(second, 2 * (649.0f + 26.5f + 32.5f) / 12, 1e-4f);
  float table[120];
  for (int i = 0; i < 120; ++i) table[i] = i < 60 ? 1.0f : 0.0f;
  EXPECT_NEAR(tool.SampleTable(table, 0.5f, 10.0f), 6.5f / 12, 1e-4f);
  // A window wholly off the head (the pencil's tap asks at 0.4 - r) holds nothing, read in bounds.
  for (float position : {-0.31f, -3.0f, 1.4f, 5.0f}) {
    tool.SampleProfile(&first, &second, position, 10.0f);
    EXPECT_EQ(first, 0.0f) << position;
    EXPECT_EQ(second, 0.0f) << position;
    EXPECT_EQ(tool.SampleTable(table, position, 10.0f), 0.0f) << position;
  }
}

TEST_F(HeadPaintTest, SamplePaintMixesRecordsAAndB) {
  RecordingTool tool;
  for (int i = 0; i < 120; ++i) {
    tool.HeadA().paint[i] = CHeadPaint{0xFF0000FF, 100, 0, 0, 200};
    tool.HeadB().paint[i] = CHeadPaint{0xFFFF0000, 300, 0, 100, 0};
  }
  float (*profile)[2] = tool.Profile();
  for (int i = 0; i < 120; ++i) profile[i][0] = 0.5f;
  CPaintCell cell;
  float weight = 0;
  // Wide head (narrow-case interpolation): mix 1 is B, mix 0 is A.
  tool.SamplePaint(&cell, &weight, 1.0f, 0.5f, 240.0f);
  EXPECT_EQ(cell.colour, 0xFFFF0000u);
  EXPECT_FLOAT_EQ(weight, 0.5f);
  tool.SamplePaint(&cell, &weight, 0.0f, 0.5f, 240.0f);
  EXPECT_EQ(cell.colour, 0xFF0000FFu);
  EXPECT_EQ(cell.attr2, 200);
  // Narrow head (window): halfway between the two.
  tool.SamplePaint(&cell, &weight, 0.5f, 0.5f, 10.0f);
  EXPECT_EQ(cell.colour, 0xFF800080u);
  EXPECT_EQ(cell.thickness, 200);
  EXPECT_EQ(cell.attr1, 50);
  // Paint on B only: its colour, its alpha scaled by the mix.
  for (int i = 0; i < 120; ++i) tool.HeadA().paint[i] = CHeadPaint{};
  tool.SamplePaint(&cell, &weight, 0.5f, 0.5f, 10.0f);
  EXPECT_EQ(cell.colour & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(cell.colour >> 24, 128u);
  EXPECT_EQ(cell.wetness, 0);
}

TEST_F(HeadPaintTest, LookupsFromAStepsSumsMatchTheDirectLookupBitForBit) {
  // Uneven paint with empty entries and runs of them, so windows meet paint on one record, on
  // both and on neither; widths on either side of the window's threshold (120 / 1.7) and
  // positions off the head.
  RecordingTool tool;
  uint32_t state = 12345;
  auto next = [&state]() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (int i = 0; i < 120; ++i) {
    for (CToolHead* head : {&tool.HeadA(), &tool.HeadB()}) {
      const uint32_t alpha = (i / 7) % 3 == 0 ? 0 : next() % 256;
      head->paint[i] = CHeadPaint{alpha << 24 | (next() & 0xFFFFFF), static_cast<uint16_t>(next() % 65536), 0,
                                  next() % 256, next() % 256};
    }
    tool.Profile()[i][0] = static_cast<float>(next() % 1000) / 999.0f;
  }
  CHeadPaintSums a, b;
  a.Build(tool.GetHeadA().paint);
  b.Build(tool.GetHeadB().paint);
  EXPECT_TRUE(a.Matches(tool.GetHeadA().paint));
  EXPECT_FALSE(a.Matches(tool.GetHeadB().paint));
  int compared = 0;
  for (float width : {0.0f, 1.0f, 3.75f, 10.0f, 31.3f, 70.0f, 71.0f, 240.0f}) {
    for (float mix : {0.0f, 0.3f, 0.5f, 1.0f}) {
      for (int k = -30; k <= 150; ++k) {
        const float position = static_cast<float>(k) / 120.0f + 0.0013f;
        CPaintCell want, got;
        float want_weight = -1.0f, got_weight = -2.0f;
        tool.SamplePaint(&want, &want_weight, mix, position, width);
        SampleHeadPaint(tool.Profile(), a, b, &got, &got_weight, mix, position, width);
        const auto fields = [](const CPaintCell& c) {
          return std::make_tuple(c.colour, c.thickness, c.wetness, c.attr1, c.attr2);
        };
        ASSERT_EQ(fields(want), fields(got)) << width << " " << mix << " " << position;
        ASSERT_EQ(std::memcmp(&want_weight, &got_weight, sizeof want_weight), 0) << width << " " << position;
        compared += want.colour >> 24 ? 1 : 0;
      }
    }
  }
  EXPECT_GT(compared, 1000);
}

}  // namespace
