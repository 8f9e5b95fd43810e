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
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <time.h>

#include "host/services.h"
#include "stroke_harness.h"
#include "tools/oil_paint.h"
#include "tools/palette_knife.h"

extern "C" void omp_set_num_threads(int);

namespace {

constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;
constexpr int32_t kEvents = 1000;
constexpr uint32_t kEventMs = 5;  // 200 Hz

struct Event {
  float x, y, pressure;
  uint32_t t_ms;
};

// One pass of the path; the second is 60 px lower.
std::vector<Event> Pass(int32_t pass, float held_pressure) {
  std::vector<Event> out;
  for (int32_t i = 0; i < kEvents; ++i) {
    const float u = static_cast<float>(i) / (kEvents - 1);
    Event e;
    e.x = 200.0f + 3600.0f * u;
    e.y = 1500.0f + 750.0f * std::sin(4.0f * 3.14159265f * u) + 60.0f * static_cast<float>(pass);
    e.pressure = held_pressure > 0.0f ? held_pressure : 0.5f + 0.4f * std::sin(static_cast<float>(i) / 40.0f);
    e.t_ms = static_cast<uint32_t>(i) * kEventMs;
    out.push_back(e);
  }
  return out;
}

double PathLength() {
  double len = 0;
  for (int32_t pass = 0; pass < 2; ++pass) {
    const std::vector<Event> p = Pass(pass, 1.0f);
    for (size_t i = 1; i < p.size(); ++i) len += std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
  }
  return len;
}

harness::StrokeScript Script(const std::vector<Event>& events, uint32_t start) {
  harness::StrokeScript script;
  for (const Event& e : events) {
    harness::ScriptSample s;
    s.t_ms = start + e.t_ms;
    s.pen.Set(e.x, e.y, e.pressure, 1.0f, 0.0f, 1);
    script.push_back(s);
  }
  return script;
}

// The manual clock as the host's for the life of a benchmark run.
struct ScopedClock {
  ScopedClock() {
    host::Services services = host::GetServices();
    services.clock = &clock;
    host::InstallServices(services);
    clock.SetMs(1000);
  }
  ~ScopedClock() { host::InstallServices(host::DefaultServices()); }
  host::ManualClock clock;
};

harness::CanvasOptions BigCanvas() {
  harness::CanvasOptions options;
  options.width = kWidth;
  options.height = kHeight;
  options.grain_seed = 11;
  options.grain_side = 256;
  return options;
}

// Counts the head steps and the cells their dabs reach.
template <class Tool>
class Counting : public Tool {
 public:
  gResult LayDabs(CStrokeSurface* surface, CRect* rect) override {
    ++steps;
    return Tool::LayDabs(surface, rect);
  }
  // The walk hands every cell over in runs.
  gResult ApplyDabRun(const CDabRun& run) override {
    cells += run.count;
    return Tool::ApplyDabRun(run);
  }
  // The size control for a head `size` wide at `pressure`, once the head has grown.
  void FitSize(float size, float pressure) {
    this->head_travel_ = 10000.0f;
    float lo = 0.01f, hi = 10.0f;
    for (int i = 0; i < 60; ++i) {
      const float mid = (lo + hi) / 2;
      this->SetSize(mid);
      (this->GetHeadSize(pressure) < size ? lo : hi) = mid;
    }
    this->SetSize((lo + hi) / 2);
    this->head_travel_ = 0.0f;
  }
  int64_t steps = 0;
  int64_t cells = 0;
};

// Wet paint over the path's band, in broad diagonal stripes of four colours.
uint32_t PictureColour(int32_t x, int32_t y) {
  static const uint32_t colours[4] = {0xFFC03020, 0xFF2060C0, 0xFFE0C040, 0xFF30A050};
  return colours[((x + y) / 90) & 3];
}

void PaintWetPicture(harness::StrokeCanvas* canvas) {
  CPaintCellNav nav(canvas->layer->GetCellMap(), nullptr);
  for (int32_t y = 650; y < 2420; ++y) {
    nav.BeginRow(y);
    for (int32_t x = 0; x < 120; ++x) nav.Skip();
    for (int32_t x = 120; x < 3880; ++x) nav.Write(CPaintCell{PictureColour(x, y), 200, 65535, 250, 0}, true);
  }
}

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

// Every pen event of both passes through the tool, timed on the steady clock.
template <class Tool>
void OursEventTimes(benchmark::State& state) {
  const float r = static_cast<float>(state.range(0));
  harness::ScopedCore core;
  ScopedClock clock;
  std::vector<double> ms, cpu_ms;
  // The thread's own processor time beside the steady clock: on a loaded machine the steady
  // clock's tail holds the time slices other processes took.
  auto cpu_now = [] {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
  };
  for (auto _ : state) {
    state.PauseTiming();
    harness::StrokeCanvas canvas(BigCanvas());
    Counting<Tool> tool;
    tool.FitSize(2 * r, 0.9f);
    ms.clear();
    cpu_ms.clear();
    state.ResumeTiming();
    for (int32_t pass = 0; pass < 2; ++pass) {
      const std::vector<Event> events = Pass(pass, 0.0f);
      const uint32_t start = clock.clock.Milliseconds() + 100;
      for (size_t i = 0; i < events.size(); ++i) {
        CPenSample pen;
        pen.Set(events[i].x, events[i].y, events[i].pressure, 1.0f, 0.0f, 1);
        clock.clock.SetMs(start + events[i].t_ms);
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = cpu_now();
        if (i == 0) {
          tool.StrokeBegin(canvas.surface.get(), pen);
        } else if (i + 1 < events.size()) {
          tool.StrokeContinue(canvas.surface.get(), pen, 1);
        } else {
          tool.StrokeEnd(canvas.surface.get(), pen);
        }
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        cpu_ms.push_back(cpu_now() - c0);
      }
    }
  }
  std::sort(ms.begin(), ms.end());
  std::sort(cpu_ms.begin(), cpu_ms.end());
  state.counters["p50_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
  state.counters["max_ms"] = ms.back();
  state.counters["cpu_p99_ms"] = cpu_ms[cpu_ms.size() * 99 / 100];
  state.counters["cpu_max_ms"] = cpu_ms.back();
}

void OursEventsOil(benchmark::State& s) { OursEventTimes<COilPaintNew>(s); }
void OursEventsKnife(benchmark::State& s) { OursEventTimes<CPaletteKnifeNew>(s); }

// ---- libmypaint ----

struct TheirSurface {
  TheirSurface() {
    omp_set_num_threads(1);
    fixed = mypaint_fixed_tiled_surface_new(kWidth, kHeight);
    surface = mypaint_fixed_tiled_surface_interface(fixed);
  }
  ~TheirSurface() { mypaint_surface_unref(surface); }
  MyPaintFixedTiledSurface* fixed = nullptr;
  MyPaintSurface* surface = nullptr;
};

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

std::string ReadBrush(const char* name) {
  std::ifstream in(std::string(LM_MYPAINT_BRUSHES) + "/classic/" + name + ".myb");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void TheirsSmear(benchmark::State& state, const char* name) {
  const float r = static_cast<float>(state.range(0));
  TheirSurface s;
  // The same wet picture, laid as hard square-ish dabs on a grid before the strokes.
  for (int32_t y = 650; y < 2420; y += 12) {
    mypaint_surface_begin_atomic(s.surface);
    for (int32_t x = 120; x < 3880; x += 12) {
      const uint32_t c = PictureColour(x, y);
      mypaint_surface_draw_dab(s.surface, static_cast<float>(x), static_cast<float>(y), 9.0f,
                               static_cast<float>((c >> 16) & 255) / 255.0f, static_cast<float>((c >> 8) & 255) / 255.0f,
                               static_cast<float>(c & 255) / 255.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    }
    MyPaintRectangle roi;
    mypaint_surface_end_atomic(s.surface, &roi);
  }
  MyPaintBrush* brush = mypaint_brush_new();
  const std::string json = ReadBrush(name);
  if (json.empty() || !mypaint_brush_from_string(brush, json.c_str())) {
    state.SkipWithError("brush file not found");
    mypaint_brush_unref(brush);
    return;
  }
  mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC, std::log(r));
  for (auto _ : state) {
    for (int32_t pass = 0; pass < 2; ++pass) {
      const std::vector<Event> events = Pass(pass, 0.0f);
      mypaint_brush_reset(brush);
      mypaint_brush_new_stroke(brush);
      mypaint_brush_stroke_to(brush, s.surface, events[0].x, events[0].y, 0.0f, 0.0f, 0.0f, 1.0);
      for (const Event& e : events) {
        mypaint_surface_begin_atomic(s.surface);
        mypaint_brush_stroke_to(brush, s.surface, e.x, e.y, e.pressure, 0.0f, 0.0f, kEventMs / 1000.0);
        MyPaintRectangle roi;
        mypaint_surface_end_atomic(s.surface, &roi);
      }
    }
  }
  mypaint_brush_unref(brush);
  const double footprint = PathLength() * 2 * r / 1e6;
  state.counters["Mpx/s"] =
      benchmark::Counter(footprint * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void TheirsWetKnife(benchmark::State& s) { TheirsSmear(s, "wet_knife"); }
void TheirsBlendingKnife(benchmark::State& s) { TheirsSmear(s, "blending_knife"); }
void TheirsSmudge(benchmark::State& s) { TheirsSmear(s, "smudge"); }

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
