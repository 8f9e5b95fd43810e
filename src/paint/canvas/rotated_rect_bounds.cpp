/*
 * Turns the four corners of a rectangle about its centre, with sine and cosine interpolated
 * between neighbouring table entries, and returns the whole-pixel box around them.
 */
#include "paint/canvas/rotated_rect_bounds.h"

#include <algorithm>
#include <cmath>

#include "foundation/math_tables.h"

CRect GetRotatedRectBounds(const CRect& rect, float angle) {
  const CPoint c = rect.Centre();
  const CPoint corners[4] = {CPoint(rect.left, rect.top).Subtract(c), CPoint(rect.right, rect.top).Subtract(c),
                             CPoint(rect.left, rect.bottom).Subtract(c), CPoint(rect.right, rect.bottom).Subtract(c)};
  float a = std::fmod(angle, 6.2831855f);
  if (a < 0.0f) a += 6.2831855f;
  // A full turn comes out at about 7999 table steps, so a quarter turn lands near 1999.75: entry
  // 1999 with a fraction of 0.75 towards the next.
  const float p = a * 63992.0f / 50.265484f;
  // A non-finite angle or one rounding onto the table's end stays inside the table.
  const int32_t i = std::isfinite(p) ? std::clamp(static_cast<int32_t>(p), 0, kSinCosEntries - 2) : 0;
  const float f = std::isfinite(p) ? p - static_cast<float>(i) : 0.0f;
  const float sine = gSinCosTable[i][0] + (gSinCosTable[i + 1][0] - gSinCosTable[i][0]) * f;
  const float cosine = gSinCosTable[i][1] + (gSinCosTable[i + 1][1] - gSinCosTable[i][1]) * f;
  // The corners are relative to the centre, so starting at 0 keeps the centre inside the box.
  int32_t min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  for (const CPoint& q : corners) {
    const auto x = static_cast<int32_t>(std::nearbyint(static_cast<float>(q.x) * cosine - static_cast<float>(q.y) * sine));
    const auto y = static_cast<int32_t>(std::nearbyint(static_cast<float>(q.y) * cosine + static_cast<float>(q.x) * sine));
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x);
    min_y = std::min(min_y, y);
    max_y = std::max(max_y, y);
  }
  return CRect(min_x + c.x, min_y + c.y, max_x + c.x, max_y + c.y);
}
