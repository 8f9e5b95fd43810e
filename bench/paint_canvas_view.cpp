// Drawing the canvas view into a full 1920 x 1080 target from a 4000 x 3000 picture: unturned at
// zoom 1, 0.5 and 2, turned by 0.1 at zoom 1 and 0.5 with the plain (view gesture) and the shaped
// weights, the tracing overlay off and on. Anchors measured in the same run: a plain copy of the
// frame (the bandwidth floor: each case reports its time over the time the bytes it must move
// would take at that speed, counter "floor_x"), and pixman scaling the same picture into the same
// frame with its bilinear filter. Two of the frames again with their rows over 1 worker and over
// all.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "app/project_info.h"
#include "foundation/worker_pool.h"
#include "imaging/image.h"
#include "paint/canvas/canvas.h"
#include "widgets/widget.h"

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080;
constexpr int32_t kPictureWidth = 4000, kPictureHeight = 3000;

double gCopyBytesPerSecond = 0.0;

uint32_t* Pixels(CImage* image) {
  uint8_t* first = nullptr;
  image->LockAll(&first);
  image->UnlockAll();
  return reinterpret_cast<uint32_t*>(first);
}

void FillRandom(CImage* image, uint32_t seed) {
  std::mt19937 rng(seed);
  uint32_t* p = Pixels(image);
  const int64_t n = static_cast<int64_t>(image->GetPixelStride()) * image->GetHeight();
  // Smooth-ish content: runs of a colour, as paintings have.
  uint32_t c = 0;
  for (int64_t i = 0; i < n; ++i) {
    if ((i & 15) == 0) c = rng() | 0xFF000000u;
    p[i] = c;
  }
}

// A canvas bound to a 1920 x 1080 widget under a plain parent, with its picture filled.
struct CViewFixture {
  CViewFixture() {
    parent.SetSize(kWidth, kHeight, 0);
    widget = new CWidget();
    parent.AddChild(widget, 0);
    widget->SetSize(kWidth, kHeight, 0);
    CProjectInfo info(kPictureWidth, kPictureHeight, gCString(), gCString(), 0);
    canvas.SetPreviewKind(1);
    canvas.SetupNewCanvas(&info);
    canvas.AttachWidget(widget);
    FillRandom(canvas.GetPicture(), 7);
  }
  CWidget parent;
  CWidget* widget = nullptr;
  CCanvas canvas;
};

CViewFixture& Fixture() {
  static CViewFixture* fixture = new CViewFixture();
  return *fixture;
}

void BM_CopyAnchor(benchmark::State& state) {
  std::vector<uint32_t> source(static_cast<size_t>(kWidth) * kHeight, 0xFF336699u);
  std::vector<uint32_t> target(source.size());
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size() * 4);
    benchmark::ClobberMemory();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double bytes = 2.0 * static_cast<double>(source.size()) * 4.0;
  gCopyBytesPerSecond = bytes * static_cast<double>(state.iterations()) / seconds;
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.counters["copy_GBps"] = benchmark::Counter(bytes * static_cast<double>(state.iterations()) / 1e9, benchmark::Counter::kIsRate);
}

// The bytes a view must move: the picture cells it reads and the frame it writes.
double FloorBytes(float zoom) {
  const double read = static_cast<double>(kWidth) * kHeight / (static_cast<double>(zoom) * zoom) * 4.0;
  return read + static_cast<double>(kWidth) * kHeight * 4.0;
}

// Milliseconds per frame and the ratio to the bandwidth floor.
void Report(benchmark::State& state, double seconds, float zoom) {
  const double frame = seconds / static_cast<double>(state.iterations());
  state.counters["ms_per_frame"] = frame * 1e3;
  if (gCopyBytesPerSecond > 0.0) state.counters["floor_x"] = frame / (FloorBytes(zoom) / gCopyBytesPerSecond);
}

void BM_View(benchmark::State& state) {
  const float zoom = static_cast<float>(state.range(0)) / 100.0f;
  const float turns = static_cast<float>(state.range(1)) / 100.0f;
  const int32_t gesture = static_cast<int32_t>(state.range(2));
  const bool tracing = state.range(3) != 0;
  CViewFixture& f = Fixture();
  f.canvas.SetZoom(zoom);
  f.canvas.SetViewGesture(gesture);
  f.canvas.SetRotation(turns, 0);
  if (tracing && !f.canvas.GetTracingImage()) {
    CImage* image = new CImage(1024, 768);
    FillRandom(image, 9);
    f.canvas.SetTracingImage(image);
  }
  f.canvas.HandleMessage(0xFF00002B /* MsgTracingVisible */, nullptr, tracing ? 1 : 0, 1);
  CImage target(kWidth, kHeight);
  const CRect all(0, 0, kWidth, kHeight);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    CCanvas::DrawWidget(&f.canvas, f.widget, &all, &target, 255);
    benchmark::ClobberMemory();
  }
  Report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), zoom);
  f.canvas.SetViewGesture(0);
}

// The same frames with the rows in bands over a pool of `workers` threads (0: the machine's
// count, cores less one), the calling thread taking bands as well.
void BM_ViewWorkers(benchmark::State& state) {
  const int64_t workers = state.range(4);
  CWorkerPool pool(workers > 0 ? static_cast<int32_t>(workers) : CWorkerPool::WorkersForCores());
  SetSharedWorkerPool(&pool);
  state.counters["workers"] = pool.GetWorkerCount();
  BM_View(state);
  SetSharedWorkerPool(nullptr);
}

void BM_PixmanBilinear(benchmark::State& state) {
  const double zoom = static_cast<double>(state.range(0)) / 100.0;
  CViewFixture& f = Fixture();
  CImage* picture = f.canvas.GetPicture();
  pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, picture->GetWidth(), picture->GetHeight(),
                                                    Pixels(picture), picture->GetPixelStride() * 4);
  std::vector<uint32_t> frame(static_cast<size_t>(kWidth) * kHeight);
  pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, frame.data(), kWidth * 4);
  pixman_transform_t transform;
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(1.0 / zoom), pixman_double_to_fixed(1.0 / zoom));
  pixman_image_set_transform(source, &transform);
  pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  Report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), static_cast<float>(zoom));
  pixman_image_unref(target);
  pixman_image_unref(source);
}

}  // namespace

BENCHMARK(BM_CopyAnchor)->Unit(benchmark::kMillisecond);
// zoom x 100, turns x 100, view gesture, tracing.
BENCHMARK(BM_View)
    ->ArgNames({"zoom", "turn", "gesture", "tracing"})
    ->Args({100, 0, 0, 0})->Args({50, 0, 0, 0})->Args({200, 0, 0, 0})
    ->Args({100, 0, 0, 1})->Args({50, 0, 0, 1})->Args({200, 0, 0, 1})
    ->Args({100, 10, 1, 0})->Args({100, 10, 0, 0})->Args({50, 10, 1, 0})->Args({50, 10, 0, 0})
    ->Args({100, 10, 0, 1})->Args({50, 10, 0, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewWorkers)
    ->ArgNames({"zoom", "turn", "gesture", "tracing", "workers"})
    ->Args({200, 0, 0, 0, 1})->Args({200, 0, 0, 0, 0})->Args({100, 10, 0, 1, 1})->Args({100, 10, 0, 1, 0})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PixmanBilinear)->ArgName("zoom")->Arg(100)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);
