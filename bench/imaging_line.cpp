// Anti-aliased line throughput: random lines across a 1024 x 1024 image, in every direction.
// The counter gives megapixels per second of line length (two pixels are blended per step).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "imaging/line.h"

namespace {

struct Line {
  float x0, y0, x1, y1;
};

void BM_DrawLineAA(benchmark::State& state) {
  CImage image(1024, 1024);
  CImNav nav(&image);
  nav.Fill(0xFFFFFFFF);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> at(0.0f, 1023.0f);
  std::vector<Line> lines(1000);
  double length = 0;
  for (Line& l : lines) {
    l = {at(rng), at(rng), at(rng), at(rng)};
    length += std::fmax(std::fabs(l.x1 - l.x0), std::fabs(l.y1 - l.y0));
  }
  for (auto _ : state) {
    for (const Line& l : lines) DrawLineAA(l.x0, l.y0, l.x1, l.y1, 0xFF202020, &nav);
    benchmark::ClobberMemory();
  }
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * length / 1e6,
                                              benchmark::Counter::kIsRate);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}
BENCHMARK(BM_DrawLineAA)->Unit(benchmark::kMillisecond);

}  // namespace
