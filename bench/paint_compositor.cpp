// The compositor on a 4000 x 3000 canvas, relief lighting on, every tile of every layer painted,
// over textured paper in varied blend modes:
// - a full composition with 1 and with 5 layers (a layer pass is (t5 - t1) / 4), set against the
//   floor of one layer measured in the same run: streaming its 12 M cells and writing the picture,
//   itself set against the same bytes streamed from one block;
// - the lighting alone and the one-layer composition unlit (the rest of t1);
// - the dirty rows of one dab of radius 64 on the 5-layer canvas;
// - the 5-layer composition, the dab's rows and the merge split over a pool of 1 worker and of the
//   machine's count (cores less one), the calling thread taking bands as well, beside the same on
//   the calling thread alone;
// - a merge of two such layers, and a full thumbnail refresh;
// - the row kernels of the normal blend and the base compositors beside pixman's OVER of the same
//   rows;
// - a layer's opacity dragged in a 1920 x 1080 view at fit zoom, each change against the whole
//   redraw every change took before, and the composition of its changes alone, every column of
//   the rows or one in three.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "app/project_info.h"
#include "bench_canvas_core.h"
#include "foundation/command_messages.h"
#include "foundation/worker_pool.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "paint/canvas/canvas.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_blend.h"
#include "paint/layers/layer_merge.h"
#include "paint/layers/layer_messages.h"
#include "paint/compose/linear_light.h"
#include "paint/cells/paint_cell_nav.h"
#include "paint/compose/renderer.h"
#include "support/test_images.h"
#include "widgets/widget.h"

namespace {

constexpr int32_t kWidth = 4000, kHeight = 3000;

// Paint in every tile: strokes of opaque and thin paint with gaps, as paintings have.
void PaintEverywhere(CLayer* layer, uint32_t seed) {
  std::mt19937 rng(seed);
  CPaintCellNav nav(layer->GetCellMap(), nullptr);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth;) {
      int32_t count = 0;
      CPaintCell* cells = nav.Span(y, x, true, &count);
      if (count <= 0) break;
      for (int32_t i = 0; cells && i < count; ++i) {
        const int32_t cx = x + i;
        const uint32_t band = static_cast<uint32_t>((cx / 37 + y / 23 + static_cast<int32_t>(seed)) % 7);
        CPaintCell& c = cells[i];
        if (band == 0) {
          c = CPaintCell();
          continue;
        }
        const uint32_t alpha = band < 4 ? 255u : 40u + band * 30u;
        c.colour = alpha << 24 | ((rng() & 0x3F3F3F) + 0x404040 * band % 0xC0C0C0);
        c.thickness = static_cast<uint16_t>(200 + (rng() & 1023));
        c.wetness = static_cast<uint16_t>(rng());
        c.attr1 = static_cast<uint8_t>(rng());
        c.attr2 = static_cast<uint8_t>(rng());
      }
      x += count;
    }
  }
}

struct CComposeFixture {
  CComposeFixture() {
    CProjectInfo info(kWidth, kHeight, gCString(), gCString(), 0);
    canvas.SetPreviewKind(1);
    canvas.CreateFlatGrain();
    canvas.SetupNewCanvas(&info);
    renderer.SetupLights();
    CLayerManager& layers = canvas.GetLayerManager();
    layers.SetLayerSize(kWidth, kHeight);
    texture = new CImage8(256, 256);
    std::mt19937 rng(99);
    imtest::Paint(*texture, [&](int32_t, int32_t) { return rng(); });
    texture->SetPooled(1);
    auto* bottom = dynamic_cast<CLayer*>(layers.GetLayer(0));
    bottom->SetPaperTexture(texture);
    PaintEverywhere(bottom, 1);
    const int32_t modes[] = {eBlendNormal, eBlendMultiply, eBlendScreen, eBlendOverlay};
    for (int32_t i = 1; i < 5; ++i) {
      layers.InsertNewLayer(i);
      auto* layer = dynamic_cast<CLayer*>(layers.GetLayer(i));
      layer->SetPaperOpacity(i == 2 ? 0.5f : 0.0f);
      layer->SetPaperTexture(texture);
      layer->SetBlendMode(modes[i - 1]);
      layer->SetOpacity(i == 3 ? 0.7f : 1.0f);
      layer->SetReliefMode(i % 3);
      PaintEverywhere(layer, static_cast<uint32_t>(i + 1));
    }
    layers.UpdateGroups();
    target = new CLayer();
    target->Resize(kWidth, kHeight);
  }
  void ShowOnly(int32_t count) {
    CLayerManager& layers = canvas.GetLayerManager();
    for (int32_t i = 0; i < layers.GetCount(); ++i) layers.GetLayer(i)->SetVisible(i < count ? 1 : 0);
    layers.UpdateGroups();
  }
  CCanvas canvas;
  CLM3Renderer renderer;
  CImage8* texture = nullptr;
  CLayer* target = nullptr;
};

