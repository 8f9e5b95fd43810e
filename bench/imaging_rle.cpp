// Run-length coding throughput on a 1024 x 1024 widget-like image (flat areas, gradients and
// transparent margins): encoding, decoding whole rows, and reading pixel by pixel with SeekTo and
// ReadNext as the widget toolkit draws. Counters give megapixels per second.
#include <benchmark/benchmark.h>

#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "imaging/rle.h"

namespace {

// The encoding and reading cases work from one shared widget picture, painted on first use, while
// the round trip repaints its own. Both readers encode once before timing, then seek to the start
// of each row and fill an output image, so they differ only in how pixels leave the coder.
constexpr int32_t kSide = 1024;

void PaintWidget(CImage& image) {
  CImNav nav(&image);
  for (int32_t y = 0; y < kSide; ++y) {
    for (int32_t x = 0; x < kSide; ++x) {
      CPixel p = 0x00000000;                                                 // transparent margin
      if (x > 40 && x < kSide - 40 && y > 40 && y < kSide - 40) p = 0xFFE0E0E0;  // flat face
      // Tested last, so the bar overrides face and margin across the full width. The
      // multiplication copies one byte into three channels: x = 0x12 gives 0xFF121212.
      // Neighbouring pixels differ here, unlike in the flat areas.
      if (y > 100 && y < 140) p = 0xFF000000u | static_cast<CPixel>(x & 0xFF) * 0x010101u;  // gradient bar
      nav.Row(y)[x] = p;
    }
  }
}

CImage& Widget() {
  static CImage image(kSide, kSide);
  static bool painted = (PaintWidget(image), true);
  (void)painted;
  return image;
}

void Report(benchmark::State& state) {
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSide * kSide / 1e6,
                                              benchmark::Counter::kIsRate);
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_Encode(benchmark::State& state) {
  CImage& image = Widget();
  for (auto _ : state) {
    // A new coder each round keeps its construction and destruction inside the timing.
    CRLE rle;
    benchmark::DoNotOptimize(rle.EncodeImage(&image));
  }
  Report(state);
}

void BM_DecodeRows(benchmark::State& state) {
  CRLE rle;
  rle.EncodeImage(&Widget());
  CImage out(kSide, kSide);
  CImNav nav(&out);
  for (auto _ : state) {
    for (int32_t y = 0; y < kSide; ++y) {
      // ReadInto takes no position, so the seek sets the row it reads from.
      rle.SeekTo(0, y);
      rle.ReadInto(nav.Row(y), kSide);
    }
    benchmark::ClobberMemory();
  }
  Report(state);
}

void BM_ReadNext(benchmark::State& state) {
  CRLE rle;
  rle.EncodeImage(&Widget());
  CImage out(kSide, kSide);
  CImNav nav(&out);
  for (auto _ : state) {
    for (int32_t y = 0; y < kSide; ++y) {
      rle.SeekTo(0, y);
      CPixel* row = nav.Row(y);
      for (int32_t x = 0; x < kSide; ++x) row[x] = rle.ReadNext();
    }
    benchmark::ClobberMemory();
  }
  Report(state);
}

void BM_CompressDecompress(benchmark::State& state) {
  CImage image(kSide, kSide);
  for (auto _ : state) {
    state.PauseTiming();
    // Each round starts from freshly painted pixels, with the painting kept out of the timing.
    PaintWidget(image);
    state.ResumeTiming();
    benchmark::DoNotOptimize(image.Compress());
    benchmark::DoNotOptimize(image.Decompress());
  }
  // Pixels count once per round, so this rate covers compression and decompression together.
  Report(state);
}

BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadNext)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressDecompress)->Unit(benchmark::kMillisecond);

}  // namespace
