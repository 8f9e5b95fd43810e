#pragma once
// CGrainRuns: the lowest and highest paper-grain value over each run of eight cells of a layer row,
// worked out the first time a step's grain range reaches the run and kept for the stroke. The
// range only widens, and a cell inside it leaves it as it is: a run whose values all lie inside
// needs no visit. Neighbouring steps' disks overlap several times over, so most runs are asked
// for again and again while their grain is read once. The falloff weights by which the range
// moves are tabled beside them.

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

  // Keeps the runs while `bounds` (the layer's rectangle) and what the grain values come from (the
  // surface, the grain, its depth and step) stay; otherwise forgets them and tables the falloff
  // weights afresh. Off (every lookup null) when a depth's values may not fit 16 bits.
  void Prepare(const CRect& bounds, int32_t depth, const void* key_surface, const void* key_grain, int64_t key_step);
  // Forgets every run (a new stroke may come with new grain at the same address).
  void Forget();

  // The run of row y holding column x (both inside the bounds), its cells' values taken from
  // value(column) the first time; null when it cannot be kept.
  template <class Value>
  const CGrainExtremes* Find(int32_t x, int32_t y, Value value) {
    if (!on_) return nullptr;
    const auto run = static_cast<uint32_t>(x - left_) >> kRunShift;
    const auto row = static_cast<uint32_t>(y - top_);
    const uint32_t index = (row >> kChunkRowShift) * chunk_columns_ + (run >> kChunkRunShift);
    CGrainExtremes* chunk = chunks_[index].get();
    if (!chunk && !(chunk = Chunk(index))) return nullptr;
    CGrainExtremes& e = chunk[(row & (kChunkRows - 1)) << kChunkRunShift | (run & (kChunkRuns - 1))];
    if (e.lo > e.hi) {
      const int32_t first = left_ + static_cast<int32_t>(run) * kRun;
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
  // The falloff weight 0..256 of a squared distance 0..9999 (gFalloff x 256, rounded), tabled at
  // Prepare; null when the table could not be made.
  const uint16_t* Weights() const { return weights_.get(); }
  // The first column of the run after the one holding x.
  int32_t NextRun(int32_t x) const { return left_ + ((x - left_) / kRun + 1) * kRun; }

 private:
  static constexpr int32_t kRunShift = 3;
  static constexpr int32_t kChunkRowShift = 4;
  static constexpr int32_t kChunkRunShift = 7;
  static constexpr uint32_t kChunkRows = 1u << kChunkRowShift;
  static constexpr uint32_t kChunkRuns = 1u << kChunkRunShift;
  static_assert(kRun == 1 << kRunShift);
  // Allocates chunk `index` (inside the table); null when memory runs out.
  CGrainExtremes* Chunk(uint32_t index);

  bool on_ = false;
  int32_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
  int32_t depth_ = 0;
  const void* surface_ = nullptr;
  const void* grain_ = nullptr;
  int64_t step_ = 0;
  uint32_t chunk_columns_ = 0;
  std::unique_ptr<std::unique_ptr<CGrainExtremes[]>[]> chunks_;
  std::unique_ptr<uint16_t[]> weights_;
};
