/*
 * Checks a 16-bit blur at two levels. BlurLines works in place on one half of each 32-bit word,
 * along rows or columns, and is compared with LineModel, a slow reference that computes the same
 * weighted sums directly. The model itself is checked against repeated [1,2,1] passes, which makes
 * it a sound yardstick for the running sums. The image functions on top are then tested by
 * properties instead of exact values: symmetry, reach, constancy, untouched neighbours and halves,
 * and a return of 1 for success or 0 for failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "foundation/failing_alloc_hooks.h"
#include "imaging/blur.h"
#include "imaging/blur_lines.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "support/test_images.h"

namespace {

// One row of one half, and `count` columns `step` words apart.
CBlurLines Row(CBlurHalf half) { return {false, half, 1, 0}; }
// For columns, `step` is the distance in words from one element to the next one down, so the width
// of the block, and the columns of a group lie side by side. For a group of rows the same field is
// the distance between row starts.
CBlurLines Columns(CBlurHalf half, int32_t count, ptrdiff_t step) { return {true, half, count, step}; }

using Line = std::vector<uint32_t>;

// Models of one line, written the slow and obvious way: values beyond the ends are the line's
// original end values in every pass.
struct LineModel {
  Line x;
  // A power of two, at most the length of the line once the constructor has run.
  int32_t stride;
  // Strength of the first pass in 1/65536: 0 leaves the line as it is, 65536 gives the weights
  // 1/4, 1/2, 1/4.
  uint32_t fraction;
  uint32_t left;
  uint32_t right;

  // Needs at least one value, since the ends are read from the line. A stride longer than the line
  // is halved until it fits, and the first pass then runs at full strength: 5 values with stride
  // 64 end up with stride 4 and fraction 65536.
  LineModel(Line values, int32_t s, uint32_t f) : x(std::move(values)), stride(s), fraction(f) {
    const auto n = static_cast<int32_t>(x.size());
    while (stride > n) {
      stride /= 2;
      fraction = 65536;
    }
    // Taken before any pass and kept, so later passes extend the line by its original ends and not
    // by already blurred ones.
    left = x.front();
    right = x.back();
  }
  // The index is signed and 64 bits wide because callers pass k - stride, which goes below zero
  // near the start.
  uint32_t At(const Line& v, int64_t i) const {
    if (i < 0) return left;
    if (i >= static_cast<int64_t>(v.size())) return right;
    return v[static_cast<size_t>(i)];
  }
  // First pass: each value is mixed with its two neighbours `stride` away, then truncated. The
  // three weights add up to exactly 65536, so a constant line is unchanged and the sum stays
  // within 65535 * 65536, which fits 32 bits.
  Line Weighted() const {
    const uint32_t side = fraction >> 2;
    const uint32_t centre = 65536 - 2 * side;
    Line y(x.size());
    for (int64_t k = 0; k < static_cast<int64_t>(x.size()); ++k) {
      y[k] = (side * (At(x, k - stride) + At(x, k + stride)) + centre * x[k]) >> 16;
    }
    return y;
  }
  // The triangle of half-width S as one direct weighted sum, rounded once.
  Line Triangle(bool rounded) const {
    Line y = Weighted();
    // With stride 1 the triangle is a single weight of 1, so there is nothing left to add.
    if (stride < 2) return y;
    // The weights 1, 2, .. S, .. 2, 1 add up to S * S, so for a power of two the division is a
    // shift by twice its logarithm. For S = 4 they are 1+2+3+4+3+2+1 = 16, a shift of 4.
    const int shift = 2 * static_cast<int>(std::log2(stride));
    Line out(y.size());
    for (int64_t k = 0; k < static_cast<int64_t>(y.size()); ++k) {
      uint64_t sum = 0;
      for (int64_t j = 1 - stride; j < stride; ++j) sum += static_cast<uint64_t>(stride - std::llabs(j)) * At(y, k + j);
      // Half of the divisor, so that the shift rounds to nearest instead of down.
      if (rounded) sum += (uint64_t{1} << shift) / 2;
      out[k] = static_cast<uint32_t>(sum >> shift);
    }
    return out;
  }
  // The [1,2,1] passes at halving strides, each rounded (rows) or truncated (columns).
  Line Cascade(bool rounded) const {
    Line y = Weighted();
    // Strides S/2 down to 1. For S = 4 the passes [1,0,2,0,1] and [1,2,1] combine to
    // 1,2,3,4,3,2,1, the same weights as the triangle; only the rounding in between differs.
    for (int32_t t = stride / 2; t >= 1; t /= 2) {
      Line next(y.size());
      for (int64_t k = 0; k < static_cast<int64_t>(y.size()); ++k) {
        // Reads y and writes to a separate line, so a pass never picks up values it has just
        // produced.
        next[k] = (At(y, k - t) + 2 * y[k] + At(y, k + t) + (rounded ? 2 : 0)) >> 2;
      }
      y = next;
    }
    return y;
  }
};

Line RandomLine(std::mt19937& rng, int32_t n) {
  std::uniform_int_distribution<uint32_t> value(0, 65535);
  Line line(static_cast<size_t>(n));
  for (auto& v : line) v = value(rng);
  return line;
}

// Words whose low halves are `low` and whose high halves are a marker pattern.
std::vector<uint32_t> WordsOf(const Line& low) {
  std::vector<uint32_t> words;
  // The marker differs from word to word, so a high half that is overwritten or moved to another
  // word shows up.
  for (size_t i = 0; i < low.size(); ++i) words.push_back(low[i] | static_cast<uint32_t>((i * 7919) & 0xFFFF) << 16);
  return words;
}

Line LowHalves(const std::vector<uint32_t>& words, size_t step = 1) {
  Line out;
  for (size_t i = 0; i < words.size(); i += step) out.push_back(words[i] & 0xFFFF);
  return out;
}

struct ParamCase {
  float radius;
  int32_t stride;
  uint32_t fraction;
};

// Zero, negative and NaN radii give stride 1 with fraction 0, which changes nothing. Huge and
// infinite radii stop at stride 1 << 23 and fraction 65535 instead of overflowing.
TEST(BlurParams, RadiusGivesStrideAndFraction) {
  const ParamCase cases[] = {
      {0.5f, 1, 38336},   {1.0f, 2, 0},        {40.0f, 64, 21097}, {0.0f, 1, 0},
      {-3.0f, 1, 0},      {NAN, 1, 0},         {1e30f, 1 << 23, 65535}, {INFINITY, 1 << 23, 65535},
  };
  for (const auto& c : cases) {
    const CBlurParams p = GetBlurParams(c.radius);
    EXPECT_EQ(p.stride, c.stride) << c.radius;
    EXPECT_EQ(p.fraction, c.fraction) << c.radius;
  }
  // The side and centre weights of the two worked examples.
  EXPECT_EQ(GetBlurParams(0.5f).fraction >> 2, 9584u);
  // The side weight is a quarter of the fraction and the centre takes the rest: 38336 >> 2 = 9584
  // and 65536 - 2 * 9584 = 46368.
  EXPECT_EQ(65536u - 2 * (GetBlurParams(0.5f).fraction >> 2), 46368u);
  EXPECT_EQ(GetBlurParams(40.0f).fraction >> 2, 5274u);
  EXPECT_EQ(65536u - 2 * (GetBlurParams(40.0f).fraction >> 2), 54988u);
}

// The running sums must give exactly the direct triangle, at every length against every stride
// (lines shorter than the stride included), rounded along rows and truncated along columns.
TEST(BlurLines, MatchTheDirectTriangle) {
  std::mt19937 rng(7);
  // One scratch, with room for the longest line of 300, serves all lengths and radii, so a result
  // that depended on leftovers of an earlier call would fail.
  CBlurScratch scratch(300, 1 << 9, 8);
  ASSERT_TRUE(scratch.IsReady());
  for (int32_t n : {1, 2, 3, 5, 16, 37, 300}) {
    // Radius 40 has stride 64, longer than the lines of 1 to 37 values, so the halving of the
    // stride is exercised as well.
    for (float radius : {0.3f, 1.0f, 1.7f, 3.0f, 12.5f, 40.0f, 300.0f}) {
      const CBlurParams p = GetBlurParams(radius);
      const Line values = RandomLine(rng, n);
      const LineModel model(values, p.stride, p.fraction);

      std::vector<uint32_t> row = WordsOf(values);
      const std::vector<uint32_t> before = row;
      BlurLines(row.data(), n, p, Row(CBlurHalf::kLow), scratch);
      EXPECT_EQ(LowHalves(row), model.Triangle(true)) << n << " " << radius;
      // The row was blurred in its low halves, so the markers above them must survive.
      for (int32_t i = 0; i < n; ++i) ASSERT_EQ(row[i] >> 16, before[i] >> 16);

      // The same values as a column three words apart, in the high halves.
      std::vector<uint32_t> column(static_cast<size_t>(3 * n), 0x1234u);
      // The other half and the words between the elements get fixed patterns, which the checks
      // below expect to find unchanged.
      for (int32_t i = 0; i < n; ++i) column[3 * i] = values[i] << 16 | 0xABCDu;
      BlurLines(column.data(), n, p, Columns(CBlurHalf::kHigh, 1, 3), scratch);
      const Line expected = model.Triangle(false);
      for (int32_t i = 0; i < n; ++i) {
        ASSERT_EQ(column[3 * i] >> 16, expected[i]) << n << " " << radius << " at " << i;
        ASSERT_EQ(column[3 * i] & 0xFFFFu, 0xABCDu);
        ASSERT_EQ(column[3 * i + 1], 0x1234u);
      }
    }
  }
}

// The triangle is what the halving [1,2,1] passes add up to: identical at strides up to 2, and
// away from the ends within the rounding those passes add (one unit per pass at most).
TEST(BlurLines, AgreeWithTheHalvingPasses) {
  // Compares the two models with each other and calls no blur code.
  std::mt19937 rng(11);
  for (float radius : {0.5f, 1.0f, 1.9f, 5.0f, 40.0f}) {
    const CBlurParams p = GetBlurParams(radius);
    const LineModel model(RandomLine(rng, 1000), p.stride, p.fraction);
    // One pass per halving: stride 64 gives 6 passes, so results may differ by up to 6.
    int passes = 0;
    for (int32_t t = model.stride / 2; t >= 1; t /= 2) ++passes;
    for (bool rounded : {true, false}) {
      const Line triangle = model.Triangle(rounded);
      const Line cascade = model.Cascade(rounded);
      // The first pass reaches S values to each side and the triangle S - 1 more, so a margin of 2
      // * S keeps the line ends out. Near them the two forms differ, because every pass of the
      // cascade puts the original end values back in.
      for (int32_t k = 2 * model.stride; k < 1000 - 2 * model.stride; ++k) {
        const int64_t diff = std::llabs(static_cast<int64_t>(triangle[k]) - cascade[k]);
        ASSERT_LE(diff, model.stride <= 2 ? 0 : passes) << radius << " at " << k;
      }
    }
  }
}

// Handling several lines in one call must give bit for bit what separate calls give.
TEST(BlurLines, GroupKernelsEqualSingleLines) {
  std::mt19937 rng(3);
  const int32_t n = 53;
  const int32_t width = 6;
  std::vector<uint32_t> block(static_cast<size_t>(n * width));
  for (auto& w : block) w = rng();
  const CBlurParams p = GetBlurParams(9.0f);
  CBlurScratch scratch(n, p.stride, 8);
  ASSERT_TRUE(scratch.IsReady());

  for (const CBlurHalf half : {CBlurHalf::kLow, CBlurHalf::kHigh, CBlurHalf::kBoth}) {
    std::vector<uint32_t> grouped = block;
    std::vector<uint32_t> singles = block;
    // Starts at column 1 and takes four of the six, so columns 0 and 5 act as guards: comparing
    // whole blocks also catches writes beside the group.
    ASSERT_TRUE(BlurLines(grouped.data() + 1, n, p, Columns(half, 4, width), scratch));
    for (int32_t c = 1; c < 5; ++c) BlurLines(singles.data() + c, n, p, Columns(half, 1, width), scratch);
    EXPECT_EQ(grouped, singles);
  }

  // Eight rows at once against one row at a time.
  std::vector<uint32_t> rows(static_cast<size_t>(8 * n));
  for (auto& w : rows) w = rng();
  std::vector<uint32_t> grouped = rows;
  std::vector<uint32_t> singles = rows;
  ASSERT_TRUE(BlurLines(grouped.data(), n, p, CBlurLines{false, CBlurHalf::kHigh, 8, n}, scratch));
  for (int32_t r = 0; r < 8; ++r) BlurLines(singles.data() + r * n, n, p, Row(CBlurHalf::kHigh), scratch);
  EXPECT_EQ(grouped, singles);

  // Both halves at once are the two halves blurred one after the other.
  std::vector<uint32_t> both = block;
  std::vector<uint32_t> apart = block;
  BlurLines(both.data(), n, p, Columns(CBlurHalf::kBoth, 1, width), scratch);
  BlurLines(apart.data(), n, p, Columns(CBlurHalf::kLow, 1, width), scratch);
  BlurLines(apart.data(), n, p, Columns(CBlurHalf::kHigh, 1, width), scratch);
  EXPECT_EQ(both, apart);
}

TEST(BlurLines, OneElementAndConstantLinesStayAsTheyAre) {
  CBlurScratch scratch(64, 1 << 9, 4);
  uint32_t single = 0x1234ABCDu;
  // Stride 256 on a line of one value: both neighbours are the value itself, so the result can't
  // change.
  BlurLines(&single, 1, CBlurParams{256, 30000}, Row(CBlurHalf::kLow), scratch);
  EXPECT_EQ(single, 0x1234ABCDu);
  for (float radius : {0.7f, 1.0f, 6.0f, 100.0f}) {
    const CBlurParams p = GetBlurParams(radius);
    // Small values and the maximum show that neither truncation nor rounding drifts: the weights
    // add up to a power of two, so 1 stays 1 and 65535 doesn't overflow.
    for (uint32_t v : {0u, 1u, 257u * 128u, 65535u}) {
      std::vector<uint32_t> line(64, v | 0x55550000u);
      BlurLines(line.data(), 64, p, Row(CBlurHalf::kLow), scratch);
      // With step 1 the same contiguous words are treated as a column, which covers the truncating
      // path too.
      BlurLines(line.data(), 64, p, Columns(CBlurHalf::kLow, 1, 1), scratch);
      for (uint32_t w : line) ASSERT_EQ(w, v | 0x55550000u) << radius;
    }
  }
}

// The single 3 becomes a total of 4 along the row and 1 along the column, so neither direction
// keeps the sum exactly.
TEST(BlurLines, RowsRoundAndColumnsTruncate) {
  CBlurScratch scratch(8, 2, 1);
  const CBlurParams p = GetBlurParams(1.0f);  // one [1,2,1] pass
  std::vector<uint32_t> row = {0, 0, 0, 3, 0, 0};
  std::vector<uint32_t> column = row;
  BlurLines(row.data(), 6, p, Row(CBlurHalf::kLow), scratch);
  BlurLines(column.data(), 6, p, Columns(CBlurHalf::kLow, 1, 1), scratch);
  EXPECT_EQ(row, (std::vector<uint32_t>{0, 0, 1, 2, 1, 0}));     // (3 + 2) >> 2, (6 + 2) >> 2
  EXPECT_EQ(column, (std::vector<uint32_t>{0, 0, 0, 1, 0, 0}));  // 3 >> 2, 6 >> 2
}

class BlurImageTest : public testing::Test {
 protected:
  static uint64_t LowSum(CImage& image) {
    uint64_t sum = 0;
    for (CPixel p : imtest::Snapshot(image)) sum += p & 0xFFFFu;
    return sum;
  }
};

TEST_F(BlurImageTest, BrightPixelSpreadsSymmetricallyAndKeepsItsSum) {
  for (float radius : {0.5f, 1.0f, 3.0f, 7.5f}) {
    CImage image(41, 41);
    imtest::Paint(image, [](int32_t, int32_t) { return 0xABCD0000u; });
    imtest::Set(image, 20, 20, 0xABCD0000u | 60000u);
    // The last argument selects the half: 0 blurs the low 16 bits, 1 the high 16 bits.
    ASSERT_EQ(BlurImage16(&image, radius, 0), 1);
    for (int32_t y = 0; y < 41; ++y) {
      for (int32_t x = 0; x < 41; ++x) {
        const CPixel p = imtest::Get(image, x, y);
        ASSERT_EQ(p >> 16, 0xABCDu);
        // The image is 41 wide with the bright pixel at 20, so x and 40 - x are mirror images, and
        // the same holds for y.
        ASSERT_EQ(p, imtest::Get(image, 40 - x, y)) << radius << " " << x << "," << y;
        ASSERT_EQ(p, imtest::Get(image, x, 40 - y)) << radius << " " << x << "," << y;
      }
    }
    // It spread, and rounding lost or gained little of the total.
    EXPECT_LT(imtest::Get(image, 20, 20) & 0xFFFFu, 60000u);
    EXPECT_GT(imtest::Get(image, 21, 20) & 0xFFFFu, 0u);
    // Allows a rounding error of one unit per pixel, 1681 in all.
    EXPECT_NEAR(static_cast<double>(LowSum(image)), 60000.0, 41.0 * 41.0) << radius;
  }
}

TEST_F(BlurImageTest, LargerRadiiSpreadFurther) {
  int32_t previousReach = 0;
  for (float radius : {1.0f, 4.0f, 16.0f}) {
    CImage image(101, 1);
    imtest::Set(image, 50, 0, 65535u << 16);
    ASSERT_EQ(BlurImage16(&image, radius, 1), 1);
    // Counts the nonzero pixels to the right of the centre; the limit of 50 keeps the reads inside
    // the 101 pixels.
    int32_t reach = 0;
    while (reach < 50 && (imtest::Get(image, 50 + reach + 1, 0) >> 16) != 0) ++reach;
    EXPECT_GT(reach, previousReach) << radius;
    previousReach = reach;
  }
}

TEST_F(BlurImageTest, ConstantImageStaysConstant) {
  for (float radius : {0.5f, 2.0f, 40.0f, 5000.0f}) {
    CImage image(37, 23);
    // The high half varies with x and must come back unchanged. Products above 16 bits lose their
    // upper bits in the shift: x = 9 gives 0x12000 and leaves 0x2000.
    imtest::Paint(image, [](int32_t x, int32_t) { return 0x2000u * x << 16 | 51657u; });
    const auto before = imtest::Snapshot(image);
    ASSERT_EQ(BlurImage16(&image, radius, 0), 1);
    EXPECT_EQ(imtest::Snapshot(image), before) << radius;
  }
}

TEST_F(BlurImageTest, TinyRadiiLeaveTheImageAndNeedNoImage) {
  CImage image(9, 9);
  imtest::Paint(image, [](int32_t x, int32_t y) { return static_cast<CPixel>(x * 977 + y * 31337); });
  const auto before = imtest::Snapshot(image);
  for (float radius : {0.0f, 1e-7f, -4.0f, NAN}) {
    EXPECT_EQ(BlurImage16(&image, radius, 0), 1);
    // Success even with no image, so the radius has to be tested before the image is looked at.
    EXPECT_EQ(BlurImage16(nullptr, radius, 1), 1);
    EXPECT_EQ(BlurImagePairsVertical(nullptr, radius), 1);
  }
  EXPECT_EQ(imtest::Snapshot(image), before);
}

TEST_F(BlurImageTest, FailsWithoutLockedWordsOrMemory) {
  EXPECT_EQ(BlurImage16(nullptr, 3.0f, 0), 0);
  EXPECT_EQ(BlurImage16Vertical(nullptr, 3.0f, 0), 0);
  EXPECT_EQ(BlurImageVertical(nullptr, 3.0f, nullptr), 0);
  CImage unallocated;
  EXPECT_EQ(BlurImage16(&unallocated, 3.0f, 0), 0);
  // An image of bytes has no 32-bit words to blur, so it is refused, directly and through a
  // navigator.
  CImage8 bytes(8, 8);
  EXPECT_EQ(BlurImage16(&bytes, 3.0f, 0), 0);
  CImNavBase byteNav(&bytes, nullptr);
  EXPECT_EQ(BlurImNav16(&byteNav, 3.0f, 0), 0);

  CImage image(16, 16);
  // Declared after the image, which needs its own memory first; from here on the blur can't get
  // its scratch memory and has to report 0.
  FailingAllocHooks failing;
  EXPECT_EQ(BlurImage16(&image, 3.0f, 0), 0);
  EXPECT_EQ(BlurImageVertical(&image, 3.0f, nullptr), 0);
}

TEST_F(BlurImageTest, EmptyRectangleIsDoneWithoutWork) {
  CImage image(8, 8);
  // Left equals right, so the rectangle has no columns. That counts as success, not as failure.
  const CRect empty(3, 3, 3, 6);
  EXPECT_EQ(BlurImageVertical(&image, 5.0f, &empty), 1);
}

TEST_F(BlurImageTest, VerticalColourBlurKeepsAlphaAndTheOutside) {
  CImage image(12, 20);
  // Alpha varies per pixel; colour is one bright row.
  imtest::Paint(image, [](int32_t x, int32_t y) {
    const uint32_t alpha = (x * 20 + y * 3) & 0xFF;
    return alpha << 24 | (y == 10 ? 0xC8B4A0u : 0x102030u);
  });
  const auto before = imtest::Snapshot(image);
  // Columns 2 to 8 and rows 4 to 16, as right and bottom are exclusive. Row 10 is the middle, with
  // six rows on either side.
  const CRect rect(2, 4, 9, 17);
  ASSERT_EQ(BlurImageVertical(&image, 3.0f, &rect), 1);

  for (int32_t y = 0; y < 20; ++y) {
    for (int32_t x = 0; x < 12; ++x) {
      const CPixel was = before[y * 12 + x];
      const CPixel now = imtest::Get(image, x, y);
      ASSERT_EQ(now >> 24, was >> 24) << x << "," << y;
      const bool inside = x >= 2 && x < 9 && y >= 4 && y < 17;
      if (!inside) {
        ASSERT_EQ(now, was) << x << "," << y;
      }
    }
  }
  // Along the columns only: every column of the rectangle holds the same colours.
  for (int32_t y = 4; y < 17; ++y) {
    // The painted colour depends on y alone, so the columns stay identical unless something is
    // mixed in sideways or from the varying alpha.
    for (int32_t x = 3; x < 9; ++x) ASSERT_EQ(imtest::Get(image, x, y) & 0xFFFFFFu, imtest::Get(image, 2, y) & 0xFFFFFFu);
  }
  // The bright row spread up and down, each channel on its own.
  const CPixel centre = imtest::Get(image, 5, 10);
  const CPixel above = imtest::Get(image, 5, 9);
  EXPECT_LT(PixelRed(centre), 0xC8u);
  EXPECT_GT(PixelRed(above), 0x10u);
  EXPECT_GT(PixelGreen(above), 0x20u);
  EXPECT_GT(PixelBlue(above), 0x30u);
  // Rows 9 and 11 are equally far from the bright row and from the ends of the rectangle, so they
  // must match exactly.
  EXPECT_EQ(above & 0xFFFFFFu, imtest::Get(image, 5, 11) & 0xFFFFFFu);
}

TEST_F(BlurImageTest, VerticalBlursTouchOnlyColumns) {
  CImage image(16, 16);
  // The value depends on x alone, so each column is constant and a vertical blur has nothing to
  // change, while mixing neighbouring columns would blend different multiples of 4001.
  imtest::Paint(image, [](int32_t x, int32_t) { return static_cast<CPixel>(x * 4001) | 0x80000000u; });
  const auto before = imtest::Snapshot(image);
  ASSERT_EQ(BlurImage16Vertical(&image, 6.0f, 1), 1);
  ASSERT_EQ(BlurImagePairsVertical(&image, 6.0f), 1);
  EXPECT_EQ(imtest::Snapshot(image), before);
}

}  // namespace
