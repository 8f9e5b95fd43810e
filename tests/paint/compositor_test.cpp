// The compositor on small canvases: pinned values where a rule gives them, else the slow
// per-pixel reference; then the dirty-row composition against a full one.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <vector>

#include "compositor_test_support.h"
#include "paint/canvas/canvas_input.h"
#include "paint/compose/compositor_rows.h"

namespace {

using composetest::ComposeTest;
using composetest::FirstDifference;
using composetest::Pixels;

TEST_F(ComposeTest, BarePaperShowsItsColourAndIsShadedByTheLights) {
  Make(16, 12);
  renderer.relief_on = 0;
  // With the relief off no light is applied, so the bare paper must come out as its own colour in
  // every pixel, to the last bit.
  for (uint32_t p : Compose(-1)) ASSERT_EQ(p, 0xFFFFFFFAu);
  renderer.relief_on = 1;
  // The flat grain is level: every pixel is the paper lit face on, with the paper's gloss moved
  // in by the paper's weight 255 / 256.
  const int32_t gloss = static_cast<int32_t>(std::nearbyint(255.0f * Paint(0)->GetPaperGloss()));
  // The scaling rounds down: a gloss of 51 becomes (51 * 255) >> 8 = 50. Leaving it out would hand
  // the light a slightly higher gloss than the compositor uses, and the exact comparison below
  // could fail.
  const uint32_t lit = renderer.LightColour(0xFFFFFFFAu, CNormal{}, (gloss * 255) >> 8);
  for (uint32_t p : Compose(-1)) ASSERT_EQ(p, lit);
  // A texture raises the grain: some pixels turn, and every one follows the reference.
  std::mt19937 rng(5);
  Paint(0)->SetPaperTexture(Texture(7, 5, rng));
  Paint(0)->SetPaperColour(0xFF8090A0u);
  ExpectMatches(-1, false, "textured paper");
  EXPECT_NE(Compose(-1)[0], renderer.LightColour(0xFF8090A0u, CNormal{}, 51));
}

TEST_F(ComposeTest, WithoutPaperTheCheckerboardShowsOnlyWhenAsked) {
  Make(16, 16);
  Paint(0)->SetPaperOpacity(0.0f);
  renderer.relief_on = 0;
  const std::vector<uint32_t> checker = Compose(-1);
  for (int32_t y = 0; y < 16; ++y) {
    for (int32_t x = 0; x < 16; ++x) {
      // Adding 8 to both coordinates flips bit 3 on both sides of the XOR, so it cancels and the
      // squares start at the corner: (0, 0) gives 8 ^ 8 = 0, the darker grey, and (8, 0) gives 16
      // ^ 8 = 24, whose bit 3 is set, the lighter one.
      const uint32_t expected = (((x + 8) ^ (y + 8)) & 8) ? 0xFFF0F0F0u : 0xFFE0E0E0u;
      ASSERT_EQ(checker[y * 16 + x], expected) << x << "," << y;
    }
  }
  // Index -2 composes the same stack as -1 but without the checker, so a canvas with neither paper
  // nor paint stays fully transparent.
  for (uint32_t p : Compose(-2)) ASSERT_EQ(p, 0u);
  // Half-transparent paint lies over the checker square by its alpha.
  painttest::SetCell(*Paint(0)->GetCellMap(), 3, 3, painttest::Cell(0x80FF0000u));
  const uint32_t over = Compose(-1)[3 * 16 + 3];
  // The cell at (3, 3) lies in the first checker square, where bit 3 of both coordinates agrees,
  // hence the darker grey.
  const uint32_t k = 0xFFE0E0E0u;
  uint32_t mixed = 0xFF000000u;
  for (int s = 0; s < 24; s += 8) {
    const int32_t kc = (k >> s) & 255, cc = (0x80FF0000u >> s) & 255;
    // The sum is done in signed integers because the difference may be negative, and the shift
    // then rounds down. Red goes from 224 to 224 + ((32 * 128) >> 8) = 240; green and blue go to
    // 224 + ((-223 * 128) >> 8) = 224 - 112 = 112. Alpha is not mixed: the result starts out
    // opaque.
    mixed |= static_cast<uint32_t>(kc + (((cc - kc + 1) * 0x80) >> 8)) << s;
  }
  EXPECT_EQ(over, mixed);
}

TEST_F(ComposeTest, BlendModesFollowTheReferenceLitAndUnlit) {
  // Modes 0 to 26 are taken in turn, and 40 stands for a number outside that run, which must still
  // agree with the reference.
  const int32_t modes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 40};
  for (int32_t mode : modes) {
    Make(16, 16);
    // The seed depends on the mode alone, so a failing mode gives the same paint again when it is
    // run without the others.
    std::mt19937 rng(static_cast<uint32_t>(100 + mode));
    Paint(0)->SetPaperColour(0xFF406080u);
    Daub(Paint(0), CRect(0, 0, 16, 16), rng);
    CLayer* top = AddPaint(1);
    top->SetBlendMode(mode);
    top->SetOpacity(0.7f);
    top->SetReliefMode(mode % 3);
    Daub(top, CRect(2, 3, 14, 15), rng);
    CLayer* over = AddPaint(2);
    over->SetPaperOpacity(0.4f);
    over->SetPaperColour(0x90C0A020u);
    // The upper layer always has a different mode from the one under test: mode 0 meets 5, mode 22
    // wraps round to 0, and 40 meets 18.
    over->SetBlendMode((mode + 5) % 27);
    // This strip runs the full height while the layer below it starts at row 3 and ends at row 14.
    // The picture therefore has pixels with either layer alone, with both and with neither.
    Daub(over, CRect(5, 0, 9, 16), rng);
    Layers().UpdateGroups();
    for (int32_t lit = 0; lit < 2; ++lit) {
      renderer.relief_on = lit;
      ExpectMatches(-1, false, (std::string("mode ") + std::to_string(mode) + (lit ? " lit" : " unlit")).c_str());
      ExpectMatches(-2, false, "no checker");
    }
  }
}

