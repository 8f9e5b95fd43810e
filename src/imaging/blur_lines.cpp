#include "imaging/blur_lines.h"

#include <algorithm>
#include <cmath>

namespace {

// 2^23 is the largest stride whose triangle sums (65535 x S^2) stay inside 64 bits.
constexpr int32_t kMaxStrideLog = 23;
// Up to this stride the triangle sums (65535 x S^2 plus rounding) fit 32 bits, twice as many
// lanes per vector register.
constexpr int32_t kMaxNarrowStride = 256;

using Half = CBlurHalf;

template <Half kHalf>
constexpr int kValuesPerWord = kHalf == Half::kBoth ? 2 : 1;

template <Half kHalf>
inline void Unpack(uint32_t word, uint32_t* values) {
  if constexpr (kHalf == Half::kLow) {
    values[0] = word & 0xFFFFu;
  } else if constexpr (kHalf == Half::kHigh) {
    values[0] = word >> 16;
  } else {
    values[0] = word & 0xFFFFu;
    values[1] = word >> 16;
  }
}

template <Half kHalf>
inline uint32_t Pack(uint32_t word, const uint32_t* values) {
  if constexpr (kHalf == Half::kLow) {
    return (word & 0xFFFF0000u) | values[0];
  } else if constexpr (kHalf == Half::kHigh) {
    return (word & 0xFFFFu) | (values[0] << 16);
  } else {
    return values[0] | (values[1] << 16);
  }
}

// A line in the scratch holds n elements of L lanes each, padded by `pad` elements on both
// sides: element k, lane l lies at line[(pad + k) * L + l].
template <int L>
void PadWithEnds(uint32_t* line, int32_t n, int32_t pad) {
  const uint32_t* firstValues = line + static_cast<ptrdiff_t>(pad) * L;
  const uint32_t* lastValues = line + static_cast<ptrdiff_t>(pad + n - 1) * L;
  uint32_t* after = line + static_cast<ptrdiff_t>(pad + n) * L;
  for (int32_t k = 0; k < pad; ++k) {
    for (int l = 0; l < L; ++l) {
      line[k * L + l] = firstValues[l];
      after[k * L + l] = lastValues[l];
    }
  }
}

template <int kLines, Half kHalf>
void Gather(const uint32_t* first, ptrdiff_t elementStep, ptrdiff_t lineStep, int32_t n, int32_t pad,
            uint32_t* line) {
  constexpr int L = kLines * kValuesPerWord<kHalf>;
  uint32_t* out = line + static_cast<ptrdiff_t>(pad) * L;
  for (int32_t k = 0; k < n; ++k) {
    const uint32_t* word = first + k * elementStep;
    for (int j = 0; j < kLines; ++j) Unpack<kHalf>(word[j * lineStep], out + k * L + j * kValuesPerWord<kHalf>);
  }
  PadWithEnds<L>(line, n, pad);
}

template <int kLines, Half kHalf>
void Scatter(const uint32_t* values, uint32_t* first, ptrdiff_t elementStep, ptrdiff_t lineStep, int32_t n) {
  constexpr int L = kLines * kValuesPerWord<kHalf>;
  for (int32_t k = 0; k < n; ++k) {
    uint32_t* word = first + k * elementStep;
    for (int j = 0; j < kLines; ++j) {
      uint32_t& w = word[j * lineStep];
      w = Pack<kHalf>(w, values + k * L + j * kValuesPerWord<kHalf>);
    }
  }
}

// x'[k] = (side (x[k - S] + x[k + S]) + centre x[k]) >> 16 from `in` into `out`, both padded by
// S. The weights sum to 65536, so the sums stay below 2^32. The padding keeps the line's
// original end values for the passes that follow.
template <int L>
void WeightedPass(const uint32_t* in, uint32_t* out, int32_t n, int32_t stride, uint32_t side, uint32_t centre) {
  const ptrdiff_t offset = static_cast<ptrdiff_t>(stride) * L;
  const ptrdiff_t count = static_cast<ptrdiff_t>(n) * L;
  const uint32_t* left = in;
  const uint32_t* mid = in + offset;
  const uint32_t* right = in + 2 * offset;
  uint32_t* o = out + offset;
  for (ptrdiff_t i = 0; i < count; ++i) o[i] = (side * (left[i] + right[i]) + centre * mid[i]) >> 16;
  std::copy(in, in + offset, out);
  std::copy(in + offset + count, in + 2 * offset + count, out + offset + count);
}

// The triangle of half-width S (weights S - |j| for |j| < S, sum S^2): a box of S elements
// convolved with the box shifted by one, each slid along the line with running sums.
// z(m) = x[m - S/2] + ... + x[m + S/2 - 1], w(k) = z(k - S/2 + 1) + ... + z(k + S/2).
// `in` points at element 0 of a line padded by S; `out` receives n elements.
template <int L, class Acc>
void TrianglePass(const uint32_t* in, uint32_t* out, int32_t n, int32_t stride, Acc rounding, int shift) {
  const int32_t half = stride / 2;
  auto at = [in](int32_t i, int l) { return static_cast<Acc>(in[static_cast<ptrdiff_t>(i) * L + l]); };
  Acc low[L];   // z(k - S/2 + 1), the first box of w's window
  Acc high[L];  // z(k + S/2), the last one
  Acc sum[L];   // w(k)
  for (int l = 0; l < L; ++l) {
    low[l] = 0;
    for (int32_t i = 1 - stride; i <= 0; ++i) low[l] += at(i, l);
    high[l] = low[l];
    sum[l] = low[l];
  }
  for (int32_t m = 1 - half; m < half; ++m) {
    for (int l = 0; l < L; ++l) {
      high[l] += at(m + half, l) - at(m - half, l);
      sum[l] += high[l];
    }
  }
  for (int32_t k = 0;; ++k) {
    for (int l = 0; l < L; ++l) out[k * L + l] = static_cast<uint32_t>((sum[l] + rounding) >> shift);
    if (k + 1 == n) break;
    for (int l = 0; l < L; ++l) {
      high[l] += at(k + stride, l) - at(k, l);
      sum[l] += high[l] - low[l];
      low[l] += at(k + 1, l) - at(k + 1 - stride, l);
    }
  }
}

template <int L>
void Triangle(const uint32_t* in, uint32_t* out, int32_t n, int32_t stride, bool rounded) {
  int shift = 0;
  while ((1 << shift) < stride) ++shift;
  shift *= 2;
  const uint64_t rounding = rounded ? (uint64_t{1} << shift) / 2 : 0;
  if (stride <= kMaxNarrowStride) {
    TrianglePass<L, uint32_t>(in, out, n, stride, static_cast<uint32_t>(rounding), shift);
  } else {
    TrianglePass<L, uint64_t>(in, out, n, stride, rounding, shift);
  }
}

template <int kLines, Half kHalf>
void FilterLines(uint32_t* first, ptrdiff_t elementStep, ptrdiff_t lineStep, int32_t n, int32_t stride,
               uint32_t fraction, bool rounded, CBlurScratch& scratch) {
  if (n <= 0 || stride <= 0) return;
  // A line shorter than the stride takes the first stride that fits, at full weight.
  while (stride > n) {
    stride /= 2;
    fraction = 65536;
  }
  constexpr int L = kLines * kValuesPerWord<kHalf>;
  uint32_t* a = scratch.First();
  uint32_t* b = scratch.Second();
  Gather<kLines, kHalf>(first, elementStep, lineStep, n, stride, a);
  const uint32_t side = fraction >> 2;
  uint32_t* line = a;
  if (side != 0) {
    WeightedPass<L>(a, b, n, stride, side, 65536 - 2 * side);
    line = b;
  }
  const ptrdiff_t offset = static_cast<ptrdiff_t>(stride) * L;
  const uint32_t* result = line + offset;
  if (stride >= 2) {
    uint32_t* out = (line == a ? b : a) + offset;
    Triangle<L>(line + offset, out, n, stride, rounded);
    result = out;
  }
  Scatter<kLines, kHalf>(result, first, elementStep, lineStep, n);
}

using LinesKernel = void (*)(uint32_t*, ptrdiff_t, ptrdiff_t, int32_t, int32_t, uint32_t, bool, CBlurScratch&);

template <int kLines>
constexpr LinesKernel KernelFor(Half half) {
  return half == Half::kLow ? FilterLines<kLines, Half::kLow>
         : half == Half::kHigh ? FilterLines<kLines, Half::kHigh>
                               : FilterLines<kLines, Half::kBoth>;
}

}  // namespace

