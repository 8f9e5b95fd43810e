// The paint roller: its reset, profile and reload, a coat that is even within its streaks, flat
// and wet, the pick-up at every step, and its golden scene over the oil's.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "paint/stroke_surface.h"
#include "stroke_harness.h"
#include "tool_probe.h"
#include "tools/dab_math.h"
#include "tools/linear_light_deposit.h"
#include "tools/paint_roller.h"

namespace {

using harness::CellAt;
using harness::StrokeCanvas;

class RollerTest : public tooltest::ToolStrokeTest {};

TEST_F(RollerTest, ResetLeavesAQuarterPressureLevelAutoCleanAndTheProfile) {
  CPaintRoller roller;
  roller.SetPressureLevel(0.9f);
  roller.paintLoad = 0.1f;
  roller.ResetSettings();
  EXPECT_FLOAT_EQ(roller.GetPressureLevel(), 0.25f);
  EXPECT_FLOAT_EQ(roller.paintLoad, 0.5f);
  EXPECT_FLOAT_EQ(roller.rollerField2, 0.5f);
  EXPECT_EQ(roller.GetAutoClean(), 1);
  roller.SetSize(0.4f);
  EXPECT_FLOAT_EQ(roller.rollerNoiseScale, 0.4f * 710.0f + 2840.0f);
  // The profile holds two floats for each of its samples, hence the indices 2i and 2i + 1 below.
  // The ramp rises by a fifth per sample and is mirrored at the far end, so samples 2 and 117 both
  // have b = 0.4.
  const float* p = roller.GetProfile();
  // b = 0 at the ends, 1 from the fifth sample in; c = 0.97 b.
  const struct {
    int32_t i;
    float b;
  } rows[] = {{0, 0.0f}, {2, 0.4f}, {5, 1.0f}, {60, 1.0f}, {115, 1.0f}, {117, 0.4f}, {119, 0.0f}};
  for (const auto& r : rows) {
    const float c = 0.97f * r.b;
    // At an end c is 0 and the pair is (0, 1). On the plateau c is 0.97, which gives 0.9312 /
    // 0.9706 = 0.9594 for the first value and about 0.060 for the second.
    EXPECT_FLOAT_EQ(p[2 * r.i], 0.96f * c / (1.0f - (1.0f - c) * 0.9795918565946335f)) << r.i;
    EXPECT_FLOAT_EQ(p[2 * r.i + 1], 1.0f - 0.94f * c / (1.0f - (1.0f - c) * 0.9898989996293674f)) << r.i;
  }
  EXPECT_NEAR(p[2 * 60], 0.9594f, 1e-3f);
}

TEST_F(RollerTest, TheReloadLaysAFifthOfThePaintOverWhatTheHeadCarries) {
  StrokeCanvas canvas;
  tooltest::ToolProbe<CPaintRoller> roller;
  roller.SetSize(0.5f);
  core_.core.colour = 0xFF2080E0;
  core_.core.paint_value = 0.6f;
  canvas.NewSurface();
  roller.ResetPaintLoad(canvas.surface.get());
  // R = round(0.5^2 x (9550 - 0.5 x 6685)).
  const int32_t load = RoundToInt(0.25f * (9550.0f - 0.5f * 6684.9998861551285f));
  std::set<int32_t> thickness;
  // 51 / 256 is about a fifth, which turns the opaque alpha of 255 into 50.
  const uint32_t fifth = ScaleAlpha(0xFF2080E0, 51);
  for (const CHeadPaint& e : roller.B().paint) {
    EXPECT_EQ(e.colour, fifth);
    EXPECT_EQ(e.wetness, load);
    EXPECT_EQ(e.attr1, 250u);
    // The paint value of 0.6 arrives as a byte: 0.6 x 255 = 153.
    EXPECT_EQ(e.attr2, 153u);
    EXPECT_LE(e.thickness, 3);
    thickness.insert(e.thickness);
  }
  // As nothing exceeds 3, four distinct values mean that 0, 1, 2 and 3 all occur among the
  // bristles.
  EXPECT_EQ(thickness.size(), 4u);
  // A second load of another colour is laid over the first.
  core_.core.colour = 0xFFE02020;
  roller.ResetPaintLoad(canvas.surface.get());
  const uint32_t red = ScaleAlpha(0xFFE02020, 51);
  EXPECT_EQ(roller.B().paint[7].colour, LinearLightMixHead(fifth, red, static_cast<int32_t>(red >> 24)));
  EXPECT_GT(roller.B().paint[7].colour >> 24, fifth >> 24);
}

TEST_F(RollerTest, TheCoatIsEvenWithinItsStreaksFlatAndWet) {
  StrokeCanvas canvas;
  CPaintCellMap* map = canvas.layer->GetCellMap();
  CPaintRoller roller;
  roller.SetSize(0.1f);  // 3 + 39.7 cells
  core_.core.colour = 0xFF3050C0;
  ASSERT_EQ(Stroke(&roller, &canvas, 30, 100, 170, 100, 0.7f), kResultSuccess);
  int32_t covered = 0;
  // The rows reach 15 cells to either side of the path, inside the half width of about 21, and the
  // columns keep 30 cells clear of both ends. Only the body of the coat is judged.
  for (int32_t y = 85; y <= 115; ++y) {
    int32_t lo = 255, hi = 0;
    for (int32_t x = 60; x <= 140; ++x) {
      const CPaintCell c = CellAt(map, x, y);
      const int32_t a = static_cast<int32_t>(c.colour >> 24);
      lo = std::min(lo, a);
      hi = std::max(hi, a);
      EXPECT_LE(c.thickness, 3) << x << "," << y;
      if (a) {
        ++covered;
        EXPECT_GT(c.wetness, 0) << x << "," << y;
      }
    }
    // Along the roll a row barely changes: the streaks run with it.
    EXPECT_LE(hi - lo, 6) << y;
    // Translucent: a fifth of the paint or so.
    EXPECT_LT(hi, 90) << y;
  }
  // All 31 rows by 81 columns must be painted: a single bare cell inside the coat fails this.
  EXPECT_EQ(covered, 31 * 81);
}

// Counts the pick-ups and the steps laid.
class CountingRoller : public CPaintRoller {
 public:
  // Both overrides count and then pass the call on, so the roller under test paints just as it
  // would without them.
  gResult PickUpPaint(CStrokeSurface* surface) override {
    ++pickups;
    return CPaintRoller::PickUpPaint(surface);
  }
  gResult LayDabs(CStrokeSurface* surface, CRect* rect) override {
    ++steps;
    return CPaintRoller::LayDabs(surface, rect);
  }
  int32_t pickups = 0, steps = 0;
};

TEST_F(RollerTest, ThePickUpRunsAtEveryStep) {
  StrokeCanvas canvas;
  CountingRoller roller;
  roller.SetSize(0.1f);
  ASSERT_EQ(Stroke(&roller, &canvas, 30, 100, 170, 100, 0.7f), kResultSuccess);
  // Rules out a stroke with hardly any steps, for which the equality below would say little, or
  // nothing at 0 = 0.
  EXPECT_GT(roller.steps, 10);
  EXPECT_EQ(roller.pickups, roller.steps);
}

class RollerGolden : public tooltest::GoldenTest {};

// Runs once for each parameter value against the same expected hash, so both lanes have to produce
// an identical canvas. The oil scene is painted first, and the roller then crosses paint that is
// already there.
TEST_P(RollerGolden, SceneOverOil) {
  StrokeCanvas canvas(tooltest::SceneOptions());
  tooltest::PaintOilScene(&canvas, &core_.core, &clock());
  CPaintRoller roller;
  roller.SetSize(0.08f);
  core_.core.colour = 0xFFE0D040;
  ASSERT_EQ(tooltest::RunLater(&roller, &canvas, harness::LineScript(20, 140, 180, 60, 50, 16, 0.8f, 1), &clock()),
            kResultSuccess);
  tooltest::ExpectGolden(&canvas, 18322776483545070013ull, "paint_roller");
}

INSTANTIATE_TEST_SUITE_P(Lanes, RollerGolden, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Plain" : "Active"; });

}  // namespace
