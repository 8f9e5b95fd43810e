/*
 * Checks the sizes and number of levels that Build makes, the integer weights it filters with, and
 * its answers when a source or an allocation fails. The tests build from small sources and read
 * the levels back through GetLevel, where number 1 is the first reduction. The weight tests read
 * the tap tables and then confirm with single lit pixels that those weights reach the expected
 * outputs. The last test calls Reduce directly, with the destination and scratch images supplied
 * by the caller.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "foundation/failing_alloc_hooks.h"
#include "imaging/noise/gaussian_pyramid.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "support/test_images.h"

namespace {

using Size = std::pair<int32_t, int32_t>;

// Level numbers run from 1 to GetLevelCount() inclusive. The source is not in the list, and a
// pyramid without levels gives an empty vector.
std::vector<Size> LevelSizes(const CGaussianPyramid& pyramid) {
  std::vector<Size> sizes;
  for (int32_t n = 1; n <= pyramid.GetLevelCount(); ++n) {
    sizes.emplace_back(pyramid.GetLevel(n)->GetWidth(), pyramid.GetLevel(n)->GetHeight());
  }
  return sizes;
}

struct SizeCase {
  Size source;
  std::vector<Size> levels;
};

// Each side halves rounding up, so 15 gives 8, and the chain ends at the first level with a side
// of 1: 100x3 gives 50x2 and 25x1, with no 13x1 after it. A source that already has one side of 1
// still gets a level, as 1x5 gives 1x3, but 1x1 gets none.
TEST(GaussianPyramid, LevelsHalveUntilASideIsOne) {
  const SizeCase cases[] = {
      {{1, 1}, {}},
      {{2, 1}, {{1, 1}}},
      {{1, 5}, {{1, 3}}},
      {{3, 3}, {{2, 2}, {1, 1}}},
      {{100, 3}, {{50, 2}, {25, 1}}},
      {{640, 480}, {{320, 240}, {160, 120}, {80, 60}, {40, 30}, {20, 15}, {10, 8}, {5, 4}, {3, 2}, {2, 1}}},
  };
  for (const auto& c : cases) {
    CImage source(c.source.first, c.source.second);
    CGaussianPyramid pyramid;
    EXPECT_EQ(pyramid.Build(&source), kResultSuccess);
    EXPECT_EQ(LevelSizes(pyramid), c.levels) << c.source.first << "x" << c.source.second;
  }
}

// The weights sum exactly (257 across, 256 down), so every level of a uniform picture keeps its
// colour, alpha included, whatever the border cases the sizes run into.
TEST(GaussianPyramid, UniformImagesStayUniform) {
  // The row pass turns a channel v into v x 257, at most 255 x 257 = 65535, which fits 16 bits.
  // The column pass multiplies by 256 and shifts right by 16, which returns v exactly. The sizes
  // mix sides of 1, odd sides and even sides to bring in the different edge weights.
  const Size sizes[] = {{2, 1}, {1, 2}, {1, 5}, {3, 3}, {4, 7}, {100, 3}, {64, 64}, {33, 17}};
  for (CPixel colour : {0xFFFFFFFFu, 0x80402010u, 0x00000000u, 0x01FF7F00u}) {
    for (const auto& [w, h] : sizes) {
      CImage source(w, h);
      CImNav(&source).Fill(colour);
      CGaussianPyramid pyramid;
      ASSERT_EQ(pyramid.Build(&source), kResultSuccess);
      for (int32_t n = 1; n <= pyramid.GetLevelCount(); ++n) {
        for (CPixel p : imtest::Snapshot(*pyramid.GetLevel(n))) {
          ASSERT_EQ(p, colour) << w << "x" << h << " level " << n;
        }
      }
    }
  }
}

// The extra 1 in the row total sits on the heaviest weight: 129 against 128 inside, 177 against
// 176 at the edge. An odd line ends on a centre pixel, so lastOdd is first mirrored; an even line
// has one more pixel after its last centre, hence four weights.
TEST(GaussianPyramid, DefaultWeightSets) {
  CGaussianPyramid pyramid;
  EXPECT_FLOAT_EQ(pyramid.GetFilter(), 0.5f);
  const CPyramidTaps& h = pyramid.GetHorizontalTaps();
  const CPyramidTaps& v = pyramid.GetVerticalTaps();
  EXPECT_EQ(std::vector<int32_t>(h.interior, h.interior + 5), (std::vector<int32_t>{0, 64, 129, 64, 0}));
  EXPECT_EQ(std::vector<int32_t>(h.lastEven, h.lastEven + 4), (std::vector<int32_t>{0, 64, 129, 64}));
  EXPECT_EQ(std::vector<int32_t>(h.first, h.first + 3), (std::vector<int32_t>{177, 80, 0}));
  EXPECT_EQ(std::vector<int32_t>(h.lastOdd, h.lastOdd + 3), (std::vector<int32_t>{0, 80, 177}));
  EXPECT_EQ(std::vector<int32_t>(v.interior, v.interior + 5), (std::vector<int32_t>{0, 64, 128, 64, 0}));
  EXPECT_EQ(std::vector<int32_t>(v.lastEven, v.lastEven + 4), (std::vector<int32_t>{0, 64, 128, 64}));
  EXPECT_EQ(std::vector<int32_t>(v.first, v.first + 3), (std::vector<int32_t>{176, 80, 0}));
}

TEST(GaussianPyramid, OtherFiltersKeepExactSumsAndStayLowPass) {
  CGaussianPyramid pyramid;
  // The outer weight is 0.25 - a / 2, which turns negative above a = 0.5. The values 0.8 and -1.0
  // therefore have to end up inside 0 to 0.5.
  for (float a : {0.0f, 0.375f, 0.4f, 0.5f, 0.8f, -1.0f}) {
    pyramid.SetFilter(a);
    EXPECT_GE(pyramid.GetFilter(), 0.0f);
    EXPECT_LE(pyramid.GetFilter(), 0.5f);
    const CPyramidTaps* sets[] = {&pyramid.GetHorizontalTaps(), &pyramid.GetVerticalTaps()};
    const int32_t totals[] = {257, 256};
    for (int axis = 0; axis < 2; ++axis) {
      const CPyramidTaps& t = *sets[axis];
      const std::vector<std::vector<int32_t>> setsOfAxis = {
          {t.interior, t.interior + 5}, {t.first, t.first + 3}, {t.lastOdd, t.lastOdd + 3}, {t.lastEven, t.lastEven + 4}};
      for (const auto& weights : setsOfAxis) {
        int32_t sum = 0;
        for (int32_t w : weights) {
          EXPECT_GE(w, 0) << a;
          sum += w;
        }
        EXPECT_EQ(sum, totals[axis]) << a;
      }
    }
  }
  // The classic a = 0.4 kernel: 0.05, 0.25, 0.4.
  pyramid.SetFilter(0.4f);
  // Scaled by 257 the three weights are 12.85, 64.25 and 102.8; rounded, they total 13 + 64 + 103
  // + 64 + 13 = 257.
  EXPECT_EQ(std::vector<int32_t>(pyramid.GetHorizontalTaps().interior, pyramid.GetHorizontalTaps().interior + 5),
            (std::vector<int32_t>{13, 64, 103, 64, 13}));
}

// Where each output's weights land, from single white pixels in rows and columns.
TEST(GaussianPyramid, WeightsSitOnTheirPixels) {
  struct Case {
    Size size;
    int32_t lit;  // the white pixel along the line
    std::vector<uint32_t> level;
  };
  // Output n is centred on pixel 2n. The edge weight 177 gives 255 x 177 >> 8 = 176, or 0xB0, and
  // the side weight 64 gives 63, or 0x3F.
  const Case rows[] = {
      {{5, 1}, 2, {0, 0x80, 0}},  // interior centre 129: 255 x 129 >> 8
      {{4, 1}, 2, {0, 0x80}},     // last output of an even row centred on pixel 2
      {{4, 1}, 3, {0, 0x3F}},     // ... with 64 beside it
      {{5, 1}, 0, {0xB0, 0x00, 0}},
  };
  for (const auto& c : rows) {
    CImage source(c.size.first, c.size.second);
    imtest::Set(source, c.lit, 0, 0xFFFFFFFFu);
    CGaussianPyramid pyramid;
    ASSERT_EQ(pyramid.Build(&source), kResultSuccess);
    std::vector<uint32_t> got;
    for (CPixel p : imtest::Snapshot(*pyramid.GetLevel(1))) got.push_back(p & 0xFF);
    EXPECT_EQ(got, c.level) << c.size.first << " lit " << c.lit;
  }
  // Down a column the interior centre is 128 of 256: 65535 x 128 >> 16.
  CImage column(1, 5);
  // A row of one pixel takes the full 257, so the lit channels enter the column pass as 65535 and
  // leave it as 127. Red and blue stay dark, which would expose channels mixing.
  imtest::Set(column, 0, 2, 0xFF00FF00u);
  CGaussianPyramid pyramid;
  ASSERT_EQ(pyramid.Build(&column), kResultSuccess);
  EXPECT_EQ(imtest::Get(*pyramid.GetLevel(1), 0, 1), 0x7F007F00u);
  EXPECT_EQ(imtest::Get(*pyramid.GetLevel(1), 0, 0), 0u);
}

TEST(GaussianPyramid, LevelForScale) {
  CImage source(64, 64);
  CGaussianPyramid pyramid;
  ASSERT_EQ(pyramid.Build(&source), kResultSuccess);
  ASSERT_EQ(pyramid.GetLevelCount(), 6);
  // The answer is the smallest level that is still at least as large as the scale asks for: 0.3
  // takes the half-size level, and 0.1 takes level 3 at 0.125.
  EXPECT_EQ(pyramid.GetLevelForScale(0.5f), pyramid.GetLevel(1));
  EXPECT_EQ(pyramid.GetLevelForScale(0.3f), pyramid.GetLevel(1));
  EXPECT_EQ(pyramid.GetLevelForScale(0.25f), pyramid.GetLevel(2));
  EXPECT_EQ(pyramid.GetLevelForScale(0.1f), pyramid.GetLevel(3));
  EXPECT_EQ(pyramid.GetLevelForScale(1.0f / 64), pyramid.GetLevel(6));
  // No level fits here: 1/128 lies below the last level, 0.6 and 1.0 lie above the first, and the
  // others are not usable scales.
  for (float outside : {1.0f / 128, 0.6f, 1.0f, 0.0f, -0.25f, NAN}) {
    EXPECT_EQ(pyramid.GetLevelForScale(outside), nullptr) << outside;
  }
}

TEST(GaussianPyramid, BuildAnswersForBadSources) {
  CGaussianPyramid pyramid;
  CImage source(8, 8);
  ASSERT_EQ(pyramid.Build(&source), kResultSuccess);
  ASSERT_EQ(pyramid.GetLevelCount(), 3);

  // A null source counts as success but drops the three levels of the earlier build.
  EXPECT_EQ(pyramid.Build(nullptr), kResultSuccess);
  EXPECT_EQ(pyramid.GetLevelCount(), 0);
  CImage unallocated;
  EXPECT_EQ(pyramid.Build(&unallocated), kResultDamaged);
  CImage empty(0, 4);
  EXPECT_EQ(pyramid.Build(&empty), kResultDamaged);
  CImage8 bytes(8, 8);
  EXPECT_EQ(pyramid.Build(&bytes), kResultOutOfMemory);
  EXPECT_EQ(pyramid.GetLevelForScale(0.5f), pyramid.GetLevel(1));
}

TEST(GaussianPyramid, FailedLevelLeavesTheEarlierOnes) {
  // The source is made before the hooks, so its own blocks do not use up the two allowed
  // allocations.
  CImage source(16, 16);
  CGaussianPyramid pyramid;
  // Each level takes two blocks, its object and its pixels: the second level's object fails.
  FailingAllocHooks failing(2);
  EXPECT_EQ(pyramid.Build(&source), kResultOutOfMemory);
  EXPECT_EQ(pyramid.GetLevelCount(), 1);
  EXPECT_EQ(pyramid.GetLevel(1)->GetWidth(), 8);
}

TEST(GaussianPyramid, ReduceRefusesSizesThatDoNotFit) {
  CGaussianPyramid pyramid;
  CImage source(9, 6);
  CImage destination(5, 3);
  CImage scratch(10, 7);
  // This trio fits, so each refusal below comes from the one argument that changes. A width of 9
  // rounds up to 5, which is why a destination 4 wide is refused.
  EXPECT_EQ(pyramid.Reduce(&source, &destination, &scratch), kResultSuccess);
  CImage wrong(4, 3);
  EXPECT_EQ(pyramid.Reduce(&source, &wrong, &scratch), kResultBadParameter);
  CImage narrow(9, 7);
  // The scratch image must be wider than the 9-pixel source; its height of 7 was accepted above.
  EXPECT_EQ(pyramid.Reduce(&source, &destination, &narrow), kResultBadParameter);
  CImage shallow(10, 5);
  EXPECT_EQ(pyramid.Reduce(&source, &destination, &shallow), kResultBadParameter);
  CImage unallocated;
  EXPECT_EQ(pyramid.Reduce(&source, &destination, &unallocated), kResultOutOfMemory);
  EXPECT_EQ(pyramid.Reduce(nullptr, &destination, &scratch), kResultOutOfMemory);
}

}  // namespace
