#include "imaging/noise/gaussian_pyramid.h"

#include <cmath>

#include "imaging/image.h"
#include "imaging/image_nav.h"

namespace {

// Products are taken to single precision, then to the nearest integer (halves to even).
int32_t RoundWeight(double value) { return static_cast<int32_t>(std::nearbyint(static_cast<float>(value))); }

// b = 1/4 - a/2; `total` is 257 across and 256 down. The +-1 weight is 64 on both axes (257 / 4
// rounded), so the interior centre takes what the others leave.
CPyramidTaps TapsFor(double b, int32_t total) {
  const int32_t outer = RoundWeight(b * total);
  const float oneMissing = static_cast<float>((b + 1.0) * total);
  const int32_t d = RoundWeight(oneMissing * 0.25);
  const int32_t e = RoundWeight(b * oneMissing);
  const float twoMissing = static_cast<float>((b + 1.25) * total);
  const int32_t g = RoundWeight(twoMissing * 0.25);
  const int32_t h = RoundWeight(b * twoMissing);
  return CPyramidTaps{{outer, 64, total - 128 - 2 * outer, 64, outer},
                      {total - g - h, g, h},
                      {h, g, total - g - h},
                      {e, d, total - 2 * d - e, d}};
}

// Calls emit(output, first pixel, tap count, weights) for every output of a line of n >= 3.
template <class F>
void ForEachOutput(int32_t n, const CPyramidTaps& taps, F&& emit) {
  const int32_t last = (n - 1) / 2;
  emit(0, 0, 3, taps.first);
  for (int32_t j = 1; j < last; ++j) emit(j, 2 * j - 2, 5, taps.interior);
  if (n % 2 != 0) {
    emit(last, n - 3, 3, taps.lastOdd);
  } else {
    emit(last, n - 4, 4, taps.lastEven);
  }
}

// Two channels of a pixel spread into the halves of a word, ready for weights summing to 257.
inline uint32_t AlphaRed(CPixel p) { return ((p >> 8) & 0x00FF0000u) | PixelRed(p); }
inline uint32_t GreenBlue(CPixel p) { return ((p & 0x0000FF00u) << 8) | PixelBlue(p); }

// (a + b) x 257 / 2 in each half; the sum itself would carry out of a half.
inline uint32_t MeanOfPair(uint32_t a, uint32_t b) {
  const uint32_t high = (((a >> 16) + (b >> 16)) * 257) / 2;
  const uint32_t low = (((a & 0xFFFFu) + (b & 0xFFFFu)) * 257) / 2;
  return (high << 16) | low;
}

// One source row into (width + 1) / 2 pairs of words: alpha and red, then green and blue.
void ReduceRow(const CPixel* src, int32_t width, uint32_t* out, const CPyramidTaps& taps) {
  if (width == 1) {
    out[0] = AlphaRed(src[0]) * 257;
    out[1] = GreenBlue(src[0]) * 257;
    return;
  }
  if (width == 2) {
    out[0] = MeanOfPair(AlphaRed(src[0]), AlphaRed(src[1]));
    out[1] = MeanOfPair(GreenBlue(src[0]), GreenBlue(src[1]));
    return;
  }
  ForEachOutput(width, taps, [&](int32_t j, int32_t first, int32_t count, const int32_t* weights) {
    uint32_t alphaRed = 0;
    uint32_t greenBlue = 0;
    for (int32_t i = 0; i < count; ++i) {
      const CPixel p = src[first + i];
      const auto w = static_cast<uint32_t>(weights[i]);
      alphaRed += w * AlphaRed(p);
      greenBlue += w * GreenBlue(p);
    }
    out[2 * j] = alphaRed;
    out[2 * j + 1] = greenBlue;
  });
}

// One destination row from up to five scratch rows: each channel is the weighted sum of its
// 16-bit values, shifted down to a byte.
void CombineRows(const uint32_t* const* rows, const int32_t* weights, int32_t count, int shift, int32_t width,
                 CPixel* out) {
  for (int32_t x = 0; x < width; ++x) {
    uint32_t a = 0, r = 0, g = 0, b = 0;
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t* pair = rows[i] + 2 * x;
      const auto w = static_cast<uint32_t>(weights[i]);
      a += w * (pair[0] >> 16);
      r += w * (pair[0] & 0xFFFFu);
      g += w * (pair[1] >> 16);
      b += w * (pair[1] & 0xFFFFu);
    }
    out[x] = ((a >> shift) << 24) | ((r >> shift) << 16) | ((g >> shift) << 8) | (b >> shift);
  }
}

