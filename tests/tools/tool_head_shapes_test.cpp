// The spray ellipse and the pose's tilt and angle of the tool heads over the canvas.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/math_tables.h"
#include "paint/canvas/canvas_tool.h"
#include "tools/tool_head_shapes.h"

namespace {

// Checks the geometry of the tool heads against values worked out by hand and, for the spray
// bounds, against a scan of grid points. A spray ellipse is built from a radius, a tilt and the
// sine and cosine of its turn; its distance and bounds functions must agree on one outline. The
// pose tests cover the step from pen and stroke to tilt and angle, counted in whole turns, and
// HeadAngle's step from turns to radians.
constexpr float kPi = 3.14159265f;

class ToolHeadShapesTest : public ::testing::Test {
 protected:
  // TableSinCos reads this table, and the ellipse tests take their turn from it, so it is built
  // before each test.
  void SetUp() override { BuildSinCosTable(); }
};

TEST_F(ToolHeadShapesTest, TableSinCosFollowsTheFunctionsForAnyAngle) {
  // The list leaves the first turn on both sides; -20 lies more than three turns back, so one
  // added turn would not be enough.
  for (float a : {0.0f, 0.3f, kPi / 2, 2.0f, kPi, 5.9f, 6.2831f, -1.0f, 7.5f, -20.0f}) {
    const CSinCos sc = TableSinCos(a);
    EXPECT_NEAR(sc.sin, std::sin(a), 2e-4f) << a;
    EXPECT_NEAR(sc.cos, std::cos(a), 2e-4f) << a;
  }
  // Not a number reads the first pair rather than outside the table.
  const CSinCos bad = TableSinCos(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(bad.sin, 0.0f);
  EXPECT_FLOAT_EQ(bad.cos, 1.0f);
}

TEST_F(ToolHeadShapesTest, UprightSprayEllipseIsACircle) {
  // Tilt 1 means upright, where the turn of 0.7 must make no difference.
  const CSprayEllipse e{20.0f, 1.0f, TableSinCos(0.7f)};
  for (float a = 0.0f; a < 2 * kPi; a += 0.37f) {
    EXPECT_NEAR(SprayEllipseDistance(e, 20.0f * std::cos(a), 20.0f * std::sin(a)), 20.0f, 1e-3f) << a;
  }
  // The second argument widens the box on each side: 20 + 3.25 = 23.25.
  const CBoxF box = SprayEllipseBounds(e, 3.25f);
  EXPECT_NEAR(box.left, -23.25f, 1e-3f);
  EXPECT_NEAR(box.right, 23.25f, 1e-3f);
  EXPECT_NEAR(box.top, -23.25f, 1e-3f);
  EXPECT_NEAR(box.bottom, 23.25f, 1e-3f);
}

TEST_F(ToolHeadShapesTest, TiltedSprayEllipseIsPushedForwardAndNarrowedAcross) {
  // Turn 0: forward is +x, across is y.
  const CSprayEllipse e{20.0f, 0.5f, TableSinCos(0.0f)};
  // The centre moves 0.5 * 1.2 * 20 = 12 ahead, and the distance is measured from there.
  const float shift = 0.5f * 1.2f * 20.0f;
  EXPECT_NEAR(SprayEllipseDistance(e, shift, 0.0f), 0.0f, 1e-4f);
  // The distance is scaled so that the outline reads the radius. Across, it is reached at 20 /
  // 1.25 = 16; the next check finds it about 20.32 ahead of the centre, at x = 32.32.
  EXPECT_NEAR(SprayEllipseDistance(e, shift, 20.0f / 1.25f), 20.0f, 1e-3f);
  EXPECT_NEAR(SprayEllipseDistance(e, shift + 20.0f / std::sqrt(0.96875f), 0.0f), 20.0f, 1e-3f);
}

TEST_F(ToolHeadShapesTest, SprayBoundsHoldTheOutlineTightlyAtEveryTurn) {
  for (float tilt : {0.0f, 0.5f, 0.8f}) {
    for (float turn : {0.0f, 0.6f, 2.1f, 4.0f}) {
      const CSprayEllipse e{30.0f, tilt, TableSinCos(turn)};
      const CBoxF box = SprayEllipseBounds(e, 0.0f);
      // The box starts inside out, so the first point found inside the ellipse sets all four
      // sides.
      CBoxF seen{1e9f, 1e9f, -1e9f, -1e9f};
      for (float y = -80.0f; y <= 80.0f; y += 0.25f) {
        for (float x = -80.0f; x <= 80.0f; x += 0.25f) {
          if (SprayEllipseDistance(e, x, y) > 30.0f) continue;
          seen = {std::min(seen.left, x), std::min(seen.top, y), std::max(seen.right, x), std::max(seen.bottom, y)};
        }
      }
      // No point inside may lie beyond the box, or paint at the rim would be cut off.
      EXPECT_LE(box.left, seen.left) << tilt << " " << turn;
      EXPECT_GE(box.right, seen.right) << tilt << " " << turn;
      EXPECT_LE(box.top, seen.top) << tilt << " " << turn;
      EXPECT_GE(box.bottom, seen.bottom) << tilt << " " << turn;
      // The box may not be loose either; half a unit, two grid steps, allows for an extreme that
      // falls between grid points.
      EXPECT_NEAR(box.left, seen.left, 0.5f);
      EXPECT_NEAR(box.right, seen.right, 0.5f);
      EXPECT_NEAR(box.top, seen.top, 0.5f);
      EXPECT_NEAR(box.bottom, seen.bottom, 0.5f);
    }
  }
}

TEST_F(ToolHeadShapesTest, PoseTurnRules) {
  struct Case {
    const char* what;
    // In order: tool, pen angle, pen tilt, painting flag, stroke direction x and y, spray, side.
    CHeadTurnInput in;
    // The expected result. At spray 0 the side turns the airbrush a quarter from the stroke's
    // angle: for a stroke to the left, 0.25 becomes 0.5 with side 0 and 0 with side 1.
    float tilt, angle;
  };
  // Stroke direction (0, 1) reads 0.25 + 0.75 = 1, a whole turn; (-1, 0) reads 0.5 + 0.75 - 1 = 0.25.
  const Case cases[] = {
      {"tilted pen keeps its own angle", {kToolPen, 0.3f, 0.5f, 1, 0.0f, 1.0f, 0.0f, 0}, 0.5f, 0.3f},
      {"upright pen follows the stroke", {kToolPen, 0.3f, 0.97f, 0, 0.0f, 1.0f, 0.0f, 0}, 0.97f, 1.0f},
      {"upright pen, stroke to the left", {kToolPen, 0.3f, 1.0f, 0, -1.0f, 0.0f, 0.0f, 0}, 1.0f, 0.25f},
      {"stroke to the right", {kToolPen, 0.3f, 1.0f, 0, 1.0f, 0.0f, 0.0f, 0}, 1.0f, 0.75f},
      {"tilt exactly 0.95 keeps the pen angle", {kToolPen, 0.3f, 0.95f, 0, 1.0f, 0.0f, 0.0f, 0}, 0.95f, 0.3f},
      {"oil painting stands upright", {kToolOilPaint, 0.3f, 0.4f, 1, 0.0f, 1.0f, 0.0f, 0}, 1.0f, 1.0f},
      {"oil at rest keeps the tilt", {kToolOilPaint, 0.3f, 0.4f, 0, 0.0f, 1.0f, 0.0f, 0}, 0.4f, 0.3f},
      {"knife painting", {kToolPaletteKnife, 0.3f, 0.4f, 1, -1.0f, 0.0f, 0.0f, 0}, 1.0f, 0.25f},
      {"roller painting", {kToolRoller, 0.3f, 0.4f, 1, -1.0f, 0.0f, 0.0f, 0}, 1.0f, 0.25f},
      {"crayon does not stand up", {kToolCrayon, 0.3f, 0.4f, 1, -1.0f, 0.0f, 0.0f, 0}, 0.4f, 0.3f},
      {"airbrush, spray 0, side 0", {kToolAirbrush, 0.3f, 1.0f, 1, -1.0f, 0.0f, 0.0f, 0}, 1.0f, 0.5f},
      {"airbrush, spray 0, side 1", {kToolAirbrush, 0.3f, 1.0f, 1, -1.0f, 0.0f, 0.0f, 1}, 1.0f, 0.0f},
      {"glitter, spray tilts it", {kToolGlitter, 0.3f, 1.0f, 1, -1.0f, 0.0f, 0.8f, 0}, 0.5f, 0.25f},
      {"airbrush, spray above the tilt", {kToolAirbrush, 0.3f, 0.2f, 1, -1.0f, 0.0f, 0.8f, 0}, 0.2f, 0.3f},
  };
  for (const Case& c : cases) {
    const CHeadTurn turn = PoseHeadTurn(c.in);
    EXPECT_NEAR(turn.tilt, c.tilt, 1e-5f) << c.what;
    EXPECT_NEAR(turn.angle, c.angle, 1e-5f) << c.what;
  }
}

// The values fit half a turn less both inputs, wrapped into one turn: 0.75 and 0 give pi - 1.5 pi,
// which wraps to 1.5 pi.
TEST_F(ToolHeadShapesTest, HeadAngleCountsAgainstThePenAndTheView) {
  EXPECT_NEAR(HeadAngle(0.0f, 0.0f), kPi, 1e-5f);
  EXPECT_NEAR(HeadAngle(0.25f, 0.0f), kPi / 2, 1e-5f);
  EXPECT_NEAR(HeadAngle(0.25f, 0.25f), 0.0f, 1e-5f);
  EXPECT_NEAR(HeadAngle(0.75f, 0.0f), 1.5f * kPi, 1e-5f);
  for (float a : {0.0f, 0.1f, 0.5f, 0.99f}) {
    // Views of -2.3 and 7 turns need a full wrap rather than a single correction; a result of
    // exactly 2 pi is not allowed.
    for (float v : {-2.3f, 0.0f, 0.4f, 7.0f}) {
      const float h = HeadAngle(a, v);
      EXPECT_GE(h, 0.0f);
      EXPECT_LT(h, 2 * kPi);
    }
  }
}

}  // namespace
