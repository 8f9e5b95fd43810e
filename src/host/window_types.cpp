/*
 * Does the rectangle arithmetic behind invalid areas and the in-place moving of pixel blocks.
 * Edges are computed in 64 bits, since a corner plus a size can exceed 32. MovePixels clips the
 * source with IntersectRect, clips the shifted result again, then copies row by row.
 */
#include "host/window_types.h"

#include <algorithm>
#include <cstring>

namespace host {

Rect UnionRect(const Rect& a, const Rect& b) {
  // Two empty inputs give the all-zero rectangle, whatever position or negative size they had.
  if (a.IsEmpty()) return b.IsEmpty() ? Rect{} : b;
  if (b.IsEmpty()) return a;
  const int64_t left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  const int64_t right = std::max<int64_t>(int64_t{a.x} + a.width, int64_t{b.x} + b.width);
  const int64_t bottom = std::max<int64_t>(int64_t{a.y} + a.height, int64_t{b.y} + b.height);
  return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
          static_cast<int32_t>(bottom - top)};
}

Rect IntersectRect(const Rect& a, const Rect& b) {
  const int64_t left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  const int64_t right = std::min<int64_t>(int64_t{a.x} + a.width, int64_t{b.x} + b.width);
  const int64_t bottom = std::min<int64_t>(int64_t{a.y} + a.height, int64_t{b.y} + b.height);
  // Rectangles that only touch share nothing: {0, 0, 10, 10} and {10, 0, 5, 5} have left = right =
  // 10.
  if (right <= left || bottom <= top) return {};
  return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
          static_cast<int32_t>(bottom - top)};
}

Rect MovePixels(uint32_t* pixels, int32_t width, int32_t height, int32_t stride, const Rect& area, Point offset) {
  if (!pixels || stride < width) return {};
  const Rect bounds{0, 0, width, height};
  const Rect source = IntersectRect(area, bounds);
  if (source.IsEmpty()) return {};
  // Far offsets leave nothing inside; the sums are taken wide so they cannot wrap.
  const int64_t left = int64_t{source.x} + offset.x, top = int64_t{source.y} + offset.y;
  // With width 10, a source at x 6 of width 4 moved by 3 spans 9 to 13 and is cut to 9 to 10: one
  // column, read from x 6.
  const int64_t right = std::min<int64_t>(left + source.width, width);
  const int64_t bottom = std::min<int64_t>(top + source.height, height);
  const int64_t clipped_left = std::max<int64_t>(left, 0), clipped_top = std::max<int64_t>(top, 0);
  if (right <= clipped_left || bottom <= clipped_top) return {};
  const Rect target{static_cast<int32_t>(clipped_left), static_cast<int32_t>(clipped_top),
                    static_cast<int32_t>(right - clipped_left), static_cast<int32_t>(bottom - clipped_top)};
  const size_t row_bytes = static_cast<size_t>(target.width) * sizeof(uint32_t);
  // Rows in the order that reads each before it is written.
  for (int32_t k = 0; k < target.height; ++k) {
    // Moving down starts at the bottom row; from the top, the first copies would overwrite rows
    // still to be read.
    const int32_t y = offset.y > 0 ? target.y + target.height - 1 - k : target.y + k;
    // memmove, as a sideways move overlaps within a single row.
    std::memmove(pixels + static_cast<size_t>(y) * stride + target.x,
                 pixels + static_cast<size_t>(y - offset.y) * stride + (target.x - offset.x), row_bytes);
  }
  return target;
}

}  // namespace host
