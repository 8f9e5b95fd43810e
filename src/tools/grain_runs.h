#pragma once
// CGrainRuns: the lowest and highest paper-grain value over each run of eight cells of a layer row,
// worked out the first time a step's grain range reaches the run and kept for the stroke. The
// range only widens, and a cell inside it leaves it as it is: a run whose values all lie inside
// needs no visit. Neighbouring steps' disks overlap several times over, so most runs are asked
// for again and again while their grain is read once.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

#include "foundation/geometry.h"

struct CGrainExtremes {
  int16_t lo = 1;  // lo > hi: not worked out yet
  int16_t hi = 0;
};

class CGrainRuns {
 public:
  static constexpr int32_t kRun = 8;

  // Forgets every run; the next ones are `bounds`' (the layer's rectangle). `key` names what the
  // grain values come from (the surface, the grain, its depth and step): while it and the bounds
  // stay, the runs are kept. Off (every lookup null) when a depth's values may not fit 16 bits.
  void Prepare(const CRect& bounds, int32_t depth, const void* key_surface, const void* key_grain, int64_t key_step);
  // Forgets every run (a new stroke may come with new grain at the same address).
  void Forget();

  // The run of row y holding column x (both inside the bounds), its cells' values taken from
  // value(column) the first time; null when it cannot be kept.
  template <class Value>
  const CGrainExtremes* Find(int32_t x, int32_t y, Value value) {
    if (!on_) return nullptr;
    const int32_t run = (x - left_) / kRun;
    const int32_t row = y - top_;
    CGrainExtremes* chunk = Chunk(row / kChunkRows, run / kChunkRuns);
    if (!chunk) return nullptr;
    CGrainExtremes& e = chunk[(row % kChunkRows) * kChunkRuns + run % kChunkRuns];
    if (e.lo > e.hi) {
      const int32_t first = left_ + run * kRun;
      const int32_t end = std::min(first + kRun, right_);
      int32_t lo = INT32_MAX, hi = INT32_MIN;
      for (int32_t c = first; c < end; ++c) {
        const int32_t v = value(c);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
      e.lo = static_cast<int16_t>(lo);
      e.hi = static_cast<int16_t>(hi);
    }
    return &e;
  }
  // The first column of the run after the one holding x.
  int32_t NextRun(int32_t x) const { return left_ + ((x - left_) / kRun + 1) * kRun; }

 private:
  static constexpr int32_t kChunkRows = 16;
  static constexpr int32_t kChunkRuns = 128;
  // Allocated on first use; null when memory runs out.
  CGrainExtremes* Chunk(int32_t chunk_row, int32_t chunk_column);

  bool on_ = false;
  int32_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
  int32_t depth_ = 0;
  const void* surface_ = nullptr;
  const void* grain_ = nullptr;
  int64_t step_ = 0;
  int32_t chunk_columns_ = 0, chunk_count_ = 0;
  std::unique_ptr<std::unique_ptr<CGrainExtremes[]>[]> chunks_;
};
