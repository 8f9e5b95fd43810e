#pragma once
// The embossed band the tool-head outlines are drawn with: 5.5 view pixels wide, its cross-section
// a half circle lit by the canvas's lights, so that it reads as glass on any paint.

#include <cstdint>

#include "foundation/geometry.h"
#include "paint/compose/renderer.h"
#include "tools/tool_head_shapes.h"

inline constexpr float kHeadBandHalf = 2.75f;
// How far a segment's band reaches from the segment's box: the half width across a 45-degree slant.
inline constexpr float kSegmentBandReach = kHeadBandHalf * 1.41421356f;

// 32-bit pixels, `stride` pixels from one row to the next.
struct CHeadTarget {
  uint32_t* first;
  int32_t stride;
  int32_t width;
  int32_t height;
};

struct CHeadLights {
  const CLightRecord* lights;
  int32_t count;
};

// A half-open pixel rectangle: left <= x < right, top <= y < bottom.
struct CClipI {
  int32_t left, top, right, bottom;
};

// The pixels a band drawn at (cx, cy) within `box` (relative to it) may touch.
CClipI BandPixels(float cx, float cy, const CBoxF& box);

// `pixel` at the offset t (|t| <= 2.75) from the band's centre line, (ox, oy) the unit vector
// outward from the shape's centre: greyed, shaded with the band's normal, blended in.
uint32_t BandPixel(uint32_t pixel, float t, float ox, float oy, const CHeadLights& lights);

// The ring of `radius` around (cx, cy), inside the clip and the target only.
void DrawRingBand(const CHeadTarget& target, const CClipI& clip, float cx, float cy, float radius,
                  const CHeadLights& lights);
// The spray ellipse centred on the pen at (cx, cy).
void DrawSprayBand(const CHeadTarget& target, const CClipI& clip, float cx, float cy, const CSprayEllipse& e,
                   const CHeadLights& lights);
// The flat brush's ellipse centred at (cx, cy).
void DrawFlatBand(const CHeadTarget& target, const CClipI& clip, float cx, float cy, const CFlatEllipse& e,
                  const CHeadLights& lights);
// The band along the segment from p to q (the knife's blade, an edge of the roller), between the
// rows of its ends, or the columns where it runs flatter than a diagonal.
void DrawSegmentBand(const CHeadTarget& target, const CClipI& clip, CPointF p, CPointF q, const CHeadLights& lights);
