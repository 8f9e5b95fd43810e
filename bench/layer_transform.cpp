// Moving one layer of a 4000 x 3000 canvas of three painted layers seen through a 1920 x 1080
// view, relief lighting on, the compositor over a pool of the machine's workers as in the
// program:
// - a move-drag pass of layer 1 (the record changes, the picture is composed again, the view
//   drawn) beside the same pass while the record moves nothing (the view tools on the view), in
//   the same run: counter "x_identity" is the ratio;
// - the commit of layer 1 (its cells take the record, kept for undo in memory, the picture
//   composed again) beside one full composition: counter "x_compose".
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "app/project_info.h"
#include "foundation/cmd_target.h"
#include "foundation/worker_pool.h"
#include "imaging/image.h"
#include "paint/canvas/canvas.h"
#include "paint/canvas/canvas_core.h"
#include "paint/cells/paint_cell_nav.h"
#include "paint/compose/renderer.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_undo.h"
#include "widgets/widget.h"

namespace {

constexpr int32_t kWidth = 4000, kHeight = 3000;
constexpr int32_t kViewWidth = 1920, kViewHeight = 1080;

// Paint in every tile: bands of opaque and thin paint with gaps.
void PaintEverywhere(CLayer* layer, uint32_t seed) {
  std::mt19937 rng(seed);
  CPaintCellNav nav(layer->GetCellMap(), nullptr);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth;) {
      int32_t count = 0;
      CPaintCell* cells = nav.Span(y, x, true, &count);
      if (count <= 0) break;
      for (int32_t i = 0; cells && i < count; ++i) {
        const uint32_t band = static_cast<uint32_t>(((x + i) / 41 + y / 29 + static_cast<int32_t>(seed)) % 6);
        CPaintCell& c = cells[i];
        if (band == 0) continue;
        c.colour = (band < 3 ? 255u : 60u + band * 30u) << 24 | (rng() & 0x7F7F7F);
        c.thickness = static_cast<uint16_t>(200 + (rng() & 1023));
        c.attr1 = static_cast<uint8_t>(rng());
        c.attr2 = static_cast<uint8_t>(rng());
      }
      x += count;
    }
  }
}

// The core the canvas asks for its renderer, and an undo store that keeps the blocks of one
// record in memory.
class CBenchCore : public gCCmdTarget, public CCanvasCore, public CLayerUndo {
 public:
  CLM3Renderer* GetRenderer() override { return &renderer; }
  CCanvasTool* GetCurrentTool() override { return nullptr; }
  gResult GetColour(uint32_t* colour) override {
    *colour = 0;
    return kResultSuccess;
  }
  float GetPaintValue() override { return 0.0f; }
  void SetColour(uint32_t, float) override {}

  gResult BeginBlocks(int32_t, int32_t) override {
    blocks_ = 0;
    return kResultSuccess;
  }
  uint8_t* AddBlock() override {
    const size_t at = blocks_++ * static_cast<size_t>(kUndoBlockSize);
    if (store_.size() < at + kUndoBlockSize) store_.resize(at + kUndoBlockSize);
    return store_.data() + at;
  }
  gResult EndBlocks() override { return kResultSuccess; }
  gResult RecordLayerAdded(int32_t, int32_t) override { return kResultSuccess; }
  gResult RecordLayerMoved(int32_t, int32_t) override { return kResultSuccess; }
  gResult RecordLayersMerged(int32_t, int32_t, const CLayerList*) override { return kResultSuccess; }
  gResult RecordFlatten(const CLayerList*) override { return kResultSuccess; }
  gResult RecordGroupMerged(int32_t, int32_t, const CLayerList*) override { return kResultSuccess; }
  gResult RecordLayerDeleted(CLayerBase*, int32_t, gCProgress*) override { return kResultSuccess; }
  gResult RecordGroupDeleted(int32_t, int32_t, const CLayerList*) override { return kResultSuccess; }
  gResult RecordLayerStates(int32_t, const CLayerList*) override { return kResultSuccess; }
  gResult PrepareLayerStates(int32_t, const CLayerList*) override { return kResultSuccess; }

  CLM3Renderer renderer;

 private:
  std::vector<uint8_t> store_;
  size_t blocks_ = 0;
};

