#pragma once
// Drawing a picture rotated and scaled about a point of the target, with bilinear sampling that
// borrows colours for transparent neighbours so that edges do not darken; composited over the
// target or copied into it. The sampler and row kernel are shared with the rotater widget.

#include <cstdint>

#include "foundation/geometry.h"
#include "foundation/result.h"
#include "imaging/pixel.h"

class CImage;

// `angle` in radians, `scale` relative to the source's size, the centre as fractions of the
// target. `touched` receives the target area the call may change (clipped to the target), also
// when nothing is drawn. `composite` 1 lays the picture over the target, 0 copies it in.
// kResultOutOfMemory when the target area or the source cannot be navigated.
gResult DrawImageRotatedEx(CImage* target, CImage* source, float angle, float scale, float centre_x, float centre_y,
                           CRect* touched, int32_t composite);
gResult DrawImageRotated(CImage* target, CImage* source, float angle, float scale, float centre_x, float centre_y,
                         CRect* touched);

// The target area a picture of half-sizes hw x hh, turned by (sin, cos) about (cx, cy), may
// change: its rotated extent with a 2-pixel margin, clamped to wt x ht and rounded. False when a
// value is not a number (nothing to draw).
bool RotatedBounds(float cx, float cy, float hw, float hh, float s, float c, float wt, float ht, CRect& rect);

// A source picture as rows of pixels.
struct CSourcePixels {
  const uint8_t* first;
  int32_t byte_stride;
  int32_t width;
  int32_t height;
};

// The sample at 16.16 position (u, v): transparent black beyond the source's edges.
CPixel SampleRotated(const CSourcePixels& source, int64_t u, int64_t v);
// `count` samples stepped by (du, dv) from (u, v), copied or composited onto the row.
void DrawRotatedRow(CPixel* row, int32_t count, const CSourcePixels& source, int64_t u, int64_t v, int64_t du,
                    int64_t dv, int32_t composite);
