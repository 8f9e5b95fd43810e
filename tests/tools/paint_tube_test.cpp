// The paint tube: its profiles and along table, a wet rope thickest on its centre line with round
// ends, a tap's round blob, and its golden scene.

#include <gtest/gtest.h>

#include <cmath>

#include "stroke_harness.h"
#include "tool_probe.h"
#include "tools/paint_tube.h"

namespace {

using harness::CellAt;
using harness::StrokeCanvas;

class TubeTest : public tooltest::ToolStrokeTest {};

TEST_F(TubeTest, ProfilesRampAndAlongTable) {
  // n = round(a / 120 x a / 10), a the head at full pressure held to 110.
  const struct {
    float size;
    float head;
    int32_t n;
  } rows[] = {{1.0f, 75.0f, 5}, {2.0f, 146.0f, 10}, {0.05f, 7.55f, 0}, {0.3f, 25.3f, 1}};
  for (const auto& r : rows) {
    CTubeNew tube;
    tube.SetSize(r.size);
    EXPECT_NEAR(tube.GetHeadSize(1.0f), r.head, 1e-3f) << r.size;
    ASSERT_EQ(tube.RampSamples(), r.n) << r.size;
    const float* p = tube.GetProfile();
    for (int32_t i = 0; i < kHeadSamples; ++i) {
      const int32_t in = std::min(i, kHeadSamples - 1 - i);
      const float first = in < r.n ? static_cast<float>(in) / static_cast<float>(r.n) : 1.0f;
      EXPECT_FLOAT_EQ(p[2 * i], first) << r.size << " " << i;
      EXPECT_TRUE(std::isfinite(p[2 * i])) << i;
      EXPECT_FLOAT_EQ(p[2 * i + 1], std::sqrt(3600.0f - (i - 60.0f) * (i - 60.0f)) / 60.0f) << i;
    }
  }
  CTubeNew tube;
  EXPECT_FLOAT_EQ(tube.GetProfile()[2 * 60 + 1], 1.0f);
  EXPECT_NEAR(tube.tubeAlongProfile[0], 0.0f, 1e-6f);
  EXPECT_NEAR(tube.tubeAlongProfile[119], 0.0f, 1e-5f);
  EXPECT_NEAR(tube.tubeAlongProfile[59], 1.0f, 1e-3f);
  EXPECT_NEAR(tube.tubeAlongProfile[30], 0.5f - 0.5f * std::cos(6.2831855f * 30.0f / 119.0f), 1e-6f);
  // The head at full and no pressure: 100 and 40 per cent of the span.
  tube.SetSize(0.5f);
  EXPECT_FLOAT_EQ(tube.GetHeadSize(1.0f), 4.0f + 71.0f * 0.5f);
  EXPECT_FLOAT_EQ(tube.GetHeadSize(0.0f), 4.0f + 71.0f * 0.2f);
  EXPECT_FLOAT_EQ(tube.GetHeadSize(1.224f), tube.GetHeadSize(1.0f));
}

TEST_F(TubeTest, TheRopeIsWetOpaqueThickestOnItsCentreLineAndRoundedAtItsEnds) {
  StrokeCanvas canvas;
  CPaintCellMap* map = canvas.layer->GetCellMap();
  CTubeNew tube;
  tube.SetSize(0.4f);
  core_.core.colour = 0xFFD04020;
  ASSERT_EQ(Stroke(&tube, &canvas, 40, 100, 160, 100, 1.0f), kResultSuccess);
  const float r = 0.5f * tube.GetHeadSize(1.0f);
  // Across the rope in its middle: the relief falls away from the centre line.
  const CPaintCell centre = CellAt(map, 110, 100);
  EXPECT_EQ(centre.colour, 0xFFD04020u);
  EXPECT_EQ(centre.wetness, 65535);
  EXPECT_GT(centre.thickness, 500);
  int32_t last = centre.thickness;
  for (int32_t dy = 2; dy < static_cast<int32_t>(r) - 1; dy += 2) {
    const int32_t t = CellAt(map, 110, 100 + dy).thickness;
    EXPECT_LT(t, last) << dy;
    last = t;
  }
  // Beyond the last point the paint ends in a half disc: on the centre line it reaches further
  // than near the rope's side.
  auto reach = [&](int32_t y) {
    int32_t x = 160;
    while (x < 199 && (CellAt(map, x + 1, y).colour >> 24)) ++x;
    return x;
  };
  EXPECT_LT(reach(100 + static_cast<int32_t>(0.8f * r)), reach(100) - static_cast<int32_t>(0.25f * r));
}

TEST_F(TubeTest, TheRopeSwellsOverItsFirstHeadWidth) {
  // The relief ramps with the head centre's distance from where the stroke began.
  StrokeCanvas canvas;
  CPaintCellMap* map = canvas.layer->GetCellMap();
  CTubeNew tube;
  tube.SetSize(0.4f);
  ASSERT_EQ(Stroke(&tube, &canvas, 40, 100, 180, 100, 1.0f), kResultSuccess);
  const float w = tube.GetHeadSize(1.0f);
  const int32_t start = CellAt(map, 40 + static_cast<int32_t>(0.25f * w), 100).thickness;
  const int32_t later = CellAt(map, 40 + static_cast<int32_t>(2.0f * w), 100).thickness;
  EXPECT_GT(CellAt(map, 40 + static_cast<int32_t>(0.25f * w), 100).colour >> 24, 0u);
  EXPECT_LT(start * 2, later);
}

TEST_F(TubeTest, ATapLeavesARoundBlob) {
  StrokeCanvas canvas;
  CPaintCellMap* map = canvas.layer->GetCellMap();
  CTubeNew tube;
  tube.SetSize(0.4f);
  ASSERT_EQ(harness::RunStroke(&tube, &canvas, tooltest::Tap(100, 100, 1.0f), &clock()), kResultSuccess);
  const float r = 0.5f * tube.GetHeadSize(1.0f);
  int32_t inside = 0, missing = 0, outside = 0;
  for (int32_t y = 50; y < 150; ++y) {
    for (int32_t x = 50; x < 150; ++x) {
      const float d = std::hypot(x - 100.0f, y - 100.0f);
      const bool painted = CellAt(map, x, y).colour >> 24;
      if (d < r - 2.0f) {
        ++inside;
        missing += !painted;
      }
      outside += painted && d > r + 1.0f;
    }
  }
  EXPECT_GT(inside, 500);
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(outside, 0);
  // Highest in its middle.
  EXPECT_GT(CellAt(map, 100, 100).thickness, CellAt(map, 100, 100 + static_cast<int32_t>(0.7f * r)).thickness);
  EXPECT_GT(CellAt(map, 100, 100).thickness, CellAt(map, 100 + static_cast<int32_t>(0.7f * r), 100).thickness);
}

class TubeGolden : public tooltest::GoldenTest {};

TEST_P(TubeGolden, Scene) {
  CTubeNew tube;
  tube.SetSize(0.25f);
  StrokeCanvas canvas(tooltest::SceneOptions());
  tooltest::PaintScene(&canvas, &tube, &core_.core, &clock());
  tooltest::ExpectGolden(&canvas, 875387800619920268ull, "paint_tube");
}

INSTANTIATE_TEST_SUITE_P(Lanes, TubeGolden, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Plain" : "Active"; });

}  // namespace
