/*
 * Checks the falloff profiles of the shade widget and the colours, holes and records of the frame
 * widget. BuildShadeProfile is first tested alone against a Gaussian; the widget tests then draw
 * into small images and compare pixels with plain colours or with what BlendColourOntoPixel gives,
 * so rounding must agree exactly. The last test sends resource records through the widget factory,
 * one of them cut short, and reads the settings back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/resources/resource_file.h"
#include "imaging/composite.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "support/test_host.h"
#include "widgets/effects/effect_test_support.h"
#include "widgets/frame_widget.h"
#include "widgets/shade_widget.h"
#include "widgets/widget_data.h"

namespace {

using lmtest::PixelAt;

// Results are compared with EXPECT_EQ, so the float operations here must round as those in
// BuildShadeProfile do.
float Bell(float x) {
  const float e = -(x * x) / 2.0f;
  return std::exp(e);
}

TEST(ShadeProfiles, EachEdgeRuleAndTheFlatSingleEntry) {
  std::vector<float> p(8);
  // The flags soften the first and the last end; a negative radius spreads the falloff over the
  // whole span.
  BuildShadeProfile(-1.0f, false, false, p.data(), 8);
  for (float v : p) EXPECT_EQ(v, 1.0f);
  // Whole-span falloffs: s = 3.5 / 7.
  const float s = 3.5f / 7.0f;
  // Eight entries have seven steps between them, so the soft end lands at 3.5 and its value is
  // exp(-6.125), about 0.0022.
  BuildShadeProfile(-1.0f, false, true, p.data(), 8);
  EXPECT_EQ(p[0], 1.0f);
  EXPECT_EQ(p[7], Bell(s * 7.0f));
  EXPECT_NEAR(p[7], std::exp(-6.125f), 1e-6f);
  BuildShadeProfile(-1.0f, true, false, p.data(), 8);
  EXPECT_EQ(p[7], 1.0f);
  EXPECT_EQ(p[0], Bell(s * 7.0f));
  BuildShadeProfile(-1.0f, true, true, p.data(), 8);
  // The bell is centred between entries: b = 3 and b = 4 sit at -0.5 and 0.5 and give about 0.88,
  // so no entry reaches 1 here.
  for (int32_t b = 0; b < 8; ++b) EXPECT_EQ(p[b], Bell(2.0f * s * static_cast<float>(b) - 3.5f)) << b;
  // A single entry with a whole-span falloff stays flat instead of dividing by zero.
  float one = 0.0f;
  BuildShadeProfile(-1.0f, true, true, &one, 1);
  EXPECT_EQ(one, 1.0f);
  BuildShadeProfile(-2.0f, false, true, &one, 1);
  EXPECT_EQ(one, 1.0f);
  // A radius: e = round(3.5 r) entries of falloff at each soft end.
  std::vector<float> q(20);
  // Radius 2 gives e = 7, entries 13 to 19. The step divides by e and not by e - 1, so the last
  // entry sits at 3.0 and not at 3.5: Bell(3) is about 0.011.
  BuildShadeProfile(2.0f, false, true, q.data(), 20);
  const float sr = 3.5f / 7.0f;
  for (int32_t d = 0; d < 7; ++d) EXPECT_EQ(q[13 + d], Bell(static_cast<float>(d) * sr)) << d;
  EXPECT_EQ(q[12], 1.0f);
  BuildShadeProfile(2.0f, true, true, q.data(), 20);
  EXPECT_EQ(q[0], Bell(6.0f * sr));
  EXPECT_EQ(q[19], Bell(6.0f * sr));
  EXPECT_EQ(q[10], 1.0f);
}

class ShadeFrameTest : public lmtest::HeadlessTest {};

TEST_F(ShadeFrameTest, TheShadeDrawsItsProfilesThroughTheBlendPointer) {
  CShadWidget shade;
  shade.SetSize(12, 6, 0);
  ASSERT_EQ(shade.SetEdges(CShadWidget::kBottom | CShadWidget::kRight, 0), 0);
  CImage image(12, 6);
  CImNav(&image).Fill(0xFFFFFFFFu);
  ASSERT_EQ(shade.Draw(CRect(0, 0, 12, 6), &image, 200), 0);
  ASSERT_EQ(shade.GetXProfile().GetCount(), 12);
  for (int32_t y = 0; y < 6; ++y) {
    for (int32_t x = 0; x < 12; ++x) {
      const float fy = shade.GetYProfile()[y] * 200.0f;
      // The opacity goes into the row factor before the column's profile multiplies it; another
      // order could round differently. Where both profiles are 1 the alpha is 200, and the shifted
      // value is black with that alpha.
      const uint32_t alpha = static_cast<uint32_t>(std::lrint(shade.GetXProfile()[x] * fy));
      CPixel expected = 0xFFFFFFFFu;
      BlendColourOntoPixel(&expected, alpha << 24);
      ASSERT_EQ(PixelAt(image, x, y), expected) << x << "," << y;
    }
  }
  // A resize marks the profiles for rebuilding at the next draw.
  shade.SetSize(5, 1, 0);
  ASSERT_EQ(shade.Draw(CRect(0, 0, 12, 6), &image, 255), 0);
  EXPECT_EQ(shade.GetXProfile().GetCount(), 5);
  EXPECT_EQ(shade.GetYProfile()[0], 1.0f);
}

TEST_F(ShadeFrameTest, FrameHolesTakeTheHoleColourAndFollowTheResizeRule) {
  CFrameWidget frame;
  frame.SetColour(0xFF0000FFu, 0);
  ASSERT_EQ(frame.SetHoleColour(0xFF00FF00u, 0), 0);
  frame.SetSize(10, 8, 0);
  ASSERT_EQ(frame.AddHole(CRect(2, 2, 5, 6), 0), 0);
  CImage image(10, 8);
  ASSERT_EQ(frame.Draw(CRect(0, 0, 10, 8), &image, 255), 0);
  EXPECT_EQ(PixelAt(image, 0, 0), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(image, 3, 3), 0xFF00FF00u);
  // The right edge is exclusive: the hole covers columns 2 to 4.
  EXPECT_EQ(PixelAt(image, 5, 3), 0xFF0000FFu);
  // Half opacity blends both colours.
  CImNav(&image).Fill(0xFF000000u);
  ASSERT_EQ(frame.Draw(CRect(0, 0, 10, 8), &image, 127), 0);
  CPixel body = 0xFF000000u, hole = 0xFF000000u;
  // 127 is 0x7F; as both frame colours are opaque, the opacity alone is the alpha of the blend.
  BlendColourOntoPixel(&body, 0x7F0000FFu);
  BlendColourOntoPixel(&hole, 0x7F00FF00u);
  EXPECT_EQ(PixelAt(image, 0, 0), body);
  EXPECT_EQ(PixelAt(image, 3, 3), hole);
  // Removing restores the body; a resize drops holes unless told to keep them.
  ASSERT_EQ(frame.RemoveHole(CRect(2, 2, 3, 6), 0), 0);
  EXPECT_EQ(frame.GetHoles().GetBounds(), CRect(3, 2, 5, 6));
  frame.SetResetHolesOnResize(0);
  frame.SetSize(12, 8, 0);
  EXPECT_EQ(frame.GetHoles().GetRectCount(), 1);
  CImNav(&image).Fill(0);
  ASSERT_EQ(frame.Draw(CRect(0, 0, 10, 8), &image, 255), 0);
  EXPECT_EQ(PixelAt(image, 3, 3), 0xFF00FF00u);
  EXPECT_EQ(PixelAt(image, 2, 3), 0xFF0000FFu);
  // Must be set before the resize, which is when the rule is applied.
  frame.SetResetHolesOnResize(1);
  frame.SetSize(10, 8, 0);
  EXPECT_EQ(frame.GetHoles().GetRectCount(), 0);
  ASSERT_EQ(frame.AddHole(CRect(1, 1, 2, 2), 0), 0);
  ASSERT_EQ(frame.ClearHoles(0), 0);
  EXPECT_EQ(frame.GetBody().GetBounds(), CRect(0, 0, 10, 8));
}

TEST_F(ShadeFrameTest, RecordsSetTheirChunksAndTheFactoryMakesBoth) {
  lmtest::EffectBlock shade;
  shade.Int(ResourceTag("swrd")).Float(3.0f).Int(ResourceTag("swst")).Int(1).Int(ResourceTag("swsb")).Int(0);
  lmtest::EffectBlock frame;
  // Two different colours, so a mix-up of the chunks would show in the hole colour.
  frame.Int(ResourceTag("frcl")).Colour(0xFF123456u).Int(ResourceTag("colr")).Colour(0xFF654321u);
  lmtest::EffectBlock cut;
  cut.Int(ResourceTag("frcl"));
  // Too few bytes for the colour that should follow the tag.
  cut.bytes.insert(cut.bytes.end(), {1, 2});
  lmtest::WidgetRecords file;
  gCStream* stream = file.Record(CShadWidget::kTypeShadWidget, 1, u"Shade", shade.bytes)
                         .Record(CFrameWidget::kTypeFrameWidget, 2, u"Frame", frame.bytes)
                         .Record(CFrameWidget::kTypeFrameWidget, 3, u"Cut", cut.bytes)
                         .Open();
  CWidget* s = CreateWidgetByType(gCString(u"Shade"), CShadWidget::kTypeShadWidget, nullptr, stream);
  auto* shade_widget = dynamic_cast<CShadWidget*>(s);
  ASSERT_NE(shade_widget, nullptr);
  EXPECT_EQ(shade_widget->GetRadius(), 3.0f);
  EXPECT_EQ(shade_widget->GetEdges(), CShadWidget::kTop);
  delete s;
  CWidget* f = CreateWidgetByType(gCString(u"Frame"), CFrameWidget::kTypeFrameWidget, nullptr, stream);
  auto* frame_widget = dynamic_cast<CFrameWidget*>(f);
  ASSERT_NE(frame_widget, nullptr);
  uint32_t colour = 0;
  frame_widget->GetHoleColour(&colour);
  EXPECT_EQ(colour, 0xFF123456u);
  delete f;
  EXPECT_EQ(CFrameWidget::NewFromResName(gCString(u"Cut"), stream, nullptr), nullptr);
  EXPECT_EQ(lmtest::ShownMessages().front(), "FrameWidget frcl.");
}

}  // namespace
