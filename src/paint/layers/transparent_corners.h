#pragma once
// Bilinear samples of pictures into paint: corners without alpha borrow a painted neighbour's colour.

#include <cstdint>

#include "imaging/pixel.h"

// Gives transparent samples the RGB of a painted neighbour (horizontal partner first, then the
// other row), so that they do not pull the colour towards black. False when none is painted.
// Index order: 0 top left, 1 top right, 2 bottom left, 3 bottom right.
inline bool FillTransparent(uint32_t p[4]) {
  const uint32_t q[4] = {p[0], p[1], p[2], p[3]};
  if (((q[0] | q[1] | q[2] | q[3]) >> 24) == 0) return false;
  static constexpr int kOrder[4][3] = {{1, 2, 3}, {0, 3, 2}, {3, 0, 1}, {2, 1, 0}};
  for (int k = 0; k < 4; ++k) {
    if (q[k] >> 24) continue;
    for (int n : kOrder[k]) {
      if (q[n] >> 24) {
        p[k] = q[n] & kPixelRGB;
        break;
      }
    }
  }
  return true;
}
