/*
 * Checks the cutout, border and gradient widget effects, and the block parser that builds them,
 * against expected values worked out apart from the effects' own drawing. A test sizes the
 * fixture's widget, attaches a heap-allocated effect to one of its slots, then compares mask bytes
 * or rendered pixels with literal numbers or with a simple per-pixel calculation. The size is set
 * before attaching, because the effect's rectangle and mask follow the widget. Gradient drawing is
 * compared with a model built on the kernel functions, and those functions are pinned by literal
 * values in tests of their own. The last test feeds truncated and then whole resource blocks to
 * CreateWidgetEffect.
 */
#include <gtest/gtest.h>

#include "foundation/resources/resource_file.h"
#include "imaging/composite.h"
#include "imaging/rle.h"
#include "widgets/effects/gradient_kernels.h"
#include "widgets/effects/widget_effect_border.h"
#include "widgets/effects/widget_effect_cutout.h"
#include "widgets/effects/widget_effect_gradient.h"
#include "widgets/effects/effect_test_support.h"
#include "widgets/widget.h"

namespace {

using lmtest::EffectBlock;
using lmtest::FillPattern;
using lmtest::PixelAt;
using lmtest::ShownMessages;

// Reads one decoded mask byte. Seeking moves the block's read position, which is why the const has
// to be cast away, and seeking afresh on each call lets the tests read pixels in whatever order
// they like.
uint8_t MaskByte(const CRLE8* mask, int32_t x, int32_t y) {
  auto* block = const_cast<CRLE8*>(mask);
  block->SeekTo(x, y);
  return block->ReadNext();
}

// Google Test builds a new fixture object for each TEST_F, so effects attached to the owner in one
// test never reach the next.
class EffectsTest : public lmtest::HeadlessTest {
 protected:
  void Owner(int32_t w, int32_t h) { owner.SetSize(w, h, 0); }
  CWidget owner;
};

TEST_F(EffectsTest, DefaultCutoutOnAnOpaqueFrameHasItsByteTable) {
  Owner(20, 20);
  auto* cutout = new CWidgetEffectCutout;
  EXPECT_EQ(cutout->GetOpacity(), 255);
  EXPECT_EQ(cutout->GetType(), CWidgetEffectCutout::kTypeCutout);
  ASSERT_EQ(owner.SetOverEffect(cutout, 0, 0), 0);
  EXPECT_EQ(cutout->GetRect(), CRect(0, 0, 20, 20));
  const CRLE8* mask = cutout->GetCutoutMask();
  ASSERT_NE(mask, nullptr);
  for (int32_t y = 0; y < 20; ++y) {
    for (int32_t x = 0; x < 20; ++x) {
      int32_t expected = 0;
      // The order of the chain matters: corner pixels must be matched before the general row and
      // column cases. The numbers fit a coverage of 1/4 on the first line and 3/4 on the second,
      // multiplied across both axes. At (0,0) 255 × 1/16 is about 16, leaving 239; at (1,1) 255 ×
      // 9/16 is about 143, leaving 112.
      if (x == 0 && y == 0) expected = 239;
      // The blur's rows and columns round apart by one (16383 above the top row, 16384 left of
      // the first column; 12287 and 12288 by the corner), so the top row reads one more.
      else if (x == 0 && y == 1) expected = 207;
      else if (x == 1 && y == 0) expected = 208;
      else if (x == 1 && y == 1) expected = 112;
      else if (y == 0) expected = 192;
      else if (x == 0) expected = 191;
      else if (x == 1 || y == 1) expected = 64;
      ASSERT_EQ(MaskByte(mask, x, y), expected) << x << "," << y;
    }
  }
  // Drawn: gBlendPixelAlpha with ((opacity + 1) × byte) >> 8, one seek per row.
  CImage image(24, 24);
  FillPattern(image, 4);
  // With this origin, widget pixel (0,0) lands on image pixel (2,2), hence the + 2 in both reads
  // below. The copy gets the same pattern and is never drawn on, so it supplies the colour from
  // before the blend.
  image.SetOrigin(CPoint(2, 2));
  CImage copy(24, 24);
  FillPattern(copy, 4);
  ASSERT_EQ(cutout->Render(CRect(0, 0, 20, 20), &image, 99), 0);
  for (int32_t y = 0; y < 20; ++y) {
    for (int32_t x = 0; x < 20; ++x) {
      CPixel expected = PixelAt(copy, x + 2, y + 2);
      // The opacity passed to Render was 99, so the factor is 100: a mask byte of 239 gives 23900
      // >> 8 = 93, and 64 gives 25.
      BlendColourOntoPixelAlpha(&expected, (100u * MaskByte(mask, x, y)) >> 8, cutout->GetColour());
      ASSERT_EQ(PixelAt(image, x + 2, y + 2), expected) << x << "," << y;
    }
  }
}

TEST_F(EffectsTest, CutoutOffsetsBeyondTheMarginAndRadiusZeroFillWholeRows) {
  Owner(10, 8);
  auto* cutout = new CWidgetEffectCutout;
  cutout->SetOffset(CPoint(4, -3), 0);
  ASSERT_EQ(owner.SetOverEffect(cutout, 0, 0), 0);
  // Margin 2: columns 0-1 sample left of the blurred image, rows 8 - 3 + 2 = 7 and on below it.
  const CRLE8* mask = cutout->GetCutoutMask();
  // Column x samples x - 4 + 2, so columns 0 and 1 read -2 and -1, outside the blurred image. Row
  // 7 samples 7 + 3 + 2 = 12, one past the last of its 8 + 2 × 2 = 12 rows. Samples outside count
  // as uncovered and give 255.
  for (int32_t y = 0; y < 8; ++y) {
    EXPECT_EQ(MaskByte(mask, 0, y), 255) << y;
    EXPECT_EQ(MaskByte(mask, 1, y), 255) << y;
  }
  for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(MaskByte(mask, x, 7), 255) << x;
  // Samples column 4, row 7 of the blurred image, two pixels or more inside the shape, so the blur
  // has not thinned it and nothing is left to draw.
  EXPECT_EQ(MaskByte(mask, 6, 2), 0);

  // Radius 0: exactly the part of the shape the shifted shape leaves.
  ASSERT_EQ(cutout->SetRadius(0.0f, 0), 0);
  ASSERT_EQ(cutout->SetOffset(CPoint(2, 1), 0), 0);
  // The mask is fetched again after the setters, so the checks do not rely on the earlier pointer
  // still being current.
  mask = cutout->GetCutoutMask();
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 10; ++x) {
      // Shifted by (2, 1), the 10 × 8 shape still covers columns 2-9 and rows 1-7; what remains is
      // columns 0-1 and row 0.
      const int32_t expected = (x < 2 || y < 1) ? 255 : 0;
      ASSERT_EQ(MaskByte(mask, x, y), expected) << x << "," << y;
    }
  }
  // A picture's alpha is the shape: a transparent picture leaves only the outside rows.
  CImage clear(10, 8);
  ASSERT_EQ(cutout->RenderInto(&clear), 0);
  // Inside the picture an empty shape has nothing to cut, so the byte is 0. Column 0 samples at
  // -2, outside the picture, and reads 255 even though the picture is clear.
  EXPECT_EQ(MaskByte(cutout->GetCutoutMask(), 5, 5), 0);
  EXPECT_EQ(MaskByte(cutout->GetCutoutMask(), 0, 5), 255);
}

