#include <gtest/gtest.h>

#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "imaging/skin.h"
#include "support/test_images.h"

namespace {

CPixel Coded(int32_t x, int32_t y) { return 0xFF000000u | static_cast<CPixel>(x << 8 | y); }

class SkinTest : public testing::Test {
 protected:
  void SetUp() override { imtest::Paint(skin_, Coded); }
  // dst's block at (dx, dy) of w x h equals the skin's at (sx, sy).
  static void ExpectCopied(CImage& dst, int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t sx, int32_t sy) {
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) ASSERT_EQ(imtest::Get(dst, dx + x, dy + y), Coded(sx + x, sy + y)) << x << "," << y;
    }
  }
  CImage skin_{30, 30};
};

TEST_F(SkinTest, NineSliceKeepsCornersAndTakesTheCentreFromTheMiddleThird) {
  CImage dst(11, 40);  // corners of min(30 / 3, 11 / 2) = 5 by min(10, 20) = 10
  ASSERT_EQ(StretchNineSlice(&dst, &skin_, 1), kResultSuccess);
  ExpectCopied(dst, 0, 0, 5, 10, 0, 0);
  ExpectCopied(dst, 6, 0, 5, 10, 25, 0);
  ExpectCopied(dst, 0, 30, 5, 10, 0, 20);
  ExpectCopied(dst, 6, 30, 5, 10, 25, 20);
  // Tiled: the top edge repeats (5, 0, 25, 10) from its first pixel, the centre (10, 10, 20, 20).
  EXPECT_EQ(imtest::Get(dst, 5, 0), Coded(5, 0));
  for (int32_t y = 10; y < 30; ++y) EXPECT_EQ(imtest::Get(dst, 5, y), Coded(10, 10 + (y - 10) % 10)) << y;
  for (int32_t y = 10; y < 30; ++y) EXPECT_EQ(imtest::Get(dst, 0, y), Coded(0, 10 + (y - 10) % 10)) << y;
}

TEST_F(SkinTest, NineSliceStretchesWithoutTheTileFlag) {
  CImage dst(11, 40);
  ASSERT_EQ(StretchNineSlice(&dst, &skin_, 0), kResultSuccess);
  ExpectCopied(dst, 0, 0, 5, 10, 0, 0);
  // The centre column samples the centre source's last column (an edge) from its first row.
  EXPECT_EQ(imtest::Get(dst, 5, 10), Coded(19, 10));
  EXPECT_EQ(imtest::Get(dst, 5, 29), Coded(19, 19));
}

TEST_F(SkinTest, NineSliceRefusals) {
  CImage dst(11, 40);
  EXPECT_EQ(StretchNineSlice(nullptr, &skin_, 0), kResultBadParameter);
  EXPECT_EQ(StretchNineSlice(&dst, nullptr, 0), kResultBadParameter);
  ASSERT_EQ(skin_.Compress(), kResultSuccess);
  ASSERT_EQ(skin_.IsCompressed(), 0);  // every pixel differs: stays raw
  CImage flat(30, 30);
  ASSERT_EQ(flat.Compress(), kResultSuccess);
  ASSERT_EQ(flat.IsCompressed(), 1);
  EXPECT_EQ(StretchNineSlice(&dst, &flat, 0), kResultBadParameter);  // its navigators do not lock
  CImage empty(0, 0);
  EXPECT_EQ(StretchNineSlice(&dst, &empty, 0), kResultBadParameter);  // nothing to draw the centre from
  EXPECT_EQ(StretchNineSlice(&dst, &empty, 1), kResultBadParameter);
}

TEST_F(SkinTest, ThreeSliceCapsTakeTheSkinsTopRowsForAShorterTarget) {
  CImage dst(20, 4);  // cw = min(10, 10) = 10
  ASSERT_EQ(StretchThreeSlice(&dst, &skin_, 1, 1), kResultSuccess);
  ExpectCopied(dst, 0, 0, 10, 4, 0, 0);
  ExpectCopied(dst, 10, 0, 10, 4, 20, 0);
  CImage wide(26, 4);  // cw = 10: a middle of 6 tiled from (10, 0, 20, 4)
  ASSERT_EQ(StretchThreeSlice(&wide, &skin_, 1, 1), kResultSuccess);
  ExpectCopied(wide, 10, 0, 6, 4, 10, 0);
  ExpectCopied(wide, 16, 0, 10, 4, 20, 0);
}

TEST_F(SkinTest, ThreeSliceStretchesTheWholeSkinOverATallerTarget) {
  CImage dst(4, 60);  // vertical: ch = min(10, 30) = 10, caps 4 wide from the skin's left columns
  ASSERT_EQ(StretchThreeSlice(&dst, &skin_, 0, 0), kResultSuccess);
  ExpectCopied(dst, 0, 0, 4, 10, 0, 0);
  ExpectCopied(dst, 0, 50, 4, 10, 0, 20);
  // The middle stretches rows 10 to 20 over 40 rows: the first is the edge before row 10.
  EXPECT_EQ(imtest::Get(dst, 2, 10), Coded(2, 10));
  EXPECT_EQ(imtest::Get(dst, 2, 49), Coded(2, 19));
}

TEST_F(SkinTest, ThreeSliceAnswers24WhenNavigatorsDoNotLock) {
  CImage dst(20, 4);
  CImage flat(30, 30);
  ASSERT_EQ(flat.Compress(), kResultSuccess);
  EXPECT_EQ(StretchThreeSlice(&dst, &flat, 1, 0), kResultCreateObject);
  EXPECT_EQ(StretchThreeSlice(&dst, nullptr, 1, 0), kResultBadParameter);
}

}  // namespace
