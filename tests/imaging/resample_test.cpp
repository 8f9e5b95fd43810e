/*
 * Checks image resizing by comparing results with values worked out by hand or with a second path.
 * ResampleImage takes whole images, while the navigator functions reach the bilinear,
 * box-averaging and alpha-weighted code directly. The last argument of ResampleImage asks for box
 * averaging, which replaces bilinear interpolation when both axes shrink enough. Later tests
 * compress the source or destination and expect the run-length path to agree with the plain one,
 * or to refuse a damaged copy.
 */
#include <gtest/gtest.h>

#include <random>

#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "imaging/resample.h"
#include "support/test_images.h"

namespace {

// At equal sizes each position falls exactly on a source pixel, so interpolation must change
// nothing. The uniform alpha of 0x9C shows that a translucent alpha also passes through untouched.
TEST(Resampling, SameSizeReproducesTheSourceInEveryDepth) {
  std::mt19937 rng(1);
  CImage colour(17, 11);
  imtest::PaintNoise(colour, rng);
  CImNav(&colour).SetAlpha(0x9C);
  CImage8 grey(17, 11);
  imtest::Paint(grey, [&](int32_t x, int32_t y) { return (x * 37 + y * 11) & 0xFF; });

  CImage colourOut(17, 11);
  ASSERT_EQ(ResampleImage(&colourOut, &colour, 0), kResultSuccess);
  EXPECT_EQ(imtest::Snapshot(colourOut), imtest::Snapshot(colour));
  CImage8 greyOut(17, 11);
  ASSERT_EQ(ResampleImage(&greyOut, &grey, 0), kResultSuccess);
  EXPECT_EQ(imtest::Snapshot(greyOut), imtest::Snapshot(grey));
  // Across depths: the mean of the colour channels, and an opaque grey.
  ASSERT_EQ(ResampleImage(&greyOut, &colour, 0), kResultSuccess);
  EXPECT_EQ(imtest::Get8(greyOut, 3, 4), GreyOfPixel(imtest::Get(colour, 3, 4)));
  ASSERT_EQ(ResampleImage(&colourOut, &grey, 0), kResultSuccess);
  EXPECT_EQ(imtest::Get(colourOut, 3, 4), PixelOfGrey(imtest::Get8(grey, 3, 4)));
}

TEST(Resampling, DoublingARowGivesFirstFirstMidpointLast) {
  CImage src(2, 1), dst(4, 1);
  imtest::Set(src, 0, 0, 0xFF000000);
  imtest::Set(src, 1, 0, 0x80FFFFFF);
  // Alpha falls from 255 to 128 here, and floor((128 - 255) / 2) is -64, giving 191 or 0xBF.
  // Truncating toward zero would give 0xC0 instead.
  ASSERT_EQ(ResampleImage(&dst, &src, 0), kResultSuccess);
  // Step 0x8000, start -0x8000: the edge before the first pixel, the first pixel, the midpoint by
  // f = 128 (each channel x + floor((y - x) / 2)), and the last column as an edge.
  EXPECT_EQ(imtest::Snapshot(dst), (std::vector<CPixel>{0xFF000000, 0xFF000000, 0xBF7F7F7F, 0x80FFFFFF}));

  CImage8 grey(2, 2), grey4(4, 4);
  imtest::Paint(grey, [](int32_t x, int32_t y) { return y == 0 ? (x ? 201 : 101) : 0; });
  ASSERT_EQ(ResampleImage(&grey4, &grey, 0), kResultSuccess);
  // Row 2 lies halfway between the source rows. Interior bytes mix by floor((b - a) x f / 256);
  // an edge column mixes (q - p + 1), so 101 over 0 gives 51 there and 50 inside.
  const std::vector<uint8_t> row2 = {imtest::Get8(grey4, 0, 2), imtest::Get8(grey4, 1, 2), imtest::Get8(grey4, 2, 2),
                                     imtest::Get8(grey4, 3, 2)};
  // Column 2 first mixes 101 and 201 to 151, then 151 over 0 gives 151 - 76 = 75. The right edge
  // uses its own formula: 201 + (-200 x 128 >> 8) = 101.
  EXPECT_EQ(row2, (std::vector<uint8_t>{51, 50, 75, 101}));
}

// Holds a 4x4 grey ramp counting 0, 10, 20 up to 150 in reading order, repainted before each test.
// A block mean is thus easy to tell from a single sampled pixel.
class BoxAveraging : public testing::Test {
 protected:
  void SetUp() override {
    imtest::Paint(src_, [](int32_t x, int32_t y) { return 0xFF000000u | PixelOfGrey(static_cast<uint32_t>((x + 4 * y) * 10)); });
  }
  CImage src_{4, 4};
};

TEST_F(BoxAveraging, HalvingBothAxesAveragesTwoByTwoBlocks) {
  CImage dst(2, 2);
  ASSERT_EQ(ResampleImage(&dst, &src_, 1), kResultSuccess);
  // The first block holds 0, 10, 40 and 50, whose mean is 25; the last holds 100, 110, 140 and
  // 150, whose mean is 125.
  EXPECT_EQ(imtest::Snapshot(dst), (std::vector<CPixel>{PixelOfGrey(25), PixelOfGrey(45), PixelOfGrey(105), PixelOfGrey(125)}));
  ASSERT_EQ(ResampleImage(&dst, &src_, 0), kResultSuccess);  // without the flag: bilinear at (1, 1)
  // With a step of 0x20000 the first position is 0x10000 on both axes, so the result is pixel (1,
  // 1) alone.
  EXPECT_EQ(imtest::Get(dst, 0, 0), PixelOfGrey(50));
}

TEST_F(BoxAveraging, HalvingOneAxisStaysBilinear) {
  CImage dst(4, 2);
  // The flag is set, yet the width does not shrink, so bilinear is used. A box mean of the first
  // two rows would give 20 in column 0 rather than 40.
  ASSERT_EQ(ResampleImage(&dst, &src_, 1), kResultSuccess);
  EXPECT_EQ(imtest::Get(dst, 0, 0), PixelOfGrey(40));  // row position 0x10000: row 1 exactly
  EXPECT_EQ(imtest::Get(dst, 3, 1), PixelOfGrey(150));
}

TEST_F(BoxAveraging, ColourToGreyAveragesTheChannelSums) {
  CImage8 dst(1, 1);
  CImage src(2, 2);
  imtest::Paint(src, [](int32_t x, int32_t y) { return x + y == 0 ? 0xFFFF0000u : 0xFF000000u; });  // one red pixel
  CImNav8 out(&dst);
  CImNav in(&src);
  ASSERT_EQ(BoxDownsampleImNav(&out, &in), kResultSuccess);
  // The block sums 4 pixels x 3 channels and divides once by 12, so a single red pixel gives 255 /
  // 12 = 21.
  EXPECT_EQ(imtest::Get8(dst, 0, 0), 255 / 12);
}

TEST_F(BoxAveraging, EmptyBlocksLeaveTheirPixelsAlone) {
  CImage dst(8, 8);
  imtest::Paint(dst, [](int32_t, int32_t) { return 0x12345678u; });
  CImNav out(&dst), in(&src_);
  // Destination column i covers source columns from i x 4 / 8 up to, but not including, (i + 1) x
  // 4 / 8, rounded down. Column 0 covers none, column 1 covers source column 0, and column 3
  // covers source column 1.
  ASSERT_EQ(BoxDownsampleImNav(&out, &in), kResultSuccess);  // growing: every other block is empty
  EXPECT_EQ(imtest::Get(dst, 0, 0), 0x12345678u);
  EXPECT_EQ(imtest::Get(dst, 1, 1), PixelOfGrey(0));
  EXPECT_EQ(imtest::Get(dst, 3, 3), PixelOfGrey(50));
}

TEST(Resampling, SizeLimitsAndRefusals) {
  // Nine rows are needed for the later Compress to give a run-length copy, because an image with a
  // side of 8 stays raw.
  CImage wide(32767, 9);
  imtest::Paint(wide, [](int32_t, int32_t) { return 0xFF445566u; });
  CImage dst(10, 9);
  CImNav out(&dst), in(&wide);
  EXPECT_EQ(ResampleImNav(&out, &in, 0), kResultBadParameter);
  ASSERT_EQ(wide.Compress(), kResultSuccess);
  ASSERT_EQ(wide.IsCompressed(), 1);
  EXPECT_EQ(ResampleFromRLE(&out, &wide, 0), kResultSuccess);  // the run-length path has no limit
  EXPECT_EQ(imtest::Get(dst, 9, 8), 0xFF445566u);

  CImage empty(0, 5), some(3, 3);
  CImNav emptyNav(&empty), someNav(&some);
  // An empty source is an error on all three paths, whereas an empty destination below succeeds.
  EXPECT_EQ(ResampleImNav(&someNav, &emptyNav, 0), kResultBadParameter);
  EXPECT_EQ(BoxDownsampleImNav(&someNav, &emptyNav), kResultBadParameter);
  EXPECT_EQ(ResampleImNavAlphaWeighted(&someNav, &emptyNav), kResultBadParameter);
  EXPECT_EQ(ResampleImNav(&emptyNav, &someNav, 0), kResultSuccess);  // nothing to draw
  EXPECT_EQ(ResampleImNav(nullptr, &someNav, 0), kResultBadParameter);
  CImage unlocked;
  CImNav unlockedNav(&unlocked);
  EXPECT_EQ(ResampleImNav(&someNav, &unlockedNav, 0), kResultBadParameter);
  // The same unallocated source gets a different code here than through a navigator, so callers
  // cannot treat the two entry points alike.
  EXPECT_EQ(ResampleImage(&some, &unlocked, 0), kResultOutOfMemory);
  EXPECT_EQ(ResampleFromRLE(&someNav, &some, 0), kResultBadParameter);  // no run-length copy
}

TEST(AlphaWeightedResampling, TransparentColourNeverShows) {
  CImage src(2, 2), dst(8, 6), plain(8, 6);
  imtest::Paint(src, [](int32_t x, int32_t) { return x == 0 ? 0xFFFF0000u : 0x000000FFu; });  // red | clear blue
  CImNav in(&src), out(&dst), plainOut(&plain);
  ASSERT_EQ(ResampleImNavAlphaWeighted(&out, &in), kResultSuccess);
  ASSERT_EQ(ResampleImNav(&plainOut, &in, 0), kResultSuccess);
  // Counts pixels with an alpha strictly between 0 and 255. Without at least one of them the
  // colour check would pass without any blending having taken place.
  int32_t partial = 0;
  for (CPixel p : imtest::Snapshot(dst)) {
    if (PixelAlpha(p) == 0) continue;
    EXPECT_EQ(p & kPixelRGB, 0x00FF0000u) << std::hex << p;
    partial += PixelAlpha(p) < 255;
  }
  EXPECT_GT(partial, 0);
  // Serves as the control: the same source must show blue mixed into red when colours are not
  // weighted by alpha.
  bool purple = false;  // the plain interpolation does bleed
  for (CPixel p : imtest::Snapshot(plain)) purple |= PixelAlpha(p) > 0 && PixelBlue(p) > 0 && PixelRed(p) > 0;
  EXPECT_TRUE(purple);
}

TEST(AlphaWeightedResampling, StrongReductionsWeighColoursByAlpha) {
  CImage src(4, 2), dst(2, 1);
  // The alphas 255, 0, 128 and 64 are the colour weights. The clear blue pixel adds nothing to
  // blue, but still counts among the four pixels that alpha is averaged over.
  const CPixel block[] = {0xFFFF0000, 0x000000FF, 0x8000FF00, 0x40FFFFFF};
  imtest::Paint(src, [&](int32_t x, int32_t y) { return x < 2 ? block[x + 2 * y] : 0x00FFFFFFu; });
  CImNav in(&src), out(&dst);
  ASSERT_EQ(ResampleImNavAlphaWeighted(&out, &in), kResultSuccess);
  // S = 447: red 81345 / S, green 48960 / S, blue 16320 / S, alpha S / 4; a clear block gives 0.
  EXPECT_EQ(imtest::Get(dst, 0, 0), 0x6FB56D24u);
  EXPECT_EQ(imtest::Get(dst, 1, 0), 0u);
}

// The run-length path reads the same values as the plain one, for visible pixels.
TEST(RunLengthResampling, MatchesThePlainPathUpAndDown) {
  std::mt19937 rng(42);
  std::uniform_int_distribution<int32_t> side(1, 60);
  for (int round = 0; round < 60; ++round) {
    // Both sides are at least 10, because a side of 8 or less is not run-length coded.
    CImage src(9 + side(rng), 9 + side(rng));
    imtest::PaintRuns(src, rng, 30);
    // Coding may replace the colour of clear pixels, so the source is made opaque to allow an
    // exact comparison.
    CImNav(&src).SetAlpha(255);
    CImage plain(side(rng), side(rng)), coded(plain.GetWidth(), plain.GetHeight());
    const int32_t box = round % 2;
    // The plain result has to be taken before Compress, while the source still holds raw pixels.
    ASSERT_EQ(ResampleImage(&plain, &src, box), kResultSuccess);
    ASSERT_EQ(src.Compress(), kResultSuccess);
    // A source that stayed raw would only compare the plain path with itself.
    if (!src.IsCompressed()) continue;
    ASSERT_EQ(ResampleImage(&coded, &src, box), kResultSuccess);
    ASSERT_EQ(imtest::Snapshot(coded), imtest::Snapshot(plain)) << round;
  }
  CImage8 grey(30, 30), small(5, 5), smallCoded(5, 5);
  // Each 6x6 block lies within one vertical band of equal columns, and the bands give every row
  // five runs of six, enough for the copy to be kept as runs.
  imtest::Paint(grey, [](int32_t x, int32_t y) { return (x / 6) * 40 + y; });
  ASSERT_EQ(ResampleImage(&small, &grey, 1), kResultSuccess);
  ASSERT_EQ(grey.Compress(), kResultSuccess);
  ASSERT_EQ(grey.IsCompressed(), 1);
  CImNav8 out(&smallCoded);
  ASSERT_EQ(BoxDownsampleFromRLE(&out, &grey), kResultSuccess);
  EXPECT_EQ(imtest::Snapshot(smallCoded), imtest::Snapshot(small));
}

TEST(RunLengthResampling, ACompressedDestinationIsCompressedAgain) {
  CImage dst(20, 20), src(10, 10);
  imtest::Paint(src, [](int32_t x, int32_t) { return x < 5 ? 0xFF0000FFu : 0xFFFFFFFFu; });
  ASSERT_EQ(dst.Compress(), kResultSuccess);
  ASSERT_EQ(dst.IsCompressed(), 1);
  ASSERT_EQ(ResampleImage(&dst, &src, 0), kResultSuccess);
  EXPECT_EQ(dst.IsCompressed(), 1);
  // The pixels are read back only after decompression, which also shows that the recompressed copy
  // decodes.
  ASSERT_EQ(dst.Decompress(), kResultSuccess);
  EXPECT_EQ(imtest::Get(dst, 0, 0), 0xFF0000FFu);
  EXPECT_EQ(imtest::Get(dst, 19, 19), 0xFFFFFFFFu);
}

TEST(RunLengthResampling, DamagedCopiesAreRefused) {
  CImage src(20, 20), dst(5, 5);
  ASSERT_EQ(src.Compress(), kResultSuccess);
  // For 20 rows the first table entry is 20, the index just past the table.
  src.GetRLE()->GetData()[0] = 7;  // row 0 no longer starts after the row table
  CImNav out(&dst);
  EXPECT_EQ(ResampleFromRLE(&out, &src, 0), kResultDamaged);
  EXPECT_EQ(BoxDownsampleFromRLE(&out, &src), kResultDamaged);
  EXPECT_EQ(ResampleImage(&dst, &src, 1), kResultDamaged);
}

}  // namespace
