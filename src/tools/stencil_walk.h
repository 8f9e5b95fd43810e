#pragma once
// The edge walk's sub-pixel step: a free pixel (value below 128) of the edge mask moved to the point
// inside it that its neighbours' values suggest; blocked pixels and those outside are left as they are.

#include "foundation/geometry.h"
#include "imaging/image_nav.h"

CPointF RefineEdgePoint(CPoint pixel, const CImNav8& mask);