TEST_F(ComposeTest, ALayerAtOpacityZeroOrHiddenAddsNothing) {
  Make(16, 16);
  std::mt19937 rng(7);
  Daub(Paint(0), CRect(0, 0, 16, 16), rng);
  const std::vector<uint32_t> alone = Compose(-1);
  CLayer* top = AddPaint(1);
  // Full paper makes the layer cover every pixel, so any trace of it left at opacity 0 would show
  // everywhere and not just under the paint.
  top->SetPaperOpacity(1.0f);
  Daub(top, CRect(0, 0, 16, 16), rng);
  top->SetOpacity(0.0f);
  Layers().UpdateGroups();
  EXPECT_EQ(FirstDifference(Compose(-1), alone, 16), "") << "opacity 0";
  top->SetOpacity(1.0f);
  // Hidden through its group: the group's visibility is inherited.
  const int32_t head = Group(1, 1, 0, 1.0f);
  canvas.GetLayer(head)->SetVisible(0);
  Layers().UpdateGroups();
  EXPECT_EQ(FirstDifference(Compose(-1), alone, 16), "") << "hidden group";
  ExpectMatches(-1, false, "hidden group");
  // The layer asked for alone shows even so.
  ExpectMatches(2, false, "single hidden");
}

TEST_F(ComposeTest, PassThroughScalesItsMembersWhileAGroupComposesAsAWhole) {
  Make(16, 16);
  std::mt19937 rng(11);
  Paint(0)->SetPaperColour(0xFF20A040u);
  CLayer* a = AddPaint(1);
  CLayer* b = AddPaint(2);
  // The two daubs overlap in the square from 4 to 11. That is where blending members one by one
  // and blending a finished group give different results.
  Daub(a, CRect(0, 0, 12, 12), rng, 5);
  Daub(b, CRect(4, 4, 16, 16), rng, 5);
  a->SetBlendMode(7);
  b->SetBlendMode(13);
  renderer.relief_on = 0;
  // Without a group, members at half opacity.
  a->SetOpacity(0.5f);
  b->SetOpacity(0.5f);
  Layers().UpdateGroups();
  const std::vector<uint32_t> halved = Compose(-1);
  a->SetOpacity(1.0f);
  b->SetOpacity(1.0f);
  // Members at full opacity in a pass-through group at 0.5 must give the picture that members at
  // 0.5 gave without a group. The opacities are set back to 1 first, since otherwise the half
  // would count twice.
  const int32_t head = Group(1, 2, eBlendPassThrough, 0.5f);
  EXPECT_EQ(FirstDifference(Compose(-1), halved, 16), "") << "pass-through";
  for (int32_t lit = 0; lit < 2; ++lit) {
    renderer.relief_on = lit;
    ExpectMatches(-1, false, "pass-through");
    canvas.GetLayer(head)->SetBlendMode(0);
    ExpectMatches(-1, false, "normal group");
    canvas.GetLayer(head)->SetBlendMode(8);
    ExpectMatches(-1, false, "screen group");
    // The second, lit turn of the loop begins by checking pass-through, so the mode has to be put
    // back here.
    canvas.GetLayer(head)->SetBlendMode(eBlendPassThrough);
  }
  renderer.relief_on = 0;
  canvas.GetLayer(head)->SetBlendMode(0);
  // With plain opaque paint, for example, two members at one half each leave 0.5 * 0.5 = a quarter
  // of the ground visible where they overlap, while a finished group at one half leaves half of
  // it.
  EXPECT_NE(FirstDifference(Compose(-1), halved, 16), "") << "a group blends as a whole";
  // Nested: a normal group inside a pass-through one, each member alone through both.
  const int32_t outer = Group(1, head, eBlendPassThrough, 0.8f);
  renderer.relief_on = 1;
  ExpectMatches(-1, false, "nested");
  for (int32_t i = 0; i <= outer; ++i) {
    ExpectMatches(i, true, "nested single with keep");
    ExpectMatches(i, false, "nested single");
  }
}

