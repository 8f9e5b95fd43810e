#pragma once
// DrawLineAA: an anti-aliased line in a 32-bit navigated area, stepped in 16.16 fixed point after
// a single-precision start. Each pixel of the line is the colour blended by its coverage; pixels
// that fall outside the area are skipped.

#include "imaging/pixel.h"

class CImNavBase;

// End points in pixel units of the navigated area. Draws nothing on an unlocked or non-32-bit
// navigator, or for end points that are not finite or lie beyond 1e9.
void DrawLineAA(float x0, float y0, float x1, float y1, CPixel colour, CImNavBase* nav);
