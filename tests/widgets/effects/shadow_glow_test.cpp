/*
 * Compares the shadow and glow drawing with slow models that work out one pixel at a time. An
 * effect is configured, attached to an owner widget so that its margin, rectangle and profiles are
 * built, and then rendered onto a patterned image whose earlier pixels were copied. Without a
 * picture the strength comes from a horizontal and a vertical profile; after RenderInto it comes
 * from a mask made from the picture's alpha. Comparisons are exact, so the models must round and
 * multiply in the same order as the drawing code.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "widgets/effects/effect_test_support.h"
#include "imaging/composite.h"
#include "imaging/rle.h"
#include "widgets/effects/shadow_kernels.h"
#include "widgets/effects/widget_effect_glow.h"
#include "widgets/effects/widget_effect_shadow.h"
#include "widgets/widget.h"

namespace {

using lmtest::FillPattern;
using lmtest::PixelAt;

// Local (0, 0) of the owner lies at image (kPad, kPad), so margins and offsets stay on the image.
constexpr int32_t kPad = 40;

CPixel Rgb(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | (r << 16) | (g << 8) | b; }

// Effects are created with new and then belong to the owner once set in one of its slots, so the
// tests do not delete them.
class ShadowTest : public lmtest::HeadlessTest {
 protected:
  void SetUpOwner(int32_t w, int32_t h) {
    owner.SetSize(w, h, 0);
    owner.SetVisible(1, 0);
  }
  // The image drawn into, and a copy of its pixels before drawing.
  void SetUpTarget(int32_t w, int32_t h, uint32_t seed) {
    target.SetSize(w + 2 * kPad, h + 2 * kPad);
    FillPattern(target, seed);
    // With this origin, Render takes coordinates local to the owner. The copy has no need of one,
    // because Before and After add kPad themselves and read raw image positions.
    target.SetOrigin(CPoint(kPad, kPad));
    before.SetSize(target.GetWidth(), target.GetHeight());
    CImNav from(&target);
    CImNav to(&before);
    for (int32_t y = 0; y < from.GetHeight(); ++y) {
      for (int32_t x = 0; x < from.GetWidth(); ++x) to.Row(y)[x] = from.Row(y)[x];
    }
  }
  CPixel Before(int32_t lx, int32_t ly) { return PixelAt(before, lx + kPad, ly + kPad); }
  CPixel After(int32_t lx, int32_t ly) { return PixelAt(target, lx + kPad, ly + kPad); }

  CWidget owner;
  CImage target;
  CImage before;
};

// Reads the mask one byte at a time: the obvious way, against the row kernels' runs.
uint8_t MaskByte(const CRLE8* mask, int32_t x, int32_t y) {
  // Reading moves the block's own position, hence the cast. Seeking on each call makes the result
  // independent of earlier reads.
  auto* block = const_cast<CRLE8*>(mask);
  block->SeekTo(x, y);
  return block->ReadNext();
}

// What one pixel of a drawn shadow must be, from the kept data alone.
CPixel ModelShadow(const CWidgetEffectShadow& s, CPixel pixel, int32_t x, int32_t y, int32_t opacity, bool knock_frame,
                   int32_t w, int32_t h) {
  // Turns a local position into an index into the mask or profiles. With margin 15 and offset 8, x
  // = -7 gives -7 + 15 - 8 = 0, the first entry.
  const int32_t f = s.GetMargin();
  const int32_t px = x + f - s.GetOffset().x;
  const int32_t py = y + f - s.GetOffset().y;
  // Adding one makes full opacity 256, so a mask byte of 255 stays (255 × 256) >> 8 = 255 instead
  // of dropping to 254.
  const uint32_t a = static_cast<uint32_t>(opacity) + 1u;
  if (s.GetMask()) {
    if (px < 0 || py < 0 || px >= s.GetMask()->GetWidth() || py >= s.GetMask()->GetHeight()) return pixel;
    BlendColourOntoPixelAlpha(&pixel, (MaskByte(s.GetMask(), px, py) * a) >> 8, s.GetColour());
    return pixel;
  }
  if (px < 0 || py < 0 || px >= s.GetXProfile().GetCount() || py >= s.GetYProfile().GetCount()) return pixel;
  // This applies to profile drawing only. A mask already has the knock-out worked into its bytes,
  // so the branch above ignores the flag.
  if (knock_frame && x >= 0 && y >= 0 && x < w && y < h) return pixel;
  // The opacity is multiplied by the row's value first and by the column's value second. Another
  // order can round differently in float and break the exact comparison.
  const float fy = static_cast<float>(a) * s.GetYProfile()[py];
  const float v = s.GetXProfile()[px] * fy;
  // Full coverage at full opacity gives 256, which would overflow the alpha byte, so it is held at
  // 255.
  const uint32_t alpha = std::min<uint32_t>(static_cast<uint32_t>(std::lrint(v)), 255u);
  BlendColourOntoPixel(&pixel, (s.GetColour() & 0xFFFFFFu) | (alpha << 24));
  return pixel;
}

TEST(ShadowKernels, MarginsAndProfiles) {
  struct Case {
    float radius;
    int32_t margin;
  };
  for (const Case c : {Case{7.0f, 15}, Case{10.0f, 22}, Case{4.0f, 8}, Case{0.0f, 0}, Case{1.0f, 2}}) {
    EXPECT_EQ(ShadowMargin(c.radius), c.margin) << c.radius;
  }
  // Converting NaN or a huge float to an integer is undefined in C++, so both need a defined
  // answer: no margin for NaN and a ceiling of 65536 for the large one.
  EXPECT_EQ(ShadowMargin(NAN), 0);
  EXPECT_EQ(ShadowMargin(1e30f), 65536);

  // r = 7 over 130 entries: 24 falloff entries each end, 1.0 between.
  std::vector<float> p(130);
  BuildShadowProfile(7.0f, p.data(), 130);
  // This step is 1/7, the reciprocal of the radius, so the falloff is a bell curve whose standard
  // deviation is the radius. Entry j = 7 is exp(-0.5), about 0.61, and the outermost, j = 23, is
  // about 0.005.
  const float s = 3.5f / 24.5f;
  for (int32_t j = 0; j < 24; ++j) {
    const float js = static_cast<float>(j) * s;
    const float v = std::exp(-(js * js) / 2.0f);
    // j counts outwards from the plain middle: entry 23 down to 0 on one side and 106 up to 129 on
    // the other.
    EXPECT_EQ(p[23 - j], v) << j;
    EXPECT_EQ(p[130 - 24 + j], v) << j;
  }
  EXPECT_EQ(p[23], 1.0f);
  EXPECT_LT(p[0], 0.01f);
  for (int32_t i = 24; i < 106; ++i) EXPECT_EQ(p[i], 1.0f) << i;

  // Length 40: e = min(20, 24) = 20, no plain 1.0 between; the two middle entries are exp(0).
  std::vector<float> q(40);
  BuildShadowProfile(7.0f, q.data(), 40);
  EXPECT_EQ(q[19], 1.0f);
  EXPECT_EQ(q[20], 1.0f);
  EXPECT_LT(q[18], 1.0f);
  EXPECT_LT(q[21], 1.0f);
  // Odd length: the middle entry is written by both ends.
  std::vector<float> o(5);
  BuildShadowProfile(7.0f, o.data(), 5);
  EXPECT_EQ(o[2], 1.0f);
  EXPECT_EQ(o[0], o[4]);
  // Radii too small for any falloff give a hard box.
  std::vector<float> hard(9);
  BuildShadowProfile(0.1f, hard.data(), 9);
  for (float v : hard) EXPECT_EQ(v, 1.0f);
}

TEST(ShadowKernels, GlowPixelValues) {
  struct Case {
    CPixel pixel;
    CPixel colour;
    uint32_t strength;
    CPixel expected;
  };
  // The first case lands exactly on the limit: red gains 127 and reaches 255, so nothing spills
  // into green and blue. At strength 512 red passes 255 and its excess turns the grey white.
  const Case cases[] = {
      {Rgb(128, 128, 128), 0xFFFF0000u, 128, Rgb(255, 128, 128)},
      {Rgb(128, 128, 128), 0xFFFF0000u, 512, Rgb(255, 255, 255)},
      {0x80FFFFFFu, 0xFFFF0000u, 512, 0x80FFFFFFu},           // white stays, alpha included
      {0x40102030u, 0xFFFF0000u, 0, 0x40102030u},             // no strength
      {0x40102030u, 0x00FF0000u, 300, 0x40102030u},           // no colour alpha
      {0x00000000u, 0xFF808080u, 256, Rgb(127, 127, 127)},     // becomes opaque
      // Green passes 255 at 504 and spills half its excess into red and blue.
      {Rgb(0, 250, 0), 0xFF00FF00u, 256, Rgb(124, 255, 124)},
      // Blue spills into red, red's excess into green, green's back into red.
      {Rgb(250, 250, 0), 0xFF0000FFu, 512, Rgb(255, 255, 255)},
  };
  for (const Case& c : cases) {
    CPixel p = c.pixel;
    // GlowPixel changes the pixel in place, so a copy is used and the original stays available for
    // the failure text.
    GlowPixel(&p, c.colour, c.strength);
    EXPECT_EQ(p, c.expected) << std::hex << c.pixel << " " << c.colour << " " << std::dec << c.strength;
  }
}

TEST_F(ShadowTest, DefaultShadowOnAFrameHasItsMarginRectangleAndProfiles) {
  SetUpOwner(100, 40);
  auto* shadow = new CWidgetEffectShadow;
  EXPECT_EQ(shadow->GetOpacity(), 200);
  EXPECT_EQ(shadow->GetType(), CWidgetEffectShadow::kTypeShadow);
  ASSERT_EQ(owner.SetBehindEffect(shadow, 0, 0), 0);
  EXPECT_EQ(shadow->GetMargin(), 15);
  // Margin 15 around a 100 by 40 frame, moved by (8, 8): right is 100 + 15 + 8 = 123 and bottom is
  // 40 + 15 + 8 = 63. The profiles cover the frame plus both margins, 100 + 30 and 40 + 30
  // entries, whatever the offset.
  EXPECT_EQ(shadow->GetRect(), CRect(-7, -7, 123, 63));
  EXPECT_EQ(shadow->GetXProfile().GetCount(), 130);
  EXPECT_EQ(shadow->GetYProfile().GetCount(), 70);
  // Without a picture the two profiles are enough, so no mask is made.
  EXPECT_EQ(shadow->GetMask(), nullptr);
  EXPECT_EQ(owner.GetArea(), CRect(-7, -7, 123, 63));
  EXPECT_EQ(shadow->GetLayer(), 0);
  EXPECT_EQ(shadow->GetOwner(), &owner);

  // The 10 x 10 case: 40 entries, all falloff.
  owner.SetSize(10, 10, 0);
  // The profiles are rebuilt for the new size here: 10 + 2 × 15 = 40 entries.
  ASSERT_EQ(owner.ApplyEffect(shadow, 0), 0);
  EXPECT_EQ(shadow->GetXProfile().GetCount(), 40);
  EXPECT_EQ(shadow->GetXProfile()[19], 1.0f);
  EXPECT_LT(shadow->GetXProfile()[18], 1.0f);
}

TEST_F(ShadowTest, BoxShadowMatchesThePerPixelModelInEveryMode) {
  struct Case {
    float radius;
    CPoint offset;
    int32_t clip;
    int32_t knock;
    int32_t opacity;
    CRect drawn;
  };
  // The cases cover a full shadow, a partial rectangle, knock-out, clipping, a hard edge and a
  // very wide blur. The last rectangle stays within the image, which spans -40 to 70 across and
  // -40 to 60 down.
  const Case cases[] = {
      {7.0f, {8, 8}, 0, 0, 255, {-30, -30, 60, 50}},
      {4.0f, {-3, 5}, 0, 0, 100, {-10, -4, 20, 30}},
      {10.0f, {2, 2}, 0, 1, 200, {-30, -30, 60, 50}},
      {7.0f, {8, 8}, 1, 0, 255, {-30, -30, 60, 50}},
      {0.0f, {8, 8}, 0, 0, 255, {-30, -30, 60, 50}},
      {32.0f, {0, 0}, 0, 0, 17, {-39, -39, 70, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radius);
    SetUpOwner(30, 20);
    SetUpTarget(30, 20, 7);
    auto* shadow = new CWidgetEffectShadow;
    shadow->SetColour(0x12345678u, 0);
    EXPECT_EQ(shadow->GetColour(), 0xFF345678u);
    shadow->SetRadius(c.radius, 0);
    shadow->SetOffset(c.offset, 0);
    shadow->SetClipToWidget(c.clip, 0);
    shadow->SetKnockOut(c.knock, 0);
    // Each case puts its new shadow into the same slot. The setters come first, so attaching
    // builds it once with the final values.
    ASSERT_EQ(owner.SetBehindEffect(shadow, 1, 0), 0);
    // The model knows nothing of clipping. That is covered here, because a clipped effect's
    // rectangle is already cut to the frame.
    const CRect part = c.drawn.Intersect(shadow->GetRect());
    ASSERT_EQ(shadow->Render(part, &target, c.opacity), 0);
    for (int32_t y = -kPad; y < 20 + kPad; ++y) {
      for (int32_t x = -kPad; x < 30 + kPad; ++x) {
        const bool inside = x >= part.left && x < part.right && y >= part.top && y < part.bottom;
        const CPixel expected =
            inside ? ModelShadow(*shadow, Before(x, y), x, y, c.opacity, c.knock != 0, 30, 20) : Before(x, y);
        ASSERT_EQ(After(x, y), expected) << x << "," << y;
      }
    }
    if (c.clip) {
      EXPECT_EQ(shadow->GetRect(), CRect(0, 0, 30, 20));
    }
  }
}

TEST_F(ShadowTest, HardEdgesFullCoverageAndKnockOut) {
  SetUpOwner(10, 10);
  SetUpTarget(10, 10, 3);
  CImNav(&target).Fill(0xFFFFFFFFu);
  auto* shadow = new CWidgetEffectShadow;
  shadow->SetRadius(0.0f, 0);
  shadow->SetColour(0xFF000000u, 0);
  ASSERT_EQ(owner.SetBehindEffect(shadow, 0, 0), 0);
  // Radius 0 leaves no margin, so the shadow is the 10 by 10 frame moved by the default offset.
  EXPECT_EQ(shadow->GetRect(), CRect(8, 8, 18, 18));
  ASSERT_EQ(shadow->Render(CRect(0, 0, 30, 30), &target, 255), 0);
  // a = 256 fully covers: black, not a tint.
  EXPECT_EQ(After(8, 8), 0xFF000000u);
  EXPECT_EQ(After(17, 17), 0xFF000000u);
  EXPECT_EQ(After(7, 8), 0xFFFFFFFFu);
  EXPECT_EQ(After(18, 17), 0xFFFFFFFFu);

  // Knocked out, nothing lands on the frame.
  CImNav(&target).Fill(0xFFFFFFFFu);
  shadow->SetOffset(CPoint(4, 4), 0);
  ASSERT_EQ(shadow->SetKnockOut(1, 0), 0);
  ASSERT_EQ(shadow->Render(shadow->GetRect(), &target, 255), 0);
  // The shadow now covers 4 to 14 both ways and the frame 0 to 10. (9, 9) lies in both and is
  // spared, (10, 10) and (13, 4) lie in the shadow alone, and (3, 3) lies outside the shadow.
  EXPECT_EQ(After(9, 9), 0xFFFFFFFFu);
  EXPECT_EQ(After(10, 10), 0xFF000000u);
  EXPECT_EQ(After(13, 4), 0xFF000000u);
  EXPECT_EQ(After(3, 3), 0xFFFFFFFFu);
}

TEST_F(ShadowTest, ImageModeBlursTheAlphaAndKnocksOutByIt) {
  SetUpOwner(24, 16);
  // A picture: opaque left half, half-transparent right half.
  CImage picture(24, 16);
  {
    CImNav nav(&picture);
    for (int32_t y = 0; y < 16; ++y) {
      for (int32_t x = 0; x < 24; ++x) nav.Row(y)[x] = x < 12 ? 0xFF808080u : 0x80808080u;
    }
  }
  auto* shadow = new CWidgetEffectShadow;
  shadow->SetRadius(0.0f, 0);
  shadow->SetOffset(CPoint(0, 0), 0);
  ASSERT_EQ(owner.SetBehindEffect(shadow, 0, 0), 0);
  // RenderInto uses the picture as its source and builds the mask from it. With radius 0 nothing
  // is blurred, so the mask bytes equal the picture's alpha.
  ASSERT_EQ(shadow->RenderInto(&picture), 0);
  ASSERT_NE(shadow->GetMask(), nullptr);
  EXPECT_EQ(MaskByte(shadow->GetMask(), 3, 3), 255);
  EXPECT_EQ(MaskByte(shadow->GetMask(), 20, 3), 0x80);
  // Knock-out halves the shadow under a half-transparent pixel and removes it under an opaque one.
  ASSERT_EQ(shadow->SetKnockOut(1, 0), 0);
  // The picture is handed in again so that the mask is built from it with the new setting.
  ASSERT_EQ(shadow->RenderInto(&picture), 0);
  EXPECT_EQ(MaskByte(shadow->GetMask(), 3, 3), 0);
  // The share left under alpha 128 is 0x8080 of 65536: 128 × 32896 >> 8 is 16448, and >> 8 again
  // gives 64, half of the earlier 128.
  EXPECT_EQ(MaskByte(shadow->GetMask(), 20, 3), (128 * 0x8080 >> 8) >> 8);

  // Blurred and offset, drawn bit for bit as the model says, over the whole rectangle and a part.
  ASSERT_EQ(shadow->SetKnockOut(0, 0), 0);
  ASSERT_EQ(shadow->SetRadius(4.0f, 0), 0);
  shadow->SetOffset(CPoint(5, 3), 0);
  ASSERT_EQ(shadow->RenderInto(&picture), 0);
  // Radius 4 gives margin 8, so with offset (5, 3) left is -8 + 5 = -3 and bottom is 16 + 8 + 3 =
  // 27.
  EXPECT_EQ(shadow->GetRect(), CRect(-3, -5, 37, 27));
  // The second part begins and ends inside the shadow's columns, so a row has to be entered
  // partway along the mask's data. Its bottom, 30, is cut to 27.
  for (const CRect& part : {shadow->GetRect(), CRect(2, 1, 9, 30)}) {
    SetUpTarget(24, 16, 11);
    const CRect drawn = part.Intersect(shadow->GetRect());
    ASSERT_EQ(shadow->Render(drawn, &target, 180), 0);
    for (int32_t y = -kPad; y < 16 + kPad; ++y) {
      for (int32_t x = -kPad; x < 24 + kPad; ++x) {
        const bool inside = x >= drawn.left && x < drawn.right && y >= drawn.top && y < drawn.bottom;
        const CPixel expected = inside ? ModelShadow(*shadow, Before(x, y), x, y, 180, false, 24, 16) : Before(x, y);
        ASSERT_EQ(After(x, y), expected) << x << "," << y;
      }
    }
  }
}

TEST_F(ShadowTest, APictureSmallerThanTheFrameCountsAsTransparentBeyondIt) {
  SetUpOwner(20, 20);
  CImage small(8, 6);
  CImNav(&small).Fill(0xFF000000u);
  CImage padded(20, 20);
  {
    CImNav nav(&padded);
    for (int32_t y = 0; y < 6; ++y) {
      for (int32_t x = 0; x < 8; ++x) nav.Row(y)[x] = 0xFF000000u;
    }
  }
  auto* a = new CWidgetEffectShadow;
  auto* b = new CWidgetEffectShadow;
  ASSERT_EQ(owner.SetBehindEffect(a, 0, 0), 0);
  ASSERT_EQ(owner.SetBehindEffect(b, 1, 0), 0);
  // Knock-out is on because it reads the picture as well, so both the blur source and the cut must
  // treat the missing area as alpha 0.
  ASSERT_EQ(a->SetKnockOut(1, 0), 0);
  ASSERT_EQ(b->SetKnockOut(1, 0), 0);
  ASSERT_EQ(a->RenderInto(&small), 0);
  ASSERT_EQ(b->RenderInto(&padded), 0);
  for (int32_t y = 0; y < a->GetMask()->GetHeight(); ++y) {
    for (int32_t x = 0; x < a->GetMask()->GetWidth(); ++x) {
      ASSERT_EQ(MaskByte(a->GetMask(), x, y), MaskByte(b->GetMask(), x, y)) << x << "," << y;
    }
  }
}

TEST_F(ShadowTest, AFailedRebuildDrawsNothingUntilTheNextGoodOne) {
  SetUpOwner(10, 10);
  SetUpTarget(10, 10, 5);
  auto* shadow = new CWidgetEffectShadow;
  ASSERT_EQ(owner.SetBehindEffect(shadow, 0, 0), 0);
  ASSERT_TRUE(shadow->IsReady());
  CImage8 grey(10, 10);  // not a picture the effect can read
  EXPECT_EQ(shadow->RenderInto(reinterpret_cast<CImage*>(static_cast<CImageBase*>(&grey))), kResultOutOfMemory);
  EXPECT_FALSE(shadow->IsReady());
  // A shadow that is not ready reports success here and leaves the image alone, so one failed
  // build does not stop the widget's drawing.
  ASSERT_EQ(shadow->Render(CRect(-20, -20, 40, 40), &target, 255), 0);
  for (int32_t y = -kPad; y < 10 + kPad; ++y) {
    for (int32_t x = -kPad; x < 10 + kPad; ++x) ASSERT_EQ(After(x, y), Before(x, y));
  }
  // Update builds from the frame alone and needs no picture, which makes the effect ready again.
  ASSERT_EQ(shadow->Update(), 0);
  ASSERT_EQ(shadow->Render(CRect(8, 8, 9, 9), &target, 255), 0);
  EXPECT_NE(After(8, 8), Before(8, 8));
}

TEST_F(ShadowTest, SettersRebuildOrRepaintAndMovingTheShadowMovesTheArea) {
  SetUpOwner(20, 10);
  owner.SetPosition(5, 5, 0);
  auto* shadow = new CWidgetEffectShadow;
  ASSERT_EQ(owner.SetBehindEffect(shadow, 0, 0), 0);
  // The area is in the coordinates that the position uses: the default rectangle (-7, -7, 43, 33)
  // moved by (5, 5).
  EXPECT_EQ(owner.GetArea(), CRect(-2, -2, 48, 38));
  // The offset moves the rectangle by the change and the area follows at once.
  shadow->SetOffset(CPoint(-8, 0), 0);
  // The offset goes from (8, 8) to (-8, 0), so every x falls by 16 and every y by 8.
  EXPECT_EQ(shadow->GetRect(), CRect(-23, -15, 27, 25));
  EXPECT_EQ(owner.GetArea(), CRect(-18, -10, 32, 30));
  // A radius change rebuilds: the margin follows.
  ASSERT_EQ(shadow->SetRadius(4.0f, 0), 0);
  EXPECT_EQ(shadow->GetMargin(), 8);
  // The offset (-8, 0) is kept across the rebuild: left is -8 - 8 = -16 and right is 20 + 8 - 8 =
  // 20.
  EXPECT_EQ(shadow->GetRect(), CRect(-16, -8, 20, 18));
  // Clip to widget cuts it to the frame.
  ASSERT_EQ(shadow->SetClipToWidget(1, 0), 0);
  EXPECT_EQ(shadow->GetRect(), CRect(0, 0, 20, 10));
  EXPECT_EQ(owner.GetArea(), CRect(5, 5, 25, 15));
  // Colour and opacity only repaint.
  ASSERT_EQ(shadow->SetColour(0x00FF0000u, 0), 0);
  EXPECT_EQ(shadow->GetColour(), 0xFFFF0000u);
}

TEST_F(ShadowTest, GlowDefaultsAndDrawingMatchTheModel) {
  auto* glow = new CWidgetEffectGlow;
  EXPECT_EQ(glow->GetType(), CWidgetEffectGlow::kTypeGlow);
  EXPECT_EQ(glow->GetOpacity(), 100);
  EXPECT_EQ(glow->GetColour(), 0xFFFFFF00u);
  EXPECT_EQ(glow->GetRadius(), 10.0f);
  EXPECT_EQ(glow->GetOffset(), CPoint(0, 0));
  SetUpOwner(16, 12);
  ASSERT_EQ(owner.SetOverEffect(glow, 2, 0), 0);
  EXPECT_EQ(glow->GetRect(), CRect(-22, -22, 38, 34));
  CImage picture(16, 12);
  {
    CImNav nav(&picture);
    for (int32_t y = 0; y < 12; ++y) {
      // The alpha rises by 16 per column from 0 to 240, so a mask shifted sideways would not
      // match. The colour channels stay 0.
      for (int32_t x = 0; x < 16; ++x) nav.Row(y)[x] = static_cast<CPixel>((x * 16) << 24);
    }
  }
  // Bit 0 is knock-out and bit 1 is picture mode. Modes 0 and 1 run first, before any picture has
  // been given, so they draw from the profiles.
  for (int32_t mode = 0; mode < 4; ++mode) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(glow->SetKnockOut(mode & 1, 0), 0);
    if (mode & 2) {
      ASSERT_EQ(glow->RenderInto(&picture), 0);
    }
    SetUpTarget(16, 12, 9 + mode);
    ASSERT_EQ(glow->Render(glow->GetRect(), &target, 150), 0);
    const int32_t f = glow->GetMargin();
    // A glow counts its opacity twice, 2 × (150 + 1) = 302. The strength may therefore pass 255
    // and, unlike the shadow's alpha, is not capped before it reaches the pixel.
    const uint32_t a = 2u * 150u + 2u;
    for (int32_t y = -kPad; y < 12 + kPad; ++y) {
      for (int32_t x = -kPad; x < 16 + kPad; ++x) {
        CPixel expected = Before(x, y);
        const bool inside = x >= -f && x < 16 + f && y >= -f && y < 12 + f;
        // Glow knock-out spares the whole frame in both modes, even under transparent picture
        // pixels, whereas a shadow made from a picture is reduced by the alpha.
        const bool knocked = (mode & 1) && x >= 0 && y >= 0 && x < 16 && y < 12;
        if (inside && !knocked) {
          uint32_t strength;
          if (mode & 2) {
            strength = (MaskByte(glow->GetMask(), x + f, y + f) * a) >> 8;
          } else {
            const float fy = static_cast<float>(a) * glow->GetYProfile()[y + f];
            strength = static_cast<uint32_t>(std::lrint(glow->GetXProfile()[x + f] * fy));
          }
          GlowPixel(&expected, glow->GetColour(), strength);
        }
        ASSERT_EQ(After(x, y), expected) << x << "," << y;
      }
    }
  }
}

}  // namespace