TEST_F(ComposeTest, OneLayerAloneWithAndWithoutKeep) {
  Make(16, 16);
  std::mt19937 rng(13);
  Daub(Paint(0), CRect(0, 0, 16, 16), rng);
  Paint(0)->SetPaperTexture(Texture(5, 5, rng));
  CLayer* top = AddPaint(1);
  Daub(top, CRect(3, 3, 13, 13), rng);
  top->SetBlendMode(7);
  ExpectMatches(1, false, "alone");
  ExpectMatches(1, true, "alone with keep");
  ExpectMatches(0, true, "bottom with keep");
  // Keep lights the layer with the relief below it, but shows its colour only.
  renderer.relief_on = 0;
  // Unlit, the layers below can contribute nothing but relief, and that is off, so keep must make
  // no difference at all.
  EXPECT_EQ(FirstDifference(Compose(1, true), Compose(1, false), 16), "");
  renderer.relief_on = 1;
  const std::vector<uint32_t> kept = Compose(1, true);
  const std::vector<uint32_t> own = Compose(1, false);
  // The only thing that can tell these two apart is the light: the paint and textured paper of the
  // bottom layer change the relief under the upper layer's colours.
  EXPECT_NE(FirstDifference(kept, own, 16), "");
  const std::vector<uint32_t> alone = Compose(1);
  // The upper layer is daubed only from 3 to 12 in both directions, so the corner pixel has no
  // paint of its own, and the bottom layer's paint must not leak into it.
  EXPECT_EQ(alone[0], 0u) << "no paint, no paper: nothing";
}

TEST_F(ComposeTest, TheStencilMaskMixesTheScratchLayerIntoTheCurrentLayer) {
  Make(16, 16);
  std::mt19937 rng(17);
  Daub(Paint(0), CRect(0, 0, 16, 16), rng);
  CLayer* top = AddPaint(1);
  Daub(top, CRect(0, 0, 10, 16), rng);
  CLayer* scratch = Layers().GetScratchLayer();
  ASSERT_NE(scratch, nullptr);
  // The scratch paint overlaps the current layer only in part, which gives four kinds of pixel:
  // current layer alone (left columns and lower rows), both, scratch alone (columns 10 to 15 above
  // row 12) and neither (the lower right corner).
  Daub(scratch, CRect(4, 0, 16, 12), rng);
  Layers().SetCurrentIndex(1);
  {
    CImNav8 mask(canvas.GetStencilMask());
    // The mask values are both ends, their direct neighbours and two from between, because
    // rounding errors in a mix show first next to 0 and 255.
    const uint8_t values[] = {0, 1, 77, 128, 254, 255};
    for (int32_t y = 0; y < 16; ++y) {
      for (int32_t x = 0; x < 16; ++x) mask.Row(y)[x] = values[rng() % 6];
    }
  }
  // The mask is already filled but the stencils are switched on only after this, so this picture
  // is the baseline for the comparison at the end.
  const std::vector<uint32_t> unmasked = Compose(-1);
  canvas.SetStencilsOn(1);
  for (int32_t lit = 0; lit < 2; ++lit) {
    renderer.relief_on = lit;
    ExpectMatches(-1, false, "masked");
    top->SetPaperOpacity(0.6f);
    ExpectMatches(-1, false, "masked over paper");
    // The paper is taken away again so that the later comparison with the unmasked picture differs
    // by the mask alone. With the paper left in place that check would pass even if the mask did
    // nothing.
    top->SetPaperOpacity(0.0f);
  }
  renderer.relief_on = 1;
  EXPECT_NE(FirstDifference(Compose(-1), unmasked, 16), "");
  // Only the current layer reads the mask.
  Layers().SetCurrentIndex(0);
  EXPECT_EQ(FirstDifference(Compose(-1), reference::Compose(&canvas, &renderer, -1).picture, 16), "");
}

