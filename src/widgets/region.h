#pragma once
// CRegion: a set of pixels kept as a list of disjoint, non-empty rectangles with their bounds; the
// backdrop gathers what needs repainting in one. RectDifference is the one rule that splits a
// rectangle around another, so that a repaint touches every dirty pixel once.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/base_object.h"
#include "foundation/geometry.h"

class CRegion : public gCBaseObject {
 public:
  CRegion() = default;
  CRegion(const CRegion&) = delete;
  CRegion& operator=(const CRegion&) = delete;
  ~CRegion() override = default;

  // Zero bounds, list freed.
  void Clear();
  // Adds the rectangle's pixels; an empty rectangle changes nothing. 0, or 5 when the list cannot
  // grow (the region then lacks some of the rectangle's pixels but stays disjoint).
  gResult AddRect(const CRect& rect);

  // Empty bounds mean an empty region.
  bool IsEmpty() const { return bounds_.Width() <= 0 || bounds_.Height() <= 0; }
  const CRect& GetBounds() const { return bounds_; }
  int32_t GetRectCount() const { return rects_.GetCount(); }
  // Unchecked: callers keep the index below the count.
  CRect GetRect(int32_t index) const { return rects_[index]; }

 private:
  CRect bounds_;
  CArrayT<CRect> rects_;
};

// A minus B as at most four disjoint pieces into `pieces`: the top and bottom strips across A's
// full width, then the left and right pieces between them. Answers the number of pieces (A itself
// when they do not overlap, none when B covers A).
int32_t RectDifference(const CRect& a, const CRect& b, CRect pieces[4]);