TEST_F(EffectsTest, BorderDrawsItsEdgesInOrderAndOnlyWhereTheRectangleTouchesThem) {
  Owner(6, 4);
  auto* border = new CWidgetEffectBorder;
  EXPECT_EQ(border->GetOpacity(), 255);
  ASSERT_EQ(owner.SetFrontEffect(border, 0, 0), 0);
  EXPECT_EQ(border->GetRect(), CRect(0, 0, 6, 4));
  // Half-transparent colours make the drawing order visible: where two edges share a corner, the
  // later one weighs more. With opaque colours only the last edge would show.
  border->SetColours(CWidgetEffectBorder::kEdgeLeft, 0x80FF0000u, 0);
  border->SetColours(CWidgetEffectBorder::kEdgeTop, 0x8000FF00u, 0);
  border->SetColours(CWidgetEffectBorder::kEdgeRight, 0x800000FFu, 0);
  border->SetColours(CWidgetEffectBorder::kEdgeBottom, 0x80FFFFFFu, 0);
  auto expect_layers = [](CPixel base, std::initializer_list<CPixel> colours) {
    for (CPixel c : colours) BlendColourOntoPixel(&base, c);
    return base;
  };
  CImage image(6, 4);
  CImNav(&image).Fill(0xFF000000u);
  ASSERT_EQ(border->Render(CRect(0, 0, 6, 4), &image, 255), 0);
  EXPECT_EQ(PixelAt(image, 0, 0), expect_layers(0xFF000000u, {0x80FF0000u, 0x8000FF00u}));
  EXPECT_EQ(PixelAt(image, 5, 3), expect_layers(0xFF000000u, {0x800000FFu, 0x80FFFFFFu}));
  EXPECT_EQ(PixelAt(image, 0, 3), expect_layers(0xFF000000u, {0x80FF0000u, 0x80FFFFFFu}));
  EXPECT_EQ(PixelAt(image, 2, 1), 0xFF000000u);
  // Opacity scales each colour's alpha: (0x80FF00 × 129) top byte is 0x40.
  CImNav(&image).Fill(0xFF000000u);
  ASSERT_EQ(border->Render(CRect(0, 0, 6, 4), &image, 128), 0);
  EXPECT_EQ(PixelAt(image, 2, 0), expect_layers(0xFF000000u, {0x4000FF00u}));

  // A partial rectangle off every edge draws nothing; one on the right edge draws only that.
  CImNav(&image).Fill(0xFF000000u);
  ASSERT_EQ(border->Render(CRect(1, 1, 5, 3), &image, 255), 0);
  // Rectangles are half open. The first covers columns 1-4 and rows 1-2 and meets no edge; this
  // one ends at 6 and so takes in column 5, the right edge, but still misses rows 0 and 3. Both
  // draw on the same image, so pixel (3,1) vouches for both calls.
  ASSERT_EQ(border->Render(CRect(3, 1, 6, 3), &image, 255), 0);
  EXPECT_EQ(PixelAt(image, 3, 1), 0xFF000000u);
  EXPECT_EQ(PixelAt(image, 5, 1), expect_layers(0xFF000000u, {0x800000FFu}));
  EXPECT_EQ(PixelAt(image, 5, 2), expect_layers(0xFF000000u, {0x800000FFu}));

  // One pixel takes all four, left first and bottom last; patterns and width change nothing.
  owner.SetSize(1, 1, 0);
  ASSERT_EQ(owner.ApplyEffect(border, 0), 0);
  // 15 sets the low four bits, one for each edge. The pattern has alternate bits clear, yet the
  // pixel expected below is the full four-layer blend.
  ASSERT_EQ(border->SetEdgePatterns(15, 0x55555555u, 0), 0);
  ASSERT_EQ(border->SetWidth(3.0f, 0), 0);
  EXPECT_EQ(border->GetPattern(0), 0x55555555u);
  CImNav(&image).Fill(0xFF000000u);
  ASSERT_EQ(border->Render(CRect(0, 0, 1, 1), &image, 255), 0);
  EXPECT_EQ(PixelAt(image, 0, 0), expect_layers(0xFF000000u, {0x80FF0000u, 0x8000FF00u, 0x800000FFu, 0x80FFFFFFu}));
}

