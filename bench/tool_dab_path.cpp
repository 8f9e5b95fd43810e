// The dab path of a step, phase by phase: the grain range under the head, the pick-up along its
// edge and the walk over the swept cells, with an empty dab, along a straight and a sinusoidal
// path at head radii 16, 64 and 128. Reported as time per step and cells per second.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "host/services.h"
#include "stroke_harness.h"

namespace {

// An empty-dab tool that opens the phases to the benchmark.
class PhaseTool : public CToolBase {
 public:
  PhaseTool() : CToolBase(kToolOilPaint) {}
  void BuildHeadProfile() override {}
  float GetMinSize() override { return 0.0f; }
  float GetMaxSize() override { return head; }
  float GetSpacing(float h) override { return h / 8 + 1; }
  // The dab only counts the cells it is handed: the walk's figures are the walk's alone.
  gResult ApplyDab(CPaintCell*, int32_t, const CPointF&, float, int32_t) override {
    ++cells;
    return kResultSuccess;
  }
  gResult ApplyDabRun(const CDabRun& run) override {
    cells += run.count;
    return kResultSuccess;
  }
  void PickUpHook(const CPaintCell* cell, CHeadPaint*, int32_t) override { sink += cell ? cell->colour : 1; }

  // Places record B at `p` heading along `dir`, with A at the previous pose.
  void Place(const CPointF& p, const CPointF& dir, float r) {
    a_ = b_;
    b_.sample.Set(p.x, p.y, 1.0f, 1.0f, 0.0f, 1);
    b_.dir = dir;
    b_.normal = CPointF(-dir.y, dir.x);
    b_.left = p.Subtract(b_.normal.Scale(r));
    b_.right = p.Add(b_.normal.Scale(r));
  }
  gResult Grain(CStrokeSurface* t) { return GrainRange(t); }
  gResult PickUp(CStrokeSurface* t) { return PickUpPaint(t); }
  gResult Walk(CStrokeSurface* t) {
    const CPointF crossing = IntersectSegments(a_.left, a_.right, b_.left, b_.right);
    return WriteDabsToLayer(t, crossing.x == kNoSegmentResult ? -1 : 5, crossing);
  }

  float head = 32.0f;
  int64_t cells = 0;
  int64_t sink = 0;
};

// Head positions one spacing apart along the path.
std::vector<std::pair<CPointF, CPointF>> Path(bool sine, float r) {
  std::vector<std::pair<CPointF, CPointF>> out;
  const float spacing = 2 * r / 8 + 1;
  float x = 200.0f;
  while (x < 1100.0f) {
    const float y = sine ? 400.0f + 120.0f * std::sin(x / 90.0f) : 400.0f;
    const float slope = sine ? 120.0f / 90.0f * std::cos(x / 90.0f) : 0.0f;
    const float len = std::sqrt(1 + slope * slope);
    out.push_back({CPointF(x, y), CPointF(1 / len, slope / len)});
    x += spacing / len;
  }
  return out;
}

enum Phase { kGrain, kPickUp, kWalk };

// Counts the cells the grain range visits inside the head (d2 < 10000).
int64_t DiscCells(float r) {
  int64_t n = 0;
  const float k = 100.0f / std::max(r, 1.0f);
  for (int y = -static_cast<int>(r) - 2; y <= static_cast<int>(r) + 2; ++y)
    for (int x = -static_cast<int>(r) - 2; x <= static_cast<int>(r) + 2; ++x)
      if (std::nearbyint((x * k) * (x * k) + (y * k) * (y * k)) < 10000) ++n;
  return n;
}

void DabPath(benchmark::State& state, Phase phase, bool sine) {
  const float r = static_cast<float>(state.range(0));
  harness::CanvasOptions options;
  options.width = 1300;
  options.height = 800;
  options.grain_seed = 11;
  options.grain_side = 256;
  harness::StrokeCanvas canvas(options);
  PhaseTool tool;
  tool.head = 2 * r;
  const auto path = Path(sine, r);
  // A painted layer, so that pick-up and walk meet existing tiles.
  tool.Place(path[0].first, path[0].second, r);
  for (size_t i = 1; i < path.size(); ++i) {
    tool.Place(path[i].first, path[i].second, r);
    tool.Walk(canvas.surface.get());
  }
  // The measured steps start from the first pose, not from the path's end.
  tool.Place(path[0].first, path[0].second, r);
  tool.cells = 0;
  size_t i = 0;
  int64_t cells = 0;
  for (auto _ : state) {
    // Back at the start the head is lifted to the first pose, so that every step measured is one
    // spacing long (a step from the path's end to its start would sweep the canvas's width).
    if (++i == path.size()) {
      i = 1;
      tool.Place(path[0].first, path[0].second, r);
    }
    tool.Place(path[i].first, path[i].second, r);
    gResult result = kResultSuccess;
    switch (phase) {
      case kGrain:
        result = tool.Grain(canvas.surface.get());
        break;
      case kPickUp:
        result = tool.PickUp(canvas.surface.get());
        break;
      case kWalk:
        result = tool.Walk(canvas.surface.get());
        break;
    }
    if (result != kResultSuccess) {
      state.SkipWithError("the step failed");
      break;
    }
  }
  if (phase == kGrain) cells = DiscCells(r) * static_cast<int64_t>(state.iterations());
  if (phase == kPickUp) cells = 4 * kHeadSamples * static_cast<int64_t>(state.iterations());
  if (phase == kWalk) cells = tool.cells;
  benchmark::DoNotOptimize(tool.sink);
  state.counters["cells/s"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsRate);
  state.counters["cells/step"] = static_cast<double>(cells) / static_cast<double>(state.iterations());
}

void GrainStraight(benchmark::State& s) { DabPath(s, kGrain, false); }
void GrainSine(benchmark::State& s) { DabPath(s, kGrain, true); }
void PickUpStraight(benchmark::State& s) { DabPath(s, kPickUp, false); }
void PickUpSine(benchmark::State& s) { DabPath(s, kPickUp, true); }
void WalkStraight(benchmark::State& s) { DabPath(s, kWalk, false); }
void WalkSine(benchmark::State& s) { DabPath(s, kWalk, true); }

// A whole stroke through the harness: every phase, the curve and the stroke loop.
void Stroke(benchmark::State& state) {
  const float r = static_cast<float>(state.range(0));
  harness::CanvasOptions options;
  options.width = 1300;
  options.height = 800;
  options.grain_seed = 11;
  harness::ScopedCore core;
  host::ManualClock clock;
  host::Services services = host::GetServices();
  services.clock = &clock;
  host::InstallServices(services);
  int64_t steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    harness::StrokeCanvas canvas(options);
    PhaseTool tool;
    tool.head = 2 * r;
    state.ResumeTiming();
    harness::RunStroke(&tool, &canvas, harness::SineScript(200, 400, 800, 120, 565, 120, 20, 1.0f, 1), &clock);
    steps += tool.GetStepCount();
    benchmark::DoNotOptimize(tool.sink);
  }
  host::InstallServices(host::DefaultServices());
  state.counters["steps/s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(GrainStraight)->Arg(16)->Arg(64)->Arg(128);
BENCHMARK(GrainSine)->Arg(16)->Arg(64)->Arg(128);
BENCHMARK(PickUpStraight)->Arg(16)->Arg(64)->Arg(128);
BENCHMARK(PickUpSine)->Arg(16)->Arg(64)->Arg(128);
BENCHMARK(WalkStraight)->Arg(16)->Arg(64)->Arg(128);
BENCHMARK(WalkSine)->Arg(16)->Arg(64)->Arg(128);
BENCHMARK(Stroke)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
