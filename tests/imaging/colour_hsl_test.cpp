#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "imaging/colour_hsl.h"

namespace {

// Seven significant digits, the way the worked examples are written.
std::string Digits(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", static_cast<double>(v));
  return text;
}

TEST(ColourHslTest, WorkedExamplesHoldToTheBit) {
  const CHsl grey = ArgbToHsl(0xFF808080);
  EXPECT_EQ(Digits(grey.lightness), "0.5019608");
  EXPECT_EQ(grey.saturation, 0.0f);
  EXPECT_EQ(grey.hue, 0.0f);
  EXPECT_EQ(HslToArgb(grey.hue, grey.saturation, grey.lightness), 0x808080u);

  EXPECT_EQ(HslToArgb(0.0f, 1.0f, 0.5f), 0xFF0000u);
  // A grey takes no rounding offset: 127.5 goes to the even 128.
  EXPECT_EQ(HslToArgb(0.3f, 0.0f, 0.5f), 0x808080u);

  const CHsl blue = ArgbToHsl(0xFF80A0FF);
  EXPECT_EQ(Digits(blue.hue), "0.6246719");
  EXPECT_EQ(blue.saturation, 1.0f);
  EXPECT_EQ(Digits(blue.lightness), "0.7509804");
  // The single-precision steps themselves, not a rounder or wider route to the same digits.
  EXPECT_EQ(blue.hue, ((128.0f / 255.0f - 160.0f / 255.0f) / (1.0f - 128.0f / 255.0f) + 4.0f) * 0.16666667f);
}

TEST(ColourHslTest, HueWrapsAndIgnoresAlpha) {
  // Red above its blue: a negative hue that wraps below 1.
  const CHsl rose = ArgbToHsl(0x00FF0080);
  EXPECT_GT(rose.hue, 0.9f);
  EXPECT_LT(rose.hue, 1.0f);
  EXPECT_EQ(ArgbToHsl(0xFFFF0080).hue, rose.hue);
  // Hue 1 is red again, as is hue 0.
  EXPECT_EQ(HslToArgb(1.0f, 1.0f, 0.5f), HslToArgb(0.0f, 1.0f, 0.5f));
  EXPECT_EQ(HslToArgb(1.0f / 3.0f, 1.0f, 0.5f), 0x00FF00u);
  EXPECT_EQ(HslToArgb(2.0f / 3.0f, 1.0f, 0.5f), 0x0000FFu);
}

TEST(ColourHslTest, SweepOfWordsRoundTripsWithinOnePerChannel) {
  for (uint32_t word = 0; word < 0x1000000u; word += 0x010203u) {
    for (uint32_t probe : {word, word ^ 0x00FF00u, word | 0x0000FFu}) {
      const CHsl hsl = ArgbToHsl(probe);
      const uint32_t back = HslToArgb(hsl.hue, hsl.saturation, hsl.lightness);
      for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((probe >> shift) & 0xFF);
        const int b = static_cast<int>((back >> shift) & 0xFF);
        ASSERT_LE(std::abs(a - b), 1) << std::hex << probe << " -> " << back;
      }
      EXPECT_EQ(back >> 24, 0u);
    }
  }
}

TEST(ColourHslTest, UnitToByteRoundsHalvesToEvenAndHolds) {
  EXPECT_EQ(UnitToByte(0.5f), 128u);   // 127.5
  EXPECT_EQ(UnitToByte(1.0f), 255u);
  EXPECT_EQ(UnitToByte(1.5f), 255u);
  EXPECT_EQ(UnitToByte(-0.2f), 0u);
}

}  // namespace