TEST(GradientKernels, BlendModeValues) {
  struct Case {
    int32_t mode, d, s, t, expected;
  };
  // The columns are mode, destination d, source s, weight t and result. Mode 0 moves d towards s:
  // 100 + 100 × 128 / 255 is about 150. Mode 1 at full weight gives 200 × 100 / 255, about 78, and
  // weight 128 goes roughly half way there from 200, giving 139. The mode 9 row expects d back
  // unchanged.
  const Case cases[] = {
      {0, 100, 200, 0, 100}, {0, 100, 200, 128, 150}, {0, 100, 200, 255, 200}, {1, 200, 100, 255, 78},
      {1, 77, 255, 255, 77},  {1, 200, 100, 128, 139}, {2, 100, 200, 255, 222}, {3, 100, 200, 255, 157},
      {3, 200, 100, 255, 188}, {4, 100, 200, 255, 222}, {5, 200, 100, 255, 78},  {6, 1, 255, 0, 2},
      {6, 0, 255, 0, 0},      {6, 255, 255, 0, 255},   {6, 128, 0, 255, 64},    {9, 50, 60, 255, 50},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GradientBlendChannel(c.mode, c.d, c.s, c.t), c.expected) << c.mode << " " << c.d << " " << c.s << " " << c.t;
  }
  // Soft light at t = 0 with s = 255 lifts every value 1 .. 254 by one and stays in range everywhere.
  for (int32_t d = 1; d < 255; ++d) EXPECT_EQ(GradientBlendChannel(6, d, 255, 0), d + 1) << d;
  // The steps 5 and 17 both divide 255, so the sweep includes the end values 0 and 255 of all
  // three inputs.
  for (int32_t d = 0; d < 256; d += 5) {
    for (int32_t s = 0; s < 256; s += 5) {
      for (int32_t t = 0; t < 256; t += 17) {
        const int32_t v = GradientBlendChannel(6, d, s, t);
        ASSERT_TRUE(v >= 0 && v <= 255) << d << " " << s << " " << t;
      }
    }
  }
}