TEST_F(ComposeTest, EdgesAndThinCanvases) {
  // Canvases one or two pixels across have no inner pixels in that direction, so each pixel is at
  // an edge. The long, thin sizes are tried both ways round to keep rows and columns from being
  // confused.
  const CPoint sizes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {3, 16}, {16, 3}};
  for (const CPoint& size : sizes) {
    Make(size.x, size.y);
    std::mt19937 rng(static_cast<uint32_t>(size.x * 31 + size.y));
    Daub(Paint(0), CRect(0, 0, size.x, size.y), rng, 4);
    Paint(0)->SetPaperTexture(Texture(3, 4, rng));
    CLayer* top = AddPaint(1);
    Daub(top, CRect(0, 0, size.x, size.y), rng, 2);
    ExpectMatches(-1, false, "thin");
  }
}

// The made constants of a partly transparent paper lay paint exactly as the per-pixel rule does:
// every paper alpha against every paint alpha, channels at the ends and in between.
template <int32_t Mode, bool Paper>
void ExpectHeightLanesEqualPlain(const std::vector<CPaintCell>& cells, const std::vector<uint32_t>& heights) {
  // Both versions start from copies of the same heights, and the whole arrays are compared, so a
  // write in front of the start is caught as well. With 203 cells, start 0 leaves a remainder of 3
  // after groups of eight; start 3 shifts the addresses and leaves exactly 200.
  const int32_t n = static_cast<int32_t>(cells.size());
  for (const int32_t p255 : {0, 1, 128, 255}) {
    for (const int32_t k256 : {0, 1, 179, 256}) {
      for (const int32_t start : {0, 3}) {
        std::vector<uint32_t> plain = heights, lanes = heights;
        compose::HeightSpan<Mode, Paper>(plain.data() + start, cells.data() + start, n - start, p255, k256);
        compose::HeightSpanLanes<Mode, Paper>(lanes.data() + start, cells.data() + start, n - start, p255, k256);
        // A failed ASSERT leaves only this helper, not the test that called it, so the calls for
        // the other modes still run and report on their own.
        ASSERT_EQ(lanes, plain) << "mode " << Mode << " paper " << Paper << " p255 " << p255 << " k256 " << k256;
      }
    }
  }
}

// Heights in lanes give the plain loop's sums, for heights anywhere in 32 bits.
TEST(HeightSpanLanes, EqualThePlainLoop) {
  // The lane versions use AVX2 instructions, which a processor without them cannot execute, so the
  // test has to stop before the first call.
  if (!compose::ProcessorHasLanes()) GTEST_SKIP() << "no AVX2";
  std::mt19937 rng(3);
  std::vector<CPaintCell> cells(203);
  std::vector<uint32_t> heights(cells.size());
  const uint32_t edges[] = {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xC0000000u, 0xBFFFFFFFu, 0x3FFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFu};
  for (int32_t round = 0; round < 6; ++round) {
    for (CPaintCell& c : cells) {
      const uint32_t kind = rng() % 3;
      // A third of the cells are fully transparent and a third fully opaque. Purely random alphas
      // would reach each of these ends only about once in 256 cells.
      c.colour = (kind == 0 ? 0u : kind == 1 ? 255u : rng() % 256) << 24 | (rng() & 0xFFFFFF);
      // The first round gives every cell the greatest thickness that 16 bits hold; the later
      // rounds keep the low 16 bits of a random number.
      c.thickness = static_cast<uint16_t>(round == 0 ? 65535 : rng());
      c.wetness = static_cast<uint16_t>(rng());
      c.attr1 = static_cast<uint8_t>(rng());
      c.attr2 = static_cast<uint8_t>(rng());
    }
    // Odd rounds draw from the edge values, several of which sit on either side of the sign bit,
    // where signed and unsigned comparisons disagree. Even rounds stay below 1 << 26.
    for (uint32_t& h : heights) h = round % 2 ? edges[rng() % 9] : rng() % (1u << 26);
    ExpectHeightLanesEqualPlain<eReliefMax, false>(cells, heights);
    ExpectHeightLanesEqualPlain<eReliefMax, true>(cells, heights);
    ExpectHeightLanesEqualPlain<eReliefMix, false>(cells, heights);
    ExpectHeightLanesEqualPlain<eReliefMix, true>(cells, heights);
    ExpectHeightLanesEqualPlain<eReliefAdd, false>(cells, heights);
    ExpectHeightLanesEqualPlain<eReliefAdd, true>(cells, heights);
  }
}

