// Dragging a ruler over the canvas: a 406-cell ruler that masks and guides, lying over a 1920 x 1080
// cell painting in a 1920 x 1080 view at zoom 1 and 2, turned a little off the horizontal. Cases:
// one drag step that moves it and one that turns it (the layout, the face, the lifted shadow and
// the redraw of the old and new frames), and the release (the resting shadow, both masks rebuilt
// over the old and new rectangles, the redraw). Anchor in the same run: the canvas's own drawing
// (CCanvas::DrawWidget) of the frame rectangles a move step redraws.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "tools/frisket_shadow.h"
#include "widgets/region.h"
#include "tools/stencil_fixture.h"

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080;
constexpr float kLength = 406.0f;

// The root, the canvas and one ruler, lifted as a drag lifts it.
struct Scene {
  explicit Scene(float zoom) {
    lmtest::ResetTestHost();
    gCCmdTarget::SetCoreTarget(&core);
    root = std::make_unique<stencil_test::StencilRoot>(kWidth, kHeight);
    harness::CanvasOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.stencil_mask = true;
    canvas = std::make_unique<harness::StrokeCanvas>(options);
    // The canvas draws its widget, opaque, as in the main window; the stencils' place shows.
    canvas->canvas.AttachWidget(root->canvas_widget);
    canvas->canvas.SetZoom(zoom);
    root->place->SetVisible(1, 0);
    root->manager.HandleMessage(MsgSetCanvas, nullptr, PointerToMessageData(&canvas->canvas), 1);
    core.forward = &root->manager;
    ruler = root->manager.CreateStencil(0, 1, 1, -1, -1);
    if (!ruler) return;
    ruler->SetLength(kLength);
    ruler->SetScaleValue(1.0f);
    ruler->SetRotation(0.03f, 0, 0);
    ruler->SetPosition(CPointF(0, 0));
    ruler->UpdateLayout(0);
    root->manager.RefreshStencilMasks(ruler);
    Redraw();
  }
  ~Scene() {
    canvas->canvas.SetWidget(nullptr);
    root.reset();
    canvas.reset();
    gCCmdTarget::SetCoreTarget(nullptr);
    lmtest::ResetTestHost();
  }
  void Lift(int32_t lifted) {
    if (CWidgetEffectFrisketShadow* shadow = ruler->GetShadow()) {
      shadow->SetLifted(lifted);
      ruler->ApplyEffect(shadow, 0);
    }
    ruler->SetDragging(lifted);
  }
  // What a refresh draws (the dirty rectangles), without presenting.
  void Redraw() {
    root->RedrawDirtyRects();
    root->GetDirtyRegion().Clear();
  }
  // A move of `dx` cells, as the drag loop makes it.
  void Move(float dx) {
    const CPointF p = ruler->GetPosition();
    ruler->SetPosition(CPointF(p.x + dx, p.y));
    ruler->UpdateLayout(1);
  }

  stencil_test::StencilCore core;
  std::unique_ptr<stencil_test::StencilRoot> root;
  std::unique_ptr<harness::StrokeCanvas> canvas;
  CFrisketWidget* ruler = nullptr;
};

float ZoomOf(const benchmark::State& state) { return static_cast<float>(state.range(0)); }

void BM_AnchorCanvasDraw(benchmark::State& state) {
  Scene scene(ZoomOf(state));
  if (!scene.ruler) return state.SkipWithError("no ruler");
  // The rectangles one move step redraws: the frame before and after.
  const CRect before = scene.ruler->GetFrame();
  scene.Move(1.0f);
  const CRect after = scene.ruler->GetFrame();
  scene.Redraw();
  CImage* image = scene.root->GetOffscreenImage();
  for (auto _ : state) {
    for (const CRect& rect : {before, after}) {
      CCanvas::DrawWidget(&scene.canvas->canvas, scene.root->canvas_widget, &rect, image, 255);
    }
    benchmark::ClobberMemory();
  }
  state.SetLabel("frame " + std::to_string(after.Width()) + " x " + std::to_string(after.Height()));
}

void BM_MoveStep(benchmark::State& state) {
  Scene scene(ZoomOf(state));
  if (!scene.ruler) return state.SkipWithError("no ruler");
  scene.Lift(1);
  float dx = 1.0f;
  for (auto _ : state) {
    scene.Move(dx);
    scene.Redraw();
    dx = -dx;
  }
}

void BM_TurnStep(benchmark::State& state) {
  Scene scene(ZoomOf(state));
  if (!scene.ruler) return state.SkipWithError("no ruler");
  scene.Lift(1);
  float turn = 0.002f;
  for (auto _ : state) {
    scene.ruler->SetRotation(scene.ruler->GetRotation() + turn, 1, 1);
    scene.Redraw();
    turn = -turn;
  }
}

// The release after a move of a few cells: the move itself is not timed.
void BM_Release(benchmark::State& state) {
  Scene scene(ZoomOf(state));
  if (!scene.ruler) return state.SkipWithError("no ruler");
  float dx = 6.0f;
  for (auto _ : state) {
    const CRect outline = scene.ruler->GetOutlineRect();
    const CRect frame = scene.ruler->GetFrame();
    scene.Lift(1);
    scene.Move(dx);
    scene.Redraw();
    dx = -dx;
    const auto start = std::chrono::steady_clock::now();
    scene.Lift(0);
    scene.ruler->Refresh();
    scene.root->manager.CommitPaintMask();
    scene.root->manager.RebuildForMode(scene.ruler->GetMode(), scene.ruler->GetOutlineRect(), outline,
                                       scene.ruler->GetFrame(), frame);
    scene.Redraw();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

}  // namespace

BENCHMARK(BM_AnchorCanvasDraw)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveStep)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TurnStep)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Release)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);
