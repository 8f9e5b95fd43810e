// Whole-map cell operations over a 4000 x 3000 map: fill and copy into existing tiles and into a
// fresh map that makes them, clone and compaction. The memory floor (memset and memcpy of the
// same bytes) runs beside them; GB/s counts 10 bytes per cell written and 20 per cell copied.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "paint/cells/cell_ops.h"
#include "paint/cells/paint_cell_map.h"
#include "paint/cells/paint_cell_nav.h"
#include "paint/paint_test_support.h"

namespace {

// Times operations on whole cell maps, reached through navigators laid over them, next to plain
// memory calls on a block of the same size. Filled prepares a map whose tiles are already in
// place, while Sized gives it dimensions only, so the gap between an existing and a fresh run is
// the cost of making tiles. The fresh runs need a new map in every iteration, which they build and
// delete with the clock stopped.
constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;
// Widened before multiplying, so totals built on it are 64-bit: at 20 bytes a cell, nine
// iterations already pass the int32_t limit.
constexpr int64_t kCells = static_cast<int64_t>(kWidth) * kHeight;

CPaintCell Paint(uint32_t colour) { return painttest::Cell(colour, 300, 0xFFFF, 10, 20); }

void Sized(CPaintCellMap& map) { map.SetSize(kWidth, kHeight); }

void Filled(CPaintCellMap& map, uint32_t colour) {
  Sized(map);
  CPaintCellNav nav(&map, nullptr);
  const CPaintCell c = Paint(colour);
  FillCells(&nav, &c);
}

void Report(benchmark::State& state, int64_t bytes_per_cell) {
  state.SetItemsProcessed(state.iterations() * kCells);
  state.SetBytesProcessed(state.iterations() * kCells * bytes_per_cell);
}

void BM_MemsetFloor(benchmark::State& state) {
  // Filling the block with ones touches its memory before the clock starts, so first-use page
  // costs stay out of the loop.
  std::vector<uint8_t> block(static_cast<size_t>(kCells) * 10, 1);
  uint8_t v = 0;
  for (auto _ : state) {
    std::memset(block.data(), ++v, block.size());
    benchmark::ClobberMemory();
  }
  Report(state, 10);
}

void BM_MemcpyFloor(benchmark::State& state) {
  std::vector<uint8_t> from(static_cast<size_t>(kCells) * 10, 1);
  std::vector<uint8_t> to(from.size(), 2);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size());
    benchmark::ClobberMemory();
  }
  Report(state, 20);
}

void BM_FillExisting(benchmark::State& state) {
  CPaintCellMap map;
  Filled(map, 0xFF000000);
  uint32_t colour = 0xFF000000;
  for (auto _ : state) {
    CPaintCellNav nav(&map, nullptr);
    // The colour moves on each pass, so every fill writes values that differ from those already in
    // the map.
    const CPaintCell c = Paint(++colour);
    FillCells(&nav, &c);
    benchmark::ClobberMemory();
  }
  Report(state, 10);
}

void BM_FillFresh(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto* map = new CPaintCellMap;
    Sized(*map);
    state.ResumeTiming();
    CPaintCellNav nav(map, nullptr);
    const CPaintCell c = Paint(0xFF123456);
    FillCells(&nav, &c);
    // The navigator outlives the map, since its destructor runs at the end of the loop body, after
    // the delete. It is unlocked here while the map still exists, and within the timed part.
    nav.Unlock();
    state.PauseTiming();
    delete map;
    state.ResumeTiming();
  }
  Report(state, 10);
}

void BM_CopyExisting(benchmark::State& state) {
  CPaintCellMap source;
  CPaintCellMap dest;
  Filled(source, 0xFF102030);
  Filled(dest, 0xFF000000);
  for (auto _ : state) {
    CPaintCellNav d(&dest, nullptr);
    CPaintCellNav s(&source, nullptr);
    CopyCells(&d, &s);
    benchmark::ClobberMemory();
  }
  Report(state, 20);
}

void BM_CopyFresh(benchmark::State& state) {
  CPaintCellMap source;
  Filled(source, 0xFF102030);
  for (auto _ : state) {
    state.PauseTiming();
    auto* dest = new CPaintCellMap;
    Sized(*dest);
    state.ResumeTiming();
    {
      // The inner block ends both navigators before dest is deleted and while the clock is still
      // running.
      CPaintCellNav d(dest, nullptr);
      CPaintCellNav s(&source, nullptr);
      CopyCells(&d, &s);
    }
    state.PauseTiming();
    delete dest;
    state.ResumeTiming();
  }
  Report(state, 20);
}

void BM_CloneFrom(benchmark::State& state) {
  CPaintCellMap source;
  Filled(source, 0xFF102030);
  CPaintCellMap copy;
  for (auto _ : state) {
    // Only the first pass clones into an empty map; later ones clone over the previous result.
    copy.CloneFrom(&source);
    benchmark::ClobberMemory();
  }
  Report(state, 20);
}

// Every tile keeps its one painted cell in its very last place, so the scan reads every tile
// whole and frees none.
void BM_Compact(benchmark::State& state) {
  CPaintCellMap map;
  Sized(map);
  for (int32_t i = 0; i < map.GetTileCount(); ++i) map.GetTile(i, 0)->GetCells()[kCellTileCells - 1].wetness = 1;
  for (auto _ : state) {
    map.Compact();
    benchmark::ClobberMemory();
  }
  // Counts whole tiles, as the scan reads them, where Report would count only the cells within the
  // map's size.
  state.SetItemsProcessed(state.iterations() * map.GetTileCount() * kCellTileCells);
  state.SetBytesProcessed(state.iterations() * map.GetTileCount() * kCellTileCells * 10);
}

}  // namespace

BENCHMARK(BM_MemsetFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillExisting)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyExisting)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloneFrom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compact)->Unit(benchmark::kMillisecond);
