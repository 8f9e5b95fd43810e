#pragma once
// The line kernels of the blur. Each filters one line (or four adjacent columns) of 16-bit values
// held in the halves of 32-bit words, in place: a weighted three-tap pass at the radius's stride,
// then a triangle of the same half-width, which is what the repeated [1,2,1] passes at halving
// strides add up to. The triangle runs on running sums, so a line costs the same at any radius.
// A line's end values stand for everything beyond its ends.

#include <cstddef>
#include <cstdint>

#include "foundation/array.h"

// The stride S (a power of two) and the 16.16 fraction word f that a radius selects.
struct CBlurParams {
  int32_t stride;
  uint32_t fraction;
};

// Radii below 1e-6 (and NaN) give the identity (S 1, f 0); radii of 2^23 and more act as just
// below 2^23, which keeps the triangle's sums inside 64 bits.
CBlurParams GetBlurParams(float radius);

// The working memory of the kernels: two padded copies of the lines being filtered, sized once by
// the entry point for its longest line, so that the kernels allocate nothing.
class CBlurScratch {
 public:
  // Lines of up to `maxLength` elements with up to `lanes` values per element, at strides up to
  // `stride`.
  CBlurScratch(int32_t maxLength, int32_t stride, int32_t lanes);

  bool IsReady() const { return ready_; }
  uint32_t* First() { return block_.GetData(); }
  uint32_t* Second() { return block_.GetData() + half_; }

 private:
  CMemBlockT<uint32_t> block_;
  ptrdiff_t half_ = 0;
  bool ready_ = false;
};

// Which 16-bit halves of each word a line carries: the low one, the high one, or both as two
// values (red and blue side by side).
enum class CBlurHalf { kLow, kHigh, kBoth };

// How the lines to filter lie in memory. Rows: a line's elements are adjacent words and the
// lines lie `step` words apart; their sums are rounded. Columns: a line's elements lie `step`
// words apart and the lines are adjacent words; their sums are truncated. Several lines go at
// once (1, 4, 8 or 16), each filtered exactly as it would be alone: the running sums of several
// lines then advance side by side, and sixteen columns are a cache line, fetched once per pass.
struct CBlurLines {
  bool columns = false;
  CBlurHalf half = CBlurHalf::kLow;
  int32_t count = 1;
  ptrdiff_t step = 0;
};

// Filters `lines.count` lines of n elements that start at `first`. False, filtering nothing, for
// a count other than 1, 4, 8 or 16, or scratch that is not ready.
bool BlurLines(uint32_t* first, int32_t n, const CBlurParams& params, const CBlurLines& lines, CBlurScratch& scratch);
