// The oil brush and the palette knife beside libmypaint 1.6 (an independent painting library) on
// one path: two passes of 1000 pen events at 200 Hz over a 4000 x 3000 canvas, x = 200 + 3600u,
// y = 1500 + 750 sin(4 pi u), the second pass 60 px lower. Ours runs through the stroke harness
// under the manual clock; libmypaint paints a fixed tiled surface on one thread.
// 1. Dab deposit at radius 16, 64, 128 (pressure 0.8): our oil head step (pick-up, grain range,
//    span walk, the cells' dab) at its own spacing against mypaint_surface_draw_dab at two dabs per
//    radius. 2. Wet smear at radius 32, 64 over wet paint: our oil with no load and the knife in
//    modes 0 and 1 against the classic wet_knife, blending_knife and smudge brushes. 3. The time of
//    every pen event through StrokeContinue: p50, p99 and max.

#include <benchmark/benchmark.h>
#include <mypaint-brush.h>
#include <mypaint-fixed-tiled-surface.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "libmypaint_anchor.h"
#include "stroke_harness.h"
#include "tools/oil_paint.h"
#include "tools/palette_knife.h"

namespace {

using namespace anchor;

// ---- Ours ----

void OursDabDeposit(benchmark::State& state) {
  const float r = static_cast<float>(state.range(0));
  harness::ScopedCore core;
  ScopedClock clock;
  int64_t steps = 0, cells = 0;
  for (auto _ : state) {
    state.PauseTiming();
    harness::StrokeCanvas canvas(BigCanvas());
    Counting<COilPaintNew> oil;
    oil.FitSize(2 * r, 0.8f);
    state.ResumeTiming();
    for (int32_t pass = 0; pass < 2; ++pass)
      harness::RunStroke(&oil, &canvas, Script(Pass(pass, 0.8f), clock.clock.Milliseconds() + 100), &clock.clock);
    steps += oil.steps;
    cells += oil.cells;
  }
  state.counters["dabs/s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
  state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(cells) / 1e6, benchmark::Counter::kIsRate);
  state.counters["dabs"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
}

template <class Tool>
void OursSmear(benchmark::State& state, int32_t mode) {
  const float r = static_cast<float>(state.range(0));
  harness::ScopedCore core;
  ScopedClock clock;
  for (auto _ : state) {
    state.PauseTiming();
    harness::StrokeCanvas canvas(BigCanvas());
    PaintWetPicture(&canvas);
    Counting<Tool> tool;
    if constexpr (std::is_same_v<Tool, COilPaintNew>) {
      tool.SetProperty(kPaintLoadProperty, 0.0f);
    } else {
      tool.SetProperty(kKnifeModeProperty, static_cast<float>(mode));
    }
    tool.FitSize(2 * r, 0.9f);
    state.ResumeTiming();
    for (int32_t pass = 0; pass < 2; ++pass)
      harness::RunStroke(&tool, &canvas, Script(Pass(pass, 0.0f), clock.clock.Milliseconds() + 100), &clock.clock);
  }
  const double footprint = PathLength() * 2 * r / 1e6;
  state.counters["Mpx/s"] =
      benchmark::Counter(footprint * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void OursSmearOil(benchmark::State& s) { OursSmear<COilPaintNew>(s, 0); }
void OursSmearKnife0(benchmark::State& s) { OursSmear<CPaletteKnifeNew>(s, 0); }
void OursSmearKnife1(benchmark::State& s) { OursSmear<CPaletteKnifeNew>(s, 1); }

// Every pen event of both passes through the tool.
template <class Tool>
void OursEventTimes(benchmark::State& state) {
  const float r = static_cast<float>(state.range(0));
  harness::ScopedCore core;
  ScopedClock clock;
  EventTimes times;
  for (auto _ : state) {
    state.PauseTiming();
    harness::StrokeCanvas canvas(BigCanvas());
    Counting<Tool> tool;
    tool.FitSize(2 * r, 0.9f);
    times.ms.clear();
    times.cpu_ms.clear();
    state.ResumeTiming();
    for (int32_t pass = 0; pass < 2; ++pass) times.Run(&tool, &canvas, Pass(pass, 0.0f), &clock.clock);
  }
  times.Report(state);
}

void OursEventsOil(benchmark::State& s) { OursEventTimes<COilPaintNew>(s); }
void OursEventsKnife(benchmark::State& s) { OursEventTimes<CPaletteKnifeNew>(s); }

// ---- libmypaint ----

// Dab centres along the path's polyline, `spacing` apart.
std::vector<std::pair<float, float>> DabCentres(float spacing) {
  std::vector<std::pair<float, float>> out;
  for (int32_t pass = 0; pass < 2; ++pass) {
    const std::vector<Event> p = Pass(pass, 1.0f);
    float carry = 0.0f;
    for (size_t i = 1; i < p.size(); ++i) {
      const float dx = p[i].x - p[i - 1].x, dy = p[i].y - p[i - 1].y;
      const float len = std::hypot(dx, dy);
      float at = carry;
      for (; at < len; at += spacing) out.push_back({p[i - 1].x + dx * at / len, p[i - 1].y + dy * at / len});
      carry = at - len;
    }
  }
  return out;
}

void TheirsDabDeposit(benchmark::State& state) {
  const float r = static_cast<float>(state.range(0));
  TheirSurface s;
  const auto centres = DabCentres(r / 2);
  int64_t dabs = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < centres.size(); i += 64) {
      mypaint_surface_begin_atomic(s.surface);
      for (size_t k = i; k < std::min(centres.size(), i + 64); ++k)
        mypaint_surface_draw_dab(s.surface, centres[k].first, centres[k].second, r, 0.75f, 0.2f, 0.1f, 1.0f, 0.8f,
                                 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
      MyPaintRectangle roi;
      mypaint_surface_end_atomic(s.surface, &roi);
    }
    dabs += static_cast<int64_t>(centres.size());
  }
  state.counters["dabs/s"] = benchmark::Counter(static_cast<double>(dabs), benchmark::Counter::kIsRate);
  state.counters["Mpx/s"] =
      benchmark::Counter(static_cast<double>(dabs) * 3.14159265 * r * r / 1e6, benchmark::Counter::kIsRate);
  state.counters["dabs"] = static_cast<double>(centres.size());
}

void TheirsSmear(benchmark::State& state, const char* name) {
  const float r = static_cast<float>(state.range(0));
  TheirSurface s;
  s.PaintWetPicture();
  MyPaintBrush* brush = LoadBrush(name, r);
  if (!brush) {
    state.SkipWithError("brush file not found");
    return;
  }
  for (auto _ : state) {
    for (int32_t pass = 0; pass < 2; ++pass) TheirStroke(brush, s.surface, Pass(pass, 0.0f));
  }
  mypaint_brush_unref(brush);
  const double footprint = PathLength() * 2 * r / 1e6;
  state.counters["Mpx/s"] =
      benchmark::Counter(footprint * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void TheirsWetKnife(benchmark::State& s) { TheirsSmear(s, "classic/wet_knife"); }
void TheirsBlendingKnife(benchmark::State& s) { TheirsSmear(s, "classic/blending_knife"); }
void TheirsSmudge(benchmark::State& s) { TheirsSmear(s, "classic/smudge"); }

}  // namespace

BENCHMARK(OursDabDeposit)->Arg(16)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(TheirsDabDeposit)->Arg(16)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(OursSmearOil)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(OursSmearKnife0)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(OursSmearKnife1)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TheirsWetKnife)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TheirsBlendingKnife)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TheirsSmudge)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(OursEventsOil)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(OursEventsKnife)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);
