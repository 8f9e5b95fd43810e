/*
 * Turns a tool's pose into a short list of outline parts, then either draws those parts or lists
 * the pixel rectangles they cover. DrawnHeadParts chooses what is visible and MarkedHeadParts what
 * is to be marked, which for the knife and the roller can be more. DrawHeadPart and MarkHeadPart
 * both switch on the part's kind, so a new kind needs a case in each, and a marked area has to
 * reach at least as far as the drawn band.
 */
#include "tools/head_outline.h"

#include <algorithm>
#include <cmath>

#include "paint/canvas/canvas_tool.h"

namespace {

constexpr float kHalfPi = 1.5707963267948966f;
// The marked rectangles reach half a pixel past the band.
constexpr float kMarkHalf = kHeadBandHalf + 0.5f;
constexpr int32_t kRingPieces = 12;
// Longest stretch of a segment that gets a rectangle of its own.
constexpr float kSegmentPiece = 24.0f;

bool ShowsRing(int32_t id) {
  return id == kToolCrayon || id == kToolChalk || id == kToolPen || id == kToolEraser || id == kToolTube;
}
bool Sprays(int32_t id) { return id == kToolAirbrush || id == kToolGlitter; }

CHeadPart Ring(const CHeadOutlinePose& p, float scale) {
  CHeadPart part{};
  part.kind = CHeadPart::kRing;
  part.centre = CPointF{p.cx, p.cy};
  part.radius = scale * p.half_size;
  return part;
}

CHeadPart Segment(CPointF a, CPointF b) {
  CHeadPart part{};
  part.kind = CHeadPart::kSegment;
  part.centre = a;
  part.end = b;
  return part;
}

// The knife's or the roller's blade across the head, s of the half size either side.
CHeadPart Blade(const CHeadOutlinePose& p, float s) {
  // The turn runs against p.angle, the opposite sense to Flat. HeadCornerPoints uses the same turn
  // for the roller, which keeps this blade parallel to two of the roller's edges.
  const CSinCos turn = TableSinCos(kHalfPi - p.angle);
  return Segment(TurnPoint(0.0f, -s * p.half_size, turn, p.cx, p.cy), TurnPoint(0.0f, s * p.half_size, turn, p.cx, p.cy));
}

CHeadPart Flat(const CHeadOutlinePose& p) {
  CHeadPart part{};
  part.kind = CHeadPart::kFlat;
  part.centre = CPointF{p.cx, p.cy};
  // The head's length gives the along axis and its size the across axis, both drawn at nine
  // tenths: a half length of 50 gives 45.
  part.flat = CFlatEllipse{0.9f * p.half_length, 0.9f * p.half_size, TableSinCos(p.angle - kHalfPi)};
  return part;
}

CHeadPart Spray(const CHeadOutlinePose& p) {
  CHeadPart part{};
  part.kind = CHeadPart::kSpray;
  part.centre = CPointF{p.cx, p.cy};
  part.spray = CSprayEllipse{0.9f * p.half_size, p.tilt, TableSinCos(p.angle)};
  return part;
}

// A part beyond kMaxHeadParts is dropped silently. The longest list made here is the hovering
// roller's in MarkedHeadParts: four edges, a ring and a blade, six in all.
void Add(CHeadParts* parts, const CHeadPart& part) {
  if (parts->count < kMaxHeadParts) parts->part[parts->count++] = part;
}

// The pose must be a roller's: HeadCornerPoints fills all four corners only for some tools, and
// the rest of c would be read unset. The mask closes the loop by joining corner 3 to corner 0.
void AddRollerEdges(CHeadParts* parts, const CHeadOutlinePose& p) {
  CPointF c[4];
  HeadCornerPoints(p, c);
  for (int32_t i = 0; i < 4; ++i) Add(parts, Segment(c[i], c[(i + 1) & 3]));
}

CRect PixelRect(const CClipI& c) { return CRect(c.left, c.top, c.right, c.bottom); }

void MarkBox(float cx, float cy, const CBoxF& box, std::vector<CRect>* rects) {
  // BandPixels also bounds the drawing loops, so marking and drawing round alike. With cx at 10.5
  // and a box from -3 to 3 the columns are 7 up to but not including 15.
  rects->push_back(PixelRect(BandPixels(cx, cy, box)));
}

// Twelve boxes, each around a 30-degree piece of the annulus R - 3.25 .. R + 3.25.
void MarkRing(CPointF c, float radius, std::vector<CRect>* rects) {
  // A radius under 3.25 has no hole, so the inner edge stops at the centre.
  const float inner = std::max(0.0f, radius - kMarkHalf), outer = radius + kMarkHalf;
  for (int32_t i = 0; i < kRingPieces; ++i) {
    const CSinCos a = TableSinCos(static_cast<float>(i) * (4.0f * kHalfPi / kRingPieces));
    const CSinCos b = TableSinCos(static_cast<float>(i + 1) * (4.0f * kHalfPi / kRingPieces));
    // Four corners are enough to bound a piece because twelve pieces put a boundary on each axis
    // direction: x and y run one way within a piece, and the arc cannot bulge past its ends. At
    // radius 20 the first piece spans x from 16.75 x cos 30 = 14.5 to 23.25, before the margin.
    const float xs[] = {a.cos * inner, a.cos * outer, b.cos * inner, b.cos * outer};
    const float ys[] = {a.sin * inner, a.sin * outer, b.sin * inner, b.sin * outer};
    // The table's interpolation rounds; a pixel keeps the pieces overlapping.
    const CBoxF box{*std::min_element(xs, xs + 4) - 1.0f, *std::min_element(ys, ys + 4) - 1.0f,
                    *std::max_element(xs, xs + 4) + 1.0f, *std::max_element(ys, ys + 4) + 1.0f};
    MarkBox(c.x, c.y, box, rects);
  }
}

// Boxes around pieces of a closed outline: `point` gives its point at an angle in radians of its
// own parameter; `reach` bounds how far the outline bulges past a piece's chord.
template <class Point>
void MarkOutline(CPointF c, float reach, std::vector<CRect>* rects, Point point) {
  constexpr int32_t kPieces = 24;
  CPointF a = point(0.0f);
  for (int32_t i = 1; i <= kPieces; ++i) {
    const CPointF b = point(static_cast<float>(i) * (4.0f * kHalfPi / kPieces));
    MarkBox(c.x, c.y, SegmentBounds(a, b, kMarkHalf + reach), rects);
    // Each piece starts where the last one ended, so the boxes leave no gap along the outline.
    a = b;
  }
}

// A chord of a 15-degree piece of a curve of radius r lies within this of it.
float PieceBulge(float r) { return r * 0.0086f + 1.0f; }

void MarkSegment(CPointF p, CPointF q, std::vector<CRect>* rects) {
  const float len = std::hypot(q.x - p.x, q.y - p.y);
  // Short pieces keep a slanting segment from marking its whole bounding rectangle: a length of 60
  // gives three pieces of 20. A segment of no length still gets one box.
  const int32_t pieces = std::max(1, static_cast<int32_t>(std::ceil(len / kSegmentPiece)));
  for (int32_t i = 0; i < pieces; ++i) {
    const float s0 = static_cast<float>(i) / pieces, s1 = static_cast<float>(i + 1) / pieces;
    const CPointF a{p.x + (q.x - p.x) * s0, p.y + (q.y - p.y) * s0};
    const CPointF b{p.x + (q.x - p.x) * s1, p.y + (q.y - p.y) * s1};
    // The points are already in target pixels, hence the zero centre. The reach is the slanted one
    // that DrawSegmentBand uses, plus half a pixel.
    MarkBox(0.0f, 0.0f, SegmentBounds(a, b, kSegmentBandReach + 0.5f), rects);
  }
}

}  // namespace

