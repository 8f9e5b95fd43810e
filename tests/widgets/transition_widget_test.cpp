/*
 * Checks the pixels that transitions produce, using a real widget tree without a window. A test
 * captures one or two pictures, picks a renderer, calls SetProgress and then reads the work image.
 * The order matters: without a picture the renderer is not called, and a new capture resets the
 * progress. Noise tests also seed the global generator before the field is made.
 */
#include "widgets/transition_widget.h"

#include <gtest/gtest.h>

#include <vector>

#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "imaging/noise/noise_texture_generators.h"
#include "support/test_host.h"
#include "widgets/backdrop.h"
#include "widgets/colour_widget.h"
#include "widgets/rotated_drawing.h"

namespace {

CPixel At(CImage* image, int32_t x, int32_t y) { return CImNav(image).Row(y)[x]; }

// Rows are appended one by one through the navigator, so the result holds width * height pixels
// from the first row down, and two pictures of one size can be compared with ==.
std::vector<CPixel> Pixels(CImage* image) {
  std::vector<CPixel> out;
  CImNav nav(image);
  for (int32_t y = 0; y < nav.GetHeight(); ++y) out.insert(out.end(), nav.Row(y), nav.Row(y) + nav.GetWidth());
  return out;
}

// The noise image must exist already, through EnsureNoise or a SetProgress with the noise
// renderer.
std::vector<uint16_t> Noise(CTransitionWidget& widget) {
  std::vector<uint16_t> out;
  CImNav16 nav(widget.GetNoiseImage());
  for (int32_t y = 0; y < nav.GetHeight(); ++y) out.insert(out.end(), nav.Row(y), nav.Row(y) + nav.GetWidth());
  return out;
}

// A transition over a backdrop, with pictures captured from two colour widgets of its size.
class TransitionWidgetTest : public lmtest::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    ASSERT_EQ(backdrop_.SetSize(100, 80, 0), 0);
    // The fixture keeps a plain pointer and has no delete for it; backdrop_ holds the widget as
    // its child.
    widget_ = new CTransitionWidget;
    widget_->SetPosition(10, 10, 0);
    ASSERT_EQ(widget_->SetSize(20, 16, 0), 0);
    widget_->SetVisible(1, 0);
    ASSERT_EQ(backdrop_.AddChild(widget_, 0), 0);
  }
  // A colour widget at the transition's place, captured as one of its pictures.
  void Capture(CPixel colour, int32_t to) {
    // The pane lives on the stack, so it is detached before it goes out of scope; the captured
    // picture stays with the transition. With to = 0 it becomes the from picture, with 1 the to
    // picture. A failed ASSERT in here ends only this helper, not the calling test.
    CCoWidget pane;
    pane.SetColour(colour, 0);
    pane.SetPosition(10, 10, 0);
    ASSERT_EQ(pane.SetSize(20, 16, 0), 0);
    ASSERT_EQ(backdrop_.AddChild(&pane, 0), 0);
    ASSERT_EQ(widget_->CaptureWidget(&pane, to), 0);
    ASSERT_EQ(backdrop_.DetachChild(&pane, 0), 0);
  }
  // Draws nothing. The user value is the address of an int32_t, so that counter must outlive every
  // SetProgress that uses this renderer.
  static gResult Counting(intptr_t user, CTransitionWidget*, float) {
    ++*reinterpret_cast<int32_t*>(user);
    return kResultSuccess;
  }

  CBackdrop backdrop_;
  CTransitionWidget* widget_ = nullptr;
};

