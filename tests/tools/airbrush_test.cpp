// The airbrush through the stroke harness and dab by dab: its head size and fade, a spot that adds
// no relief and stays inside the spray ellipse, the resting pen, the tilt, and its golden scene.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "paint/compose/linear_light.h"
#include "stroke_harness.h"
#include "tool_probe.h"
#include "tools/airbrush.h"
#include "tools/dab_math.h"
#include "tools/linear_light_deposit.h"
#include "tools/tool_head_shapes.h"

namespace {

using harness::CellAt;
using harness::FillCells;
using harness::StrokeCanvas;
using tooltest::At;

class AirbrushTest : public tooltest::ToolStrokeTest {};

// Follows one probe through three settings. At size 0.5 the head is 1 + 149 x 0.5 = 75.5 whatever
// pressure is passed, and each visible head is remembered in lastHeadSize.
TEST_F(AirbrushTest, HeadSizeIgnoresPressureAndFadesOverTheTravel) {
  tooltest::ToolProbe<CAirBrushNew> air;
  air.SetSize(0.5f);
  EXPECT_FLOAT_EQ(air.GetHeadSize(0.0f), 1.0f + 149.0f * 0.5f);
  EXPECT_FLOAT_EQ(air.GetHeadSize(3.0f), 1.0f + 149.0f * 0.5f);
  EXPECT_FLOAT_EQ(air.lastHeadSize, 75.5f);
  // The formula gives 1 + 149 x 0.01 = 2.49 here, so the lower limit of 3 decides the result.
  air.SetSize(0.01f);
  EXPECT_FLOAT_EQ(air.GetHeadSize(1.0f), 3.0f);  // at least 3
  air.SetSize(0.5f);
  air.sprayFade = 0.5f;
  // c = travel / ((0.5 + 0.015) x 0.5 x 4000).
  const struct {
    // With both settings at 0.5 the divisor is 1030. A travel of 515 gives c = 0.5 and a head of 1
    // + 74.5 x 0.5 = 38.25. From 1030 on the head is 0, not the 1 that the formula's constant
    // would leave.
    float travel, want;
  } rows[] = {{0.0f, 75.5f}, {515.0f, 1.0f + 149.0f * 0.5f * 0.5f}, {1030.0f, 0.0f}, {5000.0f, 0.0f}};
  for (const auto& r : rows) {
    air.SetHeadTravel(r.travel);
    EXPECT_NEAR(air.GetHeadSize(0.5f), r.want, 1e-3f) << r.travel;
  }
  // A head faded to nothing leaves the last size it had.
  EXPECT_NEAR(air.lastHeadSize, 38.25f, 1e-3f);
}

// The spot of a tap at (100, 100): every changed cell within the ellipse grown by a cell, and the
// centroid of the change weighted by alpha.
struct Spot {
  int32_t changed = 0;
  int32_t outside = 0;
  double cx = 0, cy = 0;
};

// Scans a 200 by 200 area and averages the cell positions weighted by alpha, so dense cells pull
// the centre more than faint ones. The canvas must start empty, because any cell with alpha counts
// as changed.
Spot MeasureSpot(StrokeCanvas* canvas, const CSprayEllipse& e) {
  Spot spot;
  double weight = 0;
  for (int32_t y = 0; y < 200; ++y) {
    for (int32_t x = 0; x < 200; ++x) {
      const CPaintCell c = CellAt(canvas->layer->GetCellMap(), x, y);
      const uint32_t a = c.colour >> 24;
      if (!a) continue;
      ++spot.changed;
      // The distance function takes offsets from the tap, hence the 100 subtracted from both
      // coordinates. The extra cell of radius allows for cells that the edge only partly covers.
      if (SprayEllipseDistance(e, static_cast<float>(x) - 100.0f, static_cast<float>(y) - 100.0f) > e.radius + 1.0f)
        ++spot.outside;
      spot.cx += a * x;
      spot.cy += a * y;
      weight += a;
    }
  }
  // An untouched canvas has no weight to divide by and leaves the centre at (0, 0).
  if (weight > 0) {
    spot.cx /= weight;
    spot.cy /= weight;
  }
  return spot;
}

// Compares the tool's real output with the ellipse computed from the same pose, so the painted
// spot and the drawn head outline cannot drift apart unnoticed.
TEST_F(AirbrushTest, AnUprightPenSpraysARoundSpotAndATiltedOneAnEllipsePushedForward) {
  for (float tilt : {1.0f, 0.5f}) {
    StrokeCanvas canvas;
    CAirBrushNew air;
    air.SetSize(0.2f);
    const float angle = 0.125f;
    // Two samples at the same point make a tap without movement, so the spot's shape comes from
    // the pose alone.
    ASSERT_EQ(harness::RunStroke(&air, &canvas, {At(1000, 100, 100, 1.0f, tilt, angle), At(1010, 100, 100, 1.0f, tilt, angle)},
                                 &clock()),
              kResultSuccess);
    // The overlay's ellipse for the same pose (an upright pen is a circle whatever its turn).
    const CHeadTurn turn = PoseHeadTurn({kToolAirbrush, angle, tilt, 1, 0.0f, 0.0f, 0.0f, 0});
    const CSprayEllipse e{0.5f * air.GetHeadSize(1.0f), turn.tilt, TableSinCos(HeadAngle(turn.angle, 0.0f))};
    const Spot spot = MeasureSpot(&canvas, e);
    // This has to stop the test when it fails: with no changed cells the outside count would be
    // zero and the next check would pass without proving anything.
    ASSERT_GT(spot.changed, 300) << tilt;
    EXPECT_EQ(spot.outside, 0) << tilt;
    const float shift = SprayEllipseShift(e);
    // The centre is expected at the tap plus the ellipse's shift, resolved along its turn by
    // cosine and sine, within one cell on each axis.
    EXPECT_NEAR(spot.cx, 100.0 + e.turn.cos * shift, 1.0) << tilt;
    EXPECT_NEAR(spot.cy, 100.0 + e.turn.sin * shift, 1.0) << tilt;
    if (tilt < 1.0f) {
      EXPECT_GT(shift, 5.0f);
    }
  }
}

// Every cell starts with the same non-zero thickness and wetness, so a change in either direction
// shows, both under the spray and far from it.
TEST_F(AirbrushTest, TheSprayAddsNoReliefAndLeavesWetnessAndFarCellsAlone) {
  StrokeCanvas canvas;
  CPaintCellMap* map = canvas.layer->GetCellMap();
  FillCells(map, CRect(0, 0, 200, 200), CPaintCell{0xFF808080, 700, 3000, 10, 20});
  core_.core.colour = 0xFF2040C0;
  CAirBrushNew air;
  air.SetSize(0.1f);
  ASSERT_EQ(Stroke(&air, &canvas, 40, 100, 160, 100, 0.8f), kResultSuccess);
  const float r = 0.5f * air.GetHeadSize(1.0f);
  int32_t tinted = 0;
  for (int32_t y = 0; y < 200; ++y) {
    for (int32_t x = 0; x < 200; ++x) {
      const CPaintCell c = CellAt(map, x, y);
      EXPECT_EQ(c.thickness, 700);
      EXPECT_EQ(c.wetness, 3000);
      if (c.colour == 0xFF808080u) continue;
      ++tinted;
      // Horizontal distance to the stroke from x = 40 to 160, zero alongside it, so the hypotenuse
      // below is the distance to the nearest point of the line. For (170, 103) dx is 10 and the
      // distance about 10.4.
      const float dx = x < 40 ? 40.0f - x : x > 160 ? x - 160.0f : 0.0f;
      EXPECT_LE(std::hypot(dx, y - 100.0f), r + 1.5f) << x << "," << y;
    }
  }
  // Guards the loop above, whose distance check is skipped for cells that are still grey.
  EXPECT_GT(tinted, 1000);
  // Blue sprayed over grey: the centre line is bluer than the spot's edge.
  const uint32_t mid = CellAt(map, 100, 100).colour, rim = CellAt(map, 100, 100 + static_cast<int32_t>(r) - 2).colour;
  // The low byte is blue: it starts at 128 and the paint's is 192, so heavier spray gives a higher
  // value.
  EXPECT_GT(mid & 255u, rim & 255u);
}

// For each setting, runs two rests on fresh canvases that differ only in the last argument, 200
// against 600, and compares the alpha of the cell under the pen.
TEST_F(AirbrushTest, ARestingPenKeepsDarkeningUnlessTheSprayStopsAtRest) {
  for (int32_t stops = 0; stops < 2; ++stops) {
    uint32_t alpha[2] = {};
    for (int32_t i = 0; i < 2; ++i) {
      StrokeCanvas canvas;
      CAirBrushNew air;
      air.SetSize(0.1f);
      air.sprayStopsAtRest = stops;
      ASSERT_EQ(harness::RunStroke(&air, &canvas, tooltest::Rest(100, 100, 0.8f, 1000, i ? 600 : 200), &clock()),
                kResultSuccess);
      alpha[i] = CellAt(canvas.layer->GetCellMap(), 100, 100).colour >> 24;
    }
    // The first contact must leave paint even when the spray stops at rest; otherwise the equality
    // below could hold as 0 = 0.
    EXPECT_GT(alpha[0], 0u) << stops;
    if (stops) {
      EXPECT_EQ(alpha[1], alpha[0]);
    } else {
      // A margin of 20 alpha steps demands real build-up, not a rounding difference.
      EXPECT_GT(alpha[1], alpha[0] + 20);
    }
  }
}

// The queue count is taken after the stroke has ended, so a stroke end that emptied it would fail
// at once. The hover sample then has to become curve sample 0 without shrinking the queue.
TEST_F(AirbrushTest, TheStrokeEndAndTheHoverKeepTheQueue) {
  StrokeCanvas canvas;
  CAirBrushNew air;
  air.SetSize(0.1f);
  ASSERT_EQ(Stroke(&air, &canvas, 40, 100, 160, 100, 0.8f), kResultSuccess);
  const int32_t kept = air.GetQueue().GetCount();
  EXPECT_GT(kept, 0);
  // Hovering adds to the same queue and curve (other tools keep only the pose).
  CPenSample hover;
  hover.Set(170.0f, 100.0f, 0.0f, 1.0f, 0.0f, 1);
  ASSERT_EQ(air.TrackHover(1.0f, hover), kResultSuccess);
  EXPECT_FLOAT_EQ(air.GetCurveSample(0).x, 170.0f);
  EXPECT_GE(air.GetQueue().GetCount(), kept);
}

// Sets the step's colour and value directly, so that a run of dabs can be applied without a stroke
// to prepare them.
class AirProbe : public tooltest::ToolProbe<CAirBrushNew> {
 public:
  void SetPaint(uint32_t colour, int32_t value) {
    step_colour_ = colour;
    step_value_ = value;
  }
};

// The dab written out plainly from its rule, against runs of cells laid at once.
TEST_F(AirbrushTest, TheDabMatchesItsRuleOnRandomCellsAndDraws) {
  AirProbe air;
  AirProbe rule;
  uint32_t seed = 12345;
  // A small generator with a fixed seed, so the cases repeat from run to run. It drops the low 8
  // bits of its state and returns 24 bits.
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int32_t i = 0; i < 500; ++i) {
    // One draw fills only the colour bits, so a second one, shifted by 24, supplies the alpha
    // byte.
    const uint32_t paint = next() | (next() << 24);
    const int32_t value = static_cast<int32_t>(next() % 256);
    const float pa = static_cast<float>(next() % 101) / 100.0f, pb = static_cast<float>(next() % 101) / 100.0f;
    air.SetPaint(paint, value);
    air.A().sample.pressure = pa;
    air.B().sample.pressure = pb;
    air.SetRandom(next(), next());
    // Copies the words from the tested probe, so both generators start each run in the same state.
    rule.SetRandom(air.GetRandomLow(), air.GetRandomHigh());
    CPaintCell before[8], got[8];
    CDabRun run;
    run.count = 1 + static_cast<int32_t>(next() % 8);
    for (int32_t k = 0; k < run.count; ++k) {
      before[k] = got[k] = CPaintCell{0xFF000000u | next(), static_cast<uint16_t>(next()), static_cast<uint16_t>(next()),
                                      static_cast<uint8_t>(next()), static_cast<uint8_t>(next())};
      // Cells 0, 3 and 6 get alpha 0 but keep random colour bits, which covers empty cells whose
      // colour is not zero.
      if (k % 3 == 0) before[k].colour = got[k].colour = next() & 0x00FFFFFFu;  // empty paper
      run.cell[k] = &got[k];
      run.u[k] = static_cast<float>(next() % 1001) / 1000.0f;
      run.v[k] = static_cast<float>(next() % 1001) / 1000.0f;
      run.coverage[k] = static_cast<int32_t>(next() % 257);
    }
    ASSERT_EQ(air.ApplyDabRun(run), kResultSuccess);
    for (int32_t k = 0; k < run.count; ++k) {
      // The rule: a draw per cell; the weight by the normalised squared distance; the strength.
      const uint32_t r = rule.Draw();
      const float s = run.u[k], t = run.v[k];
      const float x = 2 * s - 1, y = 2 * t - 1;
      const float d2 = (x * x + y * y) * 10000.0f;
      // The squared distance from the head's centre is scaled to 10000 at the rim: u = 0.75, v =
      // 0.5 gives x = 0.5 and index 2500. The limit of 9999.5 keeps the rounded index at 9999 or
      // below.
      const float w = d2 < 9999.5f ? gFalloff[RoundToInt(d2)] : 0.0f;
      const float p = pa + s * (pb - pa);
      // The divisors normalise the largest draw term, 32768 + 65535 = 98303, and full coverage,
      // 256. With alpha 255, pressure 1 and weight 1, a draw of 65535 gives 255 x 0.24 = 61.2, so
      // strength 61; a draw of 0 gives about 20.
      const float scale = static_cast<float>(paint >> 24) * (0.24f / 98303.0f / 256.0f);
      const int32_t strength =
          RoundToInt(scale * p * w * static_cast<float>(32768u + r) * static_cast<float>(run.coverage[k]));
      CPaintCell want = before[k];
      // A strength that rounds to zero leaves the cell exactly as it was.
      if (strength > 0) LinearLightDeposit(&want, paint, std::min(strength, 255), 40, static_cast<uint32_t>(value));
      // The cells are packed: their fields are read out before they are compared.
      const uint32_t colour = got[k].colour, want_colour = want.colour;
      const int32_t a1 = got[k].attr1, a2 = got[k].attr2, w1 = want.attr1, w2 = want.attr2;
      const int32_t thickness = got[k].thickness, wetness = got[k].wetness;
      const int32_t was_thickness = before[k].thickness, was_wetness = before[k].wetness;
      EXPECT_EQ(colour, want_colour) << i << " " << k;
      EXPECT_EQ(a1, w1) << i << " " << k;
      EXPECT_EQ(a2, w2) << i << " " << k;
      EXPECT_EQ(thickness, was_thickness);
      EXPECT_EQ(wetness, was_wetness);
    }
    // Equal end states prove that the run drew once per cell, no more and no less.
    EXPECT_EQ(air.GetRandomLow(), rule.GetRandomLow());
    EXPECT_EQ(air.GetRandomHigh(), rule.GetRandomHigh());
  }
}

class AirbrushGolden : public tooltest::GoldenTest {};

TEST_P(AirbrushGolden, Scene) {
  CAirBrushNew air;
  air.SetSize(0.15f);
  StrokeCanvas canvas(tooltest::SceneOptions());
  tooltest::PaintScene(&canvas, &air, &core_.core, &clock());
  // Both parameter values are held to this one number, so the two lanes must paint the same
  // picture.
  tooltest::ExpectGolden(&canvas, 17966544197323040087ull, "airbrush");
}

INSTANTIATE_TEST_SUITE_P(Lanes, AirbrushGolden, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Plain" : "Active"; });

}  // namespace
