#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "setup_panes/colour_pick.h"

namespace {

constexpr int32_t kSide = 100;

CPickedColour From(uint32_t word) { return CPickedColour{word, ArgbToHsl(word)}; }

struct EdgeCase {
  int32_t mode;
  CPoint point;
  uint32_t word;  // what the pick gives from the default colour 0x7F80A0FF
};

TEST(ColourPickTest, WheelCornerBottomRowAndRightColumnPerMode) {
  // The centre pixel is angle 0, radius 0; the bottom row's far end angle 0, radius 1; the right
  // column's top angle 1, radius 1.
  const CPoint centre(kSide - 1, kSide - 1);
  const CPoint bottom(0, kSide - 1);
  const CPoint right(kSide - 1, 0);
  const EdgeCase cases[] = {
      {0, centre, 0x7F000000}, {0, bottom, 0x7FFFFFFF}, {0, right, 0x7FFFFFFF},
      // Lightness kept at 0.7509804.
      {1, centre, 0x7FC0C0C0}, {1, bottom, 0x7FFF8080}, {1, right, 0x7FFF8080},
      // Hue kept: the default blue's.
      {2, centre, 0x7F000000}, {2, bottom, 0x7F000000}, {2, right, 0x7FFFFFFF},
      {3, centre, 0x7F0000FF}, {3, bottom, 0x7F00FFFF}, {3, right, 0x7FFFFFFF},
      {4, centre, 0x7F00A000}, {4, bottom, 0x7F00A0FF}, {4, right, 0x7FFFA0FF},
      {5, centre, 0x7F800000}, {5, bottom, 0x7F80FF00}, {5, right, 0x7F80FFFF},
  };
  for (const EdgeCase& c : cases) {
    CPickedColour colour = From(0x7F80A0FF);
    PickOnWheel(c.mode, kSide, kSide, c.point, &colour);
    EXPECT_EQ(colour.word, c.word) << "mode " << c.mode << " at " << c.point.x << "," << c.point.y;
  }
}

TEST(ColourPickTest, HslModesKeepTheirValuesAndRgbModesRecomputeThem) {
  // On the diagonal inside the margin: angle 0.5, radius 0. Mode 1 makes a grey but keeps the hue.
  CPickedColour colour = From(0xFF80A0FF);
  PickOnWheel(1, kSide, kSide, CPoint(kSide - 11, kSide - 11), &colour);
  EXPECT_EQ(colour.word & 0xFFFFFF, 0xC0C0C0u);
  EXPECT_EQ(colour.hsl.hue, 0.5f);
  EXPECT_EQ(colour.hsl.saturation, 0.0f);
  EXPECT_EQ(colour.word >> 24, 0xFFu);
  // An RGB mode takes the HSL values from the word it made.
  PickOnWheel(3, kSide, kSide, CPoint(kSide - 11, kSide - 11), &colour);
  EXPECT_EQ(colour.hsl.hue, ArgbToHsl(colour.word).hue);
  EXPECT_EQ(colour.hsl.lightness, ArgbToHsl(colour.word).lightness);
}

TEST(ColourPickTest, StripRunsFromOneAtTheTopToZeroAtTheBottom) {
  CPickedColour colour = From(0xFF80A0FF);
  PickOnStrip(2, 90, 0, &colour);
  EXPECT_EQ(colour.hsl.hue, 1.0f);
  EXPECT_EQ(colour.word, 0xFFFF8080u);
  PickOnStrip(1, 90, 89, &colour);
  EXPECT_EQ(colour.hsl.lightness, 0.0f);
  EXPECT_EQ(colour.word, 0xFF000000u);
  colour = From(0xFF80A0FF);
  PickOnStrip(3, 90, 0, &colour);
  EXPECT_EQ(colour.word, 0xFF80A0FFu);
  PickOnStrip(3, 90, 89, &colour);
  EXPECT_EQ(colour.word, 0xFF80A000u);
  PickOnStrip(5, 90, 45, &colour);
  EXPECT_EQ(colour.word, 0xFF7FA000u);  // 255 - (45 x 255) / 89 in whole numbers
  EXPECT_EQ(colour.hsl.hue, ArgbToHsl(0xFF7FA000).hue);
  // A strip one row high is all top.
  PickOnStrip(4, 1, 0, &colour);
  EXPECT_EQ(colour.word, 0xFF7FFF00u);
}

TEST(ColourPickTest, MarkersSitWhereThePickWasInEveryMode) {
  const CPoint marker(9, 7);
  for (int32_t mode = 0; mode < 6; ++mode) {
    for (const CPoint point : {CPoint(20, 90), CPoint(60, 60), CPoint(95, 10), CPoint(70, 40)}) {
      CPickedColour colour = From(0xFF336699);
      PickOnWheel(mode, kSide, kSide, point, &colour);
      const CPoint at = WheelMarkerPosition(mode, colour, kSide, marker);
      // The marker's centre within a pixel and a half of the point (bytes round the RGB modes).
      EXPECT_LE(std::abs(at.x + 4.5f - static_cast<float>(point.x)), 1.5f) << mode << " " << point.x;
      EXPECT_LE(std::abs(at.y + 3.5f - static_cast<float>(point.y)), 1.5f) << mode << " " << point.y;
    }
    CPickedColour colour = From(0xFF336699);
    PickOnStrip(mode, 80, 20, &colour);
    EXPECT_NEAR(StripMarkerY(mode, colour, 80, 6) + 3, 20, 1) << mode;
  }
}

TEST(ColourPickTest, AModeOutsideTheTableChangesNothing) {
  for (int32_t mode : {-1, 6, 9}) {
    CPickedColour colour = From(0xFF80A0FF);
    PickOnWheel(mode, kSide, kSide, CPoint(10, 10), &colour);
    PickOnStrip(mode, 80, 10, &colour);
    EXPECT_EQ(colour.word, 0xFF80A0FFu);
    EXPECT_EQ(colour.hsl.hue, ArgbToHsl(0xFF80A0FF).hue);
    EXPECT_EQ(WheelMarkerPosition(mode, colour, kSide, CPoint(9, 9)), CPoint(0, 0));
    EXPECT_EQ(StripMarkerY(mode, colour, 80, 6), 0);
  }
}

}  // namespace
