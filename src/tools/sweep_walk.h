#pragma once
// The walk of the area one head step sweeps between head records A and B: the cells of every row
// inside it go to the tool's ApplyDabRun in runs within one tile, each with its grain, coverage,
// (u, v) and the head width there. Four rows at a time in four-lane steps (paint/lanes.h), built
// for AVX2 as well and run so while the lanes are active; the values are the same either way (no
// multiply-add is fused).
//
// Its stages (sweep_walk.cpp), in walk order: the area (its edges, corners and their lanes); the
// spans of four rows (each row's ends on the edges, the cells wholly inside, the end cells); per
// row the end cells left over and the runs of cells in one tile (their (u, v), width and coverage,
// then the grain, then the cells themselves less those under a full stencil).

#include <cstdint>

#include "foundation/geometry.h"
#include "foundation/result.h"
#include "tools/tool_base.h"

class CStrokeSurface;

// The grain of the cell at column tap `c` within the grain rows g0 and g1 (weight `fy` of g1):
// bilinear with 8-bit weights, depth-scaled; `bias` is 255 for a negative depth. Each blend
// a x (256 - f) + b x f is taken as a x 256 + (b - a) x f, the same integer.
[[gnu::always_inline]] inline int32_t GrainAt(const uint8_t* g0, const uint8_t* g1, int32_t fy, const CGrainTap& c,
                                              int32_t bias, int32_t depth) {
  const int32_t top = (g0[c.texel] << 8) + (g0[c.next] - g0[c.texel]) * c.weight;
  const int32_t bottom = (g1[c.texel] << 8) + (g1[c.next] - g1[c.texel]) * c.weight;
  return ((((top << 8) + (bottom - top) * fy) >> 16) - bias) * depth >> 8;
}

// Walks the area between A's edge (a.left, a.right) and B's edge over the surface's cells, the
// grain taps prepared for the cells' rectangle on the way. `kind` 5 or 6 when the edges cross at
// `crossing` (the area is then one triangle on that side), -1 otherwise. 0, kResultOutOfMemory
// when the taps cannot be built or a tile cannot be made, or the dab's error.
gResult WalkSweptArea(CToolBase* tool, CStrokeSurface* surface, CGrainTaps* taps, const CToolHead& a,
                      const CToolHead& b, int32_t kind, const CPointF& crossing);
