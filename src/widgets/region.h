#pragma once
// CRegion: a set of pixels kept as a list of disjoint, non-empty rectangles with their bounds:
// dirty areas, render regions, effect exclusions and the pieces of a scroll. Adjacent rectangles
// are never merged. RectDifference is the one rule that splits a rectangle around another, so
// that a repaint touches every dirty pixel once.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/base_object.h"
#include "foundation/geometry.h"

class CRegion : public gCBaseObject {
 public:
  CRegion() = default;
  // Holds the rectangle (nothing for an empty one, or when the list cannot be had).
  explicit CRegion(const CRect& rect);
  // A copy; empty with zero bounds when the list cannot be had (Set tells).
  CRegion(const CRegion& other);
  CRegion& operator=(const CRegion&) = delete;
  ~CRegion() override = default;

  // Becomes a copy of the other region: 0, or kResultOutOfMemory with the region empty and its
  // bounds zero.
  gResult Set(const CRegion& other);
  // Zero bounds, list freed.
  void Clear();
  // Adds the rectangle's pixels; an empty rectangle changes nothing. 0, or kResultOutOfMemory
  // (the region may then lack some of the rectangle's pixels but stays disjoint).
  gResult AddRect(const CRect& rect);
  // AddRect for each of the other's rectangles in its order; the first failure ends it.
  gResult AddRegion(const CRegion& other);
  // Removes the rectangle's pixels. 0, or kResultOutOfMemory with the region still disjoint and
  // holding at least the pixels it should.
  gResult SubtractRect(const CRect& rect);
  gResult SubtractRegion(const CRegion& other);
  // Clips to the rectangle; 1 when something remains. An empty rectangle or an empty region
  // answers 0 and leaves the region as it was.
  int32_t IntersectRect(const CRect& rect);
  // Moves the bounds and every rectangle; an empty list stays as it is.
  void Offset(const CPoint& offset);
  // The bounds become the union of the list, zero for an empty list.
  void UpdateBounds();
  // `rects` receives a copy of the list: 0, or kResultOutOfMemory.
  gResult CopyRects(CArrayT<CRect>& rects) const;

  // Empty bounds mean an empty region.
  bool IsEmpty() const { return bounds_.Width() <= 0 || bounds_.Height() <= 0; }
  const CRect& GetBounds() const { return bounds_; }
  int32_t GetRectCount() const { return rects_.GetCount(); }
  // Unchecked: callers keep the index below the count.
  CRect GetRect(int32_t index) const { return rects_[index]; }

 private:
  // Cuts every listed rectangle around `cut`: those inside it go, the others keep their first
  // remainder in place and append the rest. Answers whether anything changed.
  gResult CutAround(const CRect& cut, bool* changed);

  CRect bounds_;
  CArrayT<CRect> rects_;
};

// A minus B as at most four disjoint pieces into `pieces`: the top and bottom strips across A's
// full width, then the left and right pieces between them. Answers the number of pieces (A itself
// when they do not overlap, none when B covers A).
int32_t RectDifference(const CRect& a, const CRect& b, CRect pieces[4]);

// No pixels: right <= left or bottom <= top.
inline bool IsEmptyRect(const CRect& r) { return r.right <= r.left || r.bottom <= r.top; }
// The two share pixels (touching edges do not count).
inline bool RectsOverlap(const CRect& a, const CRect& b) { return !IsEmptyRect(a.Intersect(b)); }
// Every pixel of `inner` lies in `outer`; edges may coincide.
inline bool RectInside(const CRect& inner, const CRect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}
