/*
 * Checks DrawImageRotatedEx and DrawImageRotated pixel by pixel on small in-memory images. The
 * first test recomputes the bilinear samples by hand through Mix, the second compares copy mode
 * with compositing on one turned picture, and the last puts the picture far outside the target.
 * Each test also reads the touched rectangle that the call reports, which bounds the part of the
 * target that may have changed.
 */
#include "widgets/rotated_drawing.h"

#include <gtest/gtest.h>

#include <cmath>

#include "imaging/composite.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "widgets/effects/effect_test_support.h"

namespace {

using lmtest::FillPattern;
using lmtest::PixelAt;

// Fixed-point blend with f out of 256. The shift rounds down, for negative differences too, so
// Mix(10, 13, 128) and Mix(13, 10, 128) both give 11.
int32_t Mix(int32_t a, int32_t b, int32_t f) { return a + (((b - a) * f) >> 8); }

TEST(RotatedDrawing, TheIdentitySamplesHalfAPixelUpAndLeft) {
  CImage source(16, 12);
  FillPattern(source, 5);
  CImNav(&source).SetAlpha(255);
  CImage target(16, 12);
  CRect touched;
  ASSERT_EQ(DrawImageRotatedEx(&target, &source, 0.0f, 1.0f, 0.5f, 0.5f, &touched, 0), 0);
  EXPECT_EQ(touched, CRect(0, 0, 16, 12));
  for (int32_t y = 1; y < 12; ++y) {
    for (int32_t x = 1; x < 16; ++x) {
      const CPixel r = PixelAt(source, x - 1, y - 1), u = PixelAt(source, x, y - 1);
      const CPixel q = PixelAt(source, x - 1, y), s = PixelAt(source, x, y);
      CPixel expected = 0;
      for (int32_t shift = 0; shift < 32; shift += 8) {
        auto ch = [shift](CPixel p) { return static_cast<int32_t>((p >> shift) & 0xFF); };
        const int32_t top = Mix(ch(r), ch(u), 128), bottom = Mix(ch(q), ch(s), 128);
        // Order matters for the last bit: rows first, then the column. With 1, 0 above 3, 0 the
        // rows give 0 and 1, and those give 0; columns first would give 2 and 0, and then 1.
        expected |= static_cast<CPixel>(Mix(top, bottom, 128)) << shift;
      }
      ASSERT_EQ(PixelAt(target, x, y), expected) << x << "," << y;
    }
  }
  // The first column borrows its missing left neighbours from the right: no fade to black.
  EXPECT_EQ(PixelAt(target, 0, 5) & 0xFFFFFFu,
            [&] {
              CPixel e = 0;
              // Alpha is left out on both sides of this comparison.
              for (int32_t shift = 0; shift < 24; shift += 8) {
                auto ch = [shift](CPixel p) { return static_cast<int32_t>((p >> shift) & 0xFF); };
                e |= static_cast<CPixel>(Mix(ch(PixelAt(source, 0, 4)), ch(PixelAt(source, 0, 5)), 128)) << shift;
              }
              return e;
            }());
}

TEST(RotatedDrawing, TransparentEdgesKeepTheirColourAndCopyModeClearsOutside) {
  CImage source(20, 20);
  {
    CImNav nav(&source);
    for (int32_t y = 3; y < 17; ++y) {
      for (int32_t x = 3; x < 17; ++x) nav.Row(y)[x] = 0xFFFF0000u;
    }
  }
  CImage target(40, 40);
  CImNav(&target).Fill(0xFF00FF00u);
  CRect touched;
  ASSERT_EQ(DrawImageRotatedEx(&target, &source, 0.3f, 1.5f, 0.5f, 0.5f, &touched, 0), 0);
  int32_t partial = 0;
  for (int32_t y = 0; y < 40; ++y) {
    for (int32_t x = 0; x < 40; ++x) {
      const CPixel p = PixelAt(target, x, y);
      const bool inside = x >= touched.left && x < touched.right && y >= touched.top && y < touched.bottom;
      if (!inside) {
        ASSERT_EQ(p, 0xFF00FF00u);
      } else if (p != 0) {
        // Every sample that shows is pure red, whatever its coverage.
        ASSERT_EQ(p & 0xFFFFFFu, 0xFF0000u) << x << "," << y;
        partial += (p >> 24) > 0 && (p >> 24) < 255;
      }
    }
  }
  // Without partly covered pixels the colour check above would say nothing about smoothed edges.
  EXPECT_GT(partial, 0);
  // Inside the touched rectangle but beyond the picture: cleared in copy mode.
  EXPECT_EQ(PixelAt(target, touched.left, touched.top), 0u);

  // Composited, the same picture leaves the ground where it is clear and keeps it opaque.
  CImNav(&target).Fill(0xFF00FF00u);
  ASSERT_EQ(DrawImageRotated(&target, &source, 0.3f, 1.5f, 0.5f, 0.5f, &touched), 0);
  EXPECT_EQ(PixelAt(target, touched.left, touched.top), 0xFF00FF00u);
  EXPECT_EQ(PixelAt(target, 20, 20), 0xFFFF0000u);
  for (int32_t y = 0; y < 40; ++y) {
    for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(PixelAt(target, x, y) >> 24, 255u);
  }
}

TEST(RotatedDrawing, ACentreFarAwayTouchesNothing) {
  CImage source(8, 8);
  CImNav(&source).Fill(0xFFFFFFFFu);
  CImage target(10, 10);
  // Starts as a non-empty rectangle, so the check below passes only if the call overwrites it.
  CRect touched(1, 2, 3, 4);
  // The centre is a fraction of the target's size: 30.0 of 10 pixels lies at 300.
  ASSERT_EQ(DrawImageRotatedEx(&target, &source, 1.0f, 1.0f, 30.0f, -20.0f, &touched, 0), 0);
  EXPECT_TRUE(touched.left >= touched.right || touched.top >= touched.bottom);
  for (int32_t y = 0; y < 10; ++y) {
    for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(PixelAt(target, x, y), 0u);
  }
  // A NaN angle must still return 0; only the result is checked.
  EXPECT_EQ(DrawImageRotatedEx(&target, &source, NAN, 1.0f, 0.5f, 0.5f, &touched, 1), 0);
}

}  // namespace