struct CTransformFixture {
  CTransformFixture() : pool(CWorkerPool::WorkersForCores()) {
    SetSharedWorkerPool(&pool);
    gCCmdTarget::SetCoreTarget(&core);
    core.renderer.SetupLights();
    parent.SetSize(kViewWidth, kViewHeight, 0);
    widget = new CWidget();
    parent.AddChild(widget, 0);
    widget->SetSize(kViewWidth, kViewHeight, 0);
    CProjectInfo info(kWidth, kHeight, gCString(), gCString(), 0);
    canvas.CreateFlatGrain();
    canvas.SetupNewCanvas(&info);
    canvas.AttachWidget(widget);
    CLayerManager& layers = canvas.GetLayerManager();
    layers.SetLayerSize(kWidth, kHeight);
    for (int32_t i = 1; i < 3; ++i) layers.InsertNewLayer(i);
    for (int32_t i = 0; i < 3; ++i) {
      auto* layer = dynamic_cast<CLayer*>(layers.GetLayer(i));
      if (i > 0) layer->SetPaperOpacity(0.0f);
      PaintEverywhere(layer, static_cast<uint32_t>(i + 1));
    }
    layers.UpdateGroups();
    canvas.SetZoom(0.5f);
  }
  // One step of a drag of layer 1: the record, the picture and the view.
  void DragStep(int32_t step, CImage* frame) {
    const CPointF motion(static_cast<float>(step % 50), static_cast<float>(step % 30));
    canvas.DragTransformOffset(motion, CPointF());
    const CRect all(0, 0, kViewWidth, kViewHeight);
    CCanvas::DrawWidget(&canvas, widget, &all, frame, 255);
  }
  double ComposeSeconds() {
    const auto start = std::chrono::steady_clock::now();
    canvas.RenderLayers(-1, 0);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  // The compositor's bands run on the machine's cores, as in the program.
  CWorkerPool pool;
  CBenchCore core;
  CWidget parent;
  CWidget* widget = nullptr;
  CCanvas canvas;
};

CTransformFixture& Fixture() {
  static CTransformFixture* fixture = new CTransformFixture();
  return *fixture;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_MoveDragPass(benchmark::State& state) {
  CTransformFixture& f = Fixture();
  CImage frame(kViewWidth, kViewHeight);
  CLM3Renderer& renderer = f.core.renderer;
  double moved = 0.0;
  double still = 0.0;
  int32_t step = 1;
  for (auto _ : state) {
    renderer.view_state = 1;
    auto start = std::chrono::steady_clock::now();
    f.DragStep(step, &frame);
    moved += Seconds(start);
    // The same pass while the record moves nothing.
    renderer.view_state = -2;
    start = std::chrono::steady_clock::now();
    f.DragStep(step, &frame);
    still += Seconds(start);
    ++step;
  }
  renderer.ViewRecord() = CViewRecord();
  const double n = static_cast<double>(state.iterations());
  state.counters["ms_moved"] = moved / n * 1e3;
  state.counters["ms_identity"] = still / n * 1e3;
  state.counters["x_identity"] = moved / still;
}

void BM_CommitLayer(benchmark::State& state) {
  CTransformFixture& f = Fixture();
  CLM3Renderer& renderer = f.core.renderer;
  renderer.view_state = 1;
  double commit = 0.0;
  double compose = 0.0;
  int32_t step = 0;
  for (auto _ : state) {
    // A small turn and offset and back again, so that the paint stays on the canvas.
    const float sign = step++ % 2 == 0 ? 1.0f : -1.0f;
    renderer.ViewRecord().angle = 0.01f * sign;
    renderer.ViewRecord().offset_x = 2.5f * sign;
    renderer.ViewRecord().offset_y = -1.5f * sign;
    const auto start = std::chrono::steady_clock::now();
    f.canvas.CommitTransform(1);
    commit += Seconds(start);
    compose += f.ComposeSeconds();
  }
  renderer.view_state = -2;
  const double n = static_cast<double>(state.iterations());
  state.counters["ms_commit"] = commit / n * 1e3;
  state.counters["ms_compose"] = compose / n * 1e3;
  state.counters["x_compose"] = commit / compose;
}

}  // namespace

BENCHMARK(BM_MoveDragPass)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_CommitLayer)->Unit(benchmark::kMillisecond)->MinTime(3.0);
