// The oil brush and the palette knife beside libmypaint 1.6's classic brush and wet knife on a
// recorded stroke: 30 s of a hand's movement, 3000 pen events at 100 Hz with varied speed (about
// 40 px an event), pressure and tilt (bench/data/recorded_stroke.txt, made once by
// bench/make_recorded_stroke.py), over a 4000 x 3000 canvas. The brushes paint the bare canvas, the
// knives smear the wet picture of libmypaint_anchor.h, each at radius 16 and 48: ours sized with
// FitSize to 2 r at the stroke's median pressure (over the stroke's pressures the oil's head stays
// within a fifth of it), theirs with radius_logarithmic ln r and its pressure input taken off (the
// classic brush's curve would span 0.16 r to 8.4 r), so both cover about the same cells. The CPU
// column is the processor time of one stroke; every row also gives each event's time through the
// tool (p50, p99, max on the steady clock, the p99 and max on the thread's processor clock); ours
// name the hash of the cells they leave, which a faster build must leave the same.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "libmypaint_anchor.h"
#include "stroke_harness.h"
#include "tools/oil_paint.h"
#include "tools/palette_knife.h"

namespace {

using namespace anchor;

// The recorded events, empty when the file cannot be read or parsed.
const std::vector<Event>& Recorded() {
  static const std::vector<Event> events = [] {
    std::ifstream in(std::string(LM_BENCH_DATA) + "/recorded_stroke.txt");
    std::stringstream text;
    text << in.rdbuf();
    harness::StrokeScript script;
    std::vector<Event> out;
    if (!harness::ParseScript(text.str(), &script)) return out;
    for (const harness::ScriptSample& s : script) {
      Event e{s.pen.x, s.pen.y, s.pen.pressure, s.t_ms};
      e.tilt = s.pen.tilt;
      e.angle = s.pen.angle;
      out.push_back(e);
    }
    return out;
  }();
  return events;
}

float MedianPressure(const std::vector<Event>& events) {
  std::vector<float> p;
  for (const Event& e : events) p.push_back(e.pressure);
  std::nth_element(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(p.size() / 2), p.end());
  return p[p.size() / 2];
}

template <class Tool>
void Ours(benchmark::State& state, bool wet_picture) {
  const std::vector<Event>& events = Recorded();
  if (events.empty()) {
    state.SkipWithError("recorded stroke not found");
    return;
  }
  const float r = static_cast<float>(state.range(0));
  harness::ScopedCore core;
  ScopedClock clock;
  EventTimes times;
  int64_t steps = 0;
  uint64_t hash = 0;
  for (auto _ : state) {
    state.PauseTiming();
    harness::StrokeCanvas canvas(BigCanvas());
    if (wet_picture) PaintWetPicture(&canvas);
    Counting<Tool> tool;
    tool.FitSize(2 * r, MedianPressure(events));
    times.ms.clear();
    times.cpu_ms.clear();
    state.ResumeTiming();
    times.Run(&tool, &canvas, events, &clock.clock);
    state.PauseTiming();
    steps = tool.steps;
    hash = harness::HashPlanes(canvas.layer->GetCellMap());
    state.ResumeTiming();
  }
  times.Report(state);
  state.counters["steps"] = static_cast<double>(steps);
  char label[32];
  std::snprintf(label, sizeof label, "cells %016llx", static_cast<unsigned long long>(hash));
  state.SetLabel(label);
}

void Theirs(benchmark::State& state, const char* name, bool wet_picture) {
  const std::vector<Event>& events = Recorded();
  if (events.empty()) {
    state.SkipWithError("recorded stroke not found");
    return;
  }
  TheirSurface s;
  if (wet_picture) s.PaintWetPicture();
  MyPaintBrush* brush = LoadBrush(name, static_cast<float>(state.range(0)));
  if (!brush) {
    state.SkipWithError("brush file not found");
    return;
  }
  mypaint_brush_set_mapping_n(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC, MYPAINT_BRUSH_INPUT_PRESSURE, 0);
  EventTimes times;
  for (auto _ : state) {
    times.ms.clear();
    times.cpu_ms.clear();
    TheirStroke(brush, s.surface, events, &times);
  }
  mypaint_brush_unref(brush);
  times.Report(state);
}

void OursOil(benchmark::State& s) { Ours<COilPaintNew>(s, false); }
void TheirsBrush(benchmark::State& s) { Theirs(s, "classic/brush", false); }
void OursKnife(benchmark::State& s) { Ours<CPaletteKnifeNew>(s, true); }
void TheirsWetKnife(benchmark::State& s) { Theirs(s, "classic/wet_knife", true); }

}  // namespace

BENCHMARK(OursOil)->Arg(16)->Arg(48)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(TheirsBrush)->Arg(16)->Arg(48)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OursKnife)->Arg(16)->Arg(48)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(TheirsWetKnife)->Arg(16)->Arg(48)->Unit(benchmark::kMillisecond)->Iterations(3);
