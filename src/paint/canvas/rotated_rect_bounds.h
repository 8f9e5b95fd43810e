#pragma once
// The integer bounds of a rectangle turned about its centre, with the shared sine and cosine table
// (what a rotated view covers of the window).

#include "foundation/geometry.h"

CRect GetRotatedRectBounds(const CRect& rect, float angle);
