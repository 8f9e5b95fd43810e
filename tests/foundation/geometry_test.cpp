/*
 * Checks the integer and float points and rectangles, then two line helpers, against results
 * worked out by hand. The rectangle tests fix the rounding: centres go down, scaled sides go to
 * the nearest even number on a half. The line tests cover a crossing of two segments, run from a
 * table of named cases, and the x of an edge at a given y. Both line helpers report "no answer"
 * with the value kNoSegmentResult, which callers must compare against before they use a
 * coordinate.
 */
#include "foundation/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(GeometryTest, PointArithmetic) {
  EXPECT_EQ(CPoint(3, -4).Add(CPoint(1, 2)), CPoint(4, -2));
  EXPECT_EQ(CPoint(3, -4).Subtract(CPoint(1, 2)), CPoint(2, -6));
  EXPECT_EQ(CPoint(3, -4).Negate(), CPoint(-3, 4));
  EXPECT_EQ(CPointF(), CPointF(0, 0));
  EXPECT_EQ(CPointF(1, 2).Scale(1.5f), CPointF(1.5f, 3));
  EXPECT_EQ(CPointF(1, 2).Divide(4), CPointF(0.25f, 0.5f));
}

TEST(GeometryTest, CentreRoundsTowardMinusInfinity) {
  // The sum of the sides is -3 and its half -1.5, which becomes -2. Plain integer division would
  // cut it to -1 and pull centres toward zero.
  EXPECT_EQ(CRect(-3, -3, 0, 0).Centre(), CPoint(-2, -2));
  EXPECT_EQ(CRect(0, 0, 3, 5).Centre(), CPoint(1, 2));
  // Sides near the int32 limits must not overflow the sum.
  EXPECT_EQ(CRect(INT32_MAX - 2, INT32_MIN, INT32_MAX, INT32_MIN + 2).Centre(),
            CPoint(INT32_MAX - 1, INT32_MIN + 1));
}

TEST(GeometryTest, ScaleRoundsHalvesToEven) {
  EXPECT_EQ(CRect(1, 1, 3, 3).Scale(0.5f), CRect(0, 0, 2, 2));
  EXPECT_EQ(CRect(1, 3, 5, -1).Scale(2.5f), CRect(2, 8, 12, -2));
  EXPECT_EQ(CRect(3, 4, 7, 9).Scale(0.3f), CRect(1, 1, 2, 3));
}

TEST(GeometryTest, RectangleOperations) {
  const CRect a(0, 0, 10, 5);
  const CRect b(4, -2, 12, 3);
  EXPECT_EQ(a.Union(b), CRect(0, -2, 12, 5));
  EXPECT_EQ(a.Intersect(b), CRect(4, 0, 10, 3));
  EXPECT_EQ(a.AddPoint(CPoint(2, 3)), CRect(2, 3, 12, 8));
  EXPECT_EQ(a.SubtractPoint(CPoint(2, 3)), CRect(-2, -3, 8, 2));
  EXPECT_EQ(a.TopLeft(), CPoint(0, 0));
  EXPECT_EQ(a.BottomRight(), CPoint(10, 5));
  EXPECT_EQ(a.Width(), 10);
  EXPECT_EQ(a.Height(), 5);

  // The only promise for rectangles that do not meet is that right does not exceed left. Test for
  // that, not for equality with CRect().
  const CRect apart = a.Intersect(CRect(20, 20, 30, 30));
  EXPECT_LE(apart.right, apart.left);
  CRect r = a;
  r.SetEmpty();
  EXPECT_EQ(r, CRect());
}

TEST(GeometryTest, FloatRectangleCorners) {
  const CRectF r(1, 2, 5, 10);
  EXPECT_EQ(r.TopLeft(), CPointF(1, 2));
  EXPECT_EQ(r.TopRight(), CPointF(5, 2));
  EXPECT_EQ(r.BottomRight(), CPointF(5, 10));
  EXPECT_EQ(r.BottomLeft(), CPointF(1, 10));
  EXPECT_EQ(r.GetCentre(), CPointF(3, 6));
}

// The two zeros compare equal, so EXPECT_EQ could not tell which argument came back; the sign bit
// can.
TEST(GeometryTest, MinMaxFloatAnswerTheFirstOnATie) {
  EXPECT_EQ(MaxFloat(1, 2), 2);
  EXPECT_EQ(MinFloat(1, 2), 1);
  EXPECT_FALSE(std::signbit(MaxFloat(0.0f, -0.0f)));
  EXPECT_TRUE(std::signbit(MaxFloat(-0.0f, 0.0f)));
  EXPECT_TRUE(std::signbit(MinFloat(-0.0f, 0.0f)));
  EXPECT_FALSE(std::signbit(MinFloat(0.0f, -0.0f)));
}

