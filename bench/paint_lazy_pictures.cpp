// The canvas's pictures made tile by tile as they are read, in a 1920 x 1080 window:
// - a new empty five-layer painting made and its first view drawn at zoom 1: 16000 x 16000 beside
//   4000 x 3000, and the anchor of the same run, 4000 x 3000 with its whole picture composed at
//   once as every new painting was before (`mode` 1; 16000 x 16000 so in one iteration). `mode`
//   2 is the view fitted to the window, 3 fitted with the whole picture. Counters: the resident
//   memory after the drawing and what the painting added;
// - a stroke of 48 dabs of radius 32 across the view, each dab's rows composed, shown and drawn,
//   on 16000 x 16000 beside 4000 x 3000.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <unistd.h>

#include "app/project_info.h"
#include "bench_canvas_core.h"
#include "foundation/command_messages.h"
#include "imaging/image.h"
#include "paint/canvas/canvas.h"
#include "paint/compose/renderer.h"
#include "paint/layers/layer.h"
#include "widgets/widget.h"

namespace {

constexpr int32_t kWindowW = 1920, kWindowH = 1080;

// Resident memory of the process in MiB.
double ResidentMiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The window: a parent and the canvas widget filling it, and a frame to draw into.
struct CWindow {
  CWindow() {
    parent.SetSize(kWindowW, kWindowH, 0);
    widget = new CWidget();
    parent.AddChild(widget, 0);
    widget->SetSize(kWindowW, kWindowH, 0);
    core.renderer = &renderer;
    renderer.SetupLights();
    gCCmdTarget::SetCoreTarget(&core);
  }
  CWidget parent;
  CWidget* widget = nullptr;
  CLM3Renderer renderer;
  CBenchCanvasCore core;
  CImage frame{kWindowW, kWindowH};
};

CWindow& Window() {
  static CWindow* window = new CWindow();
  return *window;
}

// A new empty painting of five layers in the window, its first view drawn at zoom 1 or, with
// `fit`, fitted to the window as a new painting of the program is; `whole` composes the whole
// picture as well.
std::unique_ptr<CCanvas> NewPainting(int32_t width, int32_t height, bool whole, bool fit = false) {
  CWindow& w = Window();
  auto canvas = std::make_unique<CCanvas>();
  w.core.canvas = canvas.get();
  canvas->CreateFlatGrain();
  canvas->AttachWidget(w.widget);
  CProjectInfo info(width, height, gCString(), gCString(), nullptr);
  canvas->SetupNewCanvas(&info);
  CLayerManager& layers = canvas->GetLayerManager();
  for (int32_t i = 1; i < 5; ++i) layers.InsertNewLayer(i);
  layers.UpdateGroups();
  if (fit) canvas->AttachWidget(w.widget);
  canvas->HandleMessage(MsgRedrawCanvas, nullptr, 0, 0);
  if (whole) canvas->EnsureWholePicture();
  const CRect all(0, 0, kWindowW, kWindowH);
  CCanvas::DrawWidget(canvas.get(), w.widget, &all, &w.frame, 255);
  return canvas;
}

void BM_NewPainting(benchmark::State& state) {
  const auto width = static_cast<int32_t>(state.range(0));
  const auto height = static_cast<int32_t>(state.range(1));
  const bool whole = state.range(2) & 1;
  const bool fit = state.range(2) & 2;
  Window();
  double resident = 0.0, added = 0.0;
  for (auto _ : state) {
    const double before = ResidentMiB();
    std::unique_ptr<CCanvas> canvas = NewPainting(width, height, whole, fit);
    benchmark::ClobberMemory();
    state.PauseTiming();
    resident = ResidentMiB();
    added = resident - before;
    Window().core.canvas = nullptr;
    canvas.reset();
    state.ResumeTiming();
  }
  state.counters["resident_mib"] = resident;
  state.counters["added_mib"] = added;
}

// 48 dabs of radius 32 across the middle of the window: each marks its disc's rows, is composed and
// shown, and the view draws the dab's screen rectangle.
void BM_Stroke(benchmark::State& state) {
  const auto width = static_cast<int32_t>(state.range(0));
  const auto height = static_cast<int32_t>(state.range(1));
  CWindow& w = Window();
  std::unique_ptr<CCanvas> canvas = NewPainting(width, height, false);
  const int32_t r = 32;
  // The new painting's view shows its top-left corner: the stroke crosses the middle of the window.
  const CPoint centre(kWindowW / 2, kWindowH / 2);
  const CPointF screen = canvas->CanvasToView(CPointF(static_cast<float>(centre.x), static_cast<float>(centre.y)));
  for (auto _ : state) {
    for (int32_t i = 0; i < 48; ++i) {
      const int32_t cx = centre.x - 400 + i * 17, cy = centre.y + (i % 7) * 5;
      canvas->ClearDirtyRows();
      for (int32_t dy = -r; dy <= r; ++dy) {
        int32_t half = 0;
        while ((half + 1) * (half + 1) <= r * r - dy * dy) ++half;
        canvas->WidenDirtyRow(cy + dy, cx - half, cx + half);
      }
      canvas->WidenDirtyRange(cx - r, cx + r);
      canvas->InvalidateLayerRect(CRect(cx - r, cy - r, cx + r, cy + r), 0);
      canvas->ClearDirtyRows();
      const int32_t sx = static_cast<int32_t>(screen.x) + (cx - centre.x), sy = static_cast<int32_t>(screen.y) + (cy - centre.y);
      const CRect dab(std::max(sx - r - 2, 0), std::max(sy - r - 2, 0), std::min(sx + r + 3, kWindowW), std::min(sy + r + 3, kWindowH));
      CCanvas::DrawWidget(canvas.get(), w.widget, &dab, &w.frame, 255);
    }
    benchmark::ClobberMemory();
  }
  state.counters["resident_mib"] = ResidentMiB();
  w.core.canvas = nullptr;
}

}  // namespace

BENCHMARK(BM_NewPainting)
    ->ArgNames({"w", "h", "mode"})
    ->Args({16000, 16000, 0})
    ->Args({4000, 3000, 0})
    ->Args({4000, 3000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// One iteration each: the whole 16000 x 16000 picture at zoom 1, and fitted to the window (the
// view then shows, and its box filter reads, every pixel).
BENCHMARK(BM_NewPainting)
    ->ArgNames({"w", "h", "mode"})
    ->Args({16000, 16000, 1})
    ->Args({16000, 16000, 2})
    ->Args({4000, 3000, 2})
    ->Args({4000, 3000, 3})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Stroke)->ArgNames({"w", "h"})->Args({16000, 16000})->Args({4000, 3000})->Unit(benchmark::kMillisecond)->UseRealTime();
