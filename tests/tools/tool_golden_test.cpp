// Golden hashes of the five cell planes after scripted strokes of the wet-paint tools on a
// 200 x 200 canvas with a generated grain, under the manual clock. A changed hash means the paint
// changed: its commit says why. Beside each hash lies the picture of its cells' colours
// (golden/<name>.png); on a mismatch the test writes the new picture into its working folder
// (golden-<name>.png) to be looked at against it.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/command_messages.h"
#include "foundation/files/mem_file.h"
#include "imaging/codecs/codecs.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "paint/lanes.h"
#include "stroke_harness.h"
#include "support/test_host.h"
#include "tools/oil_paint.h"
#include "tools/palette_knife.h"

namespace {

// The cells' colours (alpha and all) as a PNG at `path`; false when it cannot be written.
bool WriteCellPicture(CPaintCellMap* map, const std::string& path) {
  CPaintCellNav cells(map, nullptr);
  CImage picture(cells.GetWidth(), cells.GetHeight());
  {
    CImNav pixels(&picture);
    if (!pixels.IsLocked()) return false;
    for (int32_t y = 0; y < cells.GetHeight(); ++y) {
      cells.BeginRow(y);
      CPixel* row = pixels.Row(y);
      for (int32_t x = 0; x < cells.GetWidth(); ++x) row[x] = cells.Read().colour;
    }
  }
  gCMemFile png;
  if (WritePngAtLevel(&png, &picture, 9) != kResultSuccess) return false;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const size_t size = static_cast<size_t>(png.GetSize());
  const bool written = std::fwrite(png.GetData(), 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

// The hash of the canvas's cells against the golden one; on a mismatch the picture is written.
// LM_GOLDEN_REFRESH names a folder into which every picture is written, to renew the golden ones.
void ExpectGolden(harness::StrokeCanvas* canvas, uint64_t want, const std::string& name) {
  if (const char* refresh = std::getenv("LM_GOLDEN_REFRESH")) {
    EXPECT_TRUE(WriteCellPicture(canvas->layer->GetCellMap(), std::string(refresh) + "/" + name + ".png"));
  }
  const uint64_t got = harness::HashPlanes(canvas->layer->GetCellMap());
  if (got == want) return;
  const std::string path = (std::filesystem::current_path() / ("golden-" + name + ".png")).string();
  const bool written = WriteCellPicture(canvas->layer->GetCellMap(), path);
  ADD_FAILURE() << name << ": hash " << got << ", golden " << want << "; the cells' picture "
                << (written ? "is at " + path : "could not be written") << ", the golden one at tests/tools/golden/"
                << name << ".png";
}

// Every hash holds with the vector forms active and with the plain forms forced.
class GoldenTest : public lmtest::HeadlessTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    clock().SetMs(1000);
    lanes::ForcePlain(GetParam());
  }
  void TearDown() override {
    lanes::ForcePlain(false);
    HeadlessTest::TearDown();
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
void PaintScene(harness::StrokeCanvas* canvas, CToolBase* tool, harness::FakeCore* core, host::ManualClock* clock) {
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
    EXPECT_EQ(harness::RunStroke(tool, canvas, script, clock), kResultSuccess);
    start = clock->Milliseconds() + 500;
  }
}

harness::CanvasOptions SceneOptions() {
  harness::CanvasOptions options;
  options.grain_seed = 5;
  options.grain_side = 64;
  return options;
}

TEST_P(GoldenTest, OilPaint) {
  COilPaintNew oil;
  oil.SetSize(0.3f);
  harness::StrokeCanvas canvas(SceneOptions());
  PaintScene(&canvas, &oil, &core_.core, &clock());
  ExpectGolden(&canvas, 4056046628686454366ull, "oil_paint");
}

// The knife smears the oil's scene: the scene first, then the knife over it in each mode.
void KnifeOverOil(harness::StrokeCanvas* canvas, int32_t mode, harness::FakeCore* core, host::ManualClock* clock) {
  COilPaintNew oil;
  oil.SetSize(0.4f);
  core->colour = 0xFFC03020;
  EXPECT_EQ(harness::RunStroke(&oil, canvas, harness::LineScript(40, 60, 40, 160, 40, 16, 0.9f, 1), clock),
            kResultSuccess);
  core->colour = 0xFF2050D0;
  oil.HandleMessage(MsgColourChanged, nullptr, 0, 1);
  harness::StrokeScript second = harness::LineScript(70, 60, 70, 160, 40, 16, 0.9f, 1);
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
  for (int32_t mode = 0; mode < 3; ++mode) {
    harness::CanvasOptions options;
    options.grain_seed = 5;
    harness::StrokeCanvas canvas(options);
    KnifeOverOil(&canvas, mode, &core_.core, &clock());
    ExpectGolden(&canvas, want[mode], "palette_knife_mode" + std::to_string(mode));
  }
}

INSTANTIATE_TEST_SUITE_P(Lanes, GoldenTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Plain" : "Active"; });

}  // namespace