TEST_F(TransitionWidgetTest, ProgressWithoutPicturesOnlySizesTheWorkImage) {
  int32_t calls = 0;
  widget_->renderer = Counting;
  widget_->renderer_user_data = reinterpret_cast<intptr_t>(&calls);
  ASSERT_EQ(widget_->SetProgress(0.5f, 0), 0);
  ASSERT_NE(widget_->GetImage(), nullptr);
  EXPECT_EQ(widget_->GetImage()->GetWidth(), 20);
  EXPECT_EQ(widget_->GetProgress(), 0.5f);
  EXPECT_EQ(calls, 0);
  Capture(0xFF0000FFu, 0);
  // Capturing drops the 0.5 set before and leaves -1, which is outside the range 0 to 1.
  EXPECT_EQ(widget_->GetProgress(), -1.0f);
  ASSERT_EQ(widget_->SetSize(24, 16, 0), 0);
  // One picture is enough for the renderer to run, and the work image follows the new width.
  ASSERT_EQ(widget_->SetProgress(0.25f, 0), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(widget_->GetImage()->GetWidth(), 24);
}

TEST_F(TransitionWidgetTest, CrossFadeEndsAndMiddle) {
  Capture(0xFFC80000u, 0);  // red 200
  Capture(0xFF006400u, 1);  // green 100
  widget_->renderer = TransitionCrossFade;
  ASSERT_EQ(widget_->SetProgress(0.0f, 0), 0);
  EXPECT_EQ(At(widget_->GetImage(), 3, 3), 0xFFC80000u);
  ASSERT_EQ(widget_->SetProgress(1.0f, 0), 0);
  EXPECT_EQ(At(widget_->GetImage(), 3, 3), 0xFF006400u);
  // v = 128: each premultiplied channel moves 32640 / 65536 of the way, alpha stays 255.
  ASSERT_EQ(widget_->SetProgress(0.5f, 0), 0);
  // Red is 200 - 99.6, cut to 100 (0x64); green is 49.8, cut to 49 (0x31).
  EXPECT_EQ(At(widget_->GetImage(), 3, 3), 0xFF643100u);
  EXPECT_EQ(widget_->GetDrawnRect(), CRect(0, 0, 20, 16));

  // Only the from picture: its alpha scaled by (191 + 1) / 256.
  ASSERT_EQ(widget_->CaptureWidget(nullptr, 1), 0);
  EXPECT_EQ(widget_->GetToImage(), nullptr);
  ASSERT_EQ(widget_->SetProgress(0.25f, 0), 0);
  // 255 * 0.75 rounds to the weight 191, and 255 * 192 / 256 = 191.25 leaves alpha 0xBF. The
  // colour bytes stay as they were, since the image does not store them premultiplied.
  EXPECT_EQ(At(widget_->GetImage(), 3, 3), 0xBFC80000u);
}

TEST_F(TransitionWidgetTest, CrossFadeOfHalfTransparentPixels) {
  struct Row {
    CPixel f, g;
    uint32_t v;
    CPixel expected;
  };
  // v is the share of f: 255 returns f and 0 returns g, bit for bit. The first two rows differ by
  // one because of the cut: 128 - 63.75 gives 64 (0x40), while 63.75 alone gives 63 (0x3F). Two
  // pixels of alpha 0 give 0 whatever their colour.
  for (const Row& row : {Row{0x80FF0000u, 0x00000000u, 128, 0x40FF0000u}, Row{0x00000000u, 0x80FF0000u, 128, 0x3FFF0000u},
                         Row{0x00000000u, 0x00FFFFFFu, 100, 0u}, Row{0x12345678u, 0x9ABCDEF0u, 255, 0x12345678u},
                         Row{0x12345678u, 0x9ABCDEF0u, 0, 0x9ABCDEF0u}}) {
    EXPECT_EQ(CrossFadePixels(row.f, row.g, row.v), row.expected) << std::hex << row.f << " " << row.g;
  }
}

TEST_F(TransitionWidgetTest, ScaleSwapOfOnePicture) {
  Capture(0xFF3050A0u, 0);
  widget_->renderer = TransitionScaleSwap;
  ASSERT_EQ(widget_->SetProgress(0.0f, 0), 0);
  CImage expected(20, 16);
  CRect touched;
  // The reference is drawn by the same function at scale 1, so whatever it does at the picture's
  // edges is part of the expectation.
  ASSERT_EQ(DrawImageRotatedEx(&expected, widget_->GetFromImage(), 0.0f, 1.0f, 0.5f, 0.5f, &touched, 0), 0);
  EXPECT_EQ(Pixels(widget_->GetImage()), Pixels(&expected));
  ASSERT_EQ(widget_->SetProgress(1.0f, 0), 0);
  for (const CPixel pixel : Pixels(widget_->GetImage())) ASSERT_EQ(pixel >> 24, 0u);
  // Both pictures: something of each shows in the middle of the change.
  Capture(0xFFFFFF00u, 1);
  ASSERT_EQ(widget_->SetProgress(0.5f, 0), 0);
  int32_t opaque = 0;
  for (const CPixel pixel : Pixels(widget_->GetImage())) opaque += (pixel >> 24) == 255;
  EXPECT_GT(opaque, 0);
}

TEST_F(TransitionWidgetTest, NoiseWarpFieldIsRepeatableAndRenewedOnResize) {
  Capture(0xFF808080u, 0);
  widget_->renderer = TransitionNoiseWarp;
  // The field is made during the first SetProgress, so the seed has to be set before it.
  gNoiseGenerator.Seed(1234, 5678);
  ASSERT_EQ(widget_->SetProgress(0.0f, 0), 0);
  const std::vector<uint16_t> first = Noise(*widget_);
  // At t = 0 nothing moves or fades: the inner pixels are the picture's.
  for (int32_t y = 1; y < 15; ++y) {
    for (int32_t x = 1; x < 19; ++x) ASSERT_EQ(At(widget_->GetImage(), x, y), 0xFF808080u) << x << "," << y;
  }
  ASSERT_EQ(widget_->SetProgress(0.3f, 0), 0);
  EXPECT_EQ(Noise(*widget_), first);  // kept while the size stays

  // The twin has neither parent nor pictures. Seeded alike and given the same size, it must get
  // the same field, so nothing else about a widget enters into it.
  CTransitionWidget twin;
  ASSERT_EQ(twin.SetSize(20, 16, 0), 0);
  gNoiseGenerator.Seed(1234, 5678);
  ASSERT_EQ(twin.EnsureNoise(20, 16), 0);
  EXPECT_EQ(Noise(twin), first);

  ASSERT_EQ(widget_->SetSize(20, 18, 0), 0);
  ASSERT_EQ(widget_->SetProgress(0.3f, 0), 0);
  ASSERT_EQ(widget_->GetNoiseImage()->GetHeight(), 18);
  const std::vector<uint16_t> resized = Noise(*widget_);
  // The width is still 20, so the first 20 * 16 values are the rows that the old field covered.
  // They must differ: the field is made anew, not extended by two rows.
  EXPECT_NE(std::vector<uint16_t>(resized.begin(), resized.begin() + 20 * 16), first);

  // Late in the fade the picture thins by the noise, then by (128 + 1) / 256.
  ASSERT_EQ(widget_->SetProgress(0.9f, 0), 0);
  for (int32_t y = 1; y < 17; ++y) {
    // 255 * 129 / 256 is about 128.5, so even a pixel that the noise leaves whole stays within
    // 129.
    for (int32_t x = 1; x < 19; ++x) ASSERT_LE(At(widget_->GetImage(), x, y) >> 24, 129u);
  }
}

TEST_F(TransitionWidgetTest, CapturingAHiddenWidgetLeavesItHiddenAndAttached) {
  CWidget* holder = new CWidget;
  holder->SetPosition(5, 5, 0);
  ASSERT_EQ(holder->SetSize(60, 60, 0), 0);
  holder->SetVisible(1, 0);
  ASSERT_EQ(backdrop_.AddChild(holder, 0), 0);
  auto* pane = new CCoWidget;
  pane->SetColour(0xFF00FF00u, 0);
  pane->SetPosition(7, 9, 0);
  ASSERT_EQ(pane->SetSize(10, 6, 0), 0);
  ASSERT_EQ(holder->AddChild(pane, 0), 0);
  // The pane was never shown, which is the state that the capture has to work from and leave
  // behind.
  ASSERT_EQ(pane->IsVisible(), 0);
  ASSERT_EQ(widget_->CaptureWidget(pane, 1), 0);
  EXPECT_EQ(pane->IsVisible(), 0);
  EXPECT_EQ(pane->GetParent(), holder);
  EXPECT_GE(holder->IndexOfChild(pane), 0);
  CImage* picture = widget_->GetToImage();
  ASSERT_NE(picture, nullptr);
  // The picture takes the pane's size, not the transition's 20 by 16.
  EXPECT_EQ(picture->GetWidth(), 10);
  EXPECT_EQ(picture->GetHeight(), 6);
  for (const CPixel pixel : Pixels(picture)) ASSERT_EQ(pixel, 0xFF00FF00u);
  CPoint offset;
  widget_->GetToOffset(&offset);
  // The pane's place in the backdrop, summed over its parents, less the transition's own place:
  // (12, 14) - (10, 10) = (2, 4).
  EXPECT_EQ(offset, CPoint(5 + 7 - 10, 5 + 9 - 10));
}

}  // namespace