CComposeFixture& Fixture() {
  static CComposeFixture* fixture = new CComposeFixture();
  return *fixture;
}

void BM_FullCompose(benchmark::State& state) {
  CComposeFixture& f = Fixture();
  f.ShowOnly(static_cast<int32_t>(state.range(0)));
  f.renderer.relief_on = static_cast<int32_t>(state.range(1));
  for (auto _ : state) {
    f.renderer.ComposeCanvas(-1, f.canvas.GetPicture(), &f.canvas, true, nullptr, false);
    benchmark::ClobberMemory();
  }
  f.renderer.relief_on = 1;
  f.ShowOnly(5);
}

// The floor of one layer: every cell streamed once and the picture written once.
void BM_LayerFloor(benchmark::State& state) {
  CComposeFixture& f = Fixture();
  auto* layer = dynamic_cast<CLayer*>(f.canvas.GetLayer(1));
  for (auto _ : state) {
    CImNav picture(f.canvas.GetPicture());
    CPaintCellNav nav(layer->GetCellMap(), nullptr);
    for (int32_t y = 0; y < kHeight; ++y) {
      uint32_t* row = picture.Row(y);
      for (int32_t x = 0; x < kWidth;) {
        int32_t count = 0;
        const CPaintCell* cells = nav.Span(y, x, false, &count);
        if (count <= 0) break;
        for (int32_t i = 0; i < count; ++i) row[x + i] = cells ? cells[i].colour ^ cells[i].thickness : 0u;
        x += count;
      }
    }
    benchmark::ClobberMemory();
  }
}

// The memory anchor of the floor: as many bytes as a layer's cells read from one contiguous
// block, and the picture written. The floor runs at about this speed: it is bound by the
// machine's memory, not by walking the tiles.
void BM_MemoryStream(benchmark::State& state) {
  CComposeFixture& f = Fixture();
  static std::vector<uint64_t> cells(static_cast<size_t>(kWidth) * kHeight * sizeof(CPaintCell) / 8, 1);
  for (auto _ : state) {
    CImNav picture(f.canvas.GetPicture());
    const uint64_t* word = cells.data();
    const size_t per_row = cells.size() / kHeight;
    uint64_t sum = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
      for (size_t i = 0; i < per_row; ++i) sum += word[i];
      word += per_row;
      std::fill_n(picture.Row(y), kWidth, static_cast<uint32_t>(sum));
    }
    benchmark::DoNotOptimize(sum);
    benchmark::ClobberMemory();
  }
}

// The relief lighting of every row of the picture.
void BM_LightingAlone(benchmark::State& state) {
  CComposeFixture& f = Fixture();
  f.renderer.ComposeCanvas(-1, f.canvas.GetPicture(), &f.canvas, true, nullptr, false);
  CImNav heights(&f.renderer.height_rows);
  CImNav grains(&f.renderer.grain_rows);
  CImNav gloss(&f.renderer.gloss_row);
  const uint32_t* h[3] = {heights.Row(0), heights.Row(1), heights.Row(2)};
  const uint32_t* g[3] = {grains.Row(0), grains.Row(1), grains.Row(2)};
  for (auto _ : state) {
    CImNav picture(f.canvas.GetPicture());
    for (int32_t y = 0; y < kHeight; ++y) f.renderer.LightRow(h, g, gloss.Row(0), picture.Row(y), kWidth, 0, kWidth - 1);
    benchmark::ClobberMemory();
  }
}

// One dab of radius 64 in the middle: its disc's rows, grown by the relief's reach.
void BM_DabRecompose(benchmark::State& state) {
  CComposeFixture& f = Fixture();
  const int32_t cx = kWidth / 2 + 17, cy = kHeight / 2 + 9, r = 64;
  for (auto _ : state) {
    f.canvas.ClearDirtyRows();
    for (int32_t dy = -r - 1; dy <= r + 1; ++dy) {
      const int32_t d = std::max(0, r * r - std::max(0, std::abs(dy) - 1) * std::max(0, std::abs(dy) - 1));
      int32_t half = 0;
      while ((half + 1) * (half + 1) <= d) ++half;
      f.canvas.WidenDirtyRow(cy + dy, cx - half - 1, cx + half + 1);
    }
    f.canvas.WidenDirtyRange(cx - r - 1, cx + r + 1);
    f.renderer.ComposeCanvas(-1, f.canvas.GetPicture(), &f.canvas, false, nullptr, false);
    benchmark::ClobberMemory();
  }
}

