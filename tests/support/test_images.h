#pragma once
// Small helpers for the imaging tests: pixel access by coordinates, images filled from a function
// or from a seeded generator, and whole-image snapshots to compare.

#include <cstdint>
#include <random>
#include <vector>

#include "imaging/image.h"
#include "imaging/image_nav.h"

namespace imtest {

inline CPixel Get(CImageBase& image, int32_t x, int32_t y) { return CImNav(&image).Row(y)[x]; }
inline void Set(CImageBase& image, int32_t x, int32_t y, CPixel v) { CImNav(&image).Row(y)[x] = v; }
inline uint8_t Get8(CImageBase& image, int32_t x, int32_t y) { return CImNav8(&image).Row(y)[x]; }
inline void Set8(CImageBase& image, int32_t x, int32_t y, uint8_t v) { CImNav8(&image).Row(y)[x] = v; }

// Sets every pixel to f(x, y).
template <class F>
void Paint(CImageBase& image, F f) {
  CImNavBase nav(&image, nullptr);
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    for (int32_t x = 0; x < nav.GetWidth(); ++x) {
      if (nav.GetBytesPerPixel() == 4) reinterpret_cast<CPixel*>(nav.RowBytes(y))[x] = static_cast<CPixel>(f(x, y));
      else nav.RowBytes(y)[x] = static_cast<uint8_t>(f(x, y));
    }
  }
}

// Every pixel of a navigated area, row after row (words, or bytes widened).
inline std::vector<CPixel> Snapshot(CImNavBase& nav) {
  std::vector<CPixel> out;
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    for (int32_t x = 0; x < nav.GetWidth(); ++x) {
      out.push_back(nav.GetBytesPerPixel() == 4 ? reinterpret_cast<CPixel*>(nav.RowBytes(y))[x] : nav.RowBytes(y)[x]);
    }
  }
  return out;
}
inline std::vector<CPixel> Snapshot(CImageBase& image) {
  CImNavBase nav(&image, nullptr);
  return Snapshot(nav);
}

// Pixels with runs: a few colours, runs of random length, some of them transparent with
// differing colour bits, so both run kinds and the alpha-0 rule are exercised.
inline void PaintRuns(CImageBase& image, std::mt19937& rng, int32_t maxRun) {
  const CPixel palette[] = {0xFF102030, 0xFFFFFFFF, 0x80405060, 0x00123456, 0x00654321};
  std::uniform_int_distribution<int32_t> length(1, maxRun);
  std::uniform_int_distribution<int32_t> pick(0, 4);
  std::uniform_int_distribution<uint32_t> noise;
  int32_t left = 0;
  CPixel current = 0;
  Paint(image, [&](int32_t, int32_t) {
    if (left-- <= 0) {
      left = length(rng) - 1;
      current = pick(rng) == 4 ? noise(rng) : palette[pick(rng)];
    }
    return current;
  });
}

inline void PaintNoise(CImageBase& image, std::mt19937& rng) {
  std::uniform_int_distribution<uint32_t> noise;
  Paint(image, [&](int32_t, int32_t) { return noise(rng) | kPixelAlpha; });
}

}  // namespace imtest