// A tool that matches none of the tests adds no part. The knife shows a ring while hovering and
// its blade once down; the roller changes from a ring with a short blade to its four edges.
CHeadParts DrawnHeadParts(const CHeadOutlinePose& p) {
  CHeadParts parts;
  const int32_t id = p.tool_id;
  if (id == kToolOilPaint) Add(&parts, Flat(p));
  if (ShowsRing(id)) Add(&parts, Ring(p, 0.9f));
  if (Sprays(id)) Add(&parts, Spray(p));
  if (id == kToolPaletteKnife) Add(&parts, p.pen_down ? Blade(p, 1.0f) : Ring(p, 1.0f));
  if (id == kToolRoller && p.pen_down) AddRollerEdges(&parts, p);
  if (id == kToolRoller && !p.pen_down) {
    Add(&parts, Ring(p, 1.0f));
    Add(&parts, Blade(p, 0.6f));
  }
  return parts;
}

CHeadParts MarkedHeadParts(const CHeadOutlinePose& p) {
  if (p.tool_id == kToolPaletteKnife) {
    CHeadParts parts;
    // On the first touch the ring is marked although only the blade is drawn now, since the ring
    // is what a hovering knife shows.
    if (!p.pen_down || p.first_touch) Add(&parts, Ring(p, 1.0f));
    Add(&parts, Blade(p, 1.0f));
    if (p.pen_down && p.first_touch) Add(&parts, Blade(p, 0.6f));
    return parts;
  }
  if (p.tool_id == kToolRoller) {
    CHeadParts parts;
    // The edges are marked in both pen states, though they are drawn only with the pen down.
    AddRollerEdges(&parts, p);
    if (!p.pen_down) {
      Add(&parts, Ring(p, 1.0f));
      Add(&parts, Blade(p, 0.6f));
    }
    return parts;
  }
  return DrawnHeadParts(p);
}

