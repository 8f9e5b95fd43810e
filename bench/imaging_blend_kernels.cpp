// Blend throughput over a 1024 x 1024 image: each of the 28 widget kernels, fetched once and
// called per pixel as a colour widget's fill does, and the single-pixel blends behind gBlendPixel.
// Counters give megapixels per second.
#include <benchmark/benchmark.h>

#include <random>

#include "imaging/blend_kernels.h"
#include "imaging/composite.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "support/test_images.h"

namespace {

constexpr int32_t kSide = 1024;
const char* const kNames[kBlendKernelCount] = {
    "Over", "Behind", "OverClipped", "Replace", "Dissolve", "Multiply", "MultiplyDouble", "Screen",
    "ScreenDouble", "Lighten", "Darken", "ColourDodge", "ColourBurn", "SoftLight", "HardLightRounded",
    "Overlay", "HardLight", "Repel", "AttractDouble", "OverlayRounded", "Difference", "InvDifference",
    "NegDifference", "InvNegDifference", "RangeSource", "RangeDest", "ShiftDest", "ShiftSource"};

// Varied colours and alphas, so every branch of a kernel is taken somewhere.
void PaintVaried(CImage& image) {
  std::mt19937 rng(2);
  imtest::Paint(image, [&](int32_t, int32_t) { return static_cast<CPixel>(rng()); });
}

void Report(benchmark::State& state) {
  const double pixels = static_cast<double>(kSide) * kSide;
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * pixels / 1e6,
                                              benchmark::Counter::kIsRate);
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_Kernel(benchmark::State& state) {
  const auto mode = static_cast<int32_t>(state.range(0));
  state.SetLabel(kNames[mode]);
  CImage image(kSide, kSide);
  PaintVaried(image);
  CImNav nav(&image);
  const PixelBlendFn kernel = GetBlendKernel(mode);
  const CPixel source = 0xA0C08040;
  for (auto _ : state) {
    for (int32_t y = 0; y < kSide; ++y) {
      CPixel* row = nav.Row(y);
      for (int32_t x = 0; x < kSide; ++x) kernel(row + x, source, row[x]);
    }
    benchmark::ClobberMemory();
  }
  Report(state);
}
BENCHMARK(BM_Kernel)->DenseRange(0, kBlendKernelCount - 1)->Unit(benchmark::kMicrosecond);

template <BlendPixelFn Blend>
void BM_PixelBlend(benchmark::State& state) {
  CImage image(kSide, kSide);
  PaintVaried(image);
  CImNav nav(&image);
  for (auto _ : state) {
    for (int32_t y = 0; y < kSide; ++y) {
      CPixel* row = nav.Row(y);
      for (int32_t x = 0; x < kSide; ++x) Blend(row + x, 0x90336699u ^ static_cast<CPixel>(x << 24));
    }
    benchmark::ClobberMemory();
  }
  Report(state);
}
BENCHMARK(BM_PixelBlend<BlendColourOntoPixel>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixelBlend<BlendPixelOver>)->Unit(benchmark::kMicrosecond);

}  // namespace
