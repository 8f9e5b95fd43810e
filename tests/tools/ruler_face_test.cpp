// The ruler's scales as tick and label lists, and its face drawn on a test root.

#include <algorithm>
#include <string>
#include <vector>

#include "stencil_fixture.h"
#include "tools/ruler_face.h"

namespace stencil_test {
namespace {

std::vector<std::string> Labels(const CRulerScale& scale) {
  std::vector<std::string> out;
  for (const CRulerLabel& l : scale.labels) out.push_back(l.text);
  return out;
}

TEST(RulerScaleTest, TickStepFollowsZoomAndUnit) {
  struct Case {
    float zoom;
    int32_t unit;
    float step;
  };
  for (const Case c : {Case{1, 0, 20}, Case{2, 0, 10}, Case{0.5f, 0, 40}, Case{1, 1, 0.5f}, Case{1, 2, 10},
                       Case{1, 3, 1}}) {
    // Scale 1 / zoom keeps the ruler 65 pixels thick, as a new ruler is.
    EXPECT_FLOAT_EQ(PlanRulerScale(c.zoom, 1 / c.zoom, 400, c.unit, 75).step, c.step) << c.zoom << " " << c.unit;
  }
  EXPECT_FLOAT_EQ(RulerTickStep(600), 1000);
  EXPECT_FLOAT_EQ(RulerTickStep(0.0001f), 0.001f);
}

TEST(RulerScaleTest, TicksAlternateMajorAndMinorFromTheMargin) {
  const CRulerScale scale = PlanRulerScale(1, 1, 240, 0, 75);
  // 200 cells measured in steps of 20: ten majors, ticks every 10 pixels after 20 of margin.
  ASSERT_EQ(scale.ticks.size(), 21u);
  EXPECT_FLOAT_EQ(scale.ticks[0].along, 20);
  EXPECT_FLOAT_EQ(scale.ticks[1].along, 30);
  EXPECT_EQ(scale.ticks[0].major, 1);
  EXPECT_EQ(scale.ticks[1].major, 0);
  EXPECT_FLOAT_EQ(scale.ticks[0].length, 7);
  EXPECT_FLOAT_EQ(scale.ticks[1].length, 4);
  // Majors 20 px apart (under 30): every second one is labelled.
  EXPECT_EQ(Labels(scale), (std::vector<std::string>{"0", "40", "80", "120", "160", "200"}));
  EXPECT_EQ(scale.unit_label, 1);
}

TEST(RulerScaleTest, ThinRulersDropNumbersAndUnitLabel) {
  // 65 z s: 24 pixels gives ticks without numbers, 30 numbers without the unit's name.
  const CRulerScale thin = PlanRulerScale(1, 23.5f / 65, 400, 0, 75);
  EXPECT_FALSE(thin.ticks.empty());
  EXPECT_TRUE(thin.labels.empty());
  const CRulerScale mid = PlanRulerScale(1, 30.0f / 65, 400, 0, 75);
  EXPECT_FALSE(mid.labels.empty());
  EXPECT_EQ(mid.unit_label, 0);
  // Unit 4 has no scale.
  EXPECT_TRUE(PlanRulerScale(1, 1, 400, 4, 75).ticks.empty());
}

TEST(RulerScaleTest, LongLabelsWithoutAPointAlternate) {
  // Zoom 0.032 at scale 31.25 (65 px thick): steps of 1000 cells 32 px apart, all labelled.
  const CRulerScale scale = PlanRulerScale(0.032f, 31.25f, 400, 0, 75);
  ASSERT_FLOAT_EQ(scale.step, 1000);
  const std::vector<std::string> labels = Labels(scale);
  ASSERT_GE(labels.size(), 3u);
  EXPECT_EQ(labels[0], "0");
  EXPECT_EQ(labels[1], "1000");
  // 2000 is skipped after 1000; 3000 drawn again.
  EXPECT_TRUE(std::find(labels.begin(), labels.end(), "2000") == labels.end());
  EXPECT_TRUE(std::find(labels.begin(), labels.end(), "3000") != labels.end());
  // Four characters with a point are always drawn.
  const CRulerScale inches = PlanRulerScale(4, 0.25f, 400, 1, 75);
  ASSERT_FLOAT_EQ(inches.step, 0.1f);
  const std::vector<std::string> tenths = Labels(inches);
  EXPECT_TRUE(std::find(tenths.begin(), tenths.end(), "0.2") != tenths.end());
}

using RulerFaceTest = StencilTest;

TEST_F(RulerFaceTest, FaceIsTintedOpaqueInsideWithAGreyBorderAndTicks) {
  Build();
  CFrisketWidget* s = Ruler(CPointF(0, 0));
  CImNav face(s->GetImage());
  const int32_t w = face.GetWidth(), h = face.GetHeight();
  // Outside the rim clear, the middle opaque, the edge the border grey.
  EXPECT_EQ(face.Row(0)[w / 2], 0u);
  EXPECT_EQ(PixelAlpha(face.Row(h / 2)[w / 2]), 255u);
  int32_t row = 0;
  while (row < h / 2 && PixelAlpha(face.Row(row)[w / 2 + 3]) < 100) ++row;
  EXPECT_NEAR(static_cast<int>(PixelRed(face.Row(row)[w / 2 + 3])), 0x96, 30);
  // Ticks darken pixels along the top edge inside the ruler.
  int32_t dark = 0;
  for (int32_t x = 0; x < w; ++x) dark += PixelRed(face.Row(6)[x]) < 0x40;
  EXPECT_GT(dark, 5);
}

}  // namespace
}  // namespace stencil_test
