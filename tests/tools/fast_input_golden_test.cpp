// Golden hashes of the oil brush and the knife under fast hand input (tool_probe.h tells how they
// are kept): events up to about 30 px apart along loops that leave the canvas, hatching with sharp
// turns, heads narrower and wider than the head's 70 samples, thinned, dry and dirty brushes, and
// each knife mode over the oil's paint. Every stroke paints over the ones before it.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "foundation/command_messages.h"
#include "stroke_harness.h"
#include "tool_probe.h"
#include "tools/oil_paint.h"
#include "tools/palette_knife.h"

namespace {

using tooltest::ExpectGolden;

class FastInputGolden : public tooltest::GoldenTest {};

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;

// Loops of a Lissajous figure reaching past the left and right edges, the speed swelling and
// easing, then hatching: strokes up and down a few events long with sharp turns between them.
// `phase` shifts the loops, so strokes cross.
harness::StrokeScript FastInput(float phase) {
  harness::StrokeScript script;
  uint32_t t = 0;
  auto add = [&](float x, float y, float pressure) {
    harness::ScriptSample s;
    s.t_ms = t;
    s.pen.Set(x, y, pressure, 0.7f, 0.1f, 1);
    script.push_back(s);
    t += 10;
  };
  float u = phase;
  for (int32_t i = 0; i < 90; ++i) {
    add(160.0f + 175.0f * std::sin(3.0f * u), 120.0f + 95.0f * std::sin(4.0f * u + 0.5f),
        0.55f + 0.35f * std::sin(static_cast<float>(i) / 9.0f));
    u += 0.012f + 0.03f * std::fabs(std::sin(static_cast<float>(i) / 14.0f));
  }
  for (int32_t stroke = 0; stroke < 8; ++stroke) {
    for (int32_t k = 0; k < 5; ++k) {
      const float along = static_cast<float>(k) / 4.0f;
      const float x = 60.0f + 25.0f * static_cast<float>(stroke) + 10.0f * along;
      add(x, stroke % 2 ? 200.0f - 150.0f * along : 50.0f + 150.0f * along, 0.8f - 0.3f * along);
    }
  }
  return script;
}

harness::CanvasOptions Options() {
  harness::CanvasOptions options;
  options.width = kWidth;
  options.height = kHeight;
  options.grain_seed = 7;
  options.grain_side = 64;
  return options;
}

// One stroke of the scene: its colour, the tool's settings and the loops' phase.
struct SceneStroke {
  uint32_t colour;
  float phase;
  std::function<void(CToolBase*)> set;
};

void PaintStrokes(harness::StrokeCanvas* canvas, CToolBase* tool, const std::vector<SceneStroke>& strokes,
                  harness::FakeCore* core, host::ManualClock* clock) {
  for (const SceneStroke& s : strokes) {
    core->colour = s.colour;
    tool->HandleMessage(MsgColourChanged, nullptr, s.colour, 1);
    s.set(tool);
    EXPECT_EQ(tooltest::RunLater(tool, canvas, FastInput(s.phase), clock), kResultSuccess);
  }
}

// Oil strokes with each setting in turn: the later ones pick up the earlier ones' wet paint.
std::vector<SceneStroke> OilStrokes() {
  auto oil = [](CToolBase* t) { return static_cast<COilPaintNew*>(t); };
  return {
      {0xFFC03020, 0.0f, [](CToolBase* t) { t->SetSize(0.2f); }},
      {0xFF2050D0, 0.7f, [](CToolBase* t) { t->SetSize(0.9f); }},
      {0xFF30A050, 1.4f,
       [oil](CToolBase* t) {
         t->SetSize(0.35f);
         oil(t)->SetProperty(kThinningProperty, 0.8f);
         oil(t)->SetProperty(kPaintLoadProperty, 0.3f);
       }},
      {0xFFE0C040, 2.1f,
       [oil](CToolBase* t) {
         oil(t)->SetProperty(kThinningProperty, 0.25f);
         oil(t)->SetProperty(kPaintLoadProperty, 0.0f);
       }},
      {0xFF8020A0, 2.8f,
       [oil](CToolBase* t) {
         t->SetSize(0.6f);
         oil(t)->SetProperty(kPaintLoadProperty, 0.7f);
         oil(t)->SetProperty(kDryPaintProperty, 1.0f);
         oil(t)->SetProperty(kAutoCleanProperty, 0.0f);
       }},
      {0xFF20C0C0, 3.5f, [oil](CToolBase* t) { oil(t)->SetProperty(kDryPaintProperty, 0.0f); }},
  };
}

TEST_P(FastInputGolden, OilUnderFastInput) {
  harness::StrokeCanvas canvas(Options());
  COilPaintNew oil;
  PaintStrokes(&canvas, &oil, OilStrokes(), &core_.core, &clock());
  ExpectGolden(&canvas, 11551570454540276128ull, "oil_fast_input");
}

TEST_P(FastInputGolden, KnifeUnderFastInputInEachMode) {
  harness::StrokeCanvas canvas(Options());
  COilPaintNew oil;
  std::vector<SceneStroke> paint = OilStrokes();
  paint.resize(2);
  PaintStrokes(&canvas, &oil, paint, &core_.core, &clock());
  CPaletteKnifeNew knife;
  std::vector<SceneStroke> smears;
  for (int32_t mode = 0; mode < 3; ++mode) {
    for (const float size : {0.15f, 0.7f}) {
      smears.push_back({0xFF000000, 0.35f + static_cast<float>(mode) + size, [mode, size](CToolBase* t) {
                          t->SetProperty(kKnifeModeProperty, static_cast<float>(mode));
                          t->SetSize(size);
                        }});
    }
  }
  PaintStrokes(&canvas, &knife, smears, &core_.core, &clock());
  ExpectGolden(&canvas, 5662701470301017684ull, "knife_fast_input");
}

INSTANTIATE_TEST_SUITE_P(Lanes, FastInputGolden, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Plain" : "Active"; });

}  // namespace
