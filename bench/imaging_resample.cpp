// Resampling throughput: a 4000 x 3000 picture reduced to a third (bilinear, box, alpha-weighted)
// and doubled (bilinear, and from a run-length copy). Counters give megapixels per second of the
// source read and of the destination written.
#include <benchmark/benchmark.h>

#include <random>

#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "imaging/resample.h"

namespace {

// Every case but the run-length one hands a destination size and a resampling call to RunScale,
// which times that call over one shared opaque source, and Report turns the iteration count into
// rates. The run-length case keeps its own source and loop, because it compresses its picture
// before timing starts.
constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;

// Soft gradients with some noise, every pixel visible: what a scaled painting looks like.
void PaintPicture(CImage& image) {
  // The fixed seed gives the same noise in every run, so timings stay comparable.
  std::mt19937 rng(1);
  CImNav nav(&image);
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    CPixel* row = nav.Row(y);
    for (int32_t x = 0; x < nav.GetWidth(); ++x) {
      // The masks make both gradients repeat every 256 pixels: x = 300 gives red 44. The noise
      // stays within 0 to 63 in the blue byte.
      row[x] = 0xFF000000u | static_cast<CPixel>((x & 0xFF) << 16 | (y & 0xFF) << 8 | (rng() & 0x3F));
    }
  }
}

CImage& Picture() {
  static CImage picture(kWidth, kHeight);
  // The comma expression paints inside a static's initialiser, so the picture is filled once, on
  // the first call, and must come after the image it fills.
  static bool painted = (PaintPicture(picture), true);
  (void)painted;
  return picture;
}

void Report(benchmark::State& state, int64_t srcPixels, int64_t dstPixels) {
  // Ten iterations over 12,000,000 source pixels give 120, which kIsRate then divides by the
  // measured time.
  const auto n = static_cast<double>(state.iterations());
  state.counters["src_MP/s"] = benchmark::Counter(n * static_cast<double>(srcPixels) / 1e6, benchmark::Counter::kIsRate);
  state.counters["dst_MP/s"] = benchmark::Counter(n * static_cast<double>(dstPixels) / 1e6, benchmark::Counter::kIsRate);
  state.SetItemsProcessed(state.iterations() * dstPixels);
}

template <class Op>
void RunScale(benchmark::State& state, int32_t dstWidth, int32_t dstHeight, Op op) {
  // Fetched ahead of the loop, so that the first caller's painting is not timed.
  CImage& src = Picture();
  CImage dst(dstWidth, dstHeight);
  CImNav in(&src), out(&dst);
  for (auto _ : state) {
    benchmark::DoNotOptimize(op(&out, &in));
    // Makes the compiler treat the destination's pixels as observed, so the writes cannot be
    // dropped.
    benchmark::ClobberMemory();
  }
  Report(state, static_cast<int64_t>(kWidth) * kHeight, static_cast<int64_t>(dstWidth) * dstHeight);
}

void BM_ThirdBilinear(benchmark::State& state) {
  // Integer division gives 1333 x 1000, so the horizontal ratio is slightly above 3.
  RunScale(state, kWidth / 3, kHeight / 3, [](CImNavBase* d, CImNavBase* s) { return ResampleImNav(d, s, 0); });
}
void BM_ThirdBox(benchmark::State& state) {
  RunScale(state, kWidth / 3, kHeight / 3, [](CImNavBase* d, CImNavBase* s) { return ResampleImNav(d, s, 1); });
}
void BM_ThirdAlphaWeighted(benchmark::State& state) {
  RunScale(state, kWidth / 3, kHeight / 3, [](CImNavBase* d, CImNavBase* s) { return ResampleImNavAlphaWeighted(d, s); });
}
void BM_DoubleBilinear(benchmark::State& state) {
  RunScale(state, kWidth * 2, kHeight * 2, [](CImNavBase* d, CImNavBase* s) { return ResampleImNav(d, s, 0); });
}
void BM_DoubleAlphaWeighted(benchmark::State& state) {
  RunScale(state, kWidth * 2, kHeight * 2, [](CImNavBase* d, CImNavBase* s) { return ResampleImNavAlphaWeighted(d, s); });
}

// A widget-like picture held only as its run-length copy, doubled straight from the copy.
void BM_DoubleFromRunLength(benchmark::State& state) {
  CImage src(kWidth, kHeight);
  {
    CImNav nav(&src);
    for (int32_t y = 0; y < kHeight; ++y) {
      // Cells of 50 x 40 alternate: x = 60, y = 10 gives 1 + 0, odd, hence the opaque colour.
      for (int32_t x = 0; x < kWidth; ++x) nav.Row(y)[x] = ((x / 50 + y / 40) & 1) ? 0xFF336699u : 0x80FFFFFFu;
    }
  }
  src.Compress();
  CImage dst(kWidth * 2, kHeight * 2);
  CImNav out(&dst);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ResampleFromRLE(&out, &src, 0));
    benchmark::ClobberMemory();
  }
  // Doubling both sides writes four pixels for each source pixel.
  Report(state, static_cast<int64_t>(kWidth) * kHeight, static_cast<int64_t>(kWidth) * kHeight * 4);
}

BENCHMARK(BM_ThirdBilinear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThirdBox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThirdAlphaWeighted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DoubleBilinear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DoubleAlphaWeighted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DoubleFromRunLength)->Unit(benchmark::kMillisecond);

}  // namespace