// A pool of `workers` threads shared while a benchmark runs; 0 is the machine's count.
class CPoolScope {
 public:
  explicit CPoolScope(int64_t workers)
      : pool_(workers > 0 ? static_cast<int32_t>(workers) : CWorkerPool::WorkersForCores()) {
    SetSharedWorkerPool(&pool_);
  }
  ~CPoolScope() { SetSharedWorkerPool(nullptr); }
  int32_t Count() const { return pool_.GetWorkerCount(); }

 private:
  CWorkerPool pool_;
};

void BM_FullComposeWorkers(benchmark::State& state) {
  CComposeFixture& f = Fixture();
  CPoolScope pool(state.range(0));
  state.counters["workers"] = pool.Count();
  for (auto _ : state) {
    f.renderer.ComposeCanvas(-1, f.canvas.GetPicture(), &f.canvas, true, nullptr, false);
    benchmark::ClobberMemory();
  }
}

void BM_DabRecomposeWorkers(benchmark::State& state) {
  CPoolScope pool(state.range(0));
  state.counters["workers"] = pool.Count();
  BM_DabRecompose(state);
}

void BM_MergeTwoLayers(benchmark::State& state) {
  CComposeFixture& f = Fixture();
  for (auto _ : state) {
    MergeLayerRange(f.target, f.canvas.GetLayerManager().GetLayers(), 1, 2, nullptr);
    benchmark::ClobberMemory();
  }
}

void BM_MergeTwoLayersWorkers(benchmark::State& state) {
  CPoolScope pool(state.range(0));
  state.counters["workers"] = pool.Count();
  BM_MergeTwoLayers(state);
}

void BM_ThumbnailRefresh(benchmark::State& state) {
  CComposeFixture& f = Fixture();
  auto* layer = dynamic_cast<CLayer*>(f.canvas.GetLayer(1));
  layer->SetThumbnailSize(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(0)) * 3 / 4);
  for (auto _ : state) {
    layer->RefreshThumbnail(static_cast<float>(kWidth), static_cast<float>(kHeight));
    benchmark::ClobberMemory();
  }
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A layer's opacity dragged over the 5-layer canvas in a 1920 x 1080 view at fit zoom, over 1
// worker and over all: 20 changes 16 ms apart, each redrawn (what the view shows composed, then the view
// drawn), then the release's whole picture. Counters: the mean and the slowest change, the
// settling, and the anchor of the same run: a change redrawn the whole way (the full composition
// and the view), as every change was before.
void BM_OpacityDrag(benchmark::State& state) {
  CComposeFixture& f = Fixture();
  CPoolScope pool(state.range(0));
  static CWidget* parent = nullptr;
  static CWidget* widget = nullptr;
  static CBenchCanvasCore core;
  core.renderer = &f.renderer;
  core.canvas = &f.canvas;
  gCCmdTarget::SetCoreTarget(&core);
  if (!widget) {
    parent = new CWidget();
    parent->SetSize(1920, 1080, 0);
    widget = new CWidget();
    parent->AddChild(widget, 0);
    widget->SetSize(1920, 1080, 0);
    f.canvas.AttachWidget(widget);
    // A second call fits the view to the widget.
    f.canvas.AttachWidget(widget);
  }
  CImage frame(1920, 1080);
  const CRect all(0, 0, 1920, 1080);
  auto drag_to = [&](float opacity) {
    CLayerIndexRecord record;
    record.index = 3;
    record.number = opacity;
    f.canvas.HandleMessage(MsgLayerOpacity, nullptr, PointerToMessageData(&record), 1);
  };
  double total = 0.0, slowest = 0.0, settle = 0.0, whole = 0.0;
  int64_t changes = 0;
  for (auto _ : state) {
    for (int32_t step = 0; step < 20; ++step) {
      const auto start = std::chrono::steady_clock::now();
      drag_to(0.7f - 0.03f * static_cast<float>(step));
      CCanvas::DrawWidget(&f.canvas, widget, &all, &frame, 255);
      const double ms = MillisecondsSince(start);
      total += ms;
      slowest = std::max(slowest, ms);
      ++changes;
      std::this_thread::sleep_until(start + std::chrono::milliseconds(16));
    }
    auto start = std::chrono::steady_clock::now();
    f.canvas.SettleFollowing();
    CCanvas::DrawWidget(&f.canvas, widget, &all, &frame, 255);
    settle += MillisecondsSince(start);
    start = std::chrono::steady_clock::now();
    f.canvas.RenderLayers(-1, 0);
    CCanvas::DrawWidget(&f.canvas, widget, &all, &frame, 255);
    whole += MillisecondsSince(start);
  }
  gCCmdTarget::SetCoreTarget(nullptr);
  drag_to(0.7f);
  const double drags = static_cast<double>(state.iterations());
  state.counters["change_ms"] = total / static_cast<double>(changes);
  state.counters["slowest_change_ms"] = slowest;
  state.counters["settle_ms"] = settle / drags;
  state.counters["whole_redraw_ms"] = whole / drags;
  state.counters["workers"] = pool.Count();
}

