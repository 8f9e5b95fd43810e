// The latency of a stroke on a large painting: a 4000 x 3000 canvas of five painted layers in a
// 1280 x 800 main window on the headless host, the application's core with its undo journal, and
// the oil brush, fed by the canvas's own stroke loop with mouse samples as from a 200 Hz pen (the
// manual clock moves on 5 ms per sample). For every sample: the time from its arrival to the
// updated screen image (the dabs, the undo marks, the dirty rows composed, the canvas drawn where
// it was invalidated, the present), as p50, p99 and max counters in milliseconds, at head radius
// 16 and 64.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "app/backbone.h"
#include "app/project_info.h"
#include "foundation/command_messages.h"
#include "host/clock.h"
#include "host/headless/headless_window_system.h"
#include "host/keys.h"
#include "host/message_queue.h"
#include "host/messages.h"
#include "host/services.h"
#include "paint/canvas/canvas.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_manager.h"
#include "paint/cells/paint_cell_nav.h"
#include "platform/app_win.h"
#include "platform/win_window.h"
#include "tools/oil_paint.h"
#include "widgets/backdrop.h"
#include "widgets/widget.h"

namespace {

using Clock = std::chrono::steady_clock;

// The oil brush, timing each sample it is handed; the manual clock moves on as the pen's would.
class TimedOil : public COilPaintNew {
 public:
  gResult StrokeBegin(CStrokeSurface* surface, const CPenSample& sample) override {
    return Timed([&] { return COilPaintNew::StrokeBegin(surface, sample); });
  }
  gResult StrokeContinue(CStrokeSurface* surface, const CPenSample& sample, int32_t paced) override {
    return Timed([&] { return COilPaintNew::StrokeContinue(surface, sample, paced); });
  }
  gResult StrokeEnd(CStrokeSurface* surface, const CPenSample& sample) override {
    return Timed([&] { return COilPaintNew::StrokeEnd(surface, sample); });
  }
  // The size control that gives a head of `radius` at `pressure` once the brush is under way.
  void SizeForRadius(float radius, float pressure) {
    const float travel = head_travel_;
    head_travel_ = 1000.0f;
    float lo = 0.01f, hi = 10.0f;
    for (int32_t i = 0; i < 40; ++i) {
      size_ = (lo + hi) / 2;
      (GetHeadSize(pressure) / 2 < radius ? lo : hi) = size_;
    }
    head_travel_ = travel;
    SetSize((lo + hi) / 2);
  }

  host::ManualClock* clock = nullptr;
  std::vector<double> latencies_ms;

 private:
  template <class Call>
  gResult Timed(Call call) {
    clock->AdvanceMs(5);
    const Clock::time_point start = Clock::now();
    const gResult result = call();
    latencies_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    return result;
  }
};

// Every layer carries paint over the band the stroke crosses, each in a colour of its own.
void PaintLayers(CCanvas* canvas) {
  CLayerManager& layers = canvas->GetLayerManager();
  layers.SetLayerSize(canvas->GetWidth(), canvas->GetHeight());
  while (layers.GetCount() < 5) layers.AddLayerAt(1, 0, layers.GetCount());
  for (int32_t i = 0; i < layers.GetCount(); ++i) {
    auto* layer = dynamic_cast<CLayer*>(canvas->GetLayer(i));
    if (!layer) continue;
    CPaintCellNav nav(layer->GetCellMap(), nullptr);
    CPaintCell cell;
    cell.colour = 0x80000000u | (0x203040u * static_cast<uint32_t>(i + 1) & 0xFFFFFF);
    cell.thickness = static_cast<uint16_t>(200 + 100 * i);
    cell.attr1 = 40;
    for (int32_t y = 1200; y < 1800; ++y) {
      nav.BeginRow(y);
      for (int32_t x = 0; x < nav.GetWidth(); ++x) nav.Write(cell, true);
    }
  }
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const size_t index = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5));
  return values[index];
}