// One segment runs from p1 to p2, the other from p3 to p4. The name becomes part of the test's
// name, so it must hold letters and digits only.
struct SegmentCase {
  const char* name;
  CPointF p1, p2, p3, p4;
  CPointF expected;
};

class IntersectSegmentsTest : public testing::TestWithParam<SegmentCase> {};

TEST_P(IntersectSegmentsTest, Crossing) {
  const SegmentCase& c = GetParam();
  const CPointF hit = IntersectSegments(c.p1, c.p2, c.p3, c.p4);
  EXPECT_FLOAT_EQ(hit.x, c.expected.x);
  EXPECT_FLOAT_EQ(hit.y, c.expected.y);
}

// A miss sets both coordinates to the marker value.
constexpr CPointF kMiss(kNoSegmentResult, kNoSegmentResult);

// Touching at an end counts as a crossing, but overlap along one line does not, as it has no
// single point. In the last case the lines would meet at (1, 1), but the second segment stops at x
// = 1.5, so testing the boxes alone is not enough.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntersectSegmentsTest,
    testing::Values(SegmentCase{"Cross", {0, 0}, {2, 2}, {0, 2}, {2, 0}, {1, 1}},
                    SegmentCase{"CrossReversed", {2, 2}, {0, 0}, {2, 0}, {0, 2}, {1, 1}},
                    SegmentCase{"CrossOffCentre", {0, 0}, {4, 2}, {1, 2}, {3, 0}, {2, 1}},
                    SegmentCase{"Parallel", {0, 0}, {1, 0}, {0, 1}, {1, 1}, kMiss},
                    SegmentCase{"TouchingEnds", {0, 0}, {1, 1}, {1, 1}, {2, 0}, {1, 1}},
                    SegmentCase{"EndOnInterior", {0, 0}, {2, 0}, {1, 0}, {1, 5}, {1, 0}},
                    SegmentCase{"CollinearOverlap", {0, 0}, {2, 0}, {1, 0}, {3, 0}, kMiss},
                    SegmentCase{"BoxesApart", {0, 0}, {1, 1}, {3, 0}, {4, 1}, kMiss},
                    SegmentCase{"BoxesOverlapLinesMiss", {0, 0}, {2, 2}, {2, 0}, {1.5f, 0.5f}, kMiss}),
    [](const testing::TestParamInfo<SegmentCase>& info) { return std::string(info.param.name); });

// Both ends of the edge count as part of it, and their order does not matter. For the edge to (10,
// 20), a y of 5 is a quarter of the way up, so x is 2.5. A level edge has no single x, even at its
// own height.
TEST(GeometryTest, EdgeXAtY) {
  const CPointF a(0, 0), b(10, 10);
  EXPECT_FLOAT_EQ(EdgeXAtY(a, b, 5), 5);
  EXPECT_FLOAT_EQ(EdgeXAtY(a, b, 10), 10);
  EXPECT_FLOAT_EQ(EdgeXAtY(b, a, 0), 0);
  EXPECT_FLOAT_EQ(EdgeXAtY(a, b, 11), kNoSegmentResult);
  EXPECT_FLOAT_EQ(EdgeXAtY(a, b, -0.5f), kNoSegmentResult);
  EXPECT_FLOAT_EQ(EdgeXAtY(CPointF(0, 0), CPointF(10, 20), 5), 2.5f);
  EXPECT_FLOAT_EQ(EdgeXAtY(CPointF(0, 3), CPointF(10, 3), 3), kNoSegmentResult);

  // The unclamped form follows the line beyond its ends: from (4, 0) to (2, 2) x drops by one for
  // each step of y, so y = -1 gives 5.
  EXPECT_FLOAT_EQ(EdgeXAtYUnclamped(a, b, 11), 11);
  EXPECT_FLOAT_EQ(EdgeXAtYUnclamped(CPointF(4, 0), CPointF(2, 2), -1), 5);
  EXPECT_FLOAT_EQ(EdgeXAtYUnclamped(CPointF(0, 3), CPointF(10, 3), 3), kNoSegmentResult);
}

}  // namespace
