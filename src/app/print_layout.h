#pragma once
// Where a printed picture goes on its page: one cell is 1 / resolution inch on paper, unless the
// picture would take more than 90 % of the page's printable width or height, when it shrinks by
// one factor both ways; it is centred in the printable area. Header-only and pure: both drawing
// paths (the print system scaling the picture, or a resampled copy placed 1:1) take it from here.

#include <cmath>
#include <cstdint>

#include "foundation/geometry.h"

inline constexpr float kMinPrintResolution = 10.0f;
inline constexpr float kMaxPrintResolution = 3000.0f;
inline constexpr float kDefaultPrintResolution = 75.0f;

// Cells per inch as the printer takes them: 10..3000, NaN the lowest.
inline float ClampPrintResolution(float resolution) {
  if (!(resolution >= kMinPrintResolution)) return kMinPrintResolution;
  return resolution > kMaxPrintResolution ? kMaxPrintResolution : resolution;
}

struct CPrintLayout {
  double factor_x = 0.0;  // device pixels per picture cell
  double factor_y = 0.0;
  CRect target;           // in device pixels, from the printable area's origin; empty: nothing to print
};

// The picture's `width` x `height` cells at `resolution` on a printable area of `page_width` x
// `page_height` device pixels at `dpi_x` x `dpi_y`. A page or picture without area gives nothing.
inline CPrintLayout LayoutPrint(int32_t width, int32_t height, int32_t page_width, int32_t page_height, double dpi_x,
                                double dpi_y, float resolution) {
  CPrintLayout layout;
  if (width <= 0 || height <= 0 || page_width <= 0 || page_height <= 0 || !(dpi_x > 0.0) || !(dpi_y > 0.0) ||
      !std::isfinite(dpi_x) || !std::isfinite(dpi_y))
    return layout;
  const double r = ClampPrintResolution(resolution);
  double fx = dpi_x / r, fy = dpi_y / r;
  // Width first, then height with the factors the width left.
  const double room_x = 0.9 * page_width, room_y = 0.9 * page_height;
  if (room_x < width * fx) {
    const double s = room_x / (width * fx);
    fx *= s;
    fy *= s;
  }
  if (room_y < height * fy) {
    const double s = room_y / (height * fy);
    fx *= s;
    fy *= s;
  }
  layout.factor_x = fx;
  layout.factor_y = fy;
  const auto w = static_cast<int32_t>(width * fx), h = static_cast<int32_t>(height * fy);
  const int32_t x = page_width / 2 - w / 2, y = page_height / 2 - h / 2;
  layout.target = CRect(x, y, x + w, y + h);
  return layout;
}

// The size of a copy resampled for a page that cannot scale: each side times its factor, rounded.
inline CPoint ScaledPrintSize(int32_t width, int32_t height, const CPrintLayout& layout) {
  return {static_cast<int32_t>(std::lround(width * layout.factor_x)),
          static_cast<int32_t>(std::lround(height * layout.factor_y))};
}
