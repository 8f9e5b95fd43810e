#include "widgets/region.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/failing_alloc_hooks.h"

namespace {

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
      EXPECT_TRUE(common.Width() <= 0 || common.Height() <= 0) << i << " meets " << k;
    }
  }
  EXPECT_EQ(area, 16 + 16 + 2 * 2 + 2 * 2 + 2 * 2);
}

TEST(RegionTest, ClearEmptiesTheList) {
  CRegion region;
  region.AddRect({0, 0, 5, 5});
  region.AddRect({10, 10, 12, 12});
  region.Clear();
  EXPECT_TRUE(region.IsEmpty());
  EXPECT_EQ(region.GetRectCount(), 0);
  EXPECT_EQ(region.GetBounds(), CRect());
  region.AddRect({1, 1, 2, 2});
  EXPECT_EQ(Rects(region), (std::vector<CRect>{{1, 1, 2, 2}}));
}

TEST(RegionTest, OutOfMemoryKeepsItDisjoint) {
  CRegion region;
  region.AddRect({0, 0, 10, 10});
  FailingAllocHooks failing;
  EXPECT_EQ(region.AddRect({5, 5, 15, 15}), 5);
  std::vector<CRect> rects = Rects(region);
  for (size_t i = 1; i < rects.size(); ++i) {
    const CRect common = rects[0].Intersect(rects[i]);
    EXPECT_TRUE(common.Width() <= 0 || common.Height() <= 0);
  }
}

}  // namespace
