// The airbrush, glitter gun, roller and tube on the path of libmypaint_anchor.h. 1. The airbrush
// at widths 32 and 128 against libmypaint's deevad/airbrush and deevad/spray (radius_logarithmic
// = ln(width / 2)): Mpx/s of footprint. 2. The airbrush resting: the pen held at one point for
// 1 s at 200 Hz, both sides (libmypaint's airbrush and spray): dabs/s and Mpx/s of spot area. 3. The roller, tube and glitter at
// widths 32 and 128 against our oil (libmypaint has no brush of their kind). Our rows also give
// every event's time through the tool (p50, p99, max).

#include <benchmark/benchmark.h>

#include "libmypaint_anchor.h"
#include "tools/airbrush.h"
#include "tools/glitter_gun.h"
#include "tools/oil_paint.h"
#include "tools/paint_roller.h"
#include "tools/paint_tube.h"

namespace {

using namespace anchor;

template <class Tool>
void Ours(benchmark::State& state) {
  OursFootprint<Tool>(state, [](Counting<Tool>& tool, float width) { tool.FitSize(width, 0.9f); }, false);
}

void OursAirbrush(benchmark::State& s) { Ours<CAirBrushNew>(s); }
void OursGlitter(benchmark::State& s) { Ours<CGlitterGun>(s); }
void OursRoller(benchmark::State& s) { Ours<CPaintRoller>(s); }
void OursTube(benchmark::State& s) { Ours<CTubeNew>(s); }
void OursOil(benchmark::State& s) { Ours<COilPaintNew>(s); }

void TheirsAirbrush(benchmark::State& s) { TheirsFootprint(s, "deevad/airbrush", false); }
void TheirsSpray(benchmark::State& s) { TheirsFootprint(s, "deevad/spray", false); }

void OursResting(benchmark::State& state) {
  const float width = static_cast<float>(state.range(0));
  harness::ScopedCore core;
  ScopedClock clock;
  EventTimes times;
  int64_t dabs = 0, cells = 0;
  for (auto _ : state) {
    state.PauseTiming();
    harness::StrokeCanvas canvas(BigCanvas());
    Counting<CAirBrushNew> air;
    air.FitSize(width, 0.8f);
    times.ms.clear();
    times.cpu_ms.clear();
    state.ResumeTiming();
    times.Run(&air, &canvas, Resting(0.8f), &clock.clock);
    dabs += air.steps;
    cells += air.cells;
  }
  state.counters["dabs/s"] = benchmark::Counter(static_cast<double>(dabs), benchmark::Counter::kIsRate);
  state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(cells) / 1e6, benchmark::Counter::kIsRate);
  state.counters["dabs"] = static_cast<double>(dabs) / static_cast<double>(state.iterations());
  times.Report(state);
}

// libmypaint's airbrush held still: its dabs counted on their way to the surface.
int64_t their_dabs = 0;
MyPaintSurfaceDrawDabFunction their_draw_dab = nullptr;
int CountDab(MyPaintSurface* self, float x, float y, float radius, float r, float g, float b, float opaque,
             float hardness, float alpha_eraser, float aspect_ratio, float angle, float lock_alpha, float colorize) {
  ++their_dabs;
  return their_draw_dab(self, x, y, radius, r, g, b, opaque, hardness, alpha_eraser, aspect_ratio, angle, lock_alpha,
                        colorize);
}

void TheirsResting(benchmark::State& state, const char* name) {
  const float width = static_cast<float>(state.range(0));
  TheirSurface s;
  MyPaintBrush* brush = LoadBrush(name, width / 2);
  if (!brush) {
    state.SkipWithError("brush file not found");
    return;
  }
  their_draw_dab = s.surface->draw_dab;
  s.surface->draw_dab = CountDab;
  their_dabs = 0;
  for (auto _ : state) TheirStroke(brush, s.surface, Resting(0.8f));
  s.surface->draw_dab = their_draw_dab;
  mypaint_brush_unref(brush);
  const double spot = 3.14159265 * width * width / 4 / 1e6;
  state.counters["dabs/s"] = benchmark::Counter(static_cast<double>(their_dabs), benchmark::Counter::kIsRate);
  state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(their_dabs) * spot, benchmark::Counter::kIsRate);
  state.counters["dabs"] = static_cast<double>(their_dabs) / static_cast<double>(state.iterations());
}

// deevad/airbrush lays dabs by distance only (no dabs per second): held still it lays none;
// deevad/spray lays about 75 a second.
void TheirsRestingAirbrush(benchmark::State& s) { TheirsResting(s, "deevad/airbrush"); }
void TheirsRestingSpray(benchmark::State& s) { TheirsResting(s, "deevad/spray"); }

}  // namespace

BENCHMARK(OursAirbrush)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TheirsAirbrush)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TheirsSpray)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(OursResting)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(TheirsRestingAirbrush)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(TheirsRestingSpray)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OursRoller)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(OursTube)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(OursGlitter)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(OursOil)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond)->Iterations(1);
