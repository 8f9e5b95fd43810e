/*
 * Checks a region kept as a list of non-overlapping rectangles together with their common bounds.
 * Small cases fix the exact pieces and their order when rectangles are added, cut, clipped or
 * moved. Others make allocation fail and check what state the region is left in. The last test
 * runs random sequences of operations on a region and on a plain bitmap, and compares the two
 * after each step.
 */
#include "widgets/region.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/failing_alloc_hooks.h"

namespace {

// Keeps the region's own order, so comparing the result with a literal list also tests the order
// of the pieces.
std::vector<CRect> Rects(const CRegion& region) {
  std::vector<CRect> rects;
  for (int32_t i = 0; i < region.GetRectCount(); ++i) rects.push_back(region.GetRect(i));
  return rects;
}

TEST(RectDifferenceTest, Pieces) {
  const CRect a(0, 0, 10, 10);
  struct Case {
    CRect b;
    std::vector<CRect> pieces;
  } const kCases[] = {
      {{3, 3, 6, 6}, {{0, 0, 10, 3}, {0, 6, 10, 10}, {0, 3, 3, 6}, {6, 3, 10, 6}}},
      {{5, -5, 20, 20}, {{0, 0, 5, 10}}},
      {{-1, -1, 11, 11}, {}},
      {{0, 0, 10, 10}, {}},
      {{10, 0, 20, 10}, {{0, 0, 10, 10}}},  // touching only
      {{-5, 4, 15, 20}, {{0, 0, 10, 4}}},
  };
  for (const Case& c : kCases) {
    // Four is the most a cut can leave: above, below, left and right, in that order. The strips
    // above and below take the full width, and the side pieces only the rows between them, so no
    // two pieces overlap.
    CRect pieces[4];
    const int32_t n = RectDifference(a, c.b, pieces);
    EXPECT_EQ(std::vector<CRect>(pieces, pieces + n), c.pieces) << c.b.left << "," << c.b.top;
  }
}

TEST(RegionTest, AddedRectanglesStayDisjoint) {
  CRegion region;
  EXPECT_TRUE(region.IsEmpty());
  ASSERT_EQ(region.AddRect({0, 0, 10, 10}), 0);
  ASSERT_EQ(region.AddRect({5, 5, 15, 15}), 0);
  // The old rectangle stays whole and the new one is cut: the part below it, rows 10 to 15, comes
  // first, then the part to its right, rows 5 to 10.
  EXPECT_EQ(Rects(region), (std::vector<CRect>{{0, 0, 10, 10}, {5, 10, 15, 15}, {10, 5, 15, 10}}));
  EXPECT_EQ(region.GetBounds(), CRect(0, 0, 15, 15));

  // Inside what is there, or empty: nothing changes.
  region.AddRect({1, 1, 10, 10});
  region.AddRect({0, 0, 0, 10});
  EXPECT_EQ(region.GetRectCount(), 3);

  // Covering the others replaces them.
  region.AddRect({-1, -1, 20, 20});
  EXPECT_EQ(Rects(region), (std::vector<CRect>{{-1, -1, 20, 20}}));
  EXPECT_EQ(region.GetBounds(), CRect(-1, -1, 20, 20));

  // Beside the others: appended as it is.
  region.AddRect({20, 0, 30, 5});
  EXPECT_EQ(region.GetRectCount(), 2);
  EXPECT_EQ(region.GetBounds(), CRect(-1, -1, 30, 20));
}

TEST(RegionTest, ARectangleAcrossSeveralIsCutAroundEach) {
  CRegion region;
  region.AddRect({0, 0, 4, 4});
  region.AddRect({6, 0, 10, 4});
  region.AddRect({-2, 1, 12, 3});
  // The new strip loses what both squares cover: its left end, the gap and its right end stay.
  std::vector<CRect> rects = Rects(region);
  ASSERT_EQ(rects.size(), 5u);
  int32_t area = 0;
  for (size_t i = 0; i < rects.size(); ++i) {
    area += rects[i].Width() * rects[i].Height();
    for (size_t k = i + 1; k < rects.size(); ++k) {
      const CRect common = rects[i].Intersect(rects[k]);
      // An empty intersection has no width or no height, so rectangles that merely touch pass.
      EXPECT_TRUE(common.Width() <= 0 || common.Height() <= 0) << i << " meets " << k;
    }
  }
  // The two squares have 16 pixels each, and the strip keeps three 2 by 2 pieces, 44 in all. With
  // the overlap check above, the sum shows that nothing was lost or counted twice.
  EXPECT_EQ(area, 16 + 16 + 2 * 2 + 2 * 2 + 2 * 2);
}

TEST(RegionTest, ClearEmptiesTheList) {
  CRegion region;
  region.AddRect({0, 0, 5, 5});
  region.AddRect({10, 10, 12, 12});
  region.Clear();
  EXPECT_TRUE(region.IsEmpty());
  EXPECT_EQ(region.GetRectCount(), 0);
  // The bounds must be reset along with the list, or they would still cover pixels that are gone.
  EXPECT_EQ(region.GetBounds(), CRect());
  region.AddRect({1, 1, 2, 2});
  EXPECT_EQ(Rects(region), (std::vector<CRect>{{1, 1, 2, 2}}));
}

TEST(RegionTest, OutOfMemoryKeepsItDisjoint) {
  CRegion region;
  region.AddRect({0, 0, 10, 10});
  // Created after the first AddRect, which needs working allocation, and in force until the end of
  // the test.
  FailingAllocHooks failing;
  EXPECT_EQ(region.AddRect({5, 5, 15, 15}), 5);
  std::vector<CRect> rects = Rects(region);
  // How many pieces got in before the failure is left open; those that did must not overlap the
  // first rectangle.
  for (size_t i = 1; i < rects.size(); ++i) {
    const CRect common = rects[0].Intersect(rects[i]);
    EXPECT_TRUE(common.Width() <= 0 || common.Height() <= 0);
  }
}

}  // namespace

