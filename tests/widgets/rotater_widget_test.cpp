#include "widgets/rotater_widget.h"

#include <gtest/gtest.h>

#include <vector>

#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "widgets/backdrop.h"
#include "widgets/effects/effect_test_support.h"
#include "widgets/rotated_drawing.h"

namespace {

using lmtest::FillPattern;

std::vector<CPixel> Pixels(CImage& image) {
  std::vector<CPixel> pixels;
  CImNav nav(&image);
  for (int32_t y = 0; y < nav.GetHeight(); ++y)
    for (int32_t x = 0; x < nav.GetWidth(); ++x) pixels.push_back(nav.Row(y)[x]);
  return pixels;
}

// What turning `source` by `angle` into a cleared target of the size gives, copied in.
std::vector<CPixel> Turned(CImage* source, int32_t width, int32_t height, float angle, float scale) {
  CImage target(width, height);
  CImNav(&target).Fill(0);
  EXPECT_EQ(DrawImageRotatedEx(&target, source, angle, scale, 0.5f, 0.5f, nullptr, 0), 0);
  return Pixels(target);
}

class RotaterWidgetTest : public lmtest::HeadlessTest {
 protected:
  // A rotater of the size showing a fresh patterned source of the source size.
  CRotaterWidget* Make(int32_t width, int32_t height, int32_t source_width, int32_t source_height) {
    auto* rotater = new CRotaterWidget;
    rotater->SetVisible(1, 0);
    EXPECT_EQ(backdrop.AddChild(rotater, 0), 0);
    EXPECT_EQ(rotater->SetSize(width, height, 0), 0);
    auto* source = new CImage(source_width, source_height);
    FillPattern(*source, 7);
    CImNav(source).SetAlpha(255);
    EXPECT_EQ(rotater->SetImage(source, 0), 0);
    return rotater;
  }
  void SetUp() override {
    HeadlessTest::SetUp();
    ASSERT_EQ(backdrop.SetSize(100, 100, 0), 0);
  }
  CBackdrop backdrop;
};

// Shown above half its size, the source itself is turned the other way about the centre, as the
// rotated drawing copies it.
TEST_F(RotaterWidgetTest, AboveHalfSizeTheSourceIsTurnedAboutTheCentre) {
  const struct {
    int32_t width, height;
    float angle, scale;
  } kCases[] = {{40, 30, 0.0f, 1.0f}, {40, 30, 0.7f, 1.0f}, {33, 40, -2.5f, 0.8f}, {50, 50, 1.2f, 1.7f},
                {64, 20, 3.0f, 0.5f}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " angle " << c.angle << " scale " << c.scale);
    CRotaterWidget* rotater = Make(c.width, c.height, 40, 30);
    rotater->SetAngle(c.angle);
    rotater->SetScale(c.scale);
    rotater->SetDirty(1);
    ASSERT_EQ(rotater->RenderImage(), 0);
    EXPECT_EQ(rotater->IsDirty(), 0);
    const float k = static_cast<float>(c.width) / 40.0f * c.scale;
    ASSERT_GT(k, 0.5f);
    EXPECT_EQ(Pixels(*rotater->GetImage()), Turned(rotater->GetSourceImage(), c.width, c.height, -c.angle, k));
  }
}

