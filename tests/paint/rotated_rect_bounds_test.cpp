#include <gtest/gtest.h>

#include <cmath>

#include "paint/canvas/rotated_rect_bounds.h"

namespace {

TEST(RotatedRectBounds, QuarterTurnsAndNoTurn) {
  const CRect r(0, 0, 100, 50);
  EXPECT_EQ(GetRotatedRectBounds(r, 0.0f), r);
  const float half_pi = 1.5707964f;
  // A quarter turn stands the rectangle on end about the same centre (50, 25).
  EXPECT_EQ(GetRotatedRectBounds(r, half_pi), CRect(25, -25, 75, 75));
  EXPECT_EQ(GetRotatedRectBounds(r, -half_pi), GetRotatedRectBounds(r, 3.0f * half_pi));
  EXPECT_EQ(GetRotatedRectBounds(r, 2.0f * half_pi), r);
  // An eighth of a turn of a square: its diagonal, about 141 wide, around the centre.
  const CRect square(-50, -50, 50, 50);
  const CRect eighth = GetRotatedRectBounds(square, half_pi / 2.0f);
  EXPECT_NEAR(eighth.Width(), 141, 1);
  EXPECT_NEAR(eighth.left, -71, 1);
  // The centre always lies within.
  const CRect off(10, 10, 11, 11);
  const CRect bounds = GetRotatedRectBounds(off, 1.0f);
  EXPECT_LE(bounds.left, 10);
  EXPECT_GE(bounds.right, 10);
  EXPECT_EQ(GetRotatedRectBounds(r, std::nanf("")), r);
}

}  // namespace