// The obvious per-pixel drawing: index, colour, blend, one pixel at a time.
void ModelGradient(CWidgetEffectGradient& e, CImage& image, const CRect& rect, int32_t opacity, int32_t w, int32_t h) {
  const CGradientGeometry g = MakeGradientGeometry(e.GetGradientType(), e.GetAngle(), e.GetCentreX(), e.GetCentreY(), w, h);
  const uint32_t* table = e.GetGradient().GetTable();
  CImNav nav(&image);
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    for (int32_t x = rect.left; x < rect.right; ++x) {
      uint32_t s;
      // A by-row linear gradient has one colour for a whole row, taken straight from the row
      // number and height instead of through the table.
      if (g.type == 0 && g.by_row) {
        s = e.GetGradient().GetColourAt(y, h);
      } else {
        const int32_t i = GradientIndex(g, x, y);
        // A negative index means there is no colour for this pixel, so it stays as it was; it must
        // not be used to index the table.
        if (i < 0) continue;
        s = table[i];
      }
      // Dropping the low byte first keeps the product within 32 bits for opacities up to 255. The
      // colour bits left below the alpha can carry into the result: 0x80FF0000 at opacity 200
      // gives 0x80FF00 × 201 >> 24 = 101, where alpha alone would give 128 × 201 >> 8 = 100. A
      // weight of 0 is still blended, because mode 6 can change a pixel even then.
      const int32_t t = static_cast<int32_t>(((s >> 8) * static_cast<uint32_t>(opacity + 1)) >> 24);
      CPixel& d = nav.Row(y)[x];
      const int32_t r = GradientBlendChannel(e.GetBlend(), PixelRed(d), PixelRed(s), t);
      const int32_t gg = GradientBlendChannel(e.GetBlend(), PixelGreen(d), PixelGreen(s), t);
      const int32_t b = GradientBlendChannel(e.GetBlend(), PixelBlue(d), PixelBlue(s), t);
      // The destination keeps its own alpha. The channels are joined without masking, so each
      // blend result has to lie in 0-255.
      d = (d & 0xFF000000u) | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(gg) << 8) | static_cast<uint32_t>(b);
    }
  }
}

