#include <gtest/gtest.h>

#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "imaging/line.h"
#include "support/test_images.h"

namespace {

constexpr CPixel kBlack = 0xFF000000;
constexpr CPixel kWhite = 0xFFFFFFFF;

class LineTest : public testing::Test {
 protected:
  void SetUp() override { imtest::Paint(image_, [](int32_t, int32_t) { return kBlack; }); }
  // Every pixel that changed, as (x, y, value).
  std::vector<std::tuple<int32_t, int32_t, CPixel>> Changed() {
    std::vector<std::tuple<int32_t, int32_t, CPixel>> out;
    for (int32_t y = 0; y < image_.GetHeight(); ++y) {
      for (int32_t x = 0; x < image_.GetWidth(); ++x) {
        if (imtest::Get(image_, x, y) != kBlack) out.emplace_back(x, y, imtest::Get(image_, x, y));
      }
    }
    return out;
  }
  CImage image_{12, 12};
};

using Plots = std::vector<std::tuple<int32_t, int32_t, CPixel>>;

TEST_F(LineTest, HorizontalLineCoversItsStartAndStopsBeforeAWholeEnd) {
  CImNav nav(&image_);
  DrawLineAA(2.0f, 5.0f, 6.0f, 5.0f, kWhite, &nav);
  // Column 2 by (255 x 255) >> 8 = 254; columns 3 to 6 the colour; nothing below, no end pixel.
  EXPECT_EQ(Changed(), (Plots{{2, 5, 0xFFFEFEFE}, {3, 5, kWhite}, {4, 5, kWhite}, {5, 5, kWhite}, {6, 5, kWhite}}));
}

TEST_F(LineTest, EndPointsInEitherOrderDrawTheSame) {
  CImNav nav(&image_);
  DrawLineAA(6.0f, 5.0f, 2.0f, 5.0f, kWhite, &nav);
  EXPECT_EQ(Changed(), (Plots{{2, 5, 0xFFFEFEFE}, {3, 5, kWhite}, {4, 5, kWhite}, {5, 5, kWhite}, {6, 5, kWhite}}));
}

TEST_F(LineTest, VerticalLineIsTheHorizontalOneTransposed) {
  CImNav nav(&image_);
  DrawLineAA(5.0f, 2.0f, 5.0f, 6.0f, kWhite, &nav);
  EXPECT_EQ(Changed(), (Plots{{5, 2, 0xFFFEFEFE}, {5, 3, kWhite}, {5, 4, kWhite}, {5, 5, kWhite}, {5, 6, kWhite}}));
}

TEST_F(LineTest, ShortLinesPlotOnePixelByTheirLength) {
  CImNav nav(&image_);
  DrawLineAA(3.25f, 4.0f, 3.75f, 4.0f, kWhite, &nav);  // E = 128: weight (255 x 128) >> 8 = 127
  EXPECT_EQ(Changed(), (Plots{{3, 4, 0xFF7F7F7F}}));
  SetUp();
  DrawLineAA(4.0f, 3.25f, 4.0f, 3.75f, kWhite, &nav);  // y-major: E = 0.5 x 255, rounded to 128
  EXPECT_EQ(Changed(), (Plots{{4, 3, 0xFF7F7F7F}}));
}

TEST_F(LineTest, FractionalRowsSplitBetweenTwoPixels) {
  CImNav nav(&image_);
  DrawLineAA(1.0f, 2.5f, 3.5f, 2.5f, kWhite, &nav);
  // f = 128: start (255 - 128) x 255 >> 8 = 126 above and 128 x 255 >> 8 = 127 below; middle 127
  // and 128; the end (k = 128, L = 640) 63 and 64.
  EXPECT_EQ(Changed(), (Plots{{1, 2, 0xFF7E7E7E}, {2, 2, 0xFF7F7F7F}, {3, 2, 0xFF7F7F7F}, {4, 2, 0xFF3F3F3F},
                              {1, 3, 0xFF7F7F7F}, {2, 3, 0xFF808080}, {3, 3, 0xFF808080}, {4, 3, 0xFF404040}}));
}

TEST_F(LineTest, PlotsOutsideTheAreaAreSkipped) {
  // A 4 x 4 area inside the image: a line along its last row, and one that leaves it on both
  // sides, touch nothing outside it.
  const CRect area(4, 4, 8, 8);
  CImNav nav(&image_, &area);
  DrawLineAA(0.0f, 3.5f, 3.0f, 3.5f, kWhite, &nav);
  DrawLineAA(-20.0f, 1.0f, 30.0f, 2.0f, kWhite, &nav);
  DrawLineAA(2.0f, -50.0f, 2.5f, 60.0f, kWhite, &nav);
  for (const auto& [x, y, v] : Changed()) {
    EXPECT_TRUE(x >= 4 && x < 8 && y >= 4 && y < 8) << x << "," << y;
  }
  EXPECT_EQ(imtest::Get(image_, 4, 7), 0xFF7E7E7E);  // the line on the last row is drawn there
}

TEST_F(LineTest, NothingForUnusableArguments) {
  CImNav nav(&image_);
  DrawLineAA(3.0f, 3.0f, 3.0f, 3.0f, kWhite, &nav);
  DrawLineAA(0.0f, 0.0f, NAN, 4.0f, kWhite, &nav);
  DrawLineAA(-3e9f, 1.0f, 5.0f, 1.0f, kWhite, &nav);
  CImage8 grey(12, 12);
  CImNavBase greyNav(&grey, nullptr);
  DrawLineAA(1.0f, 1.0f, 5.0f, 1.0f, kWhite, &greyNav);
  DrawLineAA(1.0f, 1.0f, 5.0f, 1.0f, kWhite, nullptr);
  EXPECT_TRUE(Changed().empty());
  EXPECT_EQ(imtest::Get8(grey, 2, 1), 0);
}

}  // namespace
