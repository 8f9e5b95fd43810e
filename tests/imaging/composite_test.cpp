/*
 * Checks pixel blending and image multiplication against exact expected words, so a change of one
 * step in rounding fails. Random pixels first tie the packed arithmetic to per-channel formulas.
 * Fixed cases then cover the blends that keep the pixel's alpha and those that composite over it,
 * with alphas of 0, 255 and in between. The last tests multiply images and navigators, checking
 * the area written and the arguments refused. Pixels are 0xAARRGGBB words.
 */
#include <gtest/gtest.h>

#include <random>

#include "imaging/composite.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "imaging/pixel.h"
#include "support/test_images.h"

namespace {

int32_t Channel(CPixel p, int shift) { return static_cast<int32_t>((p >> shift) & 0xFF); }
// Rounds towards minus infinity, where plain division rounds towards zero. For v = -1 it gives
// -(256 / 256) = -1, while -1 / 256 would be 0.
int32_t FloorDiv256(int32_t v) { return v >= 0 ? v / 256 : -((-v + 255) / 256); }

// The two-channels-per-word arithmetic against the per-channel formulas it stands for.
TEST(PixelArithmetic, PackedFormsEqualThePerChannelFormulas) {
  // The fixed seed makes a failing pair come up again on the next run.
  std::mt19937 rng(1234);
  std::uniform_int_distribution<uint32_t> word;
  std::uniform_int_distribution<uint32_t> fraction(0, 255);
  // Weights 0 and 255 stay out. The formula below would not reach the second pixel at 255: from x
  // = 255 to y = 0 it gives 255 + floor(-254 * 255 / 256) = 1.
  std::uniform_int_distribution<uint32_t> weight(1, 254);
  for (int i = 0; i < 200000; ++i) {
    const CPixel a = word(rng), b = word(rng);
    const uint32_t f = fraction(rng), k = weight(rng);
    const CPixel lerp = LerpPixel(a, b, f);
    const CPixel cover = CoverageBlend(a, b, k);
    for (int shift = 0; shift < 32; shift += 8) {
      const int32_t x = Channel(a, shift), y = Channel(b, shift);
      ASSERT_EQ(Channel(lerp, shift), x + FloorDiv256((y - x) * static_cast<int32_t>(f))) << std::hex << a << " " << b;
      // Alpha stays that of the first pixel. The + 1 lets weight 128 take 0 towards 255 to 256 *
      // 128 / 256 = 128 instead of 127.
      const int32_t covered = shift == 24 ? x : x + FloorDiv256((y - x + 1) * static_cast<int32_t>(k));
      ASSERT_EQ(Channel(cover, shift), covered) << std::hex << a << " " << b << " " << k;
    }
  }
}

TEST(PixelArithmetic, GreyConversions) {
  EXPECT_EQ(GreyOfPixel(0x00FF0000), 85);
  EXPECT_EQ(GreyOfPixel(0x12030405), 4);
  EXPECT_EQ(PixelOfGrey(0x7F), 0xFF7F7F7Fu);
}

TEST(CompositeBlends, DefaultsKeepThePixelAlpha) {
  // These compare the global pointers themselves, so a test that repoints them must put them back.
  EXPECT_EQ(gBlendPixel, &BlendColourOntoPixel);
  EXPECT_EQ(gBlendPixelAlpha, &BlendColourOntoPixelAlpha);
  CPixel p = 0x40000000;
  BlendColourOntoPixel(&p, 0x80FFFFFF);
  EXPECT_EQ(p, 0x40808080u);  // (255 - 0 + 1) * 128 >> 8 = 128, alpha 64 kept
  BlendColourOntoPixel(&p, 0x00FF0000);
  EXPECT_EQ(p, 0x40808080u);
  BlendColourOntoPixel(&p, 0xFF102030);
  EXPECT_EQ(p, 0xFF102030u);

  CPixel q = 0x40000000;
  BlendColourOntoPixelAlpha(&q, 255, 0x11223344);
  EXPECT_EQ(q, 0x11223344u);  // the colour word as given
  BlendColourOntoPixelAlpha(&q, 0, 0xFFFFFFFF);
  EXPECT_EQ(q, 0x11223344u);
  q = 0x40000000;
  BlendColourOntoPixelAlpha(&q, 128, 0x00FFFFFF);  // the colour's own alpha plays no part
  EXPECT_EQ(q, 0x40808080u);
}

TEST(CompositeBlends, OverCompositesStraightAlpha) {
  struct Case {
    CPixel pixel, colour, expected;
  } cases[] = {
      {0x00123456, 0x80ABCDEF, 0x80ABCDEF},  // onto transparent: the colour word
      {0xFF000000, 0x80FFFFFF, 0xFF808080},  // onto opaque: coverage, stays opaque
      {0x80000000, 0x80FF0000, 0xC0AA0000},  // fs = fd = 32896, wd = 16383, g = 49280, h = 341
      {0x80FFFFFF, 0x80FFFFFF, 0xC0FFFFFF},
      {0x80102030, 0x00FFFFFF, 0x80102030},
      {0x80102030, 0xFF405060, 0xFF405060},
  };
  // Two half-covered layers give alpha 1/2 + 1/2 * 1/2 = 3/4, or 0xC0. Red over black then holds
  // 2/3 of that coverage, 170 or 0xAA, since the colours are not premultiplied.
  for (const Case& c : cases) {
    CPixel p = c.pixel;
    BlendPixelOver(&p, c.colour);
    EXPECT_EQ(p, c.expected) << std::hex << c.pixel << " " << c.colour;
  }
}

TEST(CompositeBlends, OverWithAlphaIgnoresTheColourAlpha) {
  CPixel p = 0x00123456;
  BlendPixelOverAlpha(&p, 0x80, 0x11ABCDEF);
  EXPECT_EQ(p, 0x80ABCDEFu);
  p = 0x80000000;
  BlendPixelOverAlpha(&p, 0x80, 0x01FF0000);
  EXPECT_EQ(p, 0xC0AA0000u);
  p = 0xFF000000;
  BlendPixelOverAlpha(&p, 0x80, 0x00FFFFFF);
  EXPECT_EQ(p, 0xFF808080u);
  // At 255 the colour word is stored whole, so the opaque pixel ends with alpha 0x7F.
  BlendPixelOverAlpha(&p, 255, 0x7F010203);
  EXPECT_EQ(p, 0x7F010203u);
  BlendPixelOverAlpha(&p, 0, 0xFFFFFFFF);
  EXPECT_EQ(p, 0x7F010203u);
}

TEST(MultiplyImages, TopAlphaShowsTheProduct) {
  CImage out(3, 2), top(3, 2), bottom(4, 3);
  imtest::Paint(bottom, [](int32_t, int32_t) { return 0xFF6496C8u; });  // 100, 150, 200
  imtest::Set(top, 0, 0, 0x00000000);                                  // transparent: the bottom
  imtest::Set(top, 1, 0, 0xFFFFFFFF);                                  // opaque white: the bottom
  // For the first channel the product is (129 * 100) >> 8 = 50, and alpha 0x80 goes half the way
  // there from 100, giving 75 or 0x4B.
  imtest::Set(top, 2, 0, 0x80808080);                                  // half of (129 * t) >> 8
  imtest::Set(top, 0, 1, 0xFF000000);                                  // opaque black: (1 * t) >> 8
  ASSERT_EQ(MultiplyImages(&out, &top, &bottom), kResultSuccess);
  EXPECT_EQ(imtest::Get(out, 0, 0), 0xFF6496C8u);
  EXPECT_EQ(imtest::Get(out, 1, 0), 0xFF6496C8u);
  EXPECT_EQ(imtest::Get(out, 2, 0), 0xFF4B7096u);  // 100 + floor(-50 / 2), 150 + floor(-75 / 2), ...
  EXPECT_EQ(imtest::Get(out, 0, 1), 0xFF000000u);
}

TEST(MultiplyImages, SmallestAreaAndRefusals) {
  CImage out(4, 4), top(2, 4), bottom(4, 1);
  imtest::Paint(out, [](int32_t, int32_t) { return 0x11111111u; });
  imtest::Paint(top, [](int32_t, int32_t) { return 0xFFFFFFFFu; });
  imtest::Paint(bottom, [](int32_t, int32_t) { return 0xFF808080u; });
  // The three sizes share only 2 x 1 pixels, so the pixels just right of and just below that area
  // must keep their 0x11111111.
  CImNav o(&out), t(&top), b(&bottom);
  ASSERT_EQ(MultiplyImNav(&o, &t, &b), kResultSuccess);
  EXPECT_EQ(imtest::Get(out, 1, 0), 0xFF808080u);
  EXPECT_EQ(imtest::Get(out, 2, 0), 0x11111111u);
  EXPECT_EQ(imtest::Get(out, 0, 1), 0x11111111u);

  CImage8 grey(4, 4);
  CImNavBase greyNav(&grey, nullptr);
  EXPECT_EQ(MultiplyImNav(&greyNav, &t, &b), kResultBadParameter);
  EXPECT_EQ(MultiplyImNav(nullptr, &t, &b), kResultBadParameter);
  CImage empty;
  EXPECT_EQ(MultiplyImages(&out, &empty, &bottom), kResultBadParameter);
  EXPECT_EQ(MultiplyImages(&out, nullptr, &bottom), kResultBadParameter);
}

}  // namespace