TEST_F(EffectsTest, GradientRampsMatchThePerPixelModelForEveryTypeAndMode) {
  struct Case {
    int32_t type;
    float angle;
    float cx, cy;
    int32_t blend;
  };
  // Together the cases take in types 0-2 and blend modes 0-6, with angles beyond one turn,
  // negative angles and a centre outside the widget.
  const Case cases[] = {{0, 0.0f, 0.5f, 0.5f, 0},  {0, 0.25f, 0.5f, 0.5f, 1}, {0, 0.125f, 0.5f, 0.5f, 2},
                        {0, -3.7f, 0.5f, 0.5f, 3}, {1, 0.0f, 0.5f, 0.5f, 4},  {1, 0.0f, 0.1f, 0.9f, 5},
                        {2, 0.0f, 0.5f, 0.5f, 6},  {2, 7.3f, 0.3f, 0.6f, 0},  {2, -40.0f, 2.0f, -1.0f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.angle << " " << c.blend);
    Owner(37, 23);
    auto* e = new CWidgetEffectGradient;
    e->GetGradient().AddPoint(0x80FF0000u, 0.3f);
    e->SetType(c.type, 0);
    e->SetAngle(c.angle, 0);
    e->SetCentreX(c.cx, 0);
    e->SetCentreY(c.cy, 0);
    e->SetBlend(c.blend, 0);
    ASSERT_EQ(owner.SetOverEffect(e, 0, 0), 0);
    CImage image(37, 23);
    CImage model(37, 23);
    FillPattern(image, 3);
    FillPattern(model, 3);
    // The part stops short of all four sides while the comparison below spans the whole image, so
    // a pixel written outside the part would fail too.
    const CRect part(3, 2, 35, 21);
    ASSERT_EQ(e->Render(part, &image, 200), 0);
    ModelGradient(*e, model, part, 200, 37, 23);
    for (int32_t y = 0; y < 23; ++y) {
      for (int32_t x = 0; x < 37; ++x) ASSERT_EQ(PixelAt(image, x, y), PixelAt(model, x, y)) << x << "," << y;
    }
  }
}

TEST_F(EffectsTest, GradientGeometryAtItsNamedCases) {
  // A quarter turn on 100 x 20: horizontal, position 0 at the right edge, 1 at the left.
  const CGradientGeometry q = MakeGradientGeometry(0, 0.25f, 0.5f, 0.5f, 100, 20);
  EXPECT_GE(GradientIndex(q, 0, 10), 4090);
  // Column 99 is one step short of the right edge at 100, so its index is about 4095 / 100 = 41
  // rather than 0.
  EXPECT_LE(GradientIndex(q, 99, 10), 45);
  EXPECT_EQ(GradientIndex(q, 50, 0), GradientIndex(q, 50, 19));
  // Radial about the middle: entry 0 at the centre, about 4095 at the corners.
  const CGradientGeometry r = MakeGradientGeometry(1, 0.0f, 0.5f, 0.5f, 40, 30);
  EXPECT_EQ(GradientIndex(r, 20, 15), 0);
  EXPECT_GE(GradientIndex(r, 0, 0), 4090);
  // Angular at angle 0: up is 0, right a quarter, down a half, left three quarters.
  const CGradientGeometry a = MakeGradientGeometry(2, 0.0f, 0.5f, 0.5f, 41, 41);
  // The tolerance of 2 needs this point to lie level with the centre: half a row of offset at 19.5
  // columns would already move the index by about 17.
  EXPECT_NEAR(GradientIndex(a, 40, 20), 1024, 2);
  EXPECT_NEAR(GradientIndex(a, 20, 40), 2048, 2);
  EXPECT_NEAR(GradientIndex(a, 0, 20), 3071, 2);
  // Indices stay inside the table whatever the angle and centre.
  for (const float angle : {-1e6f, -2.5f, 0.999f, 3.0f, 1e7f, NAN}) {
    for (const int32_t type : {0, 1, 2}) {
      const CGradientGeometry g = MakeGradientGeometry(type, angle, angle, -angle, 13, 9);
      for (int32_t y = 0; y < 9; ++y) {
        for (int32_t x = 0; x < 13; ++x) {
          const int32_t i = GradientIndex(g, x, y);
          ASSERT_TRUE(i >= 0 && i <= 4095) << type << " " << angle;
        }
      }
    }
  }
  EXPECT_EQ(GradientIndex(MakeGradientGeometry(3, 0.0f, 0.5f, 0.5f, 4, 4), 1, 1), -1);
}

