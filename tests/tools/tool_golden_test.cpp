// Golden hashes of the five cell planes after scripted strokes of the wet-paint tools on a
// 200 x 200 canvas with a generated grain, under the manual clock. A changed hash means the paint
// changed: its commit says why.

#include <gtest/gtest.h>

#include "foundation/command_messages.h"
#include "stroke_harness.h"
#include "support/test_host.h"
#include "tools/oil_paint.h"
#include "tools/palette_knife.h"

namespace {

class GoldenTest : public lmtest::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    clock().SetMs(1000);
  }
  harness::ScopedCore core_;
};

harness::StrokeScript Tap(float x, float y, float pressure) {
  harness::StrokeScript script(3);
  for (int32_t i = 0; i < 3; ++i) {
    script[i].t_ms = 10u * static_cast<uint32_t>(i);
    script[i].pen.Set(x, y, pressure, 1.0f, 0.0f, 1);
  }
  return script;
}

// A sine stroke, a crossing line in a second colour and a tap, each starting at a later time.
uint64_t PaintScene(CToolBase* tool, harness::FakeCore* core, host::ManualClock* clock) {
  harness::CanvasOptions options;
  options.grain_seed = 5;
  options.grain_side = 64;
  harness::StrokeCanvas canvas(options);
  const harness::StrokeScript strokes[] = {
      harness::SineScript(20, 100, 160, 40, 120, 60, 16, 0.6f, 1),
      harness::LineScript(100, 30, 110, 170, 50, 16, 0.8f, 1),
      Tap(50, 50, 0.7f),
  };
  const uint32_t colours[] = {0xFFC03020, 0xFF20C040, 0xFF3040E0};
  uint32_t start = 1000;
  for (int32_t i = 0; i < 3; ++i) {
    core->colour = colours[i];
    tool->HandleMessage(MsgColourChanged, nullptr, colours[i], 1);
    harness::StrokeScript script = strokes[i];
    for (harness::ScriptSample& s : script) s.t_ms += start;
    EXPECT_EQ(harness::RunStroke(tool, &canvas, script, clock), kResultSuccess);
    start = clock->Milliseconds() + 500;
  }
  return harness::HashPlanes(canvas.layer->GetCellMap());
}

TEST_F(GoldenTest, OilPaint) {
  COilPaintNew oil;
  oil.SetSize(0.3f);
  EXPECT_EQ(PaintScene(&oil, &core_.core, &clock()), 4056046628686454366ull);
}

// The knife smears the oil's scene: the scene first, then the knife over it in each mode.
uint64_t KnifeOverOil(int32_t mode, harness::FakeCore* core, host::ManualClock* clock) {
  harness::CanvasOptions options;
  options.grain_seed = 5;
  harness::StrokeCanvas canvas(options);
  COilPaintNew oil;
  oil.SetSize(0.4f);
  core->colour = 0xFFC03020;
  EXPECT_EQ(harness::RunStroke(&oil, &canvas, harness::LineScript(40, 60, 40, 160, 40, 16, 0.9f, 1), clock),
            kResultSuccess);
  core->colour = 0xFF2050D0;
  oil.HandleMessage(MsgColourChanged, nullptr, 0, 1);
  harness::StrokeScript second = harness::LineScript(70, 60, 70, 160, 40, 16, 0.9f, 1);
  for (harness::ScriptSample& s : second) s.t_ms += clock->Milliseconds() + 500;
  EXPECT_EQ(harness::RunStroke(&oil, &canvas, second, clock), kResultSuccess);
  CPaletteKnifeNew knife;
  knife.SetProperty(kKnifeModeProperty, static_cast<float>(mode));
  knife.SetSize(0.25f);
  harness::StrokeScript drag = harness::SineScript(20, 110, 150, 25, 100, 50, 16, 0.8f, 1);
  for (harness::ScriptSample& s : drag) s.t_ms += clock->Milliseconds() + 500;
  EXPECT_EQ(harness::RunStroke(&knife, &canvas, drag, clock), kResultSuccess);
  return harness::HashPlanes(canvas.layer->GetCellMap());
}

TEST_F(GoldenTest, PaletteKnifeInEachMode) {
  const uint64_t want[3] = {4763564720453119399ull, 13077703767130244608ull, 16222819186362503827ull};
  for (int32_t mode = 0; mode < 3; ++mode) EXPECT_EQ(KnifeOverOil(mode, &core_.core, &clock()), want[mode]) << mode;
}

}  // namespace
