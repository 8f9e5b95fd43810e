// Blur throughput on a 1024 x 1024 image: the shadow blur (rows and columns of one half) and the
// vertical colour blur, at small, medium and large radii, in megapixels per second.

#include <benchmark/benchmark.h>

#include "imaging/blur.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "support/test_images.h"

namespace {

constexpr int32_t kSide = 1024;

void FillPattern(CImage& image) {
  imtest::Paint(image, [](int32_t x, int32_t y) { return static_cast<CPixel>((x * 2654435761u) ^ (y * 40503u)); });
}

void ReportMegapixels(benchmark::State& state) {
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSide * kSide / 1e6,
                                              benchmark::Counter::kIsRate);
}

void BM_BlurImage16(benchmark::State& state) {
  CImage image(kSide, kSide);
  FillPattern(image);
  const auto radius = static_cast<float>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(BlurImage16(&image, radius, 0));
  ReportMegapixels(state);
}

void BM_BlurImageVertical(benchmark::State& state) {
  CImage image(kSide, kSide);
  FillPattern(image);
  const auto radius = static_cast<float>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(BlurImageVertical(&image, radius, nullptr));
  ReportMegapixels(state);
}

BENCHMARK(BM_BlurImage16)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurImageVertical)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