namespace {

TEST(RegionTest, SubtractIntersectAndOffset) {
  CRegion region;
  region.AddRect({0, 0, 10, 10});
  region.AddRect({20, 0, 30, 10});
  ASSERT_EQ(region.SubtractRect({5, -5, 25, 5}), 0);
  int32_t area = 0;
  for (const CRect& r : Rects(region)) area += r.Width() * r.Height();
  // The cut takes a 5 by 5 corner from each square. Both keep their full lower half, so the bounds
  // do not shrink.
  EXPECT_EQ(area, 200 - 25 - 25);
  EXPECT_EQ(region.GetBounds(), CRect(0, 0, 30, 10));

  // Subtracting the bounds empties it, bounds zero.
  CRegion copy(region);
  ASSERT_EQ(copy.SubtractRect(copy.GetBounds()), 0);
  EXPECT_TRUE(copy.IsEmpty());
  EXPECT_EQ(copy.GetBounds(), CRect());
  EXPECT_EQ(copy.GetRectCount(), 0);

  // Clipping to an empty rectangle answers 0 and changes nothing; to a far one empties it.
  EXPECT_EQ(region.IntersectRect({3, 3, 3, 9}), 0);
  EXPECT_EQ(region.GetBounds(), CRect(0, 0, 30, 10));
  // The answer tells whether pixels remain, unlike AddRect, where 0 means success. A clip that
  // empties the region therefore also answers 0.
  EXPECT_EQ(region.IntersectRect({0, 6, 30, 8}), 1);
  EXPECT_EQ(region.GetBounds(), CRect(0, 6, 30, 8));
  EXPECT_EQ(region.IntersectRect({100, 100, 200, 200}), 0);
  EXPECT_TRUE(region.IsEmpty());

  // An empty region keeps its zero bounds when moved.
  region.Offset({5, 5});
  EXPECT_EQ(region.GetBounds(), CRect());
  region.AddRect({1, 1, 2, 2});
  region.Offset({5, -5});
  EXPECT_EQ(Rects(region), (std::vector<CRect>{{6, -4, 7, -3}}));
  EXPECT_EQ(region.GetBounds(), CRect(6, -4, 7, -3));
}

TEST(RegionTest, ACopyThatCannotAllocateIsEmpty) {
  CRegion region;
  region.AddRect({0, 0, 10, 10});
  region.AddRect({20, 20, 30, 30});
  CRegion target;
  target.AddRect({50, 50, 60, 60});
  {
    FailingAllocHooks failing;
    // A failed Set does not keep the target's former rectangle: the target ends up empty with zero
    // bounds.
    EXPECT_EQ(target.Set(region), kResultOutOfMemory);
    // A constructor has no result to return, so a failed copy shows only as an empty region.
    CRegion copy(region);
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(copy.GetBounds(), CRect());
  }
  EXPECT_TRUE(target.IsEmpty());
  EXPECT_EQ(target.GetBounds(), CRect());
  EXPECT_EQ(target.GetRectCount(), 0);
  // The failing hooks ended with the block above, so the same target must be usable again.
  ASSERT_EQ(target.Set(region), 0);
  EXPECT_EQ(Rects(target), Rects(region));
  EXPECT_EQ(target.GetBounds(), region.GetBounds());
}

TEST(RegionTest, OutOfMemoryWhileSubtractingKeepsEveryPixel) {
  CRegion region;
  region.AddRect({0, 0, 10, 10});
  FailingAllocHooks failing;
  // A hole in the middle turns one rectangle into four, which needs more room in the list.
  EXPECT_EQ(region.SubtractRect({3, 3, 6, 6}), kResultOutOfMemory);
  // Nothing was cut: the rectangle stays whole rather than lose pixels that must stay.
  EXPECT_EQ(Rects(region), (std::vector<CRect>{{0, 0, 10, 10}}));
}

// The region's pixels on a 48 by 48 board (offset so that negative coordinates fit).
class PixelModel {
 public:
  // Coordinates run from -8 to 39 on both axes; (-8, -8) is the first byte and (39, 39) is byte 47
  // * 48 + 47 = 2303.
  static constexpr int32_t kSize = 48, kShift = 8;
  void Add(const CRect& r) { Paint(r, true); }
  void Subtract(const CRect& r) { Paint(r, false); }
  void Intersect(const CRect& r) {
    for (int32_t y = -kShift; y < kSize - kShift; ++y) {
      for (int32_t x = -kShift; x < kSize - kShift; ++x) {
        if (!(x >= r.left && x < r.right && y >= r.top && y < r.bottom)) At(x, y) = 0;
      }
    }
  }
  void Offset(const CPoint& d) {
    // Moves into a second board, so a pixel already moved is not read again. The destination is
    // not range-checked: the caller must make sure the result stays on the board.
    std::vector<uint8_t> moved(kSize * kSize, 0);
    for (int32_t y = -kShift; y < kSize - kShift; ++y) {
      for (int32_t x = -kShift; x < kSize - kShift; ++x) {
        if (At(x, y)) moved[(y + d.y + kShift) * kSize + x + d.x + kShift] = 1;
      }
    }
    bits_ = moved;
  }
  bool Get(int32_t x, int32_t y) const { return bits_[(y + kShift) * kSize + x + kShift] != 0; }
  bool Any() const {
    for (uint8_t b : bits_) {
      if (b) return true;
    }
    return false;
  }

