/*
 * Keeps an area as a list of rectangles that do not overlap, together with their common bounds.
 * AddRect stores only what the list does not cover yet, by cutting the new rectangle around the
 * stored ones with RectDifference. Subtraction goes the other way: CutAround cuts the stored
 * rectangles around the one taken out. Growth extends bounds_ directly, while removal and clipping
 * need UpdateBounds, since the bounds may shrink.
 */
#include "widgets/region.h"

#include <utility>

namespace {

// Makes room for `extra` more rectangles without changing the list, so that a split that follows
// cannot fail half-way.
gResult Reserve(CArrayT<CRect>& rects, int32_t extra) {
  const int32_t count = rects.GetCount();
  // An empty list has nothing to keep whole.
  if (count == 0 || count + extra <= rects.GetCapacity()) return kResultSuccess;
  // Growing and shrinking back raises only the capacity: 5 rectangles with room for 6 and 3 extra
  // go to 8 and return to 5.
  if (rects.SetCount(count + extra) != kResultSuccess) return kResultOutOfMemory;
  // Shrinking keeps the storage.
  return rects.SetCount(count);
}

// Cuts every piece around `cut`: a piece inside it goes, any other keeps its first remainder in
// its place, and the other remainders go to the end (they are disjoint from `cut` already).
gResult CutPieces(CArrayT<CRect>& pieces, const CRect& cut) {
  CArrayT<CRect> kept;
  CArrayT<CRect> appended;
  for (int32_t i = 0; i < pieces.GetCount(); ++i) {
    CRect parts[4];
    const int32_t n = RectDifference(pieces[i], cut, parts);
    if (n > 0 && kept.Append(parts[0]) != kResultSuccess) return kResultOutOfMemory;
    for (int32_t k = 1; k < n; ++k) {
      if (appended.Append(parts[k]) != kResultSuccess) return kResultOutOfMemory;
    }
  }
  for (int32_t i = 0; i < appended.GetCount(); ++i) {
    if (kept.Append(appended[i]) != kResultSuccess) return kResultOutOfMemory;
  }
  // The input is replaced only once all parts are in place, so running out of memory leaves pieces
  // as they were.
  pieces = std::move(kept);
  return kResultSuccess;
}

}  // namespace

int32_t RectDifference(const CRect& a, const CRect& b, CRect pieces[4]) {
  const CRect common = a.Intersect(b);
  if (IsEmptyRect(common)) {
    pieces[0] = a;
    return 1;
  }
  if (common == a) return 0;
  const int32_t t = b.top - a.top > 0 ? b.top - a.top : 0;
  const int32_t bottom = a.bottom - b.bottom > 0 ? a.bottom - b.bottom : 0;
  int32_t n = 0;
  // The strips above and below take the full width and those at the sides only the height between,
  // so the pieces do not overlap. (0,0,10,10) less (3,3,6,6) gives (0,0,10,3), (0,6,10,10),
  // (0,3,3,6) and (6,3,10,6).
  if (t > 0) pieces[n++] = CRect(a.left, a.top, a.right, b.top);
  if (bottom > 0) pieces[n++] = CRect(a.left, b.bottom, a.right, a.bottom);
  if (b.left > a.left) pieces[n++] = CRect(a.left, a.top + t, b.left, a.bottom - bottom);
  if (a.right > b.right) pieces[n++] = CRect(b.right, a.top + t, a.right, a.bottom - bottom);
  return n;
}

CRegion::CRegion(const CRect& rect) { AddRect(rect); }

CRegion::CRegion(const CRegion& other) : gCBaseObject() { Set(other); }

gResult CRegion::Set(const CRegion& other) {
  // Clear would otherwise empty the source before it is copied.
  if (&other == this) return kResultSuccess;
  Clear();
  if (other.rects_.GetCount() == 0) return kResultSuccess;
  if (rects_.SetCount(other.rects_.GetCount()) != kResultSuccess) return kResultOutOfMemory;
  for (int32_t i = 0; i < other.rects_.GetCount(); ++i) rects_[i] = other.rects_[i];
  bounds_ = other.bounds_;
  return kResultSuccess;
}

void CRegion::Clear() {
  bounds_.SetEmpty();
  rects_.Free();
}

