// The five cell planes of a 4000 x 3000 map written (estimate, then write) and read back, for an
// empty map, flat strokes and noisy paint. Bytes are plane data; "cell_GB/s" counts 10 bytes per
// cell, each cell touched once, against the memory floor of bench_paint_cells.
#include <benchmark/benchmark.h>

#include <random>

#include "foundation/files/mem_file.h"
#include "paint/cells/cell_ops.h"
#include "paint/cells/paint_cell_map.h"
#include "paint/cells/paint_cell_nav.h"

namespace {

// Builds a map of one of three kinds, writes its planes one after another into a memory file and
// reads them back in the same order. Both benchmarks write through WriteAll, whose returned byte
// count also bounds the data for reading. Report takes the kind from the benchmark's argument and
// turns iterations into rates.
constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;
constexpr int64_t kCells = static_cast<int64_t>(kWidth) * kHeight;
const char* const kKinds[3] = {"empty", "flat strokes", "noisy paint"};

// Kind 0 takes neither branch and leaves the map as SetSize made it.
void Build(CPaintCellMap& map, int64_t kind) {
  map.SetSize(kWidth, kHeight);
  if (kind == 1) {
    // Bands of flat paint across the map, like broad strokes.
    for (int32_t band = 0; band < 40; ++band) {
      CPaintCell c;
      c.colour = 0xFF000000u | static_cast<uint32_t>(band * 0x050403);
      c.thickness = static_cast<uint16_t>(100 + band);
      c.wetness = band % 2 ? 0xFFFF : 0;
      c.attr1 = static_cast<uint8_t>(band);
      c.attr2 = 128;
      // Bands start 75 rows apart and are 40 high, leaving 35 unpainted rows between them. Band 30
      // starts at x = 1110 % 1000 = 110 and y = 2250; the last ends at y = 2965, inside the map.
      const CRect r(band * 37 % 1000, band * 75, band * 37 % 1000 + 2500, band * 75 + 40);
      CPaintCellNav nav(&map, &r);
      FillCells(&nav, &c);
    }
  } else if (kind == 2) {
    std::mt19937 rng(4);
    CPaintCellNav nav(&map, nullptr);
    for (int32_t y = 0; y < kHeight; ++y) {
      nav.BeginRow(y);
      for (int32_t x = 0; x < kWidth; ++x) {
        CPaintCell c;
        // The OR keeps the colour's top byte at 1 or more, whatever the generator returns.
        c.colour = rng() | 0x01000000u;
        c.thickness = static_cast<uint16_t>(rng());
        c.wetness = static_cast<uint16_t>(rng());
        c.attr1 = static_cast<uint8_t>(rng());
        c.attr2 = static_cast<uint8_t>(rng());
        nav.Write(c, true);
      }
    }
  }
}

int64_t WriteAll(CPaintCellMap& map, gCMemFile& file) {
  // Rewinding first makes the final position the byte count of this pass alone.
  file.Rewind();
  for (int32_t type = 0; type < 5; ++type) {
    int32_t coded = 0;
    map.EstimatePlaneSize(type, &coded);
    // The flag is the estimate's result inverted: a nonzero coded passes false.
    map.WritePlane(&file, type, !coded);
  }
  return file.GetPosition();
}

void Report(benchmark::State& state, int64_t plane_bytes) {
  state.SetLabel(kKinds[state.range(0)]);
  state.SetItemsProcessed(state.iterations() * kCells);
  state.SetBytesProcessed(state.iterations() * plane_bytes);
  state.counters["cell_GB/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCells * 10 / 1e9, benchmark::Counter::kIsRate);
  state.counters["plane_MB"] = static_cast<double>(plane_bytes) / 1e6;
}

void BM_WritePlanes(benchmark::State& state) {
  CPaintCellMap map;
  Build(map, state.range(0));
  gCMemFile file;
  // This untimed pass runs before the loop, so the timed ones write to a file that has already
  // held the same data.
  int64_t bytes = WriteAll(map, file);
  for (auto _ : state) bytes = WriteAll(map, file);
  Report(state, bytes);
}

void BM_ReadPlanes(benchmark::State& state) {
  CPaintCellMap map;
  Build(map, state.range(0));
  gCMemFile file;
  const int64_t bytes = WriteAll(map, file);
  for (auto _ : state) {
    state.PauseTiming();
    // Each iteration reads into a new map, created and deleted with the clock stopped.
    auto* back = new CPaintCellMap;
    file.Rewind();
    state.ResumeTiming();
    // The last argument is what remains of the data, so it shrinks as the position advances.
    for (int32_t type = 0; type < 5; ++type) back->ReadPlane(&file, type, bytes - file.GetPosition());
    state.PauseTiming();
    delete back;
    state.ResumeTiming();
  }
  Report(state, bytes);
}

}  // namespace

// The arguments 0 to 2 index kKinds in Report, so a wider range needs more labels there.
BENCHMARK(BM_WritePlanes)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPlanes)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
