#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "paint/layers/layer_blend.h"
#include "paint/compose/linear_light.h"

namespace {

// Puts the selections back as the program starts with them.
class LayerBlendTest : public testing::Test {
 protected:
  void TearDown() override {
    SelectLayerBlend(1, 0);
    SelectReliefCombiner(0);
    gDissolveCounter = 0;
  }
  static CPixel Blend(CPixel lower, CPixel upper) {
    CPixel out = 0;
    EXPECT_EQ(gLayerBlend(&out, lower, upper, &gLinearLightTables), &out);
    return out;
  }
};

TEST_F(LayerBlendTest, ChannelFormulasOverOpaquePixels) {
  // Both pixels opaque: the base gives the blended colour K itself.
  struct Case {
    int32_t blend;
    CPixel lower, upper, expected;
  };
  const Case cases[] = {
      {1, 0xFF10C080, 0xFF8020FF, 0xFF102080},
      {2, 0xFF10C080, 0xFF8020FF, 0xFF80C0FF},
      {7, 0xFF80FF40, 0xFF80FF80, 0xFF40FE20},        // d x s / 256
      {8, 0xFF80FF00, 0xFF800000, 0xFFC0FF01},        // 255 - (255 - d)(255 - s) / 256
      {10, 0xFF64C800, 0xFFC86400, 0xFF9DBC00},       // overlay: the lower decides; 100 x 201 / 128 = 157
      {11, 0xFF64C800, 0xFFC86400, 0xFFBC9D00},       // hard light: the upper decides
      {12, 0xFF80FF00, 0xFF00FF80, 0xFF40FF00},       // soft light
      {13, 0xFF10F080, 0xFF80108F, 0xFF70E00F},
      {14, 0xFF80FF00, 0xFF80FFFF, 0xFF8002FF},       // d + s - ds / 128 to 8 bits
      {15, 0xFF40FF80, 0xFF80FF00, 0xFF81FF80},       // dodge: 64 x 256 / 127 = 129
      {16, 0xFF40FF80, 0xFF80FF00, 0xFF00FF00},       // burn: s = 0 gives 0
      {17, 0xFF40FF80, 0xFF80FF00, 0xFF00FF00},
      {18, 0xFF40FF80, 0xFF80FF00, 0xFFC0FF80},
      {19, 0xFF40FF80, 0xFFC0FF40, 0xFF82FF01},       // vivid light
      {20, 0xFF40FF80, 0xFF80FF10, 0xFF41FF00},
      {21, 0xFF000080, 0xFFFFFF40, 0xFFFEFE80},       // pin light: s = 255 over d = 0 gives 254
      {22, 0xFF40FF80, 0xFFC00080, 0xFFFFFFFF},
      {23, 0xFF80FF00, 0xFF800000, 0xFFC0FF01},       // as 8
      {24, 0xFF40FF80, 0xFF80FF00, 0xFF00FF00},       // as 17
      {25, 0xFF80FF40, 0xFF80FF80, 0xFF40FE20},       // as 7
  };
  for (const Case& c : cases) {
    SelectLayerBlend(2, c.blend);
    EXPECT_EQ(Blend(c.lower, c.upper), c.expected) << "blend " << c.blend << std::hex << " got " << Blend(c.lower, c.upper);
  }
}

TEST_F(LayerBlendTest, FrameRules) {
  for (int32_t blend = 0; blend < kBlendCount; ++blend) {
    SelectLayerBlend(2, blend);
    SCOPED_TRACE(blend);
    // An upper without paint leaves the lower.
    EXPECT_EQ(Blend(0xFF123456, 0x00FFFFFF), 0xFF123456u);
    if (blend == eBlendDissolve) continue;
    // A transparent lower gives the upper unchanged, alpha included.
    EXPECT_EQ(Blend(0x00123456, 0x80ABCDEF), 0x80ABCDEFu);
  }
  // Multiply of 0x80FF0000 over opaque 0xFF00FF00 composes 0x80000000 over the lower in linear
  // light: green falls from 4095 by half in linear values, and the result stays opaque.
  SelectLayerBlend(2, eBlendMultiply);
  const int32_t c = 128 * 257;
  const uint32_t green = gGamma[4095 + (((0 - 4095) * c) >> 16)];
  EXPECT_EQ(Blend(0xFF00FF00, 0x80FF0000), 0xFF000000u | green << 8);
  // Over thin paint the blended colour moves towards the upper's own: K + (s - K)(256 - da) / 256.
  SelectLayerBlend(0, eBlendDarken);
  EXPECT_EQ(Blend(0x80FF8000, 0xFF00FF10), 0xFF00BF08u);
}

TEST_F(LayerBlendTest, HslAndYuvBlends) {
  SelectLayerBlend(0, eBlendHue);
  // A grey upper has no hue: the lower stays as it is.
  EXPECT_EQ(Blend(0xFFC04020, 0xFF808080), 0xFFC04020u);
  // Pure red's hue on a green lower of the same saturation and lightness is red.
  EXPECT_EQ(Blend(0xFF00FF00, 0xFFFF0000), 0xFFFF0000u);
  SelectLayerBlend(0, eBlendSaturation);
  EXPECT_EQ(Blend(0xFF808080, 0xFFFF0000), 0xFF808080u);
  // A grey upper takes the saturation away.
  EXPECT_EQ(Blend(0xFFFF0000, 0xFF808080), 0xFF808080u);
  SelectLayerBlend(0, eBlendLuminosity);
  // Grey keeps its U and V at 0: the result is the upper's Y as grey.
  EXPECT_EQ(Blend(0xFF404040, 0xFFC0C0C0), 0xFFC0C0C0u);
  SelectLayerBlend(0, eBlendColour);
  EXPECT_EQ(Blend(0xFFC0C0C0, 0xFF404040), 0xFFC0C0C0u);
}

TEST_F(LayerBlendTest, BaseCompositors) {
  const CPixel lower = 0x80204060;
  CPixel out = 0;
  EXPECT_EQ(*BlendCopy(&out, lower, 0x10FFFFFF, &gLinearLightTables), 0x10FFFFFFu);
  BlendOverOpaque(&out, lower, 0x00FFFFFF, &gLinearLightTables);
  EXPECT_EQ(out, lower);
  BlendOverOpaque(&out, lower, 0xFF010203, &gLinearLightTables);
  EXPECT_EQ(out, 0xFF010203u);
  BlendOverOpaque(&out, lower, 0x80FFFFFF, &gLinearLightTables);
  const int32_t c = 128 * 257;
  auto mix = [c](uint32_t l, uint32_t u) { return gGamma[gLinear[l] + (((gLinear[u] - gLinear[l]) * c) >> 16)]; };
  EXPECT_EQ(out, 0xFF000000u | mix(0x20, 0xFF) << 16 | mix(0x40, 0xFF) << 8 | mix(0x60, 0xFF));
  // Alpha over: union alpha and linear-light weights.
  BlendOverAlpha(&out, 0x00FFFFFF, 0x40112233, &gLinearLightTables);
  EXPECT_EQ(out, 0x40112233u);
  BlendOverAlpha(&out, 0x80000000, 0x80FFFFFF, &gLinearLightTables);
  const uint32_t aa = 128 * 257;
  const uint32_t d = 0xFFFF - (((0xFFFF - aa) * (0xFFFF - static_cast<uint32_t>(c))) >> 16);
  const uint32_t v = gGamma[4095u * static_cast<uint32_t>(c) / d];
  EXPECT_EQ(out, (d >> 8) << 24 | v << 16 | v << 8 | v);
  SelectLayerBlend(2, eBlendPassThrough);
  EXPECT_EQ(gLayerBlend, BlendOverAlpha);
  EXPECT_EQ(gLayerBaseBlend, BlendOverAlpha);
  SelectLayerBlend(0, 99);
  EXPECT_EQ(gLayerBlend, BlendCopy);
  SelectLayerBlend(7, 0);
  EXPECT_EQ(gLayerBlend, BlendCopy);
}

TEST_F(LayerBlendTest, Dissolve) {
  SelectLayerBlend(2, eBlendDissolve);
  EXPECT_EQ(Blend(0xFF102030, 0xFF405060), 0xFF405060u);
  EXPECT_EQ(Blend(0xFF102030, 0x00405060), 0xFF102030u);
  // The hash of the counter decides; a seed reproduces the same pattern.
  std::vector<CPixel> first;
  int shown = 0;
  for (int32_t n = 0; n < 1000; ++n) {
    gDissolveCounter = DissolveRowSeed(1000, 7, 2) + n;
    const CPixel p = Blend(0xFF102030, 0x80405060);
    EXPECT_TRUE(p == 0xFF102030u || p == 0xFF405060u);
    shown += p == 0xFF405060u;
    first.push_back(p);
  }
  EXPECT_GT(shown, 350);
  EXPECT_LT(shown, 650);
  for (int32_t n = 0; n < 1000; ++n) {
    gDissolveCounter = DissolveRowSeed(1000, 7, 2) + n;
    ASSERT_EQ(Blend(0xFF102030, 0x80405060), first[static_cast<size_t>(n)]);
  }
  // Under the copy base hidden pixels are transparent black.
  SelectLayerBlend(0, eBlendDissolve);
  EXPECT_EQ(Blend(0xFF102030, 0x00405060), 0u);
  // v = (n - 0x61C88647)(214013 n - 0x61C88647) 0xD5B132B9, r = (v ^ v >> 16) & 255.
  const uint32_t n = 5;
  const uint32_t hv = (n - 0x61C88647u) * (n * 214013u - 0x61C88647u) * 0xD5B132B9u;
  const uint32_t r = (hv ^ (hv >> 16)) & 0xFF;
  gDissolveCounter = 5;
  SelectLayerBlend(2, eBlendDissolve);
  const uint32_t sa = 256 - r;  // the smallest alpha that shows
  if (sa < 255) {
    EXPECT_EQ(Blend(0xFF000000, sa << 24 | 0x112233), 0xFF112233u);
    EXPECT_EQ(Blend(0xFF000000, (sa - 1) << 24 | 0x112233), 0xFF000000u);
  }
  EXPECT_EQ(DissolveRowSeed(10, 3, 1), static_cast<int32_t>(30u - 0x61C88647u));
}

TEST_F(LayerBlendTest, RowFormsEqualThePixelFunctions) {
  std::mt19937 rng(99);
  const int32_t count = 777;
  std::vector<CPixel> lower(count), upper(count), row(count), pixel(count);
  const uint32_t alphas[] = {0, 1, 127, 128, 200, 254, 255};
  for (int32_t i = 0; i < count; ++i) {
    lower[static_cast<size_t>(i)] = (rng() & 0x00FFFFFF) | alphas[rng() % 7] << 24;
    upper[static_cast<size_t>(i)] = (rng() & 0x00FFFFFF) | alphas[rng() % 7] << 24;
  }
  for (int32_t variant = 0; variant < 3; ++variant) {
    for (int32_t blend = 0; blend < kBlendCount; ++blend) {
      SelectLayerBlend(variant, blend);
      gDissolveCounter = 4242;
      for (int32_t i = 0; i < count; ++i) {
        gDissolveCounter = 4242 + i;
        gLayerBlend(&pixel[static_cast<size_t>(i)], lower[static_cast<size_t>(i)], upper[static_cast<size_t>(i)], &gLinearLightTables);
      }
      gDissolveCounter = 4242;
      gLayerBlendRow(row.data(), lower.data(), upper.data(), count, &gLinearLightTables);
      ASSERT_EQ(row, pixel) << "variant " << variant << " blend " << blend;
      // In place over the lower row as the compositor runs it.
      std::vector<CPixel> in_place = lower;
      gDissolveCounter = 4242;
      gLayerBlendRow(in_place.data(), in_place.data(), upper.data(), count, &gLinearLightTables);
      ASSERT_EQ(in_place, pixel);
      EXPECT_EQ(gDissolveCounter, blend == eBlendDissolve ? 4242 + count : 4242);
    }
    // A base set apart from the selector is still honoured by the rows.
    gLayerBaseBlend = BlendCopy;
    for (int32_t blend : {1, 7, 19}) {
      for (int32_t i = 0; i < count; ++i) GetLayerBlendFunction(blend)(&pixel[static_cast<size_t>(i)], lower[static_cast<size_t>(i)], upper[static_cast<size_t>(i)], &gLinearLightTables);
      GetLayerBlendRowFunction(blend)(row.data(), lower.data(), upper.data(), count, &gLinearLightTables);
      ASSERT_EQ(row, pixel) << blend;
    }
  }
}

// Every pair of alphas with random colours, in rows whose lengths leave every tail, through the
// base rows, the frame blends over the alpha base and the rows laid over one pixel.
TEST_F(LayerBlendTest, RowFormsEqualThePixelFunctionsForEveryAlphaPair) {
  std::mt19937 rng(7);
  const int32_t count = 256 * 256 + 5;
  std::vector<CPixel> lower(count), upper(count), row(count), pixel(count);
  for (int32_t i = 0; i < count; ++i) {
    lower[static_cast<size_t>(i)] = (rng() & 0x00FFFFFF) | static_cast<uint32_t>(i / 256 % 256) << 24;
    upper[static_cast<size_t>(i)] = (rng() & 0x00FFFFFF) | static_cast<uint32_t>(i % 256) << 24;
  }
  // Channel extremes: 0 and 255 in every channel somewhere.
  for (int32_t i = 0; i < count; i += 3) lower[static_cast<size_t>(i)] &= 0xFF00FF00u;
  for (int32_t i = 1; i < count; i += 5) upper[static_cast<size_t>(i)] |= 0x00FF00FFu;
  const CLayerBlendFn bases[] = {BlendOverOpaque, BlendOverAlpha};
  for (const CLayerBlendFn base : bases) {
    for (int32_t i = 0; i < count; ++i) base(&pixel[static_cast<size_t>(i)], lower[static_cast<size_t>(i)], upper[static_cast<size_t>(i)], &gLinearLightTables);
    for (const int32_t n : {count, 1, 7, 9, 16}) {
      std::fill(row.begin(), row.end(), 0u);
      GetLayerBaseRowFunction(base)(row.data(), lower.data(), upper.data(), n, &gLinearLightTables);
      ASSERT_TRUE(std::equal(row.begin(), row.begin() + n, pixel.begin())) << n;
      if (n < count) {
        ASSERT_EQ(row[static_cast<size_t>(n)], 0u) << "wrote past the row";
      }
    }
  }
  for (const int32_t blend : {eBlendMultiply, eBlendScreen, eBlendOverlay, eBlendHue, eBlendDifference}) {
    SelectLayerBlend(2, blend);
    for (int32_t i = 0; i < count; ++i) gLayerBlend(&pixel[static_cast<size_t>(i)], lower[static_cast<size_t>(i)], upper[static_cast<size_t>(i)], &gLinearLightTables);
    std::vector<CPixel> in_place = lower;
    gLayerBlendRow(in_place.data(), in_place.data(), upper.data(), count, &gLinearLightTables);
    ASSERT_EQ(in_place, pixel) << blend;
  }
  for (const CPixel one : {0x00102030u, 0x01FFFFFFu, 0x80406080u, 0xFE000000u, 0xFF7F3F1Fu}) {
    for (int32_t i = 0; i < count; ++i) BlendOverAlpha(&pixel[static_cast<size_t>(i)], one, upper[static_cast<size_t>(i)], &gLinearLightTables);
    row = upper;
    BlendOverAlphaOnto(row.data(), one, row.data(), count);
    ASSERT_EQ(row, pixel) << one;
  }
}

TEST_F(LayerBlendTest, ReliefCombiners) {
  EXPECT_EQ(ReliefMix(100, 200, 128), 150);
  EXPECT_EQ(ReliefMix(200, 100, 128), 200 + ((-99 * 128) >> 8));
  EXPECT_EQ(ReliefMax(100, 200, 0), 200);
  EXPECT_EQ(ReliefAdd(100, 200, 0), 300);
  const int32_t modes[][2] = {{0, 0}, {1, 1}, {2, 2}, {7, 0}, {-1, 0}};
  const CReliefCombineFn fns[] = {ReliefMax, ReliefMix, ReliefAdd};
  std::mt19937 rng(5);
  std::vector<int32_t> lower(300), upper(300), row(300);
  std::vector<uint8_t> coverage(300);
  for (size_t i = 0; i < 300; ++i) {
    lower[i] = static_cast<int32_t>(rng() % 70000);
    upper[i] = static_cast<int32_t>(rng() % 70000);
    coverage[i] = static_cast<uint8_t>(rng());
  }
  for (const auto& m : modes) {
    SelectReliefCombiner(m[0]);
    EXPECT_EQ(gReliefCombine, fns[m[1]]);
    gReliefCombineRow(row.data(), lower.data(), upper.data(), coverage.data(), 300);
    for (size_t i = 0; i < 300; ++i) ASSERT_EQ(row[i], gReliefCombine(lower[i], upper[i], coverage[i])) << m[0];
  }
  EXPECT_EQ(LayerBlendNameId(0), 3000000204u);
  EXPECT_EQ(LayerBlendNameId(25), 3000000229u);
  EXPECT_EQ(LayerBlendNameId(26), 3000000363u);
  EXPECT_EQ(ReliefNameId(2), 3000000367u);
}

// The lane forms of the curves give the tables' values over their whole domains.
TEST(LinearLight, LanesEqualTablesForEveryInput) {
  if (!LinearLightLanesActive()) GTEST_SKIP() << "no AVX2 and FMA";
  std::vector<int32_t> in(4096), out(4096);
  for (int32_t i = 0; i < 4096; ++i) in[static_cast<size_t>(i)] = i;
  LinearByLanes(in.data(), out.data(), 256);
  for (int32_t i = 0; i < 256; ++i) ASSERT_EQ(out[static_cast<size_t>(i)], gLinear[i]) << i;
  GammaByLanes(in.data(), out.data(), 4096);
  for (int32_t i = 0; i < 4096; ++i) ASSERT_EQ(out[static_cast<size_t>(i)], gGamma[i]) << i;
  // Another exponent's tables turn the lanes off until the load-time ones are back.
  BuildLinearLightTables(2.2);
  EXPECT_FALSE(LinearLightLanesActive());
  BuildLinearLightTables(kLinearLightExponent);
  EXPECT_TRUE(LinearLightLanesActive());
}

TEST(LinearLight, TableValues) {
  EXPECT_EQ(gLinear[0], 0);
  EXPECT_EQ(gLinear[255], 4095);
  EXPECT_EQ(gLinear[128], 1269);
  EXPECT_EQ(gLinear[1], 0);
  EXPECT_EQ(gGamma[0], 0);
  EXPECT_EQ(gGamma[4095], 255);
  for (int i = 0; i < 256; ++i) {
    if (i != 1) {
      EXPECT_EQ(gGamma[gLinear[i]], i) << i;
    }
  }
  for (int i = 1; i < 256; ++i) EXPECT_GE(gLinear[i], gLinear[i - 1]);
  EXPECT_EQ(gFalloff[0], 1.0f);
  EXPECT_NEAR(gFalloff[9999], 0.0f, 1e-6f);
  for (int i = 1; i < 10000; ++i) ASSERT_LE(gFalloff[i], gFalloff[i - 1]) << i;
  // Rebuilding gives the same values.
  const uint16_t linear_128 = gLinear[128];
  const float falloff_5000 = gFalloff[5000];
  BuildLinearLightTables(kLinearLightExponent);
  BuildFalloffTable();
  EXPECT_EQ(gLinear[128], linear_128);
  EXPECT_EQ(gFalloff[5000], falloff_5000);
  // A half-distance weight: exp(-(a sqrt(i))^2 / 2) rescaled.
  const double a = 3.5 / 120.0;
  const double end = std::exp(-(a * a * 9999.0) / 2.0);
  EXPECT_NEAR(gFalloff[2500], (std::exp(-a * a * 2500.0 / 2.0) - end) / (1.0 - end), 1e-6);
}

}  // namespace
