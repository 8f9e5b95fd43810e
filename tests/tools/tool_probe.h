#pragma once
// What the brush tests share: test access to a tool's head records and step kind, a fixture that
// strokes a harness canvas along a line under the fake clock, and the golden scenes: the five cell
// planes hashed after scripted strokes on a 200 x 200 canvas with a generated grain. A changed hash
// means the paint changed: its commit says why. Beside each hash lies the picture of its cells'
// colours (tests/tools/golden/<name>.png); on a mismatch the test writes the new picture into its
// working folder (golden-<name>.png) to be looked at against it.

#include <gtest/gtest.h>

#include <cstdint>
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
#include "tools/tool_base.h"

namespace tooltest {

template <class Tool>
class ToolProbe : public Tool {
 public:
  CToolHead& A() { return this->a_; }
  CToolHead& B() { return this->b_; }
  void SetKind(int32_t kind) { this->step_kind_ = kind; }
  void SetHeadTravel(float distance) { this->head_travel_ = distance; }
  void SetSideFlag(int32_t side) { this->side_ = side; }
  void SetTravelCount(int32_t travel) { this->travel_ = travel; }
  void SetCentreDistance(float d) { this->centre_distance_ = d; }
  void SetRandom(uint32_t low, uint32_t high) {
    this->random_[0] = low;
    this->random_[1] = high;
  }
  uint32_t Draw() { return this->NextRandom(); }
  // Both records carry the same paint and the same grain band.
  void Load(const CHeadPaint& p, int32_t grain_low, int32_t grain_high) {
    for (int32_t i = 0; i < kHeadSamples; ++i) this->a_.paint[i] = this->b_.paint[i] = p;
    this->a_.grain_low = this->b_.grain_low = grain_low;
    this->a_.grain_high = this->b_.grain_high = grain_high;
  }
};

// A scripted sample.
inline harness::ScriptSample At(uint32_t t_ms, float x, float y, float pressure, float tilt = 1.0f,
                                float angle = 0.0f) {
  harness::ScriptSample s;
  s.t_ms = t_ms;
  s.pen.Set(x, y, pressure, tilt, angle, 1);
  return s;
}

// The pen held at one point from `t_ms` for `rest_ms`, a sample every 10 ms.
inline harness::StrokeScript Rest(float x, float y, float pressure, uint32_t t_ms, uint32_t rest_ms) {
  harness::StrokeScript script;
  for (uint32_t t = 0; t <= rest_ms; t += 10) script.push_back(At(t_ms + t, x, y, pressure));
  return script;
}

class ToolStrokeTest : public lmtest::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    clock().SetMs(1000);
  }
  gResult Stroke(CToolBase* tool, harness::StrokeCanvas* canvas, float x0, float y0, float x1, float y1,
                 float pressure = 0.7f) {
    return harness::RunStroke(tool, canvas, harness::LineScript(x0, y0, x1, y1, 40, 20, pressure, 1), &clock());
  }
  harness::ScopedCore core_;
};

// The cells' colours (alpha and all) as a PNG at `path`; false when it cannot be written.
inline bool WriteCellPicture(CPaintCellMap* map, const std::string& path) {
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
inline void ExpectGolden(harness::StrokeCanvas* canvas, uint64_t want, const std::string& name) {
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

inline harness::StrokeScript Tap(float x, float y, float pressure) {
  harness::StrokeScript script(3);
  for (int32_t i = 0; i < 3; ++i) {
    script[i].t_ms = 10u * static_cast<uint32_t>(i);
    script[i].pen.Set(x, y, pressure, 1.0f, 0.0f, 1);
  }
  return script;
}

// A sine stroke, a crossing line in a second colour and a tap, each starting at a later time.
inline void PaintScene(harness::StrokeCanvas* canvas, CToolBase* tool, harness::FakeCore* core, host::ManualClock* clock) {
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

// The oil brush's scene, under the tools that work over paint.
inline void PaintOilScene(harness::StrokeCanvas* canvas, harness::FakeCore* core, host::ManualClock* clock) {
  COilPaintNew oil;
  oil.SetSize(0.3f);
  PaintScene(canvas, &oil, core, clock);
}

// The script run half a second after the clock's time.
inline gResult RunLater(CToolBase* tool, harness::StrokeCanvas* canvas, harness::StrokeScript script,
                        host::ManualClock* clock) {
  const uint32_t start = clock->Milliseconds() + 500;
  for (harness::ScriptSample& s : script) s.t_ms += start;
  return harness::RunStroke(tool, canvas, script, clock);
}

// A drag across the oil's scene.
inline harness::StrokeScript DragOverScene(float pressure) {
  return harness::SineScript(20, 60, 160, 30, 90, 50, 16, pressure, 1);
}

inline harness::CanvasOptions SceneOptions() {
  harness::CanvasOptions options;
  options.grain_seed = 5;
  options.grain_side = 64;
  return options;
}

}  // namespace tooltest