// At half its size or less a pyramid level of about the right size is sampled; just above, the
// source.
TEST_F(RotaterWidgetTest, AtHalfSizeOrLessAPyramidLevelIsSampled) {
  CRotaterWidget* rotater = Make(16, 16, 64, 64);  // k = 0.25: level 2, 16 x 16
  ASSERT_EQ(rotater->GetPyramid().GetLevelCount(), 6);
  CImage* level = rotater->GetPyramid().GetLevel(2);
  ASSERT_EQ(level->GetWidth(), 16);
  for (const float angle : {0.0f, 0.9f, -2.0f}) {
    rotater->SetAngle(angle);
    ASSERT_EQ(rotater->RenderImage(), 0);
    // The level stands for the source: one of its pixels spans four of the source's.
    EXPECT_EQ(Pixels(*rotater->GetImage()), Turned(level, 16, 16, -angle, 1.0f)) << angle;
    EXPECT_NE(Pixels(*rotater->GetImage()), Turned(rotater->GetSourceImage(), 16, 16, -angle, 0.25f)) << angle;
  }
  rotater->SetScale(2.0f);  // k = 0.5 exactly: level 1
  ASSERT_EQ(rotater->RenderImage(), 0);
  EXPECT_EQ(Pixels(*rotater->GetImage()), Turned(rotater->GetPyramid().GetLevel(1), 16, 16, 2.0f, 1.0f));
  rotater->SetScale(2.0f * 1.001f);  // just above: the source itself
  ASSERT_EQ(rotater->RenderImage(), 0);
  EXPECT_EQ(Pixels(*rotater->GetImage()),
            Turned(rotater->GetSourceImage(), 16, 16, 2.0f, 16.0f / 64.0f * 2.0f * 1.001f));
}

TEST_F(RotaterWidgetTest, ANewAngleShowsOnlyOnceMarkedDirty) {
  CRotaterWidget* rotater = Make(40, 30, 40, 30);
  backdrop.Invalidate({0, 0, 100, 100}, 0);
  const auto paint = [&] {
    ASSERT_EQ(backdrop.RenderRect({0, 0, 100, 100}, backdrop.GetOffscreenImage(), 255), 0);
    ASSERT_EQ(backdrop.ComposeRect({0, 0, 100, 100}), 0);
  };
  paint();
  EXPECT_EQ(rotater->IsDirty(), 0);  // the draw rendered the picture first
  const std::vector<CPixel> upright = Pixels(*rotater->GetImage());
  const uint32_t shown = backdrop.GetPixel(CPoint(20, 15));

  rotater->SetAngle(1.0f);
  paint();
  EXPECT_EQ(Pixels(*rotater->GetImage()), upright);
  EXPECT_EQ(backdrop.GetPixel(CPoint(20, 15)), shown);

  rotater->SetDirty(1);
  rotater->InvalidateFrame(0);
  paint();
  EXPECT_EQ(rotater->IsDirty(), 0);
  EXPECT_EQ(Pixels(*rotater->GetImage()), Turned(rotater->GetSourceImage(), 40, 30, -1.0f, 1.0f));
  EXPECT_NE(Pixels(*rotater->GetImage()), upright);
}

TEST_F(RotaterWidgetTest, SourcesAreDecodedOwnedUnlessPooledAndReplacedWithTheirPyramid) {
  CRotaterWidget* rotater = Make(32, 32, 32, 32);
  // A compressed source is decoded before its pyramid is built.
  auto* packed = new CImage(64, 64);
  CImNav(packed).Fill(0xFF00FF00u);
  ASSERT_EQ(packed->Compress(), 0);
  ASSERT_EQ(packed->IsCompressed(), 1);
  ASSERT_EQ(rotater->SetImage(packed, 0), 0);
  EXPECT_EQ(rotater->GetSourceImage(), packed);
  EXPECT_EQ(packed->IsCompressed(), 0);
  EXPECT_EQ(rotater->GetPyramid().GetLevelCount(), 6);
  EXPECT_EQ(rotater->IsDirty(), 1);

  // A pooled source outlives the widget's hold on it.
  CImage pooled(4, 4);
  pooled.SetPooled(1);
  CImNav(&pooled).Fill(0xFF0000FFu);
  ASSERT_EQ(rotater->SetImage(&pooled, 0), 0);
  ASSERT_EQ(rotater->RenderImage(), 0);
  EXPECT_EQ(rotater->GetPyramid().GetLevelCount(), 2);

  // Without pixels nothing is drawn and no level of the old source is left to sample.
  ASSERT_EQ(rotater->SetImage(nullptr, 0), 0);
  EXPECT_EQ(rotater->GetPyramid().GetLevelCount(), 0);
  rotater->SetDirty(1);
  ASSERT_EQ(rotater->RenderImage(), 0);
  EXPECT_EQ(rotater->IsDirty(), 1);
  EXPECT_EQ(rotater->GetType(), CRotaterWidget::kTypeRotaterWidget);
}

}  // namespace
