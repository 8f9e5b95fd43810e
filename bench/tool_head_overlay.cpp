// One hover step of the tool head over a 1920 x 1080 view of a painted 4000 x 3000 canvas: the
// pose (which marks the old and the new head for redraw) and the head drawn into the displayed
// picture over the marked region, for the ring, the flat brush, the spray ellipse at tilt 0.5
// and the roller's rectangle, at half sizes 16, 64 and 240 view pixels. Anchor in the same run:
// the canvas drawing the same rectangles without the head (CCanvas::DrawWidget). Counters:
// "overlay_x" the head's drawing over the anchor's, "step_ms" a whole step (pose, canvas and head).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "app/project_info.h"
#include "foundation/math_tables.h"
#include "imaging/image.h"
#include "paint/canvas/canvas.h"
#include "paint/compose/renderer.h"
#include "stroke_harness.h"
#include "tools/cursor_manager.h"
#include "widgets/backdrop.h"
#include "widgets/region.h"
#include "widgets/widget.h"

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080;

// The canvas widget: keeps the rectangles the pose marks.
class MarkWidget : public CWidget {
 public:
  void InvalidateInFrame(const CRect& rect, int32_t refresh) override {
    marks.push_back(rect);
    CWidget::InvalidateInFrame(rect, refresh);
  }
  std::vector<CRect> marks;
};

// A tool of the id with a fixed head size and tap aspect.
class FixedTool : public harness::RecordingTool {
 public:
  FixedTool(int32_t id, float head, float aspect) : RecordingTool(id), aspect_(aspect) { min_size = max_size = head; }
  float GetTapAspect() const override { return aspect_; }
  void SetSample(const CPenSample& sample) { b_.sample.Assign(sample); }

 private:
  float aspect_;
};

// The canvas's view for the head: the canvas's own mapping at zoom 1, with a light.
class LitView : public CCanvasView {
 public:
  LitView(CCanvas* canvas, CWidget* widget) : canvas_(canvas), widget_(widget) {}
  float Zoom() const override { return 1.0f; }
  float Turns() const override { return 0.0f; }
  int32_t FlipsH() const override { return 0; }
  int32_t FlipsV() const override { return 0; }
  CPointF CanvasToWindow(CPointF p) const override { return canvas_->CanvasToWindow(p); }
  CPointF WindowToCanvas(CPointF p) const override { return canvas_->WindowToCanvas(p); }
  int32_t LightCount() const override { return 1; }
  const CLightRecord* Light(int32_t) const override { return &light_; }
  int32_t ReliefLit() const override { return 1; }
  CWidget* ViewWidget() const override { return widget_; }
  CCanvasTool* PointerTool() const override { return tool; }
  int32_t IsViewDragging() const override { return 0; }
  CCanvasTool* tool = nullptr;

 private:
  CCanvas* canvas_;
  CWidget* widget_;
  CLightRecord light_;
};

struct Fixture {
  Fixture() {
    BuildSinCosTable();
    parent.SetSize(kWidth, kHeight, 0);
    widget = new MarkWidget();
    parent.AddChild(widget, 0);
    widget->SetSize(kWidth, kHeight, 0);
    CProjectInfo info(4000, 3000, gCString(), gCString(), 0);
    canvas.SetPreviewKind(1);
    canvas.SetupNewCanvas(&info);
    canvas.AttachWidget(widget);
    canvas.SetZoom(1.0f);
    std::mt19937 rng(3);
    uint8_t* first = nullptr;
    CImage* picture = canvas.GetPicture();
    picture->LockAll(&first);
    uint32_t* p = reinterpret_cast<uint32_t*>(first);
    const int64_t n = static_cast<int64_t>(picture->GetPixelStride()) * picture->GetHeight();
    uint32_t c = 0;
    for (int64_t i = 0; i < n; ++i) {
      if ((i & 15) == 0) c = rng() | 0xFF000000u;
      p[i] = c;
    }
    picture->UnlockAll();
  }
  CWidget parent;
  MarkWidget* widget = nullptr;
  CCanvas canvas;
  CImage target{kWidth, kHeight};
};

Fixture& Shared() {
  static Fixture* fixture = new Fixture();
  return *fixture;
}

struct HeadCase {
  int32_t tool;
  float aspect;
  float tilt;
  bool stroke;  // a stroke's move (the pen down), else a hover
};
const HeadCase kCases[] = {
    {kToolPen, 1.0f, 1.0f, false},       // the ring
    {kToolOilPaint, 0.5f, 1.0f, false},  // the flat brush
    {kToolAirbrush, 1.0f, 0.5f, false},  // the spray ellipse at tilt 0.5
    {kToolRoller, 0.2f, 1.0f, true},     // the roller's rectangle
};

void BM_HoverStep(benchmark::State& state) {
  const HeadCase& c = kCases[state.range(0)];
  const float half = static_cast<float>(state.range(1));
  Fixture& f = Shared();
  FixedTool tool(c.tool, 2.0f * half, c.aspect);
  LitView view(&f.canvas, f.widget);
  view.tool = &tool;
  CLM2CursorManager manager;
  CBackdrop root;
  manager.SetRoot(&root);
  manager.SetCanvasView(&view);
  double pose_s = 0.0, canvas_s = 0.0, head_s = 0.0;
  int32_t step = 0;
  for (auto _ : state) {
    // The pen moves a few pixels each step, back and forth around the middle of the view.
    CPenSample sample;
    const float shift = static_cast<float>((step++ % 8) * 3);
    const CPointF at = f.canvas.WindowToCanvas(CPointF{960.0f + shift, 540.0f});
    sample.Set(at.x, at.y, 0.5f, c.tilt, 0.1f, 1);
    f.widget->marks.clear();
    const auto t0 = std::chrono::steady_clock::now();
    if (c.stroke) {
      manager.UpdateCursor(view, sample, 0);
    } else {
      tool.SetSample(sample);
      manager.UpdateCursor(f.widget);
    }
    // The marks join into the widget's redraw region, as the window's invalidation does.
    CRegion region;
    for (const CRect& r : f.widget->marks) region.AddRect(r);
    const auto t1 = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < region.GetRectCount(); ++i) {
      const CRect rect = region.GetRect(i);
      CCanvas::DrawWidget(&f.canvas, f.widget, &rect, &f.target, 255);
    }
    const auto t2 = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < region.GetRectCount(); ++i) manager.DrawToolHead(view, &f.target, region.GetRect(i));
    const auto t3 = std::chrono::steady_clock::now();
    benchmark::ClobberMemory();
    pose_s += std::chrono::duration<double>(t1 - t0).count();
    canvas_s += std::chrono::duration<double>(t2 - t1).count();
    head_s += std::chrono::duration<double>(t3 - t2).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["overlay_x"] = canvas_s > 0.0 ? (pose_s + head_s) / canvas_s : 0.0;
  state.counters["step_ms"] = (pose_s + canvas_s + head_s) / n * 1e3;
  state.counters["anchor_ms"] = canvas_s / n * 1e3;
  state.counters["marks"] = static_cast<double>(f.widget->marks.size());
}

}  // namespace

BENCHMARK(BM_HoverStep)->ArgsProduct({{0, 1, 2, 3}, {16, 64, 240}})->Unit(benchmark::kMicrosecond);
