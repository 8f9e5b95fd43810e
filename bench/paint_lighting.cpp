// Relief lighting of the compositor: ReliefNormal alone, and the row form of LightColour with the
// two standard lights over 4000-pixel rows of varied heights and gloss, beside a pass that only
// streams the same row bytes (three height and three grain rows and the gloss row read, the
// target read and written). "x_floor" is the lighting's time over the streaming pass's, both
// measured in the same run; "mismatches" counts pixels where the row form and LightColour differ.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "paint/compose/renderer.h"

namespace {

constexpr int32_t kWidth = 4000;

struct Rows {
  std::vector<uint32_t> height[3], grain[3], gloss, target;
  Rows() {
    std::mt19937 rng(3);
    for (int i = 0; i < 3; ++i) {
      height[i].resize(kWidth);
      grain[i].resize(kWidth);
      for (int32_t x = 0; x < kWidth; ++x) {
        // Bare paper, thin and thick paint: flat stretches and slopes of every steepness.
        const uint32_t kind = (x / 50 + i) % 3;
        height[i][x] = kind == 0 ? 0 : kind == 1 ? rng() % 40000 : rng() % 4000000;
        grain[i][x] = rng() % 65536;
      }
    }
    gloss.resize(kWidth);
    target.resize(kWidth);
    for (int32_t x = 0; x < kWidth; ++x) {
      gloss[x] = (x % 7 == 0 ? 0 : rng() % 256) << 16;
      target[x] = 0xFF000000u | rng();
    }
  }
};

// Reads every byte the lighting reads and writes the target once.
__attribute__((noinline)) void StreamRow(const uint32_t* const h[3], const uint32_t* const g[3], const uint32_t* gloss,
                                         uint32_t* target, int32_t width) {
  for (int32_t x = 0; x < width; ++x) {
    target[x] ^= (h[0][x] + h[1][x] + h[2][x]) ^ (g[0][x] + g[1][x] + g[2][x]) ^ gloss[x];
  }
}

template <class Pass>
double SecondsPerRow(Pass pass, int repeats) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeats; ++i) pass();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
}

void BM_ReliefNormal(benchmark::State& state) {
  Rows rows;
  float sink = 0;
  for (auto _ : state) {
    for (int32_t x = 1; x < kWidth - 1; ++x) {
      const double gx = static_cast<double>(rows.height[1][x - 1]) - rows.height[1][x + 1];
      const double gy = static_cast<double>(rows.height[0][x]) - rows.height[2][x];
      sink += ReliefNormal(gx, gy).z;
    }
    benchmark::DoNotOptimize(sink);
  }
  state.SetItemsProcessed(state.iterations() * (kWidth - 2));
}
BENCHMARK(BM_ReliefNormal);

void BM_LightRow(benchmark::State& state) {
  Rows rows;
  CLM3Renderer renderer;
  renderer.SetupLights();
  const uint32_t* h[3] = {rows.height[0].data(), rows.height[1].data(), rows.height[2].data()};
  const uint32_t* g[3] = {rows.grain[0].data(), rows.grain[1].data(), rows.grain[2].data()};
  std::vector<uint32_t> target = rows.target;
  auto light = [&] {
    target = rows.target;
    renderer.LightRow(h, g, rows.gloss.data(), target.data(), kWidth, 0, kWidth - 1);
    benchmark::ClobberMemory();
  };
  auto stream = [&] {
    target = rows.target;
    StreamRow(h, g, rows.gloss.data(), target.data(), kWidth);
    benchmark::ClobberMemory();
  };
  for (auto _ : state) light();
  state.SetItemsProcessed(state.iterations() * kWidth);
  const double lit = SecondsPerRow(light, 2000);
  const double floor = SecondsPerRow(stream, 2000);
  state.counters["x_floor"] = lit / floor;
  // The vectorised row against the single-pixel form, as built here: 0 expected.
  light();
  int64_t mismatches = 0;
  for (int32_t x = 0; x < kWidth; ++x) {
    const int32_t l = x > 0 ? x - 1 : 0, r = x < kWidth - 1 ? x + 1 : kWidth - 1;
    auto H = [&](int row, int32_t i) { return rows.height[row][i] + rows.grain[row][i]; };
    const double gx = static_cast<int32_t>(H(1, l) - H(1, r)), gy = static_cast<int32_t>(H(0, x) - H(2, x));
    const uint32_t expected =
        renderer.LightColour(rows.target[x], ReliefNormal(gx, gy), static_cast<int32_t>(rows.gloss[x] >> 16));
    mismatches += target[x] != expected ? 1 : 0;
  }
  state.counters["mismatches"] = static_cast<double>(mismatches);
  state.counters["ms_4000x3000"] = lit * 3000 * 1000;
}
BENCHMARK(BM_LightRow);

}  // namespace