constexpr int32_t kUnitWeights[2] = {1, 1};

}  // namespace

CGaussianPyramid::CGaussianPyramid() { SetFilter(0.5f); }

CGaussianPyramid::~CGaussianPyramid() { Clear(); }

void CGaussianPyramid::SetFilter(float a) {
  filter_ = std::isnan(a) ? 0.5f : std::fmin(std::fmax(a, 0.0f), 0.5f);
  const double b = 0.25 - static_cast<double>(filter_) / 2;
  horizontal_ = TapsFor(b, 257);
  vertical_ = TapsFor(b, 256);
}

void CGaussianPyramid::Clear() {
  for (int32_t i = 0; i < level_count_; ++i) {
    delete levels_[i];
    levels_[i] = nullptr;
  }
  level_count_ = 0;
}

gResult CGaussianPyramid::Build(CImageBase* image) {
  Clear();
  if (!image) return kResultSuccess;
  const int32_t width = image->GetWidth();
  const int32_t height = image->GetHeight();
  if (!image->IsValid() || width <= 0 || height <= 0) return kResultDamaged;
  if (width == 1 && height == 1) return kResultSuccess;
  if (width == INT32_MAX || height == INT32_MAX) return kResultOutOfMemory;

  int32_t needed = 0;
  for (int32_t w = width, h = height; needed == 0 || (w > 1 && h > 1); ++needed) {
    w = (w + 1) / 2;
    h = (h + 1) / 2;
  }
  if (needed > kMaxLevels) return kResultBadParameter;

  for (int32_t w = width, h = height; level_count_ < needed;) {
    w = (w + 1) / 2;
    h = (h + 1) / 2;
    auto* level = new CImage(w, h);
    if (!level) return kResultOutOfMemory;
    if (!level->IsValid()) {
      delete level;
      return kResultOutOfMemory;
    }
    levels_[level_count_++] = level;
  }

  CImage scratch(width + 1, height + 1);
  if (!scratch.IsValid()) return kResultOutOfMemory;
  CImageBase* source = image;
  for (int32_t i = 0; i < level_count_; ++i) {
    const gResult result = Reduce(source, levels_[i], &scratch);
    if (result != kResultSuccess) return result;
    source = levels_[i];
  }
  return kResultSuccess;
}

gResult CGaussianPyramid::Reduce(CImageBase* source, CImageBase* destination, CImageBase* scratch) const {
  CImNav src(source);
  CImNav dst(destination);
  CImNav work(scratch);
  if (!src.IsLocked() || !dst.IsLocked() || !work.IsLocked()) return kResultOutOfMemory;
  const int32_t width = src.GetWidth();
  const int32_t height = src.GetHeight();
  const int32_t outWidth = width / 2 + width % 2;
  const int32_t outHeight = height / 2 + height % 2;
  if (dst.GetWidth() != outWidth || dst.GetHeight() != outHeight || work.GetWidth() / 2 < outWidth ||
      work.GetHeight() < height) {
    return kResultBadParameter;
  }
  if (width == 0 || height == 0) return kResultSuccess;

  for (int32_t y = 0; y < height; ++y) ReduceRow(src.Row(y), width, work.Row(y), horizontal_);

  const uint32_t* rows[5];
  if (height <= 2) {
    for (int32_t i = 0; i < height; ++i) rows[i] = work.Row(i);
    // One row: the 16-bit value's top byte; two: their sum halved, then its top byte.
    CombineRows(rows, kUnitWeights, height, height == 1 ? 8 : 9, outWidth, dst.Row(0));
    return kResultSuccess;
  }
  ForEachOutput(height, vertical_, [&](int32_t j, int32_t first, int32_t count, const int32_t* weights) {
    for (int32_t i = 0; i < count; ++i) rows[i] = work.Row(first + i);
    CombineRows(rows, weights, count, 16, outWidth, dst.Row(j));
  });
  return kResultSuccess;
}

CImage* CGaussianPyramid::GetLevelForScale(float scale) const {
  if (!(scale > 0.0f)) return nullptr;
  const float levels = std::log(1.0f / scale) / std::log(2.0f);
  if (!(levels >= 1.0f) || levels >= static_cast<float>(level_count_ + 1)) return nullptr;
  return levels_[static_cast<int32_t>(levels) - 1];
}