// The grain laid in lanes gives the 64-bit loop's values, depths and grains at their edges too.
TEST(GrainMixLanes, EqualsThePlainLoop) {
  if (!compose::ProcessorHasLanes()) GTEST_SKIP() << "no AVX2";
  std::mt19937 rng(11);
  // 101 is twelve groups of eight and 5 over, so the remainder after full lanes is tested too.
  const int32_t n = 101;
  std::vector<int32_t> value(n);
  std::vector<uint32_t> grain(n);
  // Read as signed numbers, 0x1FFFFFFF and 0xE0000000 are the ends of the 30-bit range, and
  // 0x20000000 and 0xDFFFFFFF lie one step outside it. The last two are the ends of the 32-bit
  // range.
  const uint32_t edges[] = {0u, 0x1FFFFFFFu, 0x20000000u, 0xE0000000u, 0xDFFFFFFFu, 0x7FFFFFFFu, 0x80000000u};
  // The depths go up to 1 << 20, one past it, and far beyond. A depth of 1 << 20 times a value of
  // 255 is 267386880 and fits in 32 bits; 40000000 times 255 is over ten thousand million and does
  // not.
  for (const int32_t depth : {0, 1, -1, 512, -512, 1 << 20, -(1 << 20), (1 << 20) + 1, 40000000, -40000000}) {
    for (const int32_t kp : {0, 1, 128, 255}) {
      for (int32_t round = 0; round < 3; ++round) {
        for (int32_t i = 0; i < n; ++i) {
          // The cast comes before the subtraction, so the values run from -255 to 255 instead of
          // wrapping round as unsigned numbers.
          value[static_cast<size_t>(i)] = static_cast<int32_t>(rng() % 511) - 255;
          grain[static_cast<size_t>(i)] = round == 0 ? edges[rng() % 7] : round == 1 ? rng() % (1u << 24) : rng();
        }
        std::vector<uint32_t> plain = grain, lanes = grain;
        compose::GrainMix(plain.data(), value.data(), n, depth, kp);
        compose::GrainMixLanes(lanes.data(), value.data(), n, depth, kp);
        ASSERT_EQ(lanes, plain) << "depth " << depth << " kp " << kp << " round " << round;
      }
    }
  }
}

// Cells split in lanes give each cell's colour and pair, for every length and start, and the
// opaque lead stops at the first pixel that is not opaque.
TEST(SplitCells, GiveEachCellsColourAndPair) {
  if (!compose::ProcessorHasLanes()) GTEST_SKIP() << "no AVX2";
  std::mt19937 rng(5);
  std::vector<CPaintCell> cells(70);
  for (CPaintCell& c : cells) {
    c.colour = rng();
    c.thickness = static_cast<uint16_t>(rng());
    c.wetness = static_cast<uint16_t>(rng());
    c.attr1 = static_cast<uint8_t>(rng());
    c.attr2 = static_cast<uint8_t>(rng());
  }
  for (int32_t start = 0; start < 9; ++start) {
    // Length 0 is included: the span is then empty, and the call must neither read a cell nor
    // write a result.
    for (int32_t n = 0; start + n <= 70; ++n) {
      // Exactly n cells in a block of their own, so that a read past them shows.
      std::vector<CPaintCell> span(cells.begin() + start, cells.begin() + start + n);
      // One extra element holding 7 follows the results. It must still be 7 after the call, which
      // shows that no write went past n.
      std::vector<CPixel> colour(static_cast<size_t>(n) + 1, 7u);
      std::vector<uint32_t> pair(static_cast<size_t>(n) + 1, 7u);
      compose::SplitCells(span.data(), n, colour.data(), pair.data());
      for (int32_t i = 0; i < n; ++i) {
        const CPaintCell& c = span[static_cast<size_t>(i)];
        const uint32_t want_colour = c.colour;
        // The pair keeps the first attribute in the upper half and the second in the lower: 5 and
        // 9 give 0x00050009. Thickness and wetness are filled at random so that a stray bit from
        // them would show.
        const uint32_t want_pair = static_cast<uint32_t>(c.attr1) << 16 | c.attr2;
        ASSERT_EQ(colour[static_cast<size_t>(i)], want_colour) << start << " " << n << " " << i;
        ASSERT_EQ(pair[static_cast<size_t>(i)], want_pair) << start << " " << n << " " << i;
      }
      ASSERT_EQ(colour[static_cast<size_t>(n)], 7u);
      ASSERT_EQ(pair[static_cast<size_t>(n)], 7u);
    }
  }
  std::vector<CPixel> row(40, 0xFF123456u);
  EXPECT_EQ(compose::OpaqueLead(row.data(), 40), 40);
  // The breaks fall on the first pixel, inside the first group of eight, at the start of the
  // second, inside the third and on the last pixel. An alpha of 0xFE checks that nearly opaque
  // does not count as opaque.
  for (const int32_t at : {0, 5, 8, 17, 39}) {
    row[static_cast<size_t>(at)] = 0xFE123456u;
    EXPECT_EQ(compose::OpaqueLead(row.data(), 40), at);
    // Here the length ends just before the pixel that is not opaque, so the lead is the whole
    // length; at 0 that means an empty row and an answer of 0.
    EXPECT_EQ(compose::OpaqueLead(row.data(), at), at);
    row[static_cast<size_t>(at)] = 0xFF123456u;
  }
}