// The drag's composition at fit zoom alone: one row in three over the whole canvas, every column
// of them (columns:1, as before) or one column in three, over the calling thread and the
// machine's workers.
void BM_PreviewCompose(benchmark::State& state) {
  CComposeFixture& f = Fixture();
  CPoolScope pool(state.range(1));
  const int32_t stride = static_cast<int32_t>(state.range(0));
  // Made whole once, outside the clock.
  CImage* picture = f.canvas.GetPicture();
  for (auto _ : state) {
    f.canvas.ClearDirtyRows();
    for (int32_t y = 0; y < kHeight; y += 3) f.canvas.WidenDirtyRow(y, 0, kWidth - 1);
    f.canvas.WidenDirtyRange(0, kWidth - 1);
    if (stride > 1) {
      f.renderer.ComposeColumns(-1, picture, &f.canvas, stride);
    } else {
      f.renderer.ComposeCanvas(-1, picture, &f.canvas, false, nullptr, false);
    }
    benchmark::ClobberMemory();
  }
  f.canvas.ClearDirtyRows();
  state.counters["workers"] = pool.Count();
}

// Rows as the compositor blends them: an opaque picture below, paint of every alpha above.
struct CRows {
  CRows() : lower(kWidth), upper(kWidth), out(kWidth) {
    std::mt19937 rng(5);
    for (int32_t i = 0; i < kWidth; ++i) {
      lower[i] = 0xFF000000u | (rng() & 0xFFFFFF);
      const uint32_t kind = (static_cast<uint32_t>(i) / 29) % 4;
      const uint32_t a = kind == 0 ? 0u : kind == 1 ? 255u : 1u + rng() % 254;
      upper[i] = a << 24 | (rng() & 0xFFFFFF);
    }
  }
  std::vector<uint32_t> lower, upper, out;
};

void BM_RowKernel(benchmark::State& state) {
  static CRows rows;
  const int32_t which = static_cast<int32_t>(state.range(0));
  CLayerBlendRowFn fn = nullptr;
  if (which == 0) {
    SelectLayerBlend(2, eBlendNormal);
    fn = gLayerBlendRow;
  } else {
    const CLayerBlendFn bases[3] = {BlendCopy, BlendOverOpaque, BlendOverAlpha};
    fn = GetLayerBaseRowFunction(bases[which - 1]);
  }
  for (auto _ : state) {
    fn(rows.out.data(), rows.lower.data(), rows.upper.data(), kWidth, &gLinearLightTables);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWidth);
}

void BM_PixmanOver(benchmark::State& state) {
  static CRows rows;
  pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, 1, rows.upper.data(), kWidth * 4);
  pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, 1, rows.out.data(), kWidth * 4);
  for (auto _ : state) {
    // OVER reads the target: start from the lower row each time, as the kernels do.
    std::memcpy(rows.out.data(), rows.lower.data(), kWidth * 4);
    pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, target, 0, 0, 0, 0, 0, 0, kWidth, 1);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWidth);
  pixman_image_unref(target);
  pixman_image_unref(source);
}

}  // namespace

BENCHMARK(BM_LayerFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullCompose)->ArgNames({"layers", "lit"})->Args({1, 1})->Args({5, 1})->Args({1, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LightingAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DabRecompose)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullComposeWorkers)->ArgName("workers")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DabRecomposeWorkers)->ArgName("workers")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MergeTwoLayers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeTwoLayersWorkers)->ArgName("workers")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThumbnailRefresh)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowKernel)->ArgName("kernel")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixmanOver)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreviewCompose)->ArgNames({"columns", "workers"})->Args({1, 1})->Args({3, 1})->Args({1, 0})->Args({3, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpacityDrag)->ArgName("workers")->Arg(1)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
