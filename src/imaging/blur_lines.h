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

// One row: `first` is its first word, n its length. Rows round their sums, columns truncate them.
void BlurRowLow(uint32_t* first, int32_t stride, uint32_t fraction, int32_t n, CBlurScratch& scratch);
void BlurRowHigh(uint32_t* first, int32_t stride, uint32_t fraction, int32_t n, CBlurScratch& scratch);
// Eight rows `step` words apart at once, each filtered exactly as by the one-row kernel, so that
// the running sums of eight rows advance side by side (one row alone waits on its own sums).
void BlurRows8Low(uint32_t* first, int32_t stride, uint32_t fraction, int32_t n, ptrdiff_t step,
                   CBlurScratch& scratch);
void BlurRows8High(uint32_t* first, int32_t stride, uint32_t fraction, int32_t n, ptrdiff_t step,
                    CBlurScratch& scratch);
// Columns of n words `step` words apart; the four- and sixteen-column kernels take the columns
// that start at first[0..3] or first[0..15] and give exactly what the one-column kernel gives for
// each. Sixteen words are a cache line: each line of the image is then fetched once per pass.
void BlurColumns4Low(uint32_t* first, int32_t stride, uint32_t fraction, int32_t n, ptrdiff_t step,
                     CBlurScratch& scratch);
void BlurColumnLow(uint32_t* first, int32_t stride, uint32_t fraction, int32_t n, ptrdiff_t step,
                   CBlurScratch& scratch);
void BlurColumns4High(uint32_t* first, int32_t stride, uint32_t fraction, int32_t n, ptrdiff_t step,
                      CBlurScratch& scratch);
void BlurColumnHigh(uint32_t* first, int32_t stride, uint32_t fraction, int32_t n, ptrdiff_t step,
                    CBlurScratch& scratch);
void BlurColumns4Both(uint32_t* first, int32_t stride, uint32_t fraction, int32_t n, ptrdiff_t step,
                      CBlurScratch& scratch);
void BlurColumnBoth(uint32_t* first, int32_t stride, uint32_t fraction, int32_t n, ptrdiff_t step,
                    CBlurScratch& scratch);
void BlurColumns16Low(uint32_t* first, int32_t stride, uint32_t fraction, int32_t n, ptrdiff_t step,
                      CBlurScratch& scratch);
void BlurColumns16High(uint32_t* first, int32_t stride, uint32_t fraction, int32_t n, ptrdiff_t step,
                       CBlurScratch& scratch);
void BlurColumns16Both(uint32_t* first, int32_t stride, uint32_t fraction, int32_t n, ptrdiff_t step,
                       CBlurScratch& scratch);
