// Pictures laid into a 2048 x 1536 layer: the scaled and the tiled placement of a 1024 x 768
// picture over painted cells (sampling, laying over in linear light, the wet-paint finish), and
// the finish alone with and without a paper grain. Cells per second count the layer's cells.
#include <benchmark/benchmark.h>

#include <random>

#include "foundation/cmd_target.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "paint/cells/cell_ops.h"
#include "paint/layers/image_place.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_manager.h"
#include "paint/cells/paint_cell_nav.h"

namespace {

// Two benchmarks share one layer size and the helpers that fill their input. The placement run
// repaints the whole layer with the clock stopped before each timed call, so every placement
// starts from the same cells. The finish run paints once and then calls MakePaint over and over on
// that one layer.
constexpr int32_t kWidth = 2048;
constexpr int32_t kHeight = 1536;
constexpr int64_t kCells = static_cast<int64_t>(kWidth) * kHeight;

void FillPicture(CImage& picture, bool with_holes) {
  // The fixed seed gives the same pixels in every run, so timings can be compared.
  std::mt19937 random(5);
  CImNav nav(&picture);
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    for (int32_t x = 0; x < nav.GetWidth(); ++x) {
      uint32_t colour = static_cast<uint32_t>(random()) | 0xFF000000u;
      // Blocks of 64 x 64 pixels whose column and row numbers add up to a multiple of 4 drop from
      // alpha 0xFF to 0x80. Pixel (64, 192) lies in block 1 + 3 = 4 and turns half transparent;
      // (64, 0) stays opaque.
      if (with_holes && (x / 64 + y / 64) % 4 == 0) colour &= 0x80FFFFFFu;
      nav.Row(y)[x] = colour;
    }
  }
}

void PaintLayer(CLayer& layer) {
  CPaintCell cell;
  cell.colour = 0xFF4080C0;
  cell.thickness = 200;
  cell.attr1 = 40;
  CPaintCellNav nav(layer.GetMap(), nullptr);
  FillCells(&nav, &cell);
}

CImage8* Grain() {
  auto* grain = new CImage8(256, 256);
  std::mt19937 random(9);
  CImNav8 nav(grain);
  for (int32_t y = 0; y < 256; ++y) {
    for (int32_t x = 0; x < 256; ++x) nav.Row(y)[x] = static_cast<uint8_t>(random());
  }
  return grain;
}

void BM_PlaceImage(benchmark::State& state) {
  const int32_t mode = static_cast<int32_t>(state.range(0));
  CImage picture(1024, 768);
  FillPicture(picture, true);
  CLayerManager manager;
  auto* layer = new CLayer;
  layer->Resize(kWidth, kHeight);
  manager.InsertEntry(0, layer);
  // PlaceImageMode is handed no layer, so the painted one is made current before the loop.
  manager.SetCurrentIndex(0);
  for (auto _ : state) {
    state.PauseTiming();
    PaintLayer(*layer);
    state.ResumeTiming();
    manager.PlaceImageMode(&picture, mode, 0.6f, CPoint(13, -7));
  }
  state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_PlaceImage)->Arg(kPlaceScaled)->Arg(kPlaceTiled)->Unit(benchmark::kMillisecond);

void BM_MakePaint(benchmark::State& state) {
  CLayer layer;
  layer.Resize(kWidth, kHeight);
  // Argument 0 sets a null texture, the run without grain; 1 sets the noise tile.
  CImage8* grain = state.range(0) ? Grain() : nullptr;
  layer.SetPaperTexture(grain);
  layer.SetGrainScale(0.6f);
  layer.SetGrainDepth(0.5f);
  PaintLayer(layer);
  for (auto _ : state) layer.MakePaint(60);
  state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_MakePaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
