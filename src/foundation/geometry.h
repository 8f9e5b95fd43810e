#pragma once
// Integer and float points and rectangles, and the segment helpers of stroke clipping. All
// operations answer new values and leave their operands alone. Rectangles exclude right and bottom.

#include <cstdint>

struct CPoint {
  int32_t x = 0;
  int32_t y = 0;

  constexpr CPoint() = default;
  constexpr CPoint(int32_t px, int32_t py) : x(px), y(py) {}

  constexpr CPoint Add(const CPoint& p) const { return {x + p.x, y + p.y}; }
  constexpr CPoint Subtract(const CPoint& p) const { return {x - p.x, y - p.y}; }
  constexpr CPoint Negate() const { return {-x, -y}; }

  friend constexpr bool operator==(const CPoint&, const CPoint&) = default;
};

struct CPointF {
  float x = 0.0f;
  float y = 0.0f;

  constexpr CPointF() = default;
  constexpr CPointF(float px, float py) : x(px), y(py) {}

  constexpr CPointF Add(const CPointF& p) const { return {x + p.x, y + p.y}; }
  constexpr CPointF Subtract(const CPointF& p) const { return {x - p.x, y - p.y}; }
  constexpr CPointF Negate() const { return {-x, -y}; }
  constexpr CPointF Scale(float s) const { return {x * s, y * s}; }
  constexpr CPointF Divide(float s) const { return {x / s, y / s}; }

  friend constexpr bool operator==(const CPointF&, const CPointF&) = default;
};

struct CRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  constexpr CRect() = default;
  constexpr CRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}

  constexpr int32_t Width() const { return right - left; }
  constexpr int32_t Height() const { return bottom - top; }
  constexpr CPoint TopLeft() const { return {left, top}; }
  constexpr CPoint BottomRight() const { return {right, bottom}; }
  // Rounds toward minus infinity, like an arithmetic shift of the sum.
  CPoint Centre() const;
  constexpr CRect AddPoint(const CPoint& p) const { return {left + p.x, top + p.y, right + p.x, bottom + p.y}; }
  constexpr CRect SubtractPoint(const CPoint& p) const {
    return {left - p.x, top - p.y, right - p.x, bottom - p.y};
  }
  // Every side times s, rounded to the nearest integer with halves to even.
  CRect Scale(float s) const;
  CRect Union(const CRect& r) const;
  // Rectangles that do not overlap give right <= left or bottom <= top: callers treat that as empty.
  CRect Intersect(const CRect& r) const;
  void SetEmpty() { left = top = right = bottom = 0; }

  friend constexpr bool operator==(const CRect&, const CRect&) = default;
};

struct CRectF {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;

  constexpr CRectF() = default;
  constexpr CRectF(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}

  constexpr CPointF TopLeft() const { return {left, top}; }
  constexpr CPointF TopRight() const { return {right, top}; }
  constexpr CPointF BottomRight() const { return {right, bottom}; }
  constexpr CPointF BottomLeft() const { return {left, bottom}; }
  constexpr CPointF GetCentre() const { return {(left + right) * 0.5f, (top + bottom) * 0.5f}; }

  friend constexpr bool operator==(const CRectF&, const CRectF&) = default;
};

// On a tie both answer a.
constexpr float MaxFloat(float a, float b) { return b > a ? b : a; }
constexpr float MinFloat(float a, float b) { return b < a ? b : a; }

// Stands for "no result" in the segment helpers.
inline constexpr float kNoSegmentResult = -1e7f;

// The crossing point of p1-p2 and p3-p4 (ends included), or (kNoSegmentResult, kNoSegmentResult)
// when they do not meet or are parallel.
CPointF IntersectSegments(const CPointF& p1, const CPointF& p2, const CPointF& p3, const CPointF& p4);
// x where the segment a-b crosses height y; kNoSegmentResult when y is outside [a.y, b.y] or the
// segment is horizontal.
float EdgeXAtY(const CPointF& a, const CPointF& b, float y);
// x on the line through a and b at height y; kNoSegmentResult for a horizontal line.
float EdgeXAtYUnclamped(const CPointF& a, const CPointF& b, float y);