// Returns how many points were written: 4, 2 for the knife, or 0 with the array untouched for
// tools without corners. Four-point results go round the shape in order, which AddRollerEdges
// relies on to join neighbours.
int32_t HeadCornerPoints(const CHeadOutlinePose& p, CPointF points[4]) {
  const float h = p.half_size, l = p.half_length;
  if (p.tool_id == kToolOilPaint || p.tool_id == kToolRoller) {
    const bool oil = p.tool_id == kToolOilPaint;
    const float s = oil ? 0.9f : 1.0f;
    // Scale and turn must match Flat for oil paint and Blade for the roller, or the corners would
    // part from the outline.
    const CSinCos turn = TableSinCos(oil ? p.angle - kHalfPi : kHalfPi - p.angle);
    const float xs[] = {s * l, s * l, -s * l, -s * l}, ys[] = {-s * h, s * h, s * h, -s * h};
    for (int32_t i = 0; i < 4; ++i) points[i] = TurnPoint(xs[i], ys[i], turn, p.cx, p.cy);
    return 4;
  }
  if (p.tool_id == kToolPaletteKnife) {
    const CHeadPart blade = Blade(p, 1.0f);
    points[0] = blade.centre;
    points[1] = blade.end;
    return 2;
  }
  if (Sprays(p.tool_id)) {
    // A band half width of 0 gives the bounds of the bare ellipse, and the corners stay upright
    // whatever way the ellipse is turned.
    const CBoxF b = SprayEllipseBounds(Spray(p).spray, 0.0f);
    const float xs[] = {b.right, b.right, b.left, b.left}, ys[] = {b.top, b.bottom, b.bottom, b.top};
    for (int32_t i = 0; i < 4; ++i) points[i] = CPointF{p.cx + xs[i], p.cy + ys[i]};
    return 4;
  }
  return 0;
}

void DrawHeadPart(const CHeadTarget& target, const CClipI& clip, const CHeadPart& part, const CHeadLights& lights) {
  switch (part.kind) {
    case CHeadPart::kRing:
      return DrawRingBand(target, clip, part.centre.x, part.centre.y, part.radius, lights);
    case CHeadPart::kFlat:
      return DrawFlatBand(target, clip, part.centre.x, part.centre.y, part.flat, lights);
    case CHeadPart::kSpray:
      return DrawSprayBand(target, clip, part.centre.x, part.centre.y, part.spray, lights);
    case CHeadPart::kSegment:
      return DrawSegmentBand(target, clip, part.centre, part.end, lights);
  }
}

// Appends to the list and leaves earlier rectangles in place, so several parts can share one.
void MarkHeadPart(const CHeadPart& part, std::vector<CRect>* rects) {
  switch (part.kind) {
    case CHeadPart::kRing:
      return MarkRing(part.centre, part.radius, rects);
    case CHeadPart::kFlat: {
      const CFlatEllipse& e = part.flat;
      // The angle is the ellipse's own parameter, not the direction from its centre. Points are
      // turned about the origin because MarkOutline adds the centre itself.
      return MarkOutline(part.centre, PieceBulge(std::max(e.along, e.across)), rects, [&e](float a) {
        const CSinCos p = TableSinCos(a);
        return TurnPoint(e.along * p.cos, e.across * p.sin, e.turn, 0.0f, 0.0f);
      });
    }
    case CHeadPart::kSpray: {
      const CSprayEllipse& e = part.spray;
      const CBoxF box = SprayEllipseBounds(e, 0.0f);
      // Half the longer side of the bounds stands in for the radius: 40 allows a bulge of 40 x
      // 0.0086 + 1, about 1.34 pixels.
      const float reach = PieceBulge(std::max(box.right - box.left, box.bottom - box.top) / 2.0f);
      return MarkOutline(part.centre, reach, rects, [&e](float a) { return SprayEllipsePoint(e, a); });
    }
    case CHeadPart::kSegment:
      return MarkSegment(part.centre, part.end, rects);
  }
}