TEST(PaperOverPart, MatchesThePerPixelRuleForEveryPairOfAlphas) {
  std::mt19937 rng(41);
  // One object is set again for each paper, while its counterpart is built afresh every time, so
  // anything left over from the previous paper would show as a difference.
  compose::CPaperOverPart part;
  // Paper alphas 0 and 255 are left out, since the rule tested here is for partly transparent
  // paper; paint alphas cover the full range, both ends included.
  for (uint32_t pa = 1; pa < 255; ++pa) {
    const CPixel papers[] = {pa << 24, pa << 24 | 0xFFFFFF, pa << 24 | static_cast<CPixel>(rng() & 0xFFFFFF)};
    for (const CPixel paper : papers) {
      const compose::CPaperOver over(paper);
      part.Set(paper);
      for (uint32_t ca = 0; ca < 256; ++ca) {
        const CPixel paints[] = {ca << 24, ca << 24 | 0xFFFFFF, ca << 24 | static_cast<CPixel>(rng() & 0xFFFFFF)};
        for (const CPixel c : paints) ASSERT_EQ(part.Over(c), over.Over(c)) << std::hex << paper << " " << c;
      }
    }
  }
}

TEST_F(ComposeTest, GrainDepthSignAndScaleSteps) {
  EXPECT_EQ(GrainStepForScale(0.0f), 131072);
  // The step is not linear in the scale: it halves from 0 to 0.5 and falls to a quarter from 0.5
  // to 1. A straight line between the ends would give 73728 in the middle.
  EXPECT_EQ(GrainStepForScale(0.5f), 65536);
  EXPECT_EQ(GrainStepForScale(1.0f), 16384);
  Make(16, 16);
  std::mt19937 rng(19);
  Paint(0)->SetPaperTexture(Texture(6, 6, rng));
  for (float scale : {0.0f, 0.3f, 0.5f, 0.8f, 1.0f}) {
    Paint(0)->SetGrainScale(scale);
    Paint(0)->SetGrainDepth(0.5f);
    ExpectMatches(-1, false, "grain scale");
    const std::vector<uint32_t> up = Compose(-1);
    Paint(0)->SetGrainDepth(-0.5f);
    ExpectMatches(-1, false, "negative depth");
    EXPECT_NE(FirstDifference(Compose(-1), up, 16), "") << "pits become bumps";
  }
  // Heights stay non-negative with a negative depth.
  Compose(-1);
  // These rows are left behind by the composition just above, made with the last scale and the
  // negative depth, so no other composition may come between.
  CImNav rows(&renderer.grain_rows);
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 16; ++x) EXPECT_LT(static_cast<int32_t>(rows.Row(y)[x]), INT32_MAX) << x;
    // The rows are stored unsigned. Read as signed, a height that had dropped below zero shows up
    // as negative.
    for (int32_t x = 0; x < 16; ++x) EXPECT_GE(static_cast<int32_t>(rows.Row(y)[x]), 0) << x;
  }
}

TEST_F(ComposeTest, TheOutCellTakesTheComposedColourAndSecondAttribute) {
  Make(16, 16);
  painttest::SetCell(*Paint(0)->GetCellMap(), 5, 6, painttest::Cell(0xFF102030u, 100, 0, 40, 200));
  renderer.relief_on = 0;
  canvas.ClearDirtyRows();
  // Row 6 is marked from column 5 to column 5, both ends included, and the next line marks the
  // same column range for the canvas as a whole. This limits the composition to the one cell that
  // the out cell is to receive.
  canvas.WidenDirtyRow(6, 5, 5);
  canvas.WidenDirtyRange(5, 5);
  CPaintCell out;
  ASSERT_EQ(renderer.ComposeCanvas(-2, canvas.GetPicture(), &canvas, false, &out, false), kResultSuccess);
  EXPECT_EQ(out.colour, 0xFF102030u);
  EXPECT_EQ(out.attr2, 200);
  // Lit, the cell is not filled.
  CPaintCell lit_out;
  renderer.relief_on = 1;
  ASSERT_EQ(renderer.ComposeCanvas(-2, canvas.GetPicture(), &canvas, false, &lit_out, false), kResultSuccess);
  EXPECT_EQ(lit_out, CPaintCell());
}

