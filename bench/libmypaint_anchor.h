#pragma once
// What the tool benchmarks beside libmypaint 1.6 (an independent painting library) share: one path
// of two passes of 1000 pen events at 200 Hz over a 4000 x 3000 canvas, x = 200 + 3600u,
// y = 1500 + 750 sin(4 pi u), the second pass 60 px lower, pressure 0.5 + 0.4 sin(i / 40) unless
// held; our tools run it through the stroke harness under the manual clock, libmypaint's brushes
// (from mypaint-brushes) on a fixed tiled surface on one thread. Footprint rates are the path's
// length times the head width per second; event times are each pen event through the tool.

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

extern "C" void omp_set_num_threads(int);

namespace anchor {

constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;
constexpr int32_t kEvents = 1000;
constexpr uint32_t kEventMs = 5;  // 200 Hz

struct Event {
  float x, y, pressure;
  uint32_t t_ms;
  // Altitude as a fraction of a right angle (1 upright) and azimuth as a fraction of a turn.
  float tilt = 1.0f;
  float angle = 0.0f;
};

// One pass of the path; the second is 60 px lower. A held pressure above 0 replaces the wave.
inline std::vector<Event> Pass(int32_t pass, float held_pressure) {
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

// The pen held at the canvas's centre for 1 s.
inline std::vector<Event> Resting(float pressure) {
  std::vector<Event> out;
  for (int32_t i = 0; i < 200; ++i) out.push_back(Event{2000.0f, 1500.0f, pressure, static_cast<uint32_t>(i) * kEventMs});
  return out;
}

inline double PathLength() {
  double len = 0;
  for (int32_t pass = 0; pass < 2; ++pass) {
    const std::vector<Event> p = Pass(pass, 1.0f);
    for (size_t i = 1; i < p.size(); ++i) len += std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
  }
  return len;
}

inline harness::StrokeScript Script(const std::vector<Event>& events, uint32_t start) {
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

inline harness::CanvasOptions BigCanvas() {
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
inline uint32_t PictureColour(int32_t x, int32_t y) {
  static const uint32_t colours[4] = {0xFFC03020, 0xFF2060C0, 0xFFE0C040, 0xFF30A050};
  return colours[((x + y) / 90) & 3];
}

inline void PaintWetPicture(harness::StrokeCanvas* canvas) {
  CPaintCellNav nav(canvas->layer->GetCellMap(), nullptr);
  for (int32_t y = 650; y < 2420; ++y) {
    nav.BeginRow(y);
    for (int32_t x = 0; x < 120; ++x) nav.Skip();
    for (int32_t x = 120; x < 3880; ++x) nav.Write(CPaintCell{PictureColour(x, y), 200, 65535, 250, 0}, true);
  }
}

// Every pen event of `events` through the tool, timed on the steady clock and on the thread's
// processor clock (on a loaded machine the steady clock's tail holds other processes' slices).
struct EventTimes {
  std::vector<double> ms, cpu_ms;

  static double ThreadCpuMs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
  }

  // One event's call, timed.
  template <class Call>
  void Time(Call call) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = ThreadCpuMs();
    call();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    cpu_ms.push_back(ThreadCpuMs() - c0);
  }

  template <class Tool>
  void Run(Tool* tool, harness::StrokeCanvas* canvas, const std::vector<Event>& events, host::ManualClock* clock) {
    const uint32_t start = clock->Milliseconds() + 100;
    for (size_t i = 0; i < events.size(); ++i) {
      CPenSample pen;
      pen.Set(events[i].x, events[i].y, events[i].pressure, events[i].tilt, events[i].angle, 1);
      clock->SetMs(start + events[i].t_ms);
      Time([&] {
        if (i == 0) {
          tool->StrokeBegin(canvas->surface.get(), pen);
        } else if (i + 1 < events.size()) {
          tool->StrokeContinue(canvas->surface.get(), pen, 1);
        } else {
          tool->StrokeEnd(canvas->surface.get(), pen);
        }
      });
    }
  }

  void Report(benchmark::State& state) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    std::sort(cpu_ms.begin(), cpu_ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
    state.counters["max_ms"] = ms.back();
    state.counters["cpu_p99_ms"] = cpu_ms[cpu_ms.size() * 99 / 100];
    state.counters["cpu_max_ms"] = cpu_ms.back();
  }
};

// Our tool over both passes, made by `setup(tool, width)` (which sizes it), on a fresh canvas per
// iteration (wet paint first when asked): Mpx/s of footprint and the event times.
template <class Tool, class Setup>
void OursFootprint(benchmark::State& state, Setup setup, bool wet_picture) {
  const float width = static_cast<float>(state.range(0));
  harness::ScopedCore core;
  ScopedClock clock;
  EventTimes times;
  for (auto _ : state) {
    state.PauseTiming();
    harness::StrokeCanvas canvas(BigCanvas());
    if (wet_picture) PaintWetPicture(&canvas);
    Counting<Tool> tool;
    setup(tool, width);
    times.ms.clear();
    times.cpu_ms.clear();
    state.ResumeTiming();
    for (int32_t pass = 0; pass < 2; ++pass) times.Run(&tool, &canvas, Pass(pass, 0.0f), &clock.clock);
  }
  state.counters["Mpx/s"] =
      benchmark::Counter(PathLength() * width / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  times.Report(state);
}

// ---- libmypaint ----

struct TheirSurface {
  TheirSurface() {
    omp_set_num_threads(1);
    fixed = mypaint_fixed_tiled_surface_new(kWidth, kHeight);
    surface = mypaint_fixed_tiled_surface_interface(fixed);
  }
  ~TheirSurface() { mypaint_surface_unref(surface); }
  // The same wet picture, laid as hard dabs on a grid.
  void PaintWetPicture() {
    for (int32_t y = 650; y < 2420; y += 12) {
      mypaint_surface_begin_atomic(surface);
      for (int32_t x = 120; x < 3880; x += 12) {
        const uint32_t c = PictureColour(x, y);
        mypaint_surface_draw_dab(surface, static_cast<float>(x), static_cast<float>(y), 9.0f,
                                 static_cast<float>((c >> 16) & 255) / 255.0f, static_cast<float>((c >> 8) & 255) / 255.0f,
                                 static_cast<float>(c & 255) / 255.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
      }
      MyPaintRectangle roi;
      mypaint_surface_end_atomic(surface, &roi);
    }
  }
  MyPaintFixedTiledSurface* fixed = nullptr;
  MyPaintSurface* surface = nullptr;
};

// A brush file of mypaint-brushes ("classic/pencil"), its radius_logarithmic ln(radius); null when
// the file cannot be read.
inline MyPaintBrush* LoadBrush(const char* name, float radius) {
  std::ifstream in(std::string(LM_MYPAINT_BRUSHES) + "/" + name + ".myb");
  std::stringstream text;
  text << in.rdbuf();
  const std::string json = text.str();
  MyPaintBrush* brush = mypaint_brush_new();
  if (json.empty() || !mypaint_brush_from_string(brush, json.c_str())) {
    mypaint_brush_unref(brush);
    return nullptr;
  }
  mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC, std::log(radius));
  return brush;
}

// One stroke of `events` with the brush, each event `kEventMs` after the one before unless the
// events' times say otherwise; tilt goes over as libmypaint's (x, y) tilt, the lean toward the
// azimuth. `times` (when given) keeps every event's time through the brush.
inline void TheirStroke(MyPaintBrush* brush, MyPaintSurface* surface, const std::vector<Event>& events,
                        EventTimes* times = nullptr) {
  mypaint_brush_reset(brush);
  mypaint_brush_new_stroke(brush);
  mypaint_brush_stroke_to(brush, surface, events[0].x, events[0].y, 0.0f, 0.0f, 0.0f, 1.0);
  for (size_t i = 0; i < events.size(); ++i) {
    const Event& e = events[i];
    const uint32_t dt = i > 0 && e.t_ms > events[i - 1].t_ms ? e.t_ms - events[i - 1].t_ms : kEventMs;
    // An upright pen passes (0, 0), not a signed zero that would turn libmypaint's tilt angle.
    const float lean = 1.0f - e.tilt;
    const float turn = e.angle * 6.28318531f;
    const float xtilt = lean > 0.0f ? lean * std::sin(turn) : 0.0f;
    const float ytilt = lean > 0.0f ? -lean * std::cos(turn) : 0.0f;
    auto event = [&] {
      mypaint_surface_begin_atomic(surface);
      mypaint_brush_stroke_to(brush, surface, e.x, e.y, e.pressure, xtilt, ytilt, dt / 1000.0);
      MyPaintRectangle roi;
      mypaint_surface_end_atomic(surface, &roi);
    };
    if (times) {
      times->Time(event);
    } else {
      event();
    }
  }
}

// The brush over both passes at radius width / 2: Mpx/s of footprint.
inline void TheirsFootprint(benchmark::State& state, const char* name, bool wet_picture) {
  const float width = static_cast<float>(state.range(0));
  TheirSurface s;
  if (wet_picture) s.PaintWetPicture();
  MyPaintBrush* brush = LoadBrush(name, width / 2);
  if (!brush) {
    state.SkipWithError("brush file not found");
    return;
  }
  for (auto _ : state) {
    for (int32_t pass = 0; pass < 2; ++pass) TheirStroke(brush, s.surface, Pass(pass, 0.0f));
  }
  mypaint_brush_unref(brush);
  state.counters["Mpx/s"] =
      benchmark::Counter(PathLength() * width / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace anchor
