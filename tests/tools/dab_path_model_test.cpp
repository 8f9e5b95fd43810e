// Slow, obvious models of the dab path's two hot loops, checked bit for bit against the fast code:
// the grain range of a step (every column of the head's box, the grain read point by point) and
// the grain and cell the span walk hands each dab (the walk steps pointers and 16.16 coordinates).

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "paint/linear_light.h"
#include "paint/paint_cell_nav.h"
#include "stroke_harness.h"
#include "support/test_host.h"

namespace {

using harness::RecordingTool;

// The recording tool with the grain range opened to the test.
class RangeTool : public RecordingTool {
 public:
  void Grain(CStrokeTarget* target) { GrainRange(target); }
};

struct Rng {
  explicit Rng(uint32_t seed) : g(seed) {}
  uint32_t operator()() { return static_cast<uint32_t>(g()); }
  float Unit() { return static_cast<float>((*this)() % 100001) / 100000.0f; }
  std::mt19937 g;
};

// The paper grain at a cell, read as written: bilinear with 8-bit fractions at (step x, step y)
// in 16.16 taken modulo the image, depth-scaled with an arithmetic shift.
int32_t PlainGrain(const CImNav8& grain, int64_t step, int32_t depth, int32_t x, int32_t y) {
  const int64_t w = grain.GetWidth(), h = grain.GetHeight();
  auto wrap = [](int64_t v, int64_t period) { return ((v % period) + period) % period; };
  const int64_t gx = wrap(step * x, w << 16), gy = wrap(step * y, h << 16);
  const int64_t ix = gx >> 16, iy = gy >> 16;
  const int64_t fx = (gx >> 8) & 255, fy = (gy >> 8) & 255;
  auto at = [&](int64_t cx, int64_t cy) { return static_cast<int64_t>(grain.Row(static_cast<int32_t>(cy % h))[cx % w]); };
  const int64_t top = at(ix, iy) * (256 - fx) + at(ix + 1, iy) * fx;
  const int64_t bottom = at(ix, iy + 1) * (256 - fx) + at(ix + 1, iy + 1) * fx;
  int64_t g = (top * (256 - fy) + bottom * fy) >> 16;
  if (depth < 0) g -= 255;
  return static_cast<int32_t>((g * depth) >> 8);
}

// The grain range of a head of half width r at `centre` heading along `dir`: every cell of the
// box in row order, the bounds pulled by the falloff weight.
void PlainGrainRange(const harness::StrokeCanvas& canvas, const CPointF& centre, const CPointF& dir, float r,
                     int32_t* low, int32_t* high) {
  const CRect bounds = canvas.target.layer->GetRect();
  const float reach = r * (std::fabs(dir.x) + std::fabs(dir.y)) + 1.0f;
  const int32_t y0 = std::max(bounds.top, static_cast<int32_t>(std::floor(centre.y - reach)));
  const int32_t y1 = std::min(bounds.bottom - 1, static_cast<int32_t>(std::ceil(centre.y + reach)));
  const int32_t x0 = std::max(bounds.left, static_cast<int32_t>(std::floor(centre.x - reach)));
  const int32_t x1 = std::min(bounds.right - 1, static_cast<int32_t>(std::ceil(centre.x + reach)));
  const float k = 100.0f / std::max(r, 1.0f);
  int32_t hi = 0, lo = 999999;
  bool counted = false;
  for (int32_t y = y0; y <= y1; ++y) {
    for (int32_t x = x0; x <= x1; ++x) {
      const float dx = (static_cast<float>(x) - centre.x) * k;
      const float dy = (static_cast<float>(y) - centre.y) * k;
      const int32_t d2 = static_cast<int32_t>(std::nearbyint(dx * dx + dy * dy));
      if (d2 >= 10000) continue;
      const int32_t v = PlainGrain(*canvas.target.grain, canvas.target.grain_step, canvas.target.grain_depth, x, y);
      counted = true;
      if (hi == 0) {
        hi = lo = v;
        continue;
      }
      const int32_t weight = static_cast<int32_t>(std::nearbyint(gFalloff[d2] * 256.0f));
      if (v > hi) hi += (weight * (v - hi)) >> 8;
      if (v < lo) lo += (weight * (v - lo)) >> 8;
    }
  }
  if (!counted) hi = lo = 0;
  *low = lo;
  *high = hi;
}

TEST(DabPathModel, GrainRangeMatchesThePlainModel) {
  lmtest::ResetTestHost();
  BuildFalloffTable();
  Rng rng(24);
  struct Case {
    float depth;
    int32_t step;
  } cases[] = {{0.5f, 65536}, {1.0f, 65536}, {-0.7f, 65536}, {0.8f, 40000}, {0.3f, 150000}, {-1.0f, 98765}};
  for (const Case& c : cases) {
    harness::CanvasOptions options;
    options.width = 300;
    options.height = 260;
    options.grain_seed = 77;
    options.grain_side = 48;
    options.grain_depth = c.depth;
    options.grain_step = c.step;
    harness::StrokeCanvas canvas(options);
    RangeTool tool;
    for (int32_t i = 0; i < 150; ++i) {
      const float r = 0.5f + rng.Unit() * 70.0f;
      tool.max_size = tool.min_size = 2 * r;
      const float angle = rng.Unit() * 6.2831853f;
      const CPointF dir(std::cos(angle), std::sin(angle));
      // Centres off every side too, so the box is clamped.
      const CPointF centre(-40.0f + rng.Unit() * 380.0f, -40.0f + rng.Unit() * 340.0f);
      tool.HeadB().sample.Set(centre.x, centre.y, 0.5f, 1.0f, 0.0f, 1);
      tool.HeadB().dir = dir;
      tool.Grain(&canvas.target);
      int32_t low = 0, high = 0;
      PlainGrainRange(canvas, centre, dir, 0.5f * tool.GetHeadSize(0.5f), &low, &high);
      ASSERT_EQ(tool.GetHeadB().grain_low, low) << c.depth << " " << c.step << " r " << r << " at " << centre.x << "," << centre.y;
      ASSERT_EQ(tool.GetHeadB().grain_high, high) << c.depth << " " << c.step << " r " << r;
    }
  }
}

// Every dab of random strokes gets the cell of its own position and the grain of the plain model
// there; cells under a full stencil never come.
TEST(DabPathModel, SpanWalkHandsEachDabItsCellAndGrain) {
  lmtest::ResetTestHost();
  harness::ScopedCore core;
  Rng rng(5);
  for (int32_t step : {65536, 50000, 131072}) {
    harness::CanvasOptions options;
    options.width = 400;  // tiles of 128: spans cross tile columns
    options.height = 300;
    options.grain_seed = 3;
    options.grain_side = 40;
    options.grain_depth = step == 50000 ? -0.6f : 0.9f;
    options.grain_step = step;
    options.stencil_mask = true;
    harness::StrokeCanvas canvas(options);
    for (int32_t y = 0; y < 300; y += 7)
      for (int32_t x = 0; x < 400; x += 3) canvas.SetMask(x, y, 255);
    RecordingTool tool;
    tool.paint = false;
    tool.max_size = 60.0f;
    for (int32_t s = 0; s < 4; ++s) {
      harness::StrokeScript script = harness::SineScript(10.0f + rng.Unit() * 40, 60.0f + rng.Unit() * 180, 330, 40,
                                                         150 + rng.Unit() * 100, 40, 20, 0.3f + rng.Unit() * 0.7f, 1);
      for (harness::ScriptSample& sample : script) sample.t_ms += 10000u * static_cast<uint32_t>(s + 1);
      ASSERT_EQ(harness::RunStroke(&tool, &canvas, script, &lmtest::TestClock()), kResultSuccess);
    }
    ASSERT_GT(tool.dabs.size(), 20000u);
    for (const harness::DabCall& d : tool.dabs) {
      ASSERT_GE(d.x, 0);
      ASSERT_NE(canvas.mask_nav->Row(d.y)[d.x], 255) << d.x << "," << d.y;
      ASSERT_EQ(d.grain, PlainGrain(*canvas.target.grain, step, canvas.target.grain_depth, d.x, d.y))
          << step << " at " << d.x << "," << d.y;
    }
  }
}

}  // namespace
