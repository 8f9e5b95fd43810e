// Golden hashes of the oil brush's and the knife's scenes (tool_probe.h tells how they are kept).

#include <gtest/gtest.h>

#include "foundation/command_messages.h"
#include "stroke_harness.h"
#include "tool_probe.h"
#include "tools/oil_paint.h"
#include "tools/palette_knife.h"

namespace {

using tooltest::ExpectGolden;
using tooltest::GoldenTest;
using tooltest::PaintScene;
using tooltest::SceneOptions;

// Paints scripted strokes on a fresh canvas and compares a hash of its cell planes with a stored
// one. The oil test hashes the shared scene directly, while the knife test first lays two oil
// strokes and then drags the knife through them. GoldenTest runs each test under both lane
// settings against the same hashes, so the two forms must paint identical cells.
TEST_P(GoldenTest, OilPaint) {
  COilPaintNew oil;
  oil.SetSize(0.3f);
  harness::StrokeCanvas canvas(SceneOptions());
  PaintScene(&canvas, &oil, &core_.core, &clock());
  ExpectGolden(&canvas, 16205272434123360417ull, "oil_paint");
}

// The knife smears the oil's scene: the scene first, then the knife over it in each mode.
void KnifeOverOil(harness::StrokeCanvas* canvas, int32_t mode, harness::FakeCore* core, host::ManualClock* clock) {
  COilPaintNew oil;
  oil.SetSize(0.4f);
  core->colour = 0xFFC03020;
  EXPECT_EQ(harness::RunStroke(&oil, canvas, harness::LineScript(40, 60, 40, 160, 40, 16, 0.9f, 1), clock),
            kResultSuccess);
  // The core's colour has to change before the message, so that the second stroke differs from the
  // first.
  core->colour = 0xFF2050D0;
  oil.HandleMessage(MsgColourChanged, nullptr, 0, 1);
  harness::StrokeScript second = harness::LineScript(70, 60, 70, 160, 40, 16, 0.9f, 1);
  // Nothing in this loop advances the clock, so the samples all shift by the same amount: at clock
  // 1600, a sample at 16 moves to 2116.
  for (harness::ScriptSample& s : second) s.t_ms += clock->Milliseconds() + 500;
  EXPECT_EQ(harness::RunStroke(&oil, canvas, second, clock), kResultSuccess);
  CPaletteKnifeNew knife;
  knife.SetProperty(kKnifeModeProperty, static_cast<float>(mode));
  knife.SetSize(0.25f);
  harness::StrokeScript drag = harness::SineScript(20, 110, 150, 25, 100, 50, 16, 0.8f, 1);
  for (harness::ScriptSample& s : drag) s.t_ms += clock->Milliseconds() + 500;
  EXPECT_EQ(harness::RunStroke(&knife, canvas, drag, clock), kResultSuccess);
}

TEST_P(GoldenTest, PaletteKnifeInEachMode) {
  const uint64_t want[3] = {4763564720453119399ull, 13077703767130244608ull, 16222819186362503827ull};
  // Each mode gets its own canvas, so no hash depends on an earlier mode's smears.
  for (int32_t mode = 0; mode < 3; ++mode) {
    harness::CanvasOptions options;
    options.grain_seed = 5;
    harness::StrokeCanvas canvas(options);
    KnifeOverOil(&canvas, mode, &core_.core, &clock());
    ExpectGolden(&canvas, want[mode], "palette_knife_mode" + std::to_string(mode));
  }
}

// The parameter goes to lanes::ForcePlain, so false leaves the vector forms active.
INSTANTIATE_TEST_SUITE_P(Lanes, GoldenTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Plain" : "Active"; });

}  // namespace