void StrokeLatency(benchmark::State& state) {
  host::ManualClock clock;
  host::Services services = host::GetServices();
  services.clock = &clock;
  host::InstallServices(services);
  host::HeadlessWindowSystem& windows = host::GetHeadlessWindowSystem();
  windows.Reset();
  {
    CApp app;
    auto* backdrop = new CBackdrop;
    auto* widget = new CWidget();
    widget->SetId(CCanvas::kCanvasWidgetId);
    backdrop->AddChild(widget, 0);
    widget->SetSize(1280, 800, 0);
    if (app.CreateMainWindowSized(backdrop, -1, 1280, 800, "bench", 1) != kResultSuccess) {
      state.SkipWithError("no main window");
      return;
    }
    app.Activate();
    auto* window = dynamic_cast<CWinWindow*>(app.GetMainWindow());
    gCCmdTarget::SetBackdropTarget(backdrop);
    CGSBBackbone core;
    gCCmdTarget::SetCoreTarget(&core);
    core.HandleMessage(MsgCoreStart, nullptr, 0, 1);
    CProjectInfo info(4000, 3000, gCString(u"bench"), gCString(), nullptr);
    if (core.HandleMessage(MsgNewCanvas, nullptr, PointerToMessageData(&info), 1) != kResultSuccess || !core.GetCanvas()) {
      state.SkipWithError("no canvas");
      return;
    }
    CCanvas* canvas = core.GetCanvas();
    PaintLayers(canvas);
    core.HandleMessage(MsgRedrawCanvas, nullptr, 0, 1);
    TimedOil oil;
    oil.clock = &clock;
    oil.ResetSettings();
    // A mouse stroke of the oil brush presses with 0.75 (its response to the default 0.5).
    oil.SizeForRadius(static_cast<float>(state.range(0)), 0.75f);
    core.SetCurrentTool(&oil);
    canvas->HandleMessage(MsgSelectTool, nullptr, 0, 1);

    // Along a sine across the window, 6 pixels a sample.
    constexpr int32_t kSamples = 180;
    std::vector<double> all;
    int64_t samples = 0;
    for (auto _ : state) {
      state.PauseTiming();
      oil.latencies_ms.clear();
      host::NativeWindow* native = window->GetNative();
      const uint32_t t0 = clock.Milliseconds();
      const auto at = [](int32_t i) {
        return host::Point{100 + 6 * i, 400 + static_cast<int32_t>(std::lround(120.0 * std::sin(i / 18.0)))};
      };
      windows.QueueButton(native, host::kVkLButton, true, at(0));
      for (int32_t i = 1; i < kSamples; ++i) {
        windows.QueueWaitUntil(t0 + 5 * static_cast<uint32_t>(i));
        windows.QueueMouseMove(native, at(i));
      }
      windows.QueueWaitUntil(t0 + 5 * kSamples);
      windows.QueueButton(native, host::kVkLButton, false, at(kSamples - 1));
      windows.Pump();
      CPoint press(at(0).x, at(0).y);
      intptr_t taken = 0;
      state.ResumeTiming();
      CCanvas::OnPointerDown(canvas, widget, &taken, &press);
      state.PauseTiming();
      while (windows.HasScript()) {
        clock.AdvanceMs(5);
        windows.Pump();
      }
      host::Message message;
      while (host::GetMessageQueue().Peek(message, nullptr, 0, 0, true)) {
      }
      all.insert(all.end(), oil.latencies_ms.begin(), oil.latencies_ms.end());
      samples += static_cast<int64_t>(oil.latencies_ms.size());
      state.ResumeTiming();
    }
    state.counters["p50_ms"] = Percentile(all, 0.50);
    state.counters["p99_ms"] = Percentile(all, 0.99);
    state.counters["max_ms"] = all.empty() ? 0.0 : *std::max_element(all.begin(), all.end());
    state.counters["samples"] = static_cast<double>(samples);
    canvas->HandleMessage(MsgDropTool, nullptr, 0, 1);
    core.SetCurrentTool(nullptr);
    gCCmdTarget::SetCoreTarget(nullptr);
    gCCmdTarget::SetBackdropTarget(nullptr);
    if (CWindowBase* main = app.GetMainWindow()) main->Destroy();
    host::Message message;
    while (host::GetMessageQueue().Peek(message, nullptr, 0, 0, true)) {
      if (message.id != host::kWmQuit) host::MessageQueue::Dispatch(message);
    }
  }
  windows.Reset();
  host::InstallServices(host::DefaultServices());
}

}  // namespace

BENCHMARK(StrokeLatency)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(3);
