// The glitter gun through the stroke harness: opaque glossy flakes with a little relief, denser at
// higher pressure, the same flakes after a stroke-count reset, the flake colours, and its golden
// scene over the oil's.

#include <gtest/gtest.h>

#include "imaging/colour_hsl.h"
#include "stroke_harness.h"
#include "tool_probe.h"
#include "tools/glitter_gun.h"

namespace {

using harness::CellAt;
using harness::StrokeCanvas;

class GlitterTest : public tooltest::ToolStrokeTest {};

struct Flakes {
  int32_t count = 0;
  int32_t bad = 0;  // not opaque, not glossy or without relief
};

Flakes CountFlakes(StrokeCanvas* canvas) {
  Flakes f;
  for (int32_t y = 0; y < 200; ++y) {
    for (int32_t x = 0; x < 200; ++x) {
      const CPaintCell c = CellAt(canvas->layer->GetCellMap(), x, y);
      if (!(c.colour >> 24)) continue;
      ++f.count;
      if ((c.colour >> 24) != 255u || c.attr1 != 255 || c.thickness < 24 || c.thickness > 55) ++f.bad;
    }
  }
  return f;
}

TEST_F(GlitterTest, FlakesAreOpaqueGlossyAndDenserAtHigherPressure) {
  Flakes light, full;
  for (float pressure : {0.3f, 1.0f}) {
    StrokeCanvas canvas;
    CGlitterGun gun;
    gun.SetSize(0.2f);
    ASSERT_EQ(Stroke(&gun, &canvas, 40, 100, 160, 100, pressure), kResultSuccess);
    (pressure < 0.5f ? light : full) = CountFlakes(&canvas);
  }
  EXPECT_GT(light.count, 20);
  EXPECT_GT(full.count, 2 * light.count);
  EXPECT_EQ(light.bad + full.bad, 0);
  // Scattered, not a coat: most of the band stays bare.
  EXPECT_LT(full.count, 120 * 20);
}

TEST_F(GlitterTest, TheSameFlakesLandAfterAStrokeCountReset) {
  auto spray = [&](CGlitterGun* gun) {
    gun->ResetStrokeCount();
    StrokeCanvas scratch, canvas;
    EXPECT_EQ(Stroke(gun, &scratch, 40, 50, 160, 50, 0.5f), kResultSuccess);
    EXPECT_EQ(Stroke(gun, &canvas, 40, 100, 160, 100, 0.8f), kResultSuccess);
    return harness::HashPlanes(canvas.layer->GetCellMap());
  };
  CGlitterGun gun;
  gun.SetSize(0.2f);
  gun.glitterKind = CGlitterGun::kRainbow;
  const uint64_t first = spray(&gun);
  EXPECT_EQ(spray(&gun), first);
  StrokeCanvas other;
  ASSERT_EQ(Stroke(&gun, &other, 40, 100, 160, 100, 0.8f), kResultSuccess);
  EXPECT_NE(harness::HashPlanes(other.layer->GetCellMap()), first);
}

TEST_F(GlitterTest, FlakeColoursByKind) {
  const uint32_t paint = 0x803070C0;  // its alpha plays no part
  const CHsl hsl = ArgbToHsl(paint);
  const struct {
    int32_t kind;
    uint32_t r;
    uint32_t want;
  } rows[] = {
      {CGlitterGun::kPaint, 0x1234, 0xFF3070C0},
      {CGlitterGun::kPaled, 0x0000, 0xFF3070C0},
      // 63/256 of the way to white: 0x30 + (0xCF x 63 >> 8) = 0x62, ...
      {CGlitterGun::kPaled, 0x3F00, 0xFF6293CF},
      {CGlitterGun::kSilver, 0x1234, 0xFFD8D8E0},
      {CGlitterGun::kGold, 0x1234, 0xFFE0B040},
      {CGlitterGun::kRainbow, 0, 0xFF000000u | HslToArgb(0.0f, hsl.saturation, hsl.lightness)},
      {CGlitterGun::kRainbow, 0x8000, 0xFF000000u | HslToArgb(0.5f, hsl.saturation, hsl.lightness)},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(CGlitterGun::FlakeColour(row.kind, paint, hsl, row.r), row.want) << row.kind << " " << row.r;
  }
  // A rainbow flake keeps the paint's lightness.
  const CHsl turned = ArgbToHsl(CGlitterGun::FlakeColour(CGlitterGun::kRainbow, paint, hsl, 0x8000));
  EXPECT_NEAR(turned.lightness, hsl.lightness, 0.01f);
  EXPECT_NEAR(turned.hue, 0.5f, 0.01f);
}

class GlitterGolden : public tooltest::GoldenTest {};

TEST_P(GlitterGolden, SceneOverOil) {
  StrokeCanvas canvas(tooltest::SceneOptions());
  tooltest::PaintOilScene(&canvas, &core_.core, &clock());
  CGlitterGun gun;
  gun.SetSize(0.2f);
  gun.glitterKind = CGlitterGun::kGold;
  ASSERT_EQ(tooltest::RunLater(&gun, &canvas, tooltest::DragOverScene(0.9f), &clock()), kResultSuccess);
  tooltest::ExpectGolden(&canvas, 3844388381741396743ull, "glitter_gun");
}

INSTANTIATE_TEST_SUITE_P(Lanes, GlitterGolden, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Plain" : "Active"; });

}  // namespace
