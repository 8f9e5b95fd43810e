// The row form of every blend number (over the alpha-over base, as the compositor selects it),
// the three base compositors and the three relief combiners over 4096-pixel rows with varied
// alphas, so every branch runs. GB/s counts 12 bytes per pixel (two rows read, one written).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "paint/layers/layer_blend.h"

namespace {

// Times row functions called through global pointers. Each benchmark builds its own random rows,
// picks one variant with a Select call, then repeats the same call over the same rows. The
// selection is shared by the whole process, so it has to be made before the loop, and each
// benchmark makes its own. The benchmark's range argument chooses the variant.
constexpr int32_t kCount = 4096;

struct Rows {
  std::vector<CPixel> lower, upper, result;
  std::vector<int32_t> heights_lower, heights_upper, heights;
  std::vector<uint8_t> coverage;
  Rows() : lower(kCount), upper(kCount), result(kCount), heights_lower(kCount), heights_upper(kCount), heights(kCount), coverage(kCount) {
    std::mt19937 rng(8);
    // Picked evenly, these eight entries make about a quarter of the pixels clear, three eighths
    // opaque and three eighths partial.
    const uint32_t alphas[] = {0, 255, 255, 128, 40, 200, 255, 0};
    for (int32_t i = 0; i < kCount; ++i) {
      lower[static_cast<size_t>(i)] = (rng() & 0x00FFFFFF) | alphas[rng() % 8] << 24;
      upper[static_cast<size_t>(i)] = (rng() & 0x00FFFFFF) | alphas[rng() % 8] << 24;
      heights_lower[static_cast<size_t>(i)] = static_cast<int32_t>(rng() % 65536);
      heights_upper[static_cast<size_t>(i)] = static_cast<int32_t>(rng() % 65536);
      coverage[static_cast<size_t>(i)] = static_cast<uint8_t>(rng());
    }
  }
};

void Report(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kCount);
  // In the relief run the 12 bytes are three int32_t heights; the coverage byte read for each
  // pixel is left out.
  state.SetBytesProcessed(state.iterations() * kCount * 12);
}

void BM_BlendRow(benchmark::State& state) {
  Rows rows;
  const auto blend = static_cast<int32_t>(state.range(0));
  SelectLayerBlend(2, blend);
  state.SetLabel(std::to_string(blend));
  for (auto _ : state) {
    // Reset before each call, so that a blend that uses this shared counter starts every iteration
    // from the same state.
    gDissolveCounter = 0;
    gLayerBlendRow(rows.result.data(), rows.lower.data(), rows.upper.data(), kCount, &gLinearLightTables);
    benchmark::DoNotOptimize(rows.result.data());
  }
  Report(state);
}

void BM_BaseRow(benchmark::State& state) {
  Rows rows;
  const char* const names[3] = {"BlendCopy", "BlendOverOpaque", "BlendOverAlpha"};
  // The argument also indexes names, so the registered range must stay within 0 to 2.
  SelectLayerBlend(static_cast<int32_t>(state.range(0)), 0);
  state.SetLabel(names[state.range(0)]);
  for (auto _ : state) {
    gLayerBaseBlendRow(rows.result.data(), rows.lower.data(), rows.upper.data(), kCount, &gLinearLightTables);
    benchmark::DoNotOptimize(rows.result.data());
  }
  Report(state);
}

void BM_ReliefRow(benchmark::State& state) {
  Rows rows;
  const char* const names[3] = {"ReliefMax", "ReliefMix", "ReliefAdd"};
  SelectReliefCombiner(static_cast<int32_t>(state.range(0)));
  state.SetLabel(names[state.range(0)]);
  for (auto _ : state) {
    gReliefCombineRow(rows.heights.data(), rows.heights_lower.data(), rows.heights_upper.data(), rows.coverage.data(), kCount);
    benchmark::DoNotOptimize(rows.heights.data());
  }
  Report(state);
}

}  // namespace

BENCHMARK(BM_BaseRow)->DenseRange(0, 2);
BENCHMARK(BM_ReliefRow)->DenseRange(0, 2);
BENCHMARK(BM_BlendRow)->DenseRange(0, 26);