TEST_F(EffectsTest, GradientPictureOwnersRenderOnceAndTypeThreeDrawsNothing) {
  Owner(16, 8);
  auto* e = new CWidgetEffectGradient;
  ASSERT_EQ(owner.SetBehindEffect(e, 0, 0), 0);
  EXPECT_EQ(e->GetRenderedImage(), nullptr);
  CImage picture(16, 8);
  {
    CImNav nav(&picture);
    for (int32_t y = 0; y < 8; ++y) {
      for (int32_t x = 0; x < 16; ++x) nav.Row(y)[x] = x < 8 ? 0xFF000000u : 0x00000000u;
    }
  }
  ASSERT_EQ(e->RenderInto(&picture), 0);
  ASSERT_NE(e->GetRenderedImage(), nullptr);
  CImage image(16, 8);
  CImNav(&image).Fill(0xFF102030u);
  ASSERT_EQ(e->Render(CRect(0, 0, 16, 8), &image, 255), 0);
  // Where the picture is clear the ramp's alpha is (g >> 8) × 1 >> 24 = 0: untouched.
  EXPECT_EQ(PixelAt(image, 12, 4), 0xFF102030u);
  // The left half of the picture is opaque and so is the opacity, so the ramp colour of row 4 out
  // of 8 replaces the background completely.
  const uint32_t g = e->GetGradient().GetColourAt(4, 8);
  EXPECT_EQ(PixelAt(image, 3, 4), 0xFF000000u | (g & 0xFFFFFFu));

  ASSERT_EQ(e->SetType(3, 0), 0);
  // Mode 6 can alter a pixel even at weight 0, so it would reveal drawing that other modes might
  // hide. Rendering both before and after Update shows that neither the image left from RenderInto
  // nor a refreshed one gets drawn.
  ASSERT_EQ(e->SetBlend(6, 0), 0);
  CImNav(&image).Fill(0xFF102030u);
  ASSERT_EQ(e->Render(CRect(0, 0, 16, 8), &image, 255), 0);
  ASSERT_EQ(e->Update(), 0);
  ASSERT_EQ(e->Render(CRect(0, 0, 16, 8), &image, 255), 0);
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(PixelAt(image, x, y), 0xFF102030u);
  }
}

