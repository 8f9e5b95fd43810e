#include "widgets/rounded_rect_widget.h"

#include <gtest/gtest.h>

#include <cmath>

#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "imaging/rle.h"
#include "foundation/resources/resource_file.h"
#include "support/test_host.h"
#include "widgets/effects/effect_test_support.h"
#include "widgets/widget_data.h"
#include "widgets/image_kernels.h"

namespace {

constexpr CPixel kFill = 0xFF3366CCu;
constexpr CPixel kBorder = 0xFF102030u;

// A pixel of the picture, compressed or not.
CPixel At(CRoRectWidget& widget, int32_t x, int32_t y) {
  CImage* image = widget.GetImage();
  if (image->IsCompressed()) {
    image->GetRLE()->SeekTo(x, y);
    return image->GetRLE()->ReadNext();
  }
  CImNav nav(image);
  return nav.Row(y)[x];
}

class RoRectTest : public lmtest::HeadlessTest {
 protected:
  void Make(int32_t w, int32_t h) {
    widget.SetFillColour(kFill, 0, 0);
    widget.SetBorderColour(kBorder, 0, 0);
    widget.SetSize(w, h, 0);
  }
  CRoRectWidget widget;
};

TEST_F(RoRectTest, DefaultCornersAreClearOutsideAndAntialiasedOnTheirEdge) {
  Make(100, 60);
  ASSERT_NE(widget.GetImage(), nullptr);
  EXPECT_EQ(widget.IsImageCompressed(), 1);
  EXPECT_EQ(At(widget, 0, 0), 0u);
  EXPECT_EQ(At(widget, 99, 59), 0u);
  EXPECT_EQ(At(widget, 20, 20), kFill);
  EXPECT_EQ(At(widget, 50, 0), kFill);
  // Distance between 20 and 21 from (20, 20): the fill with alpha about 21 - d.
  for (int32_t i = 0; i <= 20; ++i) {
    for (int32_t j = 0; j <= 20; ++j) {
      const float dx = 20.0f - i, dy = 20.0f - j;
      const float d = std::sqrt(dx * dx + dy * dy);
      const CPixel p = At(widget, i, j);
      if (d > 21.0f) {
        ASSERT_EQ(p, 0u) << i << "," << j;
      } else if (d > 20.0f) {
        const uint32_t a = static_cast<uint32_t>(std::nearbyint((21.0f - d) * 255.0f));
        ASSERT_EQ(p, (((a + 1u) * (kFill >> 8)) & 0xFF000000u) | (kFill & 0xFFFFFFu)) << i << "," << j;
      } else {
        ASSERT_EQ(p, kFill) << i << "," << j;
      }
      // The other corners mirror it.
      ASSERT_EQ(At(widget, 99 - i, j), p);
      ASSERT_EQ(At(widget, i, 59 - j), p);
      ASSERT_EQ(At(widget, 99 - i, 59 - j), p);
    }
  }
}

TEST_F(RoRectTest, BordersTitleBarsAndNoCorners) {
  widget.SetCorners(0, 0, 0);
  widget.SetBorderWidth(2.5f, 0, 0);
  Make(50, 40);
  // No corner pass: not compressed, the full rectangle.
  EXPECT_EQ(widget.IsImageCompressed(), 0);
  const CPixel half = BlendImagePixel(kFill, kBorder, 128);
  EXPECT_EQ(At(widget, 25, 0), kBorder);
  EXPECT_EQ(At(widget, 25, 1), kBorder);
  EXPECT_EQ(At(widget, 25, 2), half);
  EXPECT_EQ(At(widget, 25, 3), kFill);
  EXPECT_EQ(At(widget, 0, 20), kBorder);
  EXPECT_EQ(At(widget, 1, 20), kBorder);
  EXPECT_EQ(At(widget, 2, 20), half);
  EXPECT_EQ(At(widget, 47, 20), half);
  EXPECT_EQ(At(widget, 48, 20), kBorder);
  EXPECT_EQ(At(widget, 25, 37), half);
  EXPECT_EQ(At(widget, 25, 38), kBorder);
  EXPECT_EQ(At(widget, 0, 0), kBorder);

  // Title bar 24 over a border of 1: rows 0-23 the border colour, row 24 the fill.
  ASSERT_EQ(widget.SetBorderWidth(1.0f, 0, 0), 0);
  ASSERT_EQ(widget.SetTitleBarHeight(24.0f, 0, 0), 0);
  ASSERT_EQ(widget.SetCorners(15, 1, 0), 0);
  EXPECT_EQ(widget.IsImageCompressed(), 1);
  EXPECT_EQ(At(widget, 25, 23), kBorder);
  EXPECT_EQ(At(widget, 25, 24), kFill);
  // Inside the top corners the rows above 24 take the border colour as their interior.
  EXPECT_EQ(At(widget, 15, 10), kBorder);
  EXPECT_EQ(At(widget, 19, 19), kBorder);
  EXPECT_EQ(At(widget, 0, 0), 0u);
}

TEST_F(RoRectTest, SettersWaitForTheRebuildAndTheRadiusIsLimited) {
  Make(30, 30);
  ASSERT_EQ(widget.SetRadius(2.0f, 0, 0), 0);
  EXPECT_EQ(At(widget, 3, 3), 0u);  // still the radius-20 picture
  ASSERT_EQ(widget.SetRadius(2.0f, 1, 0), 0);
  EXPECT_EQ(At(widget, 3, 3), kFill);
  EXPECT_LT(At(widget, 0, 0) >> 24, 0x40u);  // d = 2.83 of 3: a faint edge
  // A huge radius only reaches the corner squares of half the smaller side.
  ASSERT_EQ(widget.SetRadius(500.0f, 1, 0), 0);
  EXPECT_EQ(At(widget, 15, 15), 0u);
  ASSERT_EQ(widget.SetImage(nullptr, 0, 0), 0);  // the picture is always generated
  ASSERT_NE(widget.GetImage(), nullptr);
}

TEST_F(RoRectTest, ARecordSetsTheShapeAndTheFactoryMakesIt) {
  lmtest::EffectBlock chunks;
  chunks.Int(ResourceTag("colr")).Colour(kFill).Int(ResourceTag("rrad")).Float(4.0f);
  chunks.Int(ResourceTag("rbwd")).Float(1.0f).Int(ResourceTag("rbcl")).Colour(kBorder);
  chunks.Int(ResourceTag("rctl")).Int(0).Int(ResourceTag("rcbr")).Int(2);
  lmtest::EffectBlock cut;
  cut.Int(ResourceTag("rtbh"));
  cut.bytes.insert(cut.bytes.end(), {0, 0});  // half a float
  lmtest::WidgetRecords file;
  gCStream* stream = file.Record(CRoRectWidget::kTypeRoRectWidget, 3, u"Panel", chunks.bytes)
                         .Record(CRoRectWidget::kTypeRoRectWidget, 4, u"Cut", cut.bytes)
                         .Open();
  CWidget* made = CreateWidgetByType(gCString(u"Panel"), CRoRectWidget::kTypeRoRectWidget, nullptr, stream);
  auto* panel = dynamic_cast<CRoRectWidget*>(made);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->GetRadius(), 4.0f);
  EXPECT_EQ(panel->GetBorderWidth(), 1.0f);
  // Top left and bottom right (a value other than 1) are taken away.
  EXPECT_EQ(panel->GetCorners(), CRoRectWidget::kTopRight | CRoRectWidget::kBottomLeft);
  EXPECT_EQ(panel->GetImage(), nullptr);  // made when it gets its size
  panel->SetSize(20, 10, 0);
  EXPECT_EQ(At(*panel, 0, 0), kBorder);
  EXPECT_EQ(At(*panel, 19, 0), 0u);
  delete made;
  EXPECT_EQ(CRoRectWidget::NewFromResName(gCString(u"Cut"), stream, nullptr), nullptr);
  EXPECT_EQ(lmtest::ShownMessages().front(), "RoRectWidget rtbh.");
}

}  // namespace