 private:
  uint8_t& At(int32_t x, int32_t y) { return bits_[(y + kShift) * kSize + x + kShift]; }
  void Paint(const CRect& r, bool value) {
    // There is no clipping here either, so the rectangle must lie on the board. An empty one runs
    // no pass, just as the region ignores it.
    for (int32_t y = r.top; y < r.bottom; ++y) {
      for (int32_t x = r.left; x < r.right; ++x) At(x, y) = value ? 1 : 0;
    }
  }
  std::vector<uint8_t> bits_ = std::vector<uint8_t>(kSize * kSize, 0);
};

TEST(RegionTest, RandomSequencesMatchABitmapModel) {
  uint32_t seed = 12345;
  auto next = [&seed](int32_t n) {
    seed = seed * 1103515245u + 12345u;
    // Uses the upper 16 bits because the low bits of such a generator repeat after short periods.
    // The multiplication wraps, which is well defined for unsigned values.
    return static_cast<int32_t>((seed >> 16) % static_cast<uint32_t>(n));
  };
  auto random_rect = [&]() {
    // Left and top are at most 23 and the sides at most 11, so no rectangle reaches past 34 and
    // all fit the board.
    const int32_t l = next(24), t = next(24);
    // Some rectangles are empty on purpose.
    return CRect(l, t, l + next(12), t + next(12));
  };
  for (int32_t run = 0; run < 200; ++run) {
    CRegion region;
    PixelModel model;
    for (int32_t step = 0; step < 25; ++step) {
      const CRect r = random_rect();
      const int32_t op = next(10);
      // Of ten draws, five add, three subtract, one clips and one moves, so regions tend to grow
      // and gather several rectangles.
      if (op < 5) {
        ASSERT_EQ(region.AddRect(r), 0);
        model.Add(r);
      } else if (op < 8) {
        ASSERT_EQ(region.SubtractRect(r), 0);
        model.Subtract(r);
      } else if (op < 9) {
        // An empty clip leaves the region alone.
        if (r.Width() > 0 && r.Height() > 0) {
          region.IntersectRect(r);
          model.Intersect(r);
        }
      } else {
        // Kept on the board: the model has no pixels past it.
        const CRect b = region.GetBounds();
        const CPoint d(next(5) - 2, next(5) - 2);
        // Right and bottom are exclusive, so 40 is still on the board, whose last column is 39. An
        // empty region may always move, since the model then has no pixel to write.
        if (region.IsEmpty() || (b.left + d.x >= -8 && b.top + d.y >= -8 && b.right + d.x <= 40 && b.bottom + d.y <= 40)) {
          region.Offset(d);
          model.Offset(d);
        }
      }
      // Disjoint, non-empty rectangles whose union is the model and whose bounds are the union.
      const std::vector<CRect> rects = Rects(region);
      CRect bounds;
      std::vector<int32_t> cover(PixelModel::kSize * PixelModel::kSize, 0);
      for (size_t i = 0; i < rects.size(); ++i) {
        const CRect& rect = rects[i];
        ASSERT_TRUE(rect.Width() > 0 && rect.Height() > 0) << run << "/" << step;
        // Checked before the counting below, which indexes the board without a range check.
        ASSERT_TRUE(RectInside(rect, CRect(-8, -8, 40, 40))) << run << "/" << step;
        // The first rectangle starts the bounds, so the default zero rectangle never enters the
        // union.
        bounds = i == 0 ? rect : bounds.Union(rect);
        for (int32_t y = rect.top; y < rect.bottom; ++y) {
          // Counts instead of marking: a pixel covered twice gives 2, which matches neither 0 nor
          // 1 in the model. One comparison thus finds overlaps as well as missing and extra
          // pixels.
          for (int32_t x = rect.left; x < rect.right; ++x) ++cover[(y + 8) * PixelModel::kSize + x + 8];
        }
      }
      ASSERT_EQ(region.GetBounds(), bounds) << run << "/" << step;
      ASSERT_EQ(region.IsEmpty(), !model.Any()) << run << "/" << step;
      int32_t mismatches = 0;
      for (int32_t y = -8; y < 40; ++y) {
        for (int32_t x = -8; x < 40; ++x) mismatches += cover[(y + 8) * PixelModel::kSize + x + 8] != (model.Get(x, y) ? 1 : 0);
      }
      ASSERT_EQ(mismatches, 0) << run << "/" << step;
    }
  }
}

}  // namespace
