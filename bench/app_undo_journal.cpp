// The journal's stroke path: saving every block of a painted 1024 x 1024 layer into one record
// written at pen up, and undoing and redoing it (the blocks swapped with the layer and written
// back).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/undo_manager.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_manager.h"
#include "paint/cells/paint_cell_nav.h"
#include "paint/cells/undo_blocks.h"

namespace {

// Times recording a whole painted layer into the undo journal and stepping it back and forth.
// BenchCanvas is the canvas the journal works on: it holds the layer stack and ignores requests to
// invalidate, so no redrawing enters the figures. Fixture paints its one layer, gives the journal
// a temporary folder and initialises it; Record then stores the full square.
class BenchCanvas : public CUndoCanvas {
 public:
  CLayerManager* GetLayerManager() override { return &stack; }
  int32_t GetCanvasWidth() const override { return kSide; }
  int32_t GetCanvasHeight() const override { return kSide; }
  void InvalidateLayerRect(int32_t, const CRect&) override {}
  static constexpr int32_t kSide = 1024;
  CLayerManager stack;
};

struct Fixture {
  Fixture() {
    char pattern[] = "/tmp/lm-undo-bench-XXXXXX";
    folder = mkdtemp(pattern) ? pattern : "";
    canvas.stack.SetLayerSize(BenchCanvas::kSide, BenchCanvas::kSide);
    canvas.stack.InsertNewLayer(0);
    auto* layer = dynamic_cast<CLayer*>(canvas.stack.GetLayer(0));
    CPaintCellNav nav(layer->GetMap(), nullptr);
    for (int32_t y = 0; y < nav.GetHeight(); ++y) {
      nav.BeginRow(y);
      for (int32_t x = 0; x < nav.GetWidth(); ++x) {
        CPaintCell cell;
        cell.colour = 0xFF000000u | static_cast<uint32_t>(x * 31 + y);
        cell.thickness = static_cast<uint16_t>(x ^ y);
        nav.Write(cell, true);
      }
    }
    journal.SetFolderParent(folder);
    journal.Init(BenchCanvas::kSide, BenchCanvas::kSide, &canvas);
  }
  ~Fixture() {
    // The journal is cleared first, since rmdir takes only an empty folder.
    journal.Clear();
    rmdir(folder.c_str());
  }
  void Record() {
    auto* layer = dynamic_cast<CLayer*>(canvas.stack.GetLayer(0));
    RecordCellBlocks(&journal, 0, layer->GetMap(), CRect(0, 0, BenchCanvas::kSide, BenchCanvas::kSide));
  }
  std::string folder;
  BenchCanvas canvas;
  CGSBUndoManager journal;
};

void BM_RecordWholeLayerStroke(benchmark::State& state) {
  Fixture fixture;
  for (auto _ : state) {
    fixture.Record();
    state.PauseTiming();
    // Each pass records into a newly initialised journal, and the set-up is kept out of the
    // timing.
    fixture.journal.Init(BenchCanvas::kSide, BenchCanvas::kSide, &fixture.canvas);
    state.ResumeTiming();
  }
  // Ten bytes a cell: 1024 x 1024 x 10 = 10,485,760 bytes a pass.
  state.SetBytesProcessed(state.iterations() * int64_t{BenchCanvas::kSide} * BenchCanvas::kSide * 10);
}
BENCHMARK(BM_RecordWholeLayerStroke)->Unit(benchmark::kMillisecond);

void BM_UndoRedoWholeLayerStroke(benchmark::State& state) {
  Fixture fixture;
  fixture.Record();
  for (auto _ : state) {
    // With one record in the journal, the undo and the redo leave it as it was, so the next pass
    // can undo again.
    fixture.journal.Step(1);
    fixture.journal.Step(0);
  }
  state.SetBytesProcessed(state.iterations() * 2 * int64_t{BenchCanvas::kSide} * BenchCanvas::kSide * 10);
}
BENCHMARK(BM_UndoRedoWholeLayerStroke)->Unit(benchmark::kMillisecond);

}  // namespace
