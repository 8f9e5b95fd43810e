#pragma once
// What the brush tests share: test access to a tool's head records and step kind, and a fixture
// that strokes a harness canvas along a line under the fake clock.

#include <cstdint>

#include "stroke_harness.h"
#include "support/test_host.h"
#include "tools/tool_base.h"

namespace tooltest {

template <class Tool>
class ToolProbe : public Tool {
 public:
  CToolHead& A() { return this->a_; }
  CToolHead& B() { return this->b_; }
  void SetKind(int32_t kind) { this->step_kind_ = kind; }
  // Both records carry the same paint and the same grain band.
  void Load(const CHeadPaint& p, int32_t grain_low, int32_t grain_high) {
    for (int32_t i = 0; i < kHeadSamples; ++i) this->a_.paint[i] = this->b_.paint[i] = p;
    this->a_.grain_low = this->b_.grain_low = grain_low;
    this->a_.grain_high = this->b_.grain_high = grain_high;
  }
};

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

}  // namespace tooltest
