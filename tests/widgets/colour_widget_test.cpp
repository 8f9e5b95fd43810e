/*
 * Checks how a CCoWidget paints its colour, answers hit tests, fills an opacity mask and asks for
 * repaints. The fixture pairs a 4 by 4 widget with an 8 by 8 green image, and most tests call Draw
 * on that image directly and compare single pixels with a blend worked out separately. The last
 * test puts a widget into a backdrop to follow its dirty region.
 */
#include "widgets/colour_widget.h"

#include <gtest/gtest.h>

#include "imaging/blend_kernels.h"
#include "imaging/composite.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "support/test_host.h"
#include "widgets/backdrop.h"

namespace {

CPixel PixelAt(CImage& image, int32_t x, int32_t y) {
  CImNav nav(&image);
  return nav.Row(y)[x];
}

class ColourWidgetTest : public lmtest::HeadlessTest {
 protected:
  ColourWidgetTest() : image(8, 8) {
    CImNav(&image).Fill(0xFF00FF00u);
    widget.SetSize(4, 4, 0);
    widget.SetVisible(1, 0);
  }
  CImage image;
  CCoWidget widget;
};

TEST_F(ColourWidgetTest, OpacityScalesTheColoursAlphaThroughTheBlendPointer) {
  widget.SetColour(0xFF0000FFu, 0);
  ASSERT_EQ(widget.Draw({0, 0, 4, 4}, &image, 128), 0);
  // Alpha (129 × 0xFF0000) >> 24 = 128 over green.
  CPixel expected = 0xFF00FF00u;
  BlendColourOntoPixel(&expected, 0x800000FFu);
  EXPECT_EQ(PixelAt(image, 1, 1), expected);
  EXPECT_EQ(PixelAt(image, 5, 5), 0xFF00FF00u);  // outside the rectangle

  // Opaque blit writes the colour whole, even a half-transparent one.
  widget.SetOpaqueBlit(1);
  // The alpha of 0x40 is replaced by 0xFF; no green shows through.
  widget.SetColour(0x40123456u, 0);
  ASSERT_EQ(widget.Draw({0, 0, 2, 2}, &image, 255), 0);
  EXPECT_EQ(PixelAt(image, 0, 0), 0xFF123456u);
  // Opacity 0 draws nothing.
  ASSERT_EQ(widget.Draw({0, 0, 8, 8}, &image, 0), 0);
  EXPECT_EQ(PixelAt(image, 6, 6), 0xFF00FF00u);
}

TEST_F(ColourWidgetTest, BlendModesDrawThroughTheirKernelAndBadModesAreRefused) {
  widget.SetColour(0xFF804020u, 0);
  ASSERT_EQ(widget.SetBlendMode(5, 0), 0);
  ASSERT_EQ(widget.Draw({0, 0, 1, 1}, &image, 255), 0);
  CPixel expected = 0;
  // The kernel takes the destination, then the widget's colour, then the pixel underneath.
  GetBlendKernel(5)(&expected, 0xFF804020u, 0xFF00FF00u);
  EXPECT_EQ(PixelAt(image, 0, 0), expected);
  EXPECT_EQ(widget.SetBlendMode(28, 0), kResultBadParameter);
  EXPECT_EQ(widget.SetBlendMode(-1, 0), kResultBadParameter);
  // The two refused calls leave the earlier mode in place.
  EXPECT_EQ(widget.GetBlendMode(), 5);
}

TEST_F(ColourWidgetTest, HitAndMaskFollowOpacityAndAlpha) {
  widget.SetOpaqueThreshold(200);
  EXPECT_EQ(widget.HitTest({1, 1}), 1);
  // The threshold is inclusive from above: an opacity of 199 falls just short of 200 and the
  // widget is no longer hit.
  widget.SetOpacity(199, 0);
  EXPECT_EQ(widget.HitTest({1, 1}), 0);

  CImage8 mask(6, 6);
  widget.SetColour(0x7F000000u, 0);
  ASSERT_EQ(widget.MarkOpaqueMask(&mask), 0);
  CImNav8 nav(&mask);
  // The mask takes the alpha from the colour alone; the opacity of 199 set above does not reduce
  // it. With opaque blit on, the value becomes 255 whatever the colour's alpha.
  EXPECT_EQ(nav.Row(3)[3], 0x7F);
  EXPECT_EQ(nav.Row(4)[4], 0);  // outside the frame
  widget.SetOpaqueBlit(1);
  ASSERT_EQ(widget.MarkOpaqueMask(&mask), 0);
  EXPECT_EQ(nav.Row(0)[0], 255);
  EXPECT_EQ(widget.MarkOpaqueMask(nullptr), 0);
}

TEST_F(ColourWidgetTest, TheSameColourRepaintsNothingButStillRefreshes) {
  CBackdrop backdrop;
  ASSERT_EQ(backdrop.SetSize(20, 20, 0), 0);
  backdrop.EnableRefresh();
  auto* child = new CCoWidget;
  child->SetSize(5, 5, 0);
  child->SetVisible(1, 0);
  ASSERT_EQ(backdrop.AddChild(child, 1), 0);
  const int32_t draws = backdrop.GetDrawCount();
  // The widget starts out with this colour, so nothing becomes dirty. Passing 1 still runs a
  // refresh, which raises the draw count although there is nothing to draw.
  child->SetColour(0xFFFFFFFFu, 0);
  EXPECT_TRUE(backdrop.GetDirtyRegion().IsEmpty());
  child->SetColour(0xFFFFFFFFu, 1);
  EXPECT_EQ(backdrop.GetDrawCount(), draws + 1);
  child->SetColour(0xFF000000u, 0);
  EXPECT_EQ(backdrop.GetDirtyRegion().GetBounds(), CRect(0, 0, 5, 5));
  // Composed into the backdrop's image, the child shows its colour.
  backdrop.Refresh();
  CImNav nav(backdrop.GetOffscreenImage());
  EXPECT_EQ(nav.Row(2)[2], 0xFF000000u);
}

}  // namespace
