#include "foundation/geometry.h"

#include <algorithm>
#include <cmath>

CPoint CRect::Centre() const {
  // The sum is taken in 64 bits so that rectangles near the int32 limits do not overflow.
  return {static_cast<int32_t>((static_cast<int64_t>(left) + right) >> 1),
          static_cast<int32_t>((static_cast<int64_t>(top) + bottom) >> 1)};
}

CRect CRect::Scale(float s) const {
  // lrintf rounds in the default mode, to nearest with halves to even.
  auto side = [s](int32_t v) { return static_cast<int32_t>(std::lrintf(static_cast<float>(v) * s)); };
  return {side(left), side(top), side(right), side(bottom)};
}

CRect CRect::Union(const CRect& r) const {
  return {std::min(left, r.left), std::min(top, r.top), std::max(right, r.right), std::max(bottom, r.bottom)};
}

CRect CRect::Intersect(const CRect& r) const {
  return {std::max(left, r.left), std::max(top, r.top), std::min(right, r.right), std::min(bottom, r.bottom)};
}

namespace {

// Do the closed ranges [a0, a1] and [b0, b1] (either end first) share a point?
bool RangesOverlap(float a0, float a1, float b0, float b1) {
  return std::max(a0, a1) >= std::min(b0, b1) && std::max(b0, b1) >= std::min(a0, a1);
}

// Is v between 0 and f inclusive, on the side of 0 that f lies on?
bool WithinSpan(float v, float f) { return f > 0 ? (v >= 0 && v <= f) : (v <= 0 && v >= f); }

}  // namespace

CPointF IntersectSegments(const CPointF& p1, const CPointF& p2, const CPointF& p3, const CPointF& p4) {
  const CPointF miss(kNoSegmentResult, kNoSegmentResult);
  // The bounding-box tests reject most pairs before any product is formed.
  if (!RangesOverlap(p1.x, p2.x, p3.x, p4.x) || !RangesOverlap(p1.y, p2.y, p3.y, p4.y)) return miss;
  const float ax = p2.x - p1.x;
  const float ay = p2.y - p1.y;
  const float bx = p3.x - p4.x;
  const float by = p3.y - p4.y;
  const float cx = p1.x - p3.x;
  const float cy = p1.y - p3.y;
  const float f = bx * ay - ax * by;
  const float d = by * cx - bx * cy;
  const float e = ax * cy - ay * cx;
  if (f == 0 || !WithinSpan(d, f) || !WithinSpan(e, f)) return miss;
  return {p1.x + ax * d / f, p1.y + ay * d / f};
}

float EdgeXAtYUnclamped(const CPointF& a, const CPointF& b, float y) {
  if (a.y == b.y) return kNoSegmentResult;
  return a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
}

float EdgeXAtY(const CPointF& a, const CPointF& b, float y) {
  if (y < std::min(a.y, b.y) || y > std::max(a.y, b.y)) return kNoSegmentResult;
  return EdgeXAtYUnclamped(a, b, y);
}
