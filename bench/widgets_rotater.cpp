// The rotater widget rendering a 400 x 300 picture turned by 0.6 radians into a 300 x 225 widget
// (the source itself, k = 0.75) and into a 100 x 75 one (k = 0.25, a pyramid level), per target
// pixel. Anchor: the rotated drawing copying the same source into the 300 x 225 target, which runs
// the same sampler.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "widgets/rotated_drawing.h"
#include "widgets/rotater_widget.h"

namespace {

constexpr int32_t kWidth = 400, kHeight = 300;
constexpr float kAngle = 0.6f;

CImage* NewSource() {
  auto* source = new CImage(kWidth, kHeight);
  CImNav nav(source);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) nav.Row(y)[x] = 0xFF000000u | ((x * 7u) << 16) | ((y * 5u) << 8) | (x ^ y);
  return source;
}

void BM_AnchorRotatedCopy(benchmark::State& state) {
  CImage* source = NewSource();
  CImage target(300, 225);
  for (auto _ : state) {
    benchmark::DoNotOptimize(DrawImageRotatedEx(&target, source, -kAngle, 0.75f, 0.5f, 0.5f, nullptr, 0));
  }
  state.SetItemsProcessed(state.iterations() * 300 * 225);
  delete source;
}

void BM_RotaterRender(benchmark::State& state) {
  const auto width = static_cast<int32_t>(state.range(0));
  CRotaterWidget rotater;
  rotater.SetSize(width, width * 3 / 4, 0);
  rotater.SetImage(NewSource(), 0);
  rotater.SetAngle(kAngle);
  for (auto _ : state) benchmark::DoNotOptimize(rotater.RenderImage());
  state.SetItemsProcessed(state.iterations() * width * (width * 3 / 4));
}

}  // namespace

BENCHMARK(BM_AnchorRotatedCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RotaterRender)->Arg(300)->Arg(100)->Unit(benchmark::kMicrosecond);
