/*
 * Compares the wheel and strip painters pixel by pixel with slow models written straight from the
 * geometry. The wheel is a quarter disc centred on the bottom-right pixel, with the image width as
 * its radius; a pixel's angle and distance choose its colour. Images start as seeded noise, so a
 * byte that had to be kept shows when it changes. The fixed cases pin down the rim, the geometry's
 * argument order and the inputs that must leave the picture as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "setup_panes/colour_wheel_render.h"
#include "support/test_images.h"

namespace {

constexpr float kPi = 3.14159265f;

// The models borrow this conversion and the HSL one, so the tests compare geometry and the choice
// of channels, not the conversions themselves.
uint32_t Byte(float v) { return UnitToByte(v); }

// The plain transcription: per pixel its distance and angle, then the mode's colour.
uint32_t ModelWheelColour(int32_t mode, float a, float t, const CHsl& c, uint32_t previous) {
  // Mode 2 alone reads the current colour, and of it just the hue. Modes 3 to 5 fill two colour
  // bytes and leave the third zero.
  switch (mode) {
    case 0: return HslToArgb(a, 1.0f, t);
    case 1: return t == 0.0f ? 0x808080u : HslToArgb(a, t, 0.5f);
    case 2: return t == 0.0f ? Byte(a) * 0x010101u : HslToArgb(c.hue, t, a);
    case 3: return (Byte(a) << 16) | (Byte(t) << 8);
    case 4: return (Byte(a) << 16) | Byte(t);
    case 5: return (Byte(t) << 8) | Byte(a);
    default: return previous & 0xFFFFFF;
  }
}

void ModelWheel(int32_t mode, const CHsl& c, CImage& shape, CImage& wheel) {
  const int32_t n = wheel.GetWidth();
  const int32_t h = wheel.GetHeight();
  CImNav from(&shape);
  CImNav to(&wheel);
  for (int32_t i = 0; i < h; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      const int32_t x = n - 1 - j;
      const int32_t y = h - 1 - i;
      const int32_t d2 = x * x + y * y;
      // The limit is the width even when the height differs: at 64 x 80 the top 15 rows (y = 65 to
      // 79) have no pixel in the disc.
      if (d2 > n * n) continue;
      // Distances up to 24 count as 0. At width 100 a distance of 62 gives (62 - 24) / 76 = 0.5.
      // At width 20 the divisor is -4, so t falls from 6 at the centre to 1 at the rim, with no
      // upper clamp.
      float t = (std::sqrt(static_cast<float>(d2)) - 24.0f) / static_cast<float>(n - 24);
      if (t < 0.0f) t = 0.0f;
      // Both offsets are non-negative, so the angle spans a quarter turn: 0 along the bottom row,
      // 0.5 on the diagonal, 1 up the right column.
      const float a = std::atan2(static_cast<float>(y), static_cast<float>(x)) / kPi * 2.0f;
      CPixel& p = to.Row(i)[j];
      p = (from.Row(i)[j] & 0xFF000000u) | ModelWheelColour(mode, a, t, c, p);
    }
  }
}

uint32_t ModelStripColour(int32_t mode, float v, const CHsl& c) {
  switch (mode) {
    case 0: return HslToArgb(c.hue, v, c.lightness);
    case 1: return HslToArgb(c.hue, c.saturation, v);
    case 2: return HslToArgb(v, 1.0f, 0.5f);
    case 3: return Byte(v);
    case 4: return Byte(v) << 8;
    default: return Byte(v) << 16;
  }
}

// Random colour bytes and alphas, so that kept and untouched bytes show.
void Noise(CImage& image, uint32_t seed) {
  std::mt19937 rng(seed);
  imtest::Paint(image, [&](int32_t, int32_t) { return static_cast<CPixel>(rng()); });
}

struct WheelCase {
  int32_t width;
  int32_t height;
};

class ColourWheelRenderTest : public testing::TestWithParam<WheelCase> {};

TEST_P(ColourWheelRenderTest, WheelMatchesThePlainModelInEveryMode) {
  const WheelCase size = GetParam();
  CColourWheelGeometry geometry;
  geometry.SetSize(size.width, size.height);
  for (const uint32_t word : {0xFF80A0FFu, 0xFF808080u, 0xFF10E020u}) {
    const CHsl colour = ArgbToHsl(word);
    // One mode beyond each end is included: there the colour bytes stay, but the alpha still comes
    // from the shape.
    for (int32_t mode = -1; mode <= kWheelModeCount; ++mode) {
      CImage shape(size.width, size.height);
      CImage fast(size.width, size.height);
      CImage slow(size.width, size.height);
      Noise(shape, 1);
      // Both targets need the same seed, or the untouched pixels would differ; the shape has its
      // own, so a copied alpha can be told from a kept one.
      Noise(fast, 2);
      Noise(slow, 2);
      RenderWheelPixels(geometry, mode, colour, CImNav(&shape), CImNav(&fast));
      ModelWheel(mode, colour, shape, slow);
      ASSERT_EQ(imtest::Snapshot(fast), imtest::Snapshot(slow)) << "mode " << mode << " colour " << std::hex << word;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ColourWheelRenderTest,
                         testing::Values(WheelCase{100, 100}, WheelCase{37, 37}, WheelCase{64, 80}, WheelCase{20, 20}));

TEST(ColourWheelRenderTest, OutsideTheDiscAndAMismatchedShapeAreLeftAlone) {
  CColourWheelGeometry geometry;
  geometry.SetSize(40, 40);
  CImage shape(40, 40);
  CImage wheel(40, 40);
  Noise(shape, 3);
  Noise(wheel, 4);
  const auto before = imtest::Snapshot(wheel);
  CImage small(39, 40);
  RenderWheelPixels(geometry, 2, ArgbToHsl(0xFF80A0FF), CImNav(&small), CImNav(&wheel));
  EXPECT_EQ(imtest::Snapshot(wheel), before);

  RenderWheelPixels(geometry, 2, ArgbToHsl(0xFF80A0FF), CImNav(&shape), CImNav(&wheel));
  // The top row reaches the rim at x = 8 from the right (8² + 39² <= 40²); the corner lies beyond.
  EXPECT_EQ(imtest::Get(wheel, 0, 0), before[0]);
  // Column 30 is x = 9, and 81 + 1521 = 1602 exceeds 1600, so it lies just outside.
  EXPECT_EQ(imtest::Get(wheel, 30, 0), before[30]);
  EXPECT_EQ(geometry.RowStart(0), 31);
  EXPECT_EQ(imtest::Get(wheel, 39, 39) >> 24, imtest::Get(shape, 39, 39) >> 24);
  EXPECT_EQ(geometry.Radius(39, 39), 0.0f);
  // The arguments are row, then column: (39, 0) is the left end of the bottom row, (0, 39) the top
  // of the right column.
  EXPECT_EQ(geometry.Angle(39, 0), 0.0f);
  EXPECT_EQ(geometry.Angle(0, 39), 1.0f);
}

TEST(ColourWheelRenderTest, StripMatchesThePlainModelAndKeepsItsAlpha) {
  for (const uint32_t word : {0xFF80A0FFu, 0xFF808080u}) {
    const CHsl colour = ArgbToHsl(word);
    for (int32_t mode = 0; mode < kWheelModeCount; ++mode) {
      CImage strip(7, 90);
      Noise(strip, 5);
      const auto before = imtest::Snapshot(strip);
      RenderStripPixels(mode, colour, CImNav(&strip));
      const float step = 1.0f / 90.0f;
      for (int32_t i = 0; i < 90; ++i) {
        // The top row has value 1 and the bottom row 1/90, so 0 is not reached.
        const uint32_t rgb = ModelStripColour(mode, 1.0f - static_cast<float>(i) * step, colour);
        for (int32_t j = 0; j < 7; ++j) {
          ASSERT_EQ(imtest::Get(strip, j, i), (before[static_cast<size_t>(i * 7 + j)] & 0xFF000000u) | rgb)
              << "mode " << mode << " row " << i;
        }
      }
    }
  }
  CImage strip(3, 10);
  Noise(strip, 6);
  const auto before = imtest::Snapshot(strip);
  RenderStripPixels(9, ArgbToHsl(0xFF80A0FF), CImNav(&strip));
  EXPECT_EQ(imtest::Snapshot(strip), before);
}

}  // namespace
