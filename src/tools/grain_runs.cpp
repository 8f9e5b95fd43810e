/*
 * Lays out the two-level table behind the run lookup: Prepare sizes a flat array of empty chunk
 * pointers, and Chunk fills a slot when a lookup first needs it. Prepare has to succeed before
 * lookups give anything but null, and a failed allocation only leaves them null.
 */
#include "tools/grain_runs.h"

#include <cstdlib>
#include <new>

#include "paint/compose/linear_light.h"
#include "tools/dab_math.h"

namespace {

// A grain value is at most 255 x |depth| / 256 from zero: within 16 bits up to this depth.
constexpr int32_t kMaxDepth = 32000;
constexpr int32_t kFalloffEntries = 10000;

}  // namespace

void CGrainRuns::Forget() {
  chunks_.reset();
  on_ = false;
  surface_ = grain_ = nullptr;
}

void CGrainRuns::Prepare(const CRect& bounds, int32_t depth, const void* key_surface, const void* key_grain,
                         int64_t key_step) {
  // A null chunks_ forces a rebuild even when every key matches, so a Forget or an earlier failure
  // is not mistaken for a ready table.
  if (chunks_ && bounds.left == left_ && bounds.top == top_ && bounds.right == right_ && bounds.bottom == bottom_ &&
      depth == depth_ && key_surface == surface_ && key_grain == grain_ && key_step == step_)
    return;
  Forget();
  left_ = bounds.left;
  top_ = bounds.top;
  right_ = bounds.right;
  bottom_ = bounds.bottom;
  depth_ = depth;
  surface_ = key_surface;
  grain_ = key_grain;
  step_ = key_step;
  // Each level rounds up: 1000 columns make 125 runs and one chunk column, and 100 rows make 7
  // chunk rows.
  const int64_t runs = (static_cast<int64_t>(std::max(0, right_ - left_)) + kRun - 1) / kRun;
  const int64_t columns = (runs + kChunkRuns - 1) / kChunkRuns;
  const int64_t rows = (static_cast<int64_t>(std::max(0, bottom_ - top_)) + kChunkRows - 1) / kChunkRows;
  // The weights follow gFalloff as it is now (it is built once the program starts).
  if (!weights_) weights_.reset(new (std::nothrow) uint16_t[kFalloffEntries]);
  for (int32_t d2 = 0; weights_ && d2 < kFalloffEntries; ++d2) {
    const auto weight = static_cast<int32_t>(RoundEven(gFalloff[d2] * 256.0f));
    // One weight beyond 16 bits drops the whole table, which also ends the loop.
    if (weight < 0 || weight > 65535) {
      weights_.reset();
    } else {
      weights_[d2] = static_cast<uint16_t>(weight);
    }
  }
  if (std::abs(depth) > kMaxDepth || columns * rows == 0 || columns * rows > INT32_MAX) return;
  chunks_.reset(new (std::nothrow) std::unique_ptr<CGrainExtremes[]>[static_cast<size_t>(columns * rows)]);
  if (!chunks_) return;
  chunk_columns_ = static_cast<uint32_t>(columns);
  on_ = true;
}

CGrainExtremes* CGrainRuns::Chunk(uint32_t index) {
  std::unique_ptr<CGrainExtremes[]>& chunk = chunks_[index];
  // New entries start with lo above hi, the mark by which Find knows to read the grain.
  chunk.reset(new (std::nothrow) CGrainExtremes[kChunkRows * kChunkRuns]);
  return chunk.get();
}