CBlurParams GetBlurParams(float radius) {
  if (!(radius >= 1e-6f)) return {1, 0};
  if (radius < 1.0f) radius = 0.5f * radius + 0.5f;
  const float logRadius = std::log(radius);
  const float octaves = logRadius / 0.6931472f;
  const float b = octaves + 1.0f;
  if (!(b < static_cast<float>(kMaxStrideLog + 1))) return {1 << kMaxStrideLog, 65535};
  const auto k = static_cast<int32_t>(b);
  const auto fraction = static_cast<uint32_t>((b - static_cast<float>(k)) * 65536.0f);
  return {1 << k, fraction};
}

CBlurScratch::CBlurScratch(int32_t maxLength, int32_t stride, int32_t lanes) {
  if (maxLength < 0 || stride < 0 || lanes <= 0) return;
  const int64_t length = static_cast<int64_t>(maxLength) + 2 * static_cast<int64_t>(std::min(stride, maxLength));
  const int64_t half = length * lanes;
  if (half > INT32_MAX / 2) return;
  half_ = static_cast<ptrdiff_t>(half);
  ready_ = block_.Resize(static_cast<int32_t>(2 * half), 0) == 1;
}

bool BlurLines(uint32_t* first, int32_t n, const CBlurParams& params, const CBlurLines& lines, CBlurScratch& scratch) {
  if (!scratch.IsReady()) return false;
  LinesKernel kernel = nullptr;
  switch (lines.count) {
    case 1: kernel = KernelFor<1>(lines.half); break;
    case 4: kernel = KernelFor<4>(lines.half); break;
    case 8: kernel = KernelFor<8>(lines.half); break;
    case 16: kernel = KernelFor<16>(lines.half); break;
    default: return false;
  }
  const ptrdiff_t element = lines.columns ? lines.step : 1;
  const ptrdiff_t line = lines.columns ? 1 : lines.step;
  kernel(first, element, line, n, params.stride, params.fraction, !lines.columns, scratch);
  return true;
}