// Every block kind, cut short at each field: the field's message, no effect left on the widget.
TEST_F(EffectsTest, EachBlockKindReportsTheFieldItCouldNotRead) {
  struct Kind {
    int32_t tag;
    EffectBlock block;
    std::vector<const char*> messages;
  };
  EffectBlock cutout;
  cutout.Int(1).Colour(0xFF0000FFu).Float(2.0f).Int(1).Int(2).Int(90).Int(2);
  EffectBlock border;
  border.Int(0).Colour(1).Colour(2).Colour(3).Colour(4).Int(1).Int(2).Int(1).Int(0).Int(3).Float(2.0f).Int(80).Int(0);
  EffectBlock gradient;
  gradient.Int(2).Float(0.25f).Int(1).Int(2).Float(0.3f).Float(0.7f).Int(1).Colour(0xFF00FF00u).Float(0.5f).Int(60).Int(1);
  // Messages are listed in the order the block's fields are read, one per field, because the loop
  // below uses a message's index as the field's position.
  std::vector<Kind> kinds = {
      {ResourceTag("ctot"), cutout, {"Cutout layer.", "Cutout colour.", "Cutout Radius.", "Cutout XOff.", "Cutout YOff.", "Cutout Opacity.", "Cutout Overlay."}},
      {ResourceTag("brde"), border, {"Border layer.", "Border top colour.", "Border left colour.", "Border right colour.", "Border bottom colour.",
                        "Border top edge active.", "Border left edge active.", "Border right edge active.",
                        "Border bottom edge active.", "Border edge style.", "Border Width.", "Border Opacity.", "Border Overlay."}},
      {ResourceTag("grdf"), gradient, {"Gradient layer.", "Gradient Effect angle.", "Gradient Effect blend.", "Gradient Effect type.",
                          "Gradient Effect centre x.", "Gradient Effect centre y.", "Gradient Effect Num Points.",
                          "Gradient Effect Point colour.", "Gradient Effect Point loc.", "Gradient Opacity.", "Gradient Overlay."}},
  };
  Owner(12, 12);
  for (Kind& kind : kinds) {
    for (size_t field = 0; field < kind.messages.size(); ++field) {
      lmtest::ResetTestHost();
      // Each field takes 4 bytes, so 4 × field + 3 leaves all earlier fields whole and the tested
      // one a byte short. For field 2 of the cutout the limit is 11: layer and colour are
      // complete, and the radius has only three bytes.
      EXPECT_EQ(CreateWidgetEffect(kind.tag, &owner, kind.block.Open(4 * field + 3)), nullptr);
      EXPECT_EQ(ShownMessages(), std::vector<std::string>{kind.messages[field]}) << kind.tag;
    }
    for (int32_t i = 0; i < CWidget::kEffectSlots; ++i) {
      EXPECT_EQ(owner.GetBehindEffect(i), nullptr);
      EXPECT_EQ(owner.GetOverEffect(i), nullptr);
      EXPECT_EQ(owner.GetFrontEffect(i), nullptr);
    }
  }

  // Whole blocks parse and attach.
  lmtest::ResetTestHost();
  auto* c = dynamic_cast<CWidgetEffectCutout*>(CreateWidgetEffect(ResourceTag("ctot"), &owner, kinds[0].block.Open()));
  ASSERT_NE(c, nullptr);
  // The first field is the slot and the last picks the layer: the cutout's 1 and 2 give over slot
  // 1, the border's 0 and 0 behind slot 0, and the gradient's 2 and 1 front slot 2.
  EXPECT_EQ(owner.GetOverEffect(1), c);
  EXPECT_EQ(c->GetColour(), 0xFF0000FFu);
  EXPECT_EQ(c->GetOffset(), CPoint(1, 2));
  EXPECT_EQ(c->GetOpacity(), 90);
  auto* b = dynamic_cast<CWidgetEffectBorder*>(CreateWidgetEffect(ResourceTag("brde"), &owner, kinds[1].block.Open()));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(owner.GetBehindEffect(0), b);
  // The block stores colours as top, left, right, bottom, which differs from the drawing order,
  // where left comes first. Four distinct values would expose a swap.
  EXPECT_EQ(b->GetTopColour(), 1u);
  EXPECT_EQ(b->GetLeftColour(), 2u);
  EXPECT_EQ(b->GetRightColour(), 3u);
  EXPECT_EQ(b->GetBottomColour(), 4u);
  // Top and right were active (1); left's 2 does not count; style 3 is 0xF0F0F0F0.
  EXPECT_EQ(b->GetPattern(0), 0xF0F0F0F0u);
  // An edge that is not active keeps the solid pattern, whatever style the block names.
  EXPECT_EQ(b->GetPattern(1), 0xFFFFFFFFu);
  EXPECT_EQ(b->GetPattern(2), 0xF0F0F0F0u);
  EXPECT_EQ(b->GetPattern(3), 0xFFFFFFFFu);
  EXPECT_EQ(b->GetWidth(), 2.0f);
  auto* g = dynamic_cast<CWidgetEffectGradient*>(CreateWidgetEffect(ResourceTag("grdf"), &owner, kinds[2].block.Open()));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(owner.GetFrontEffect(2), g);
  EXPECT_EQ(g->GetAngle(), 0.25f);
  EXPECT_EQ(g->GetBlend(), 1);
  EXPECT_EQ(g->GetGradientType(), 2);
  EXPECT_EQ(g->GetCentreX(), 0.3f);
  EXPECT_EQ(g->GetCentreY(), 0.7f);
  // The block carries a single point, so the other two were already in the gradient before
  // parsing.
  EXPECT_EQ(g->GetGradient().GetPoints().GetCount(), 3);
  EXPECT_EQ(g->GetOpacity(), 60);
  EXPECT_TRUE(ShownMessages().empty());
}

}  // namespace
