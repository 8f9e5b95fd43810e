/*
 * Checks copying and tiling between images through navigators, which select a rectangle of an
 * image or all of it. Most pictures are painted so that a pixel's value tells its source position,
 * which shows both where a copy landed and whether overlapping reads picked up pixels already
 * overwritten. Further tests cover grey and colour conversion, run-length sources, the common area
 * of unequal images and the tile anchor modes, along with the sizes and depths that are refused.
 */
#include <gtest/gtest.h>

#include "imaging/image.h"
#include "imaging/image_copy.h"
#include "imaging/image_nav.h"
#include "support/test_images.h"
#include "imaging/tile.h"

namespace {

// Puts x in the green byte and y in the blue one, so positions stay distinct while both are below
// 256.
CPixel Coded(int32_t x, int32_t y) { return 0xFF000000u | static_cast<CPixel>(x << 8 | y); }

class CopyWithinOneImage : public testing::Test {
 protected:
  void SetUp() override { imtest::Paint(image_, Coded); }
  // Copies the 4 x 3 block at (sx, sy) to (dx, dy) of the same image.
  gResult Move(int32_t sx, int32_t sy, int32_t dx, int32_t dy) {
    // The right and bottom edges are exclusive: sx + 4 gives four columns.
    const CRect from(sx, sy, sx + 4, sy + 3), to(dx, dy, dx + 4, dy + 3);
    CImNav src(&image_, &from), dst(&image_, &to);
    return CopyImNav(&dst, &src);
  }
  // Compares with the painted formula, not with the source area, because an overlapping move may
  // have overwritten part of that area.
  void ExpectBlockAt(int32_t dx, int32_t dy, int32_t sx, int32_t sy) {
    for (int32_t y = 0; y < 3; ++y) {
      for (int32_t x = 0; x < 4; ++x) ASSERT_EQ(imtest::Get(image_, dx + x, dy + y), Coded(sx + x, sy + y)) << x << "," << y;
    }
  }
  CImage image_{10, 10};
};

// Rows 2 to 4 move to rows 3 to 5. Copying from the top down would overwrite row 3 before it was
// read and repeat row 2 through the block.
TEST_F(CopyWithinOneImage, OneRowDownMovesWithoutSmearing) {
  ASSERT_EQ(Move(2, 2, 2, 3), kResultSuccess);
  ExpectBlockAt(2, 3, 2, 2);
  EXPECT_EQ(imtest::Get(image_, 2, 2), Coded(2, 2));
}

TEST_F(CopyWithinOneImage, UpAndSidewaysAlsoKeepTheBlock) {
  ASSERT_EQ(Move(2, 3, 3, 2), kResultSuccess);
  ExpectBlockAt(3, 2, 2, 3);
  // Repaints the image, as the first move changed pixels that the second block would read.
  SetUp();
  ASSERT_EQ(Move(1, 4, 3, 4), kResultSuccess);  // the same rows, overlapping within each row
  ExpectBlockAt(3, 4, 1, 4);
}

TEST(Copies, SizesAndDepthsMustMatch) {
  CImage a(5, 5), b(4, 5);
  CImage8 grey(5, 5);
  CImNav na(&a), nb(&b);
  CImNavBase ng(&grey, nullptr);
  EXPECT_EQ(CopyImNav(&na, &nb), kResultBadParameter);
  EXPECT_EQ(CopyImNav(&na, &ng), kResultBadParameter);  // a row of bytes is not a row of words
  EXPECT_EQ(CopyImNavRows(&ng, &na), kResultBadParameter);
  EXPECT_EQ(CopyImNav(nullptr, &na), kResultBadParameter);
  CImage empty(0, 0);
  CImNav ne(&empty);
  // An empty destination succeeds with nothing to write, even though 0 x 0 does not match 5 x 5.
  EXPECT_EQ(CopyImNav(&ne, &na), kResultSuccess);
  imtest::Paint(b, Coded);
  CImage c(4, 5);
  CImNav nc(&c);
  ASSERT_EQ(CopyImNavRows(&nc, &nb), kResultSuccess);
  EXPECT_EQ(imtest::Snapshot(c), imtest::Snapshot(b));
}

TEST(Copies, GreyAndColourConvert) {
  CImage colour(3, 2);
  CImage8 grey(3, 2);
  imtest::Paint(colour, [](int32_t x, int32_t) { return 0x10000000u | static_cast<CPixel>(x * 0x00403020); });
  CImNav nc(&colour);
  CImNav8 ng(&grey);
  ASSERT_EQ(CopyARGBToGrey8(&ng, &nc), kResultSuccess);
  // Column 2 is painted 0x10806040, so the grey is (128 + 96 + 64) / 3 = 96, or 0x60. Alpha plays
  // no part, and the copy back makes the pixel opaque.
  EXPECT_EQ(imtest::Get8(grey, 2, 1), (0x80 + 0x60 + 0x40) / 3);
  ASSERT_EQ(CopyGrey8ToARGB(&nc, &ng), kResultSuccess);
  EXPECT_EQ(imtest::Get(colour, 2, 1), 0xFF606060u);
  EXPECT_EQ(CopyGrey8ToARGB(&nc, &nc), kResultBadParameter);
  CImage8 other(2, 2);
  CImNav8 no(&other);
  EXPECT_EQ(CopyARGBToGrey8(&no, &nc), kResultBadParameter);
}

TEST(Copies, RunLengthSourcesDecodeIntoTheArea) {
  CImage src(12, 10);
  imtest::Paint(src, [](int32_t x, int32_t y) { return x < 6 ? Coded(0, y) : 0xFFFFFFFFu; });
  // Taken before Compress, so the decoded area is compared with the plain pixels.
  const std::vector<CPixel> pixels = imtest::Snapshot(src);
  ASSERT_EQ(src.Compress(), kResultSuccess);
  // Compress also reports success when it leaves an image plain, so its result alone does not
  // prove that there is a run-length copy.
  ASSERT_EQ(src.IsCompressed(), 1);
  CImage dst(20, 20);
  const CRect area(5, 5, 17, 15);
  CImNav out(&dst, &area);
  ASSERT_EQ(CopyRLEToImNav(&out, &src), kResultSuccess);
  EXPECT_EQ(imtest::Snapshot(out), pixels);
  CImNav whole(&dst);
  EXPECT_EQ(CopyRLEToImNav(&whole, &src), kResultBadParameter);  // larger than the source
  CImage plain(4, 4);
  EXPECT_EQ(CopyRLEToImNav(&out, &plain), kResultBadParameter);  // no run-length copy
  CImage8 grey(4, 4);
  CImNav8 greyOut(&grey);
  EXPECT_EQ(CopyRLEToImNav(&greyOut, &src), kResultBadParameter);  // a 32-bit copy into bytes
}

TEST(Copies, CopyImageTakesTheCommonTopLeftArea) {
  CImage src(6, 3), dst(4, 5);
  imtest::Paint(src, Coded);
  ASSERT_EQ(dst.Compress(), kResultSuccess);  // too small to compress: stays as it is
  // The common area is 4 x 3, so row 3 of the destination keeps its initial zeros.
  ASSERT_EQ(CopyImage(&dst, &src), kResultSuccess);
  EXPECT_EQ(imtest::Get(dst, 3, 2), Coded(3, 2));
  EXPECT_EQ(imtest::Get(dst, 3, 3), 0u);

  CImage big(20, 20), bigSrc(20, 20);
  imtest::Paint(bigSrc, [](int32_t x, int32_t) { return x < 10 ? 0xFF0000FFu : 0xFF00FF00u; });
  ASSERT_EQ(big.Compress(), kResultSuccess);
  ASSERT_EQ(bigSrc.Compress(), kResultSuccess);
  ASSERT_EQ(CopyImage(&big, &bigSrc), kResultSuccess);
  // The destination was compressed before the copy and must still be so after it; it is
  // decompressed only to read a pixel.
  EXPECT_EQ(big.IsCompressed(), 1);
  ASSERT_EQ(big.Decompress(), kResultSuccess);
  EXPECT_EQ(imtest::Get(big, 15, 7), 0xFF00FF00u);
  EXPECT_EQ(CopyImage(nullptr, &src), kResultBadParameter);
}

// One anchor mode with the destination width and the source pixel expected at its top left.
struct TileCase {
  int32_t mode;
  int32_t width;
  int32_t column;  // the source column and row the destination starts with
  int32_t row;
};

TEST(Tiling, AnchorModesStartWhereTheyLineUp) {
  const TileCase cases[] = {
      {0, 7, 0, 0}, {1, 7, 1, 0}, {2, 7, 0, 0}, {3, 7, 1, 0}, {4, 7, 2, 1},
      {1, 9, 2, 0},   // exactly three widths: the last source column
      {5, 7, 0, 0}, {-1, 7, 0, 0},  // modes outside 0-4 act as 0
  };
  CImage src(3, 2);
  imtest::Paint(src, Coded);
  for (const TileCase& c : cases) {
    CImage dst(c.width, 5);
    ASSERT_EQ(TileImage(&dst, &src, c.mode), kResultSuccess);
    for (int32_t y = 0; y < 5; ++y) {
      for (int32_t x = 0; x < c.width; ++x) {
        // The source repeats every 3 columns and 2 rows from the starting pixel. In mode 4 the
        // last pixel (6, 4) reads column (2 + 6) % 3 = 2 and row (1 + 4) % 2 = 1, so the bottom
        // right corners meet.
        ASSERT_EQ(imtest::Get(dst, x, y), Coded((c.column + x) % 3, (c.row + y) % 2)) << c.mode << ": " << x << "," << y;
      }
    }
  }
}

TEST(Tiling, DepthsConvertAndUnusableNavigatorsAreRefused) {
  CImage8 grey(2, 2);
  imtest::Paint(grey, [](int32_t x, int32_t y) { return 10 * (x + 2 * y); });
  CImage dst(5, 3);
  ASSERT_EQ(TileImage(&dst, &grey, 0), kResultSuccess);
  // Column 3 and row 2 wrap to source pixel (1, 0), whose grey is 10 * (1 + 0) = 10.
  EXPECT_EQ(imtest::Get(dst, 3, 2), PixelOfGrey(10));
  CImage8 back(3, 3);
  ASSERT_EQ(TileImage(&back, &dst, 0), kResultSuccess);
  EXPECT_EQ(imtest::Get8(back, 1, 1), 30);

  CImage empty(0, 3);
  EXPECT_EQ(TileImage(&dst, &empty, 0), kResultBadParameter);
  CImage16 half(2, 2);
  EXPECT_EQ(TileImage(&dst, &half, 0), kResultSuccess);  // other depths write nothing
  EXPECT_EQ(imtest::Get(dst, 3, 2), PixelOfGrey(10));
  CImage none;
  // An image never given a size fails with another code than one sized to zero width.
  EXPECT_EQ(TileImage(&dst, &none, 0), kResultOutOfMemory);
  EXPECT_EQ(TileImNav(nullptr, nullptr, 0), kResultBadParameter);
}

}  // namespace
