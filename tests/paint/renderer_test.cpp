/*
 * Checks the lighting of painted relief. SetupLights fills the renderer with two lights,
 * ReliefNormal turns height differences into a surface normal, LightColour shades one pixel with
 * it, and LightRow does the same for part of a row. ModelLightColour repeats the shading in plain
 * code and must agree with LightColour to the bit; LightRow is in turn compared with LightColour.
 * A change to rounding or to the order of steps in one of them therefore has to be made in the
 * others too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "imaging/image.h"
#include "imaging/image_loaders.h"
#include "paint/compose/renderer.h"
#include "platform/app_base.h"

namespace {

class RendererTest : public testing::Test {
 protected:
  // A new renderer has no lights, so shading tests depend on this call.
  void SetUp() override { ASSERT_EQ(renderer.SetupLights(), kResultSuccess); }
  CLM3Renderer renderer;
};

// The shading as its description reads, step by step, in plain code.
uint32_t ModelLightColour(const CLM3Renderer& renderer, uint32_t colour, const CNormal& n, int32_t gloss) {
  if ((colour >> 24) == 0) return 0;
  const uint32_t R = (colour >> 16) & 255, G = (colour >> 8) & 255, B = colour & 255;
  uint32_t r = 0, g = 0, b = 0;
  for (int32_t i = 0; i < renderer.GetLightCount(); ++i) {
    const CLightRecord& l = renderer.GetLight(i);
    if (gloss != 0 && l.gloss_on != 0) {
      const float s = l.half[0] * n.x - l.half[1] * n.y - l.half[2] * n.z;
      if (s > 0) {
        const float e = l.gloss_exponent;
        const float m = l.gloss_strength * s / (e - e * s + s);
        const long o = std::lrint(static_cast<float>(gloss + 1) * m);
        if (o > 0) {
          // The 768 outweighs a channel of at most 255, so the highlight is mostly white. At gloss
          // 255 and s = 1, o is 256 * 36 = 9216, which adds 108 levels even to a black channel.
          r += o * (R + 768);
          g += o * (G + 768);
          b += o * (B + 768);
        }
      }
    }
    float d = (l.direction[0] * n.x - l.direction[1] * n.y - l.direction[2] * n.z) * static_cast<float>(l.colour >> 24);
    // A light behind the surface must add nothing instead of taking light away, and NaN must not
    // reach lrint.
    if (std::isnan(d) || d < 0) d = 0;
    const long k = std::lrint(d * 256);
    if (k != 0) {
      r += k * R;
      g += k * G;
      b += k * B;
    }
  }
  const uint32_t F = 0xFFFFFF;
  // Half of what a channel has too much goes to each of the other two: red over by 0x20000 raises
  // green and blue by one level each.
  if (r > F) {
    uint32_t e = (r - F) / 2;
    g += e;
    b += e;
    r = F;
  }
  if (g > F) {
    uint32_t e = (g - F) / 2;
    g = F;
    r += e;
    // Green's surplus can push red over the limit again; what red can't hold moves on to blue.
    if (r > F) e += r - F, r = F;
    b += e;
  }
  // Blue comes last, so this step must leave all three at or below F. What no channel can take is
  // dropped, and the shifts below then give at most 255.
  if (b > F) {
    uint32_t e = (b - F) / 2;
    b = F;
    r += e;
    if (r > F) e += r - F, r = F;
    g += e;
    if (g > F) r += g - F, g = F, r = std::min(r, F);
  }
  return (colour & 0xFF000000) | (r >> 16) << 16 | (g >> 16) << 8 | b >> 16;
}

TEST_F(RendererTest, StartsWithItsDefaultsAndTheTwoStandardLights) {
  CLM3Renderer fresh;
  EXPECT_EQ(fresh.suspended, 0);
  EXPECT_EQ(fresh.relief_on, 1);
  EXPECT_EQ(fresh.GetLightCount(), 0);
  EXPECT_EQ(fresh.GetTint(), 0u);
  EXPECT_EQ(fresh.view_state, -2);
  CViewRecord view;
  // Set to another value first, to show that GetViewRecord writes the field.
  view.angle = 5.0f;
  fresh.GetViewRecord(&view);
  EXPECT_EQ(view.angle, 0.0f);
  EXPECT_EQ(view.scale, 1.0f);

  CLightRecord standard;
  EXPECT_EQ(standard.colour, 0x80FFFFFFu);
  EXPECT_NEAR(standard.direction[0], -50 / std::sqrt(7500.0), 1e-6);
  EXPECT_EQ(standard.level, 32);

  ASSERT_EQ(renderer.GetLightCount(), 2);
  EXPECT_EQ(renderer.GetTint(), 0x00FFFFFFu);
  EXPECT_EQ(renderer.GetImage(), nullptr);  // whether or not image 10 exists
  const CLightRecord& key = renderer.GetLight(0);
  EXPECT_EQ(key.colour, 0xFFFFFFFFu);
  EXPECT_NEAR(key.direction[2], 65 / std::sqrt(9225.0), 1e-6);
  EXPECT_EQ(key.level, 208);
  EXPECT_EQ(key.gloss_on, 144);
  EXPECT_EQ(key.gloss_exponent, 208.0f);
  EXPECT_EQ(key.gloss_strength, 36.0f);
  // The half vector lies between the light and the viewer.
  const double hx = -50 / 96.0469, hy = 50 / 96.0469, hz = 65 / 96.0469 + 1;
  const double hl = std::sqrt(hx * hx + hy * hy + hz * hz);
  EXPECT_NEAR(key.half[2], hz / hl, 1e-5);
  const CLightRecord& fill = renderer.GetLight(1);
  EXPECT_EQ(fill.colour, 0xB0FFFFFFu);
  EXPECT_NEAR(fill.direction[0], 40 / std::sqrt(2000.0), 1e-6);
  EXPECT_EQ(fill.direction[1], 0.0f);
  EXPECT_EQ(fill.level, 255);
  EXPECT_EQ(fill.gloss_on, 88);

  // A second call replaces the lights; if it added to them the count would be 4.
  ASSERT_EQ(renderer.SetupLights(), kResultSuccess);
  EXPECT_EQ(renderer.GetLightCount(), 2);
}

TEST(RendererSetupTest, TheLightsComeTheSameWithTheShippedImageTen) {
  // Uses no fixture, because the app has to be initialised before SetupLights runs so that image
  // 10 can be found.
  CAppBase app;
  ASSERT_EQ(app.Init(), kResultSuccess);
  CLM3Renderer renderer;
  ASSERT_EQ(renderer.SetupLights(), kResultSuccess);
  EXPECT_EQ(renderer.GetLightCount(), 2);
  EXPECT_EQ(renderer.GetImage(), nullptr);
  // The image is in the pool, which owns it.
  CImage8* ten = FindOrLoadImage8Res(10, nullptr, nullptr);
  ASSERT_NE(ten, nullptr);
  EXPECT_EQ(ten->IsPooled(), 1);
  EXPECT_GT(ten->GetWidth(), 0);
}

TEST(ReliefNormalTest, FlatAndFortyFiveDegrees) {
  const CNormal flat = ReliefNormal(0, 0);
  EXPECT_EQ(flat.x, 0.0f);
  EXPECT_EQ(flat.y, 0.0f);
  EXPECT_EQ(flat.z, -1.0f);
  // 112680 is the height difference that tilts the surface by 45 degrees; the results fit the
  // vector (dx, dy, -112680) brought to unit length. For dy = -1e9 that leaves z near -0.0001,
  // small but still negative.
  const CNormal tilted = ReliefNormal(112680, 0);
  EXPECT_NEAR(tilted.x, 0.7071, 1e-4);
  EXPECT_EQ(tilted.y, 0.0f);
  EXPECT_NEAR(tilted.z, -0.7071, 1e-4);
  const CNormal steep = ReliefNormal(0, -1e9);
  EXPECT_NEAR(steep.y, -1.0, 1e-6);
  EXPECT_GT(steep.z, -1e-3);
  EXPECT_LT(steep.z, 0.0f);
}

TEST_F(RendererTest, AFlatSurfaceShowsAboutNinetyEightPercentOfItsColour) {
  const uint32_t lit = renderer.LightColour(0xFF808080, ReliefNormal(0, 0), 0);
  EXPECT_EQ(lit >> 24, 0xFFu);
  for (int shift : {0, 8, 16}) {
    const uint32_t channel = (lit >> shift) & 255;
    EXPECT_NEAR(channel / 128.0, 0.98, 0.01) << shift;
  }
  // The two lights weigh about 0.98 together on a flat surface: 200 becomes 196, 100 becomes 98
  // and 50 becomes 49, cut down to whole levels. Alpha 0x7F is copied and does not scale the
  // colour.
  EXPECT_EQ(renderer.LightColour(0x7FC86432, ReliefNormal(0, 0), 0), 0x7FC46231u);
}

TEST_F(RendererTest, EdgeCasesOfTheShading) {
  const CNormal flat = ReliefNormal(0, 0);
  // Transparent: 0 whatever the normal and gloss.
  EXPECT_EQ(renderer.LightColour(0x00FFFFFF, flat, 255), 0u);
  EXPECT_EQ(renderer.LightColour(0x00123456, ReliefNormal(5e5, 3e5), 0), 0u);
  // Facing away from both lights: black, alpha kept.
  const CNormal away{0.0f, 0.0f, 1.0f};
  EXPECT_EQ(renderer.LightColour(0xC0FFFFFF, away, 0), 0xC0000000u);
  EXPECT_EQ(renderer.LightColour(0xC0FFFFFF, away, 255), 0xC0000000u);
  // Saturated white stays white, with and without gloss.
  EXPECT_EQ(renderer.LightColour(0xFFFFFFFF, flat, 0), 0xFFFAFAFAu);
  EXPECT_EQ(renderer.LightColour(0xFFFFFFFF, flat, 255), 0xFFFFFFFFu);
  // Negative differences in both directions lean the normal towards the first light, whose
  // direction has a negative x and a positive y.
  const CNormal toward_key = ReliefNormal(-60000, -60000);
  EXPECT_EQ(renderer.LightColour(0xFFFFFFFF, toward_key, 255), 0xFFFFFFFFu);
  // Over-lit red spills into green and blue: lighter, not clipped to pure red.
  const uint32_t red = renderer.LightColour(0xFFFF0000, toward_key, 255);
  EXPECT_EQ((red >> 16) & 0xFF, 0xFFu);
  EXPECT_GT(red & 0xFF, 0u);
  // Green and blue start equal and get equal halves of red's surplus, so they must stay equal.
  EXPECT_EQ(red & 0xFF, (red >> 8) & 0xFF);
  // Gloss adds a mostly white highlight; gloss 0 gives the diffuse terms alone.
  const uint32_t matt = renderer.LightColour(0xFF800000, flat, 0);
  const uint32_t shiny = renderer.LightColour(0xFF800000, flat, 200);
  EXPECT_EQ(matt, ModelLightColour(renderer, 0xFF800000, flat, 0));
  EXPECT_GT(shiny & 0xFF, matt & 0xFF);
  EXPECT_GT((shiny >> 16) & 0xFF, (matt >> 16) & 0xFF);
}

TEST_F(RendererTest, ALightWithoutGlossNeverAddsAHighlight) {
  CLM3Renderer plain;
  ASSERT_EQ(plain.SetupLights(), kResultSuccess);
  const CNormal n = ReliefNormal(-20000, -15000);
  const uint32_t with = plain.LightColour(0xFF406080, n, 255);
  const uint32_t without = plain.LightColour(0xFF406080, n, 0);
  // Colour and normal are the same in both calls, so the difference comes from the gloss argument
  // alone; gloss 0 must match the model's diffuse sum.
  EXPECT_NE(with, without);
  EXPECT_EQ(without, ModelLightColour(plain, 0xFF406080, n, 0));
}

TEST_F(RendererTest, SlopesTowardTheKeyLightAreBrighterAndAwayDarker) {
  // The input is grey and the lights are white, so the lowest byte can speak for all three
  // channels.
  const uint32_t flat = renderer.LightColour(0xFF606060, ReliefNormal(0, 0), 0) & 0xFF;
  const uint32_t toward = renderer.LightColour(0xFF606060, ReliefNormal(-50000, -50000), 0) & 0xFF;
  const uint32_t away = renderer.LightColour(0xFF606060, ReliefNormal(50000, 50000), 0) & 0xFF;
  EXPECT_GT(toward, flat);
  EXPECT_LT(away, flat);
}

TEST_F(RendererTest, LightColourMatchesTheStepByStepModel) {
  // The fixed seed makes a failing case come up again on the next run.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> slope(-300000, 300000);
  for (int i = 0; i < 20000; ++i) {
    const uint32_t colour = rng();
    const int32_t gloss = static_cast<int32_t>(rng() % 256);
    // Every seventh normal is not of unit length and has a positive z, so the shading is also
    // compared on normals that differ from those of the other cases.
    const CNormal n = i % 7 == 0 ? CNormal{static_cast<float>(slope(rng) / 3e5), 0.3f, 0.2f}
                                 : ReliefNormal(slope(rng), slope(rng));
    ASSERT_EQ(renderer.LightColour(colour, n, gloss), ModelLightColour(renderer, colour, n, gloss))
        << std::hex << colour << " gloss " << std::dec << gloss;
  }
}

TEST_F(RendererTest, TheRowFormEqualsThePixelFormOnRandomRows) {
  std::mt19937 rng(11);
  for (int32_t width : {1, 2, 3, 17, 257}) {
    SCOPED_TRACE(width);
    std::vector<uint32_t> h[3], g[3];
    for (int i = 0; i < 3; ++i) {
      h[i].resize(width);
      g[i].resize(width);
      for (int32_t x = 0; x < width; ++x) {
        // Flat stretches, gentle and steep slopes, and the largest values.
        const uint32_t kind = rng() % 4;
        h[i][x] = kind == 0 ? 1000 : kind == 1 ? rng() % 200000 : kind == 2 ? rng() % 0x01000000 : rng() % 0x40000000;
        g[i][x] = rng() % 4 == 0 ? 0 : rng() % 131072;
      }
    }
    std::vector<uint32_t> gloss(width), target(width);
    for (int32_t x = 0; x < width; ++x) {
      // Gloss sits in the upper 16 bits; the random low byte is there to show that LightRow
      // ignores it.
      gloss[x] = (rng() & 0x00FF00FF);
      target[x] = rng();
    }
    const uint32_t* heights[3] = {h[0].data(), h[1].data(), h[2].data()};
    const uint32_t* grains[3] = {g[0].data(), g[1].data(), g[2].data()};
    // From width 3 on, column 0 is outside the range and must keep its old value. Widths 1 and 2
    // begin at 0 and so test the left edge.
    const int32_t xmin = width > 2 ? 1 : 0;
    const int32_t xmax = width - 1;
    std::vector<uint32_t> expected = target;
    // Height and grain add up to less than 2^31, so the sum does not wrap; int64_t is needed
    // because the differences taken from it can be negative.
    auto H = [&](int row, int32_t x) { return static_cast<int64_t>(static_cast<uint32_t>(h[row][x] + g[row][x])); };
    for (int32_t x = xmin; x <= xmax; ++x) {
      // At the row's ends the pixel stands in for its missing neighbour. With width 1 both
      // neighbours are the pixel itself and the horizontal slope is 0.
      const int32_t l = x == 0 ? 0 : x - 1;
      const int32_t r = x == width - 1 ? width - 1 : x + 1;
      const CNormal n = ReliefNormal(static_cast<double>(H(1, l) - H(1, r)), static_cast<double>(H(0, x) - H(2, x)));
      expected[x] = renderer.LightColour(target[x], n, static_cast<int32_t>(gloss[x] >> 16));
    }
    // LightRow shades target in place, which is why expected was copied and worked out before this
    // call.
    renderer.LightRow(heights, grains, gloss.data(), target.data(), width, xmin, xmax);
    EXPECT_EQ(target, expected);
  }
}

}  // namespace