TEST_F(ComposeTest, SampleCanvasInItsThreeWaysLeavesPictureAndSwitchAsTheyWere) {
  Make(16, 16);
  std::mt19937 rng(23);
  Daub(Paint(0), CRect(0, 0, 16, 16), rng);
  CLayer* top = AddPaint(1);
  painttest::SetCell(*top->GetCellMap(), 7, 8, painttest::Cell(0x80FF8040u, 300, 5, 9, 33));
  Layers().SetCurrentIndex(1);
  renderer.relief_on = 1;
  const std::vector<uint32_t> shown = Compose(-1);
  canvas.ClearDirtyRows();
  // Both lit references are taken before the loop, while the relief is on, because the loop
  // changes the switch.
  const std::vector<uint32_t> all_lit = Reference(-2);
  const std::vector<uint32_t> top_lit = Reference(1);
  CPaintCell cell;
  struct Case {
    bool current_only;
    bool lit;
  };
  for (const Case c : {Case{false, true}, Case{true, true}, Case{true, false}, Case{false, false}}) {
    for (int32_t relief : {0, 1}) {
      renderer.relief_on = relief;
      // The point is rounded to the nearest cell, not cut off: (7.4, 7.6) means column 7, row 8,
      // which is element 8 * 16 + 7 = 135 of the picture.
      renderer.SampleCanvas(CPointF(7.4f, 7.6f), &canvas, &cell, canvas.GetPicture(), c.current_only, c.lit);
      EXPECT_EQ(renderer.relief_on, relief);
      EXPECT_EQ(FirstDifference(Pixels(canvas.GetPicture()), shown, 16), "");
      if (c.lit) {
        EXPECT_EQ(cell.colour, (c.current_only ? top_lit : all_lit)[8 * 16 + 7]);
        EXPECT_EQ(cell.thickness, 0);
      } else if (c.current_only) {
        // Only this combination returns the stored cell with all its fields. The other three
        // return a composed colour, and their thickness is 0.
        EXPECT_EQ(cell, painttest::Cell(0x80FF8040u, 300, 5, 9, 33));
      } else {
        // The flat reference needs the relief off whatever the turn of the loop had set; the next
        // turn sets the switch again before it samples.
        renderer.relief_on = 0;
        const reference::Result flat = reference::Compose(&canvas, &renderer, -2);
        EXPECT_EQ(cell.colour, flat.picture[8 * 16 + 7]);
        EXPECT_EQ(cell.thickness, 0);
      }
      canvas.ClearDirtyRows();
    }
  }
  // Far outside: clamped to the corner.
  renderer.SampleCanvas(CPointF(-50.0f, 99.0f), &canvas, &cell, canvas.GetPicture(), true, false);
  EXPECT_EQ(cell, painttest::CellAt(*top->GetCellMap(), 0, 15));
}

TEST_F(ComposeTest, TheSuspendedRendererAndTheMissingPiecesAnswerAsTheyShould) {
  Make(16, 16);
  std::vector<uint32_t> before = Compose(-1);
  // This paint would change pixel (1, 1) if anything were composed, so an unchanged picture shows
  // that the suspended renderer did no work.
  painttest::SetCell(*Paint(0)->GetCellMap(), 1, 1, painttest::Cell(0xFF000000u));
  renderer.suspended = 1;
  EXPECT_EQ(FirstDifference(Compose(-1), before, 16), "");
  renderer.suspended = 0;
  CImage small(8, 8);
  EXPECT_EQ(renderer.ComposeCanvas(-1, &small, &canvas, true, nullptr, false), kResultBadParameter);
  // No dirty rows: nothing is touched.
  canvas.ClearDirtyRows();
  EXPECT_EQ(renderer.ComposeCanvas(-1, canvas.GetPicture(), &canvas, false, nullptr, false), kResultSuccess);
  // The black cell set earlier has still not been composed, so the old picture also proves that
  // neither the refused call nor the one without dirty rows wrote to it.
  EXPECT_EQ(FirstDifference(Pixels(canvas.GetPicture()), before, 16), "");
  // Without layers: the checkerboard, or nothing.
  while (Layers().GetCount() > 0) Layers().DeleteLayerAt(0);
  renderer.relief_on = 0;
  EXPECT_EQ(Compose(-1)[0], 0xFFE0E0E0u);
  EXPECT_EQ(Compose(-2)[0], 0u);
  EXPECT_EQ(FirstDifference(Compose(0), Compose(-2), 16), "");
}

