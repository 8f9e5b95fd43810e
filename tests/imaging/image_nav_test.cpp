/*
 * Checks the navigators that lock an image and give access to a rectangle of its pixels. A
 * rectangle is given relative to the image's drawing origin, moved by it and clipped to the image,
 * and rows, strides and fills then work on what is left. A navigator holds its lock until Unlock
 * or its destruction, and stays unlocked when the pixels are absent, compressed or of another
 * depth, so IsLocked has to be asked before pixels are used.
 */
#include <gtest/gtest.h>

#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "support/test_images.h"

namespace {

// `rect` is relative to `origin`, while `expected` is in image coordinates, after shift and
// clipping.
struct ClipCase {
  CRect rect;
  CPoint origin;
  CRect expected;
};

TEST(ImageNavigators, RectanglesAreShiftedByTheOriginAndClipped) {
  const ClipCase cases[] = {
      {{-5, -5, 10, 10}, {0, 0}, {0, 0, 10, 10}},      // partly outside
      {{30, 30, 40, 40}, {0, 0}, {0, 0, 0, 0}},        // wholly outside: empty at the first pixel
      {{-9, 2, -3, 6}, {0, 0}, {0, 0, 0, 0}},
      {{5, 5, 5, 9}, {0, 0}, {5, 5, 5, 9}},            // empty but in place
      {{0, 0, 10, 10}, {5, 3}, {5, 3, 15, 13}},        // the drawing origin moves the area
      {{0, 0, 30, 30}, {-4, 2}, {0, 2, 20, 20}},
  };
  CImage image(20, 20);
  for (const ClipCase& c : cases) {
    image.SetOrigin(c.origin);
    // In the last case the shift by (-4, 2) turns (0, 0, 30, 30) into (-4, 2, 26, 32), and
    // clipping to 20 by 20 leaves (0, 2, 20, 20).
    CImNav nav(&image, &c.rect);
    ASSERT_TRUE(nav.IsLocked());
    EXPECT_EQ(nav.GetRect(), c.expected);
    EXPECT_EQ(nav.GetWidth(), c.expected.Width());
    EXPECT_EQ(nav.GetHeight(), c.expected.Height());
  }
  CImNav whole(&image);  // no rectangle: the whole image, whatever the origin
  EXPECT_EQ(whole.GetRect(), CRect(0, 0, 20, 20));
}

// The origin puts the 10 by 10 area at columns 100 to 109 and rows 50 to 59, so the two marked
// pixels are its first and last.
TEST(ImageNavigators, FirstPixelAndStridesFollowTheArea) {
  CImage image(200, 200);
  image.SetOrigin(CPoint(100, 50));
  imtest::Set(image, 100, 50, 0xAABBCCDD);
  imtest::Set(image, 109, 59, 0x11223344);
  const CRect rect(0, 0, 10, 10);
  CImNav nav(&image, &rect);
  EXPECT_EQ(nav.Row(0)[0], 0xAABBCCDDu);
  EXPECT_EQ(nav.Row(9)[9], 0x11223344u);
  // Strides belong to the whole image, not to the area: 200 pixels of 4 bytes make 800 bytes,
  // though the area is 10 wide.
  EXPECT_EQ(nav.GetPixelStride(), 200);
  EXPECT_EQ(nav.GetByteStride(), 800);
  EXPECT_EQ(nav.GetBytesPerPixel(), 4);

  const CRect outside(300, 300, 310, 310);
  // An area wholly outside is empty but still locked, and its pointer is the image's first pixel
  // rather than null.
  CImNav empty(&image, &outside);
  uint8_t* first = nullptr;
  image.LockAll(&first);
  EXPECT_EQ(empty.GetFirstPixel(), first);
}

// The typed navigators lock images of their own depth only, since they would step through others
// with the wrong pixel size. CImNavBase has no pixel type and accepts the 8-bit image.
TEST(ImageNavigators, UnlockedForMissingPixelsOrAnotherDepth) {
  CImNav none(nullptr);
  EXPECT_FALSE(none.IsLocked());
  CImage empty;
  EXPECT_FALSE(CImNav(&empty).IsLocked());
  CImage compressed(20, 20);
  ASSERT_EQ(compressed.Compress(), kResultSuccess);
  ASSERT_EQ(compressed.IsCompressed(), 1);
  EXPECT_FALSE(CImNav(&compressed).IsLocked());

  CImage8 grey(4, 4);
  EXPECT_FALSE(CImNav(&grey).IsLocked());
  EXPECT_TRUE(CImNav8(&grey).IsLocked());
  EXPECT_TRUE(CImNavBase(&grey, nullptr).IsLocked());
  CImage16 half(4, 4);
  EXPECT_FALSE(CImNav8(&half).IsLocked());
  EXPECT_TRUE(CImNav16(&half).IsLocked());
}

TEST(ImageNavigators, UnlockReleasesEarly) {
  CImage image(4, 4);
  CImNav nav(&image);
  EXPECT_EQ(nav.Unlock(), kResultSuccess);
  EXPECT_FALSE(nav.IsLocked());
  EXPECT_EQ(nav.GetImage(), nullptr);
  EXPECT_EQ(nav.GetFirstPixel(), nullptr);
  // A second Unlock has nothing left to release and still answers success.
  EXPECT_EQ(nav.Unlock(), kResultSuccess);
}

TEST(ImageNavigators, FillSetAlphaAndTransparency) {
  CImage image(6, 5);
  // Right and bottom are exclusive: columns 1 to 3 and rows 1 to 2.
  const CRect inner(1, 1, 4, 3);
  {
    CImNav all(&image);
    all.Fill(0xFF102030);
    EXPECT_EQ(all.HasTransparency(), 0);
    CImNav area(&image, &inner);
    // 0x1FE keeps 0xFE. The colour bits stay, so 0xFF102030 becomes 0xFE102030, which already
    // counts as transparency.
    area.SetAlpha(0x1FE);  // the low 8 bits
    EXPECT_EQ(area.HasTransparency(), 1);
  }
  EXPECT_EQ(imtest::Get(image, 1, 1), 0xFE102030u);
  EXPECT_EQ(imtest::Get(image, 3, 2), 0xFE102030u);
  // These two pixels lie just past the right and the bottom edge and must keep their alpha.
  EXPECT_EQ(imtest::Get(image, 4, 2), 0xFF102030u);
  EXPECT_EQ(imtest::Get(image, 1, 3), 0xFF102030u);
  const CRect right(4, 0, 6, 5);
  EXPECT_EQ(CImNav(&image, &right).HasTransparency(), 0);

  CImage8 grey(5, 3);
  const CRect column(2, 0, 3, 3);
  // An 8-bit fill also takes the low 8 bits: 0x1AB stores 0xAB. Column 3, next to the area, stays
  // 0.
  CImNav8(&grey, &column).Fill(0x1AB);
  EXPECT_EQ(imtest::Get8(grey, 2, 2), 0xAB);
  EXPECT_EQ(imtest::Get8(grey, 3, 2), 0);
}

}  // namespace