gResult CRegion::AddRect(const CRect& rect) {
  if (IsEmptyRect(rect)) return kResultSuccess;
  if (IsEmpty()) {
    rects_.Free();
    if (rects_.Append(rect) != kResultSuccess) return kResultOutOfMemory;
    bounds_ = rect;
    return kResultSuccess;
  }
  bool overlap = false;
  for (int32_t i = 0; i < rects_.GetCount();) {
    // Nothing has been removed when this returns: a rectangle inside rect would also lie inside
    // rects_[i], and stored rectangles do not overlap.
    if (RectInside(rect, rects_[i])) return kResultSuccess;
    if (RectInside(rects_[i], rect)) {
      // The index stays, as another rectangle moves into this slot.
      rects_.RemoveAt(i);
      continue;
    }
    overlap = overlap || RectsOverlap(rects_[i], rect);
    ++i;
  }
  // What was removed lies inside rect, so the union is still exact.
  bounds_ = bounds_.Union(rect);
  if (!overlap) return rects_.Append(rect) == kResultSuccess ? kResultSuccess : kResultOutOfMemory;

  CArrayT<CRect> pieces;
  if (pieces.Append(rect) != kResultSuccess) return kResultOutOfMemory;
  // Once no pieces are left, the stored rectangles together cover rect. With (0,0,10,10) stored,
  // adding (5,0,15,10) leaves (10,0,15,10) to append.
  for (int32_t i = 0; i < rects_.GetCount() && pieces.GetCount() > 0; ++i) {
    if (CutPieces(pieces, rects_[i]) != kResultSuccess) return kResultOutOfMemory;
  }
  for (int32_t i = 0; i < pieces.GetCount(); ++i) {
    if (rects_.Append(pieces[i]) != kResultSuccess) return kResultOutOfMemory;
  }
  return kResultSuccess;
}

gResult CRegion::AddRegion(const CRegion& other) {
  for (int32_t i = 0; i < other.rects_.GetCount(); ++i) {
    const gResult result = AddRect(other.rects_[i]);
    if (result != kResultSuccess) return result;
  }
  return kResultSuccess;
}

gResult CRegion::CutAround(const CRect& cut, bool* changed) {
  bool overlap = false;
  // Removing the rectangles inside cut first means that RectDifference gives at least one piece
  // below, so parts[0] is valid and n - 1 is not negative.
  for (int32_t i = 0; i < rects_.GetCount();) {
    if (RectInside(rects_[i], cut)) {
      rects_.RemoveAt(i);
      *changed = true;
      continue;
    }
    overlap = overlap || RectsOverlap(rects_[i], cut);
    ++i;
  }
  if (!overlap) return kResultSuccess;
  // The count is fixed beforehand, because pieces appended in the loop lie outside cut already.
  const int32_t count = rects_.GetCount();
  for (int32_t i = 0; i < count; ++i) {
    if (!RectsOverlap(rects_[i], cut)) continue;
    CRect parts[4];
    const int32_t n = RectDifference(rects_[i], cut, parts);
    // Room first: a failure leaves this rectangle whole, never its pieces beside it.
    if (Reserve(rects_, n - 1) != kResultSuccess) return kResultOutOfMemory;
    rects_[i] = parts[0];
    for (int32_t k = 1; k < n; ++k) rects_.Append(parts[k]);
    *changed = true;
  }
  return kResultSuccess;
}

gResult CRegion::SubtractRect(const CRect& rect) {
  if (IsEmptyRect(rect) || IsEmpty() || rects_.GetCount() == 0) return kResultSuccess;
  bool changed = false;
  const gResult result = CutAround(rect, &changed);
  // Done even after a failure, since some rectangles may have been cut by then.
  if (changed) UpdateBounds();
  return result;
}

gResult CRegion::SubtractRegion(const CRegion& other) {
  if (IsEmpty() || rects_.GetCount() == 0) return kResultSuccess;
  bool changed = false;
  gResult result = kResultSuccess;
  for (int32_t i = 0; i < other.rects_.GetCount() && result == kResultSuccess; ++i) {
    if (!IsEmptyRect(other.rects_[i])) result = CutAround(other.rects_[i], &changed);
  }
  // One pass over the list after all the cuts is enough, as CutAround does not read the bounds.
  if (changed) UpdateBounds();
  return result;
}

int32_t CRegion::IntersectRect(const CRect& rect) {
  if (IsEmptyRect(rect) || IsEmpty()) return 0;
  for (int32_t i = 0; i < rects_.GetCount();) {
    const CRect clipped = rects_[i].Intersect(rect);
    if (IsEmptyRect(clipped)) {
      rects_.RemoveAt(i);
      continue;
    }
    // Parts of disjoint rectangles stay disjoint, so clipping in place is enough.
    rects_[i] = clipped;
    ++i;
  }
  UpdateBounds();
  // A yes or no, not a result code: 1 when something is left.
  return rects_.GetCount() > 0 ? 1 : 0;
}

void CRegion::Offset(const CPoint& offset) {
  if (rects_.GetCount() == 0) return;
  // A shift moves the bounds along with the rectangles, so they need no recomputing.
  bounds_ = bounds_.AddPoint(offset);
  for (int32_t i = 0; i < rects_.GetCount(); ++i) rects_[i] = rects_[i].AddPoint(offset);
}

void CRegion::UpdateBounds() {
  if (rects_.GetCount() == 0) {
    bounds_.SetEmpty();
    return;
  }
  bounds_ = rects_[0];
  for (int32_t i = 1; i < rects_.GetCount(); ++i) bounds_ = bounds_.Union(rects_[i]);
}

gResult CRegion::CopyRects(CArrayT<CRect>& rects) const {
  // Sizing to this region's count replaces whatever the caller's list held.
  if (rects.SetCount(rects_.GetCount()) != kResultSuccess) return kResultOutOfMemory;
  for (int32_t i = 0; i < rects_.GetCount(); ++i) rects[i] = rects_[i];
  return kResultSuccess;
}