// Random stacks and random changes: composing the rows a change marks (with the relief's reach
// while lit) gives what a full composition gives.
TEST_F(ComposeTest, ComposingTheDirtyRowsEqualsAFullComposition) {
  std::mt19937 rng(29);
  for (int32_t round = 0; round < 24; ++round) {
    const int32_t w = 8 + static_cast<int32_t>(rng() % 300);
    const int32_t h = 4 + static_cast<int32_t>(rng() % 40);
    Make(w, h);
    const int32_t extra = static_cast<int32_t>(rng() % 4);
    for (int32_t i = 0; i < extra; ++i) {
      CLayer* l = AddPaint(Layers().GetCount());
      // About half of the added layers keep the paper opacity they were made with; the others get
      // one from 0 to 1 in steps of 1 / 255.
      if (rng() % 2) l->SetPaperOpacity(static_cast<float>(rng() % 256) / 255.0f);
      l->SetPaperColour(rng());
      l->SetBlendMode(static_cast<int32_t>(rng() % 27));
      l->SetReliefMode(static_cast<int32_t>(rng() % 3));
      l->SetOpacity(static_cast<float>(rng() % 257) / 256.0f);
    }
    if (rng() % 2) Paint(0)->SetPaperTexture(Texture(1 + rng() % 9, 1 + rng() % 9, rng));
    Paint(0)->SetGrainScale(static_cast<float>(rng() % 100) / 99.0f);
    // The group takes layers 1 and 2, so it needs at least three layers, and layer 0 always stays
    // outside it. Its opacity runs from 0.3 to 1.0.
    if (Layers().GetCount() >= 3 && rng() % 2) {
      Group(1, 2, rng() % 2 ? eBlendPassThrough : static_cast<int32_t>(rng() % 26), 0.3f + static_cast<float>(rng() % 8) / 10.0f);
    }
    for (int32_t i = 0; i < Layers().GetCount(); ++i) {
      CLayer* l = Paint(i);
      if (!l || l->GetKind() != kLayerKindPaint) continue;
      // Some layers cover only part of the canvas, leaving tiles missing.
      if (i > 0 && rng() % 2) {
        const int32_t left = static_cast<int32_t>(rng() % w);
        Daub(l, CRect(left, 0, std::min(w, left + 1 + static_cast<int32_t>(rng() % 40)), h), rng, 2);
      } else {
        Daub(l, CRect(0, 0, w, h), rng, 2);
      }
    }
    renderer.relief_on = static_cast<int32_t>(rng() % 4 != 0);
    Layers().SetCurrentIndex(static_cast<int32_t>(rng() % Layers().GetCount()));
    // One full composition gives the starting picture. After it the canvas picture is changed only
    // through the dirty rows, so an error made by one change stays visible in the checks after the
    // later ones.
    ASSERT_EQ(renderer.ComposeCanvas(-1, canvas.GetPicture(), &canvas, true, nullptr, false), kResultSuccess);
    canvas.ClearDirtyRows();
    for (int32_t change = 0; change < 6; ++change) {
      // The random index may hit a group head; the search then moves up, wrapping round at the
      // top, until it meets a paint layer. It ends because layer 0 is one.
      int32_t index = static_cast<int32_t>(rng() % Layers().GetCount());
      while (!Paint(index) || Paint(index)->GetKind() != kLayerKindPaint) index = (index + 1) % Layers().GetCount();
      const int32_t x0 = static_cast<int32_t>(rng() % w), y0 = static_cast<int32_t>(rng() % h);
      const CRect r(x0, y0, std::min(w - 1, x0 + static_cast<int32_t>(rng() % 12)), std::min(h - 1, y0 + static_cast<int32_t>(rng() % 12)));
      // The rectangle includes its right and bottom edges, as the dirty marks do, whereas Daub
      // stops before them, hence the added 1.
      Daub(Paint(index), CRect(r.left, r.top, r.right + 1, r.bottom + 1), rng, 3);
      for (int32_t y = r.top; y <= r.bottom; ++y) canvas.WidenDirtyRow(y, r.left, r.right);
      canvas.WidenDirtyRange(r.left, r.right);
      // Only the daubed rectangle has been marked. The wider area that changes under the lights
      // has to be worked out inside this call, or the pixels around the daub would keep their old
      // shading.
      ASSERT_EQ(canvas.InvalidateLayerRect(r, 0), kResultSuccess);
      canvas.ClearDirtyRows();
      // The full composition goes into an image of its own, so that it does not repair the canvas
      // picture it is compared with.
      CImage full(w, h);
      ASSERT_EQ(renderer.ComposeCanvas(-1, &full, &canvas, true, nullptr, false), kResultSuccess);
      ASSERT_EQ(FirstDifference(Pixels(canvas.GetPicture()), Pixels(&full), w), "")
          << "round " << round << " change " << change << " lit " << renderer.relief_on;
    }
    // A fault shared by the full and the partial composition would pass the comparison above, so
    // rounds 0, 6, 12 and 18 are also held against the slow reference.
    if (round % 6 == 0) {
      ASSERT_EQ(FirstDifference(Pixels(canvas.GetPicture()), Reference(-1), w), "") << "round " << round;
    }
  }
}

}  // namespace
