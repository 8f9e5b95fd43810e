#include "widgets/region.h"

#include <utility>

namespace {

bool IsEmptyRect(const CRect& r) { return r.right <= r.left || r.bottom <= r.top; }

bool Overlaps(const CRect& a, const CRect& b) { return !IsEmptyRect(a.Intersect(b)); }

// Edges may coincide.
bool Inside(const CRect& inner, const CRect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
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
  if (t > 0) pieces[n++] = CRect(a.left, a.top, a.right, b.top);
  if (bottom > 0) pieces[n++] = CRect(a.left, b.bottom, a.right, a.bottom);
  if (b.left > a.left) pieces[n++] = CRect(a.left, a.top + t, b.left, a.bottom - bottom);
  if (a.right > b.right) pieces[n++] = CRect(b.right, a.top + t, a.right, a.bottom - bottom);
  return n;
}

void CRegion::Clear() {
  bounds_.SetEmpty();
  rects_.Free();
}

gResult CRegion::AddRect(const CRect& rect) {
  if (IsEmptyRect(rect)) return kResultSuccess;
  if (IsEmpty()) {
    if (rects_.Append(rect) != kResultSuccess) return kResultOutOfMemory;
    bounds_ = rect;
    return kResultSuccess;
  }
  bool overlap = false;
  for (int32_t i = 0; i < rects_.GetCount();) {
    if (Inside(rect, rects_[i])) return kResultSuccess;
    if (Inside(rects_[i], rect)) {
      rects_.RemoveAt(i);
      continue;
    }
    overlap = overlap || Overlaps(rects_[i], rect);
    ++i;
  }
  bounds_ = bounds_.Union(rect);
  if (!overlap) return rects_.Append(rect);

  CArrayT<CRect> pieces;
  if (pieces.Append(rect) != kResultSuccess) return kResultOutOfMemory;
  for (int32_t i = 0; i < rects_.GetCount() && pieces.GetCount() > 0; ++i) {
    if (CutPieces(pieces, rects_[i]) != kResultSuccess) return kResultOutOfMemory;
  }
  for (int32_t i = 0; i < pieces.GetCount(); ++i) {
    if (rects_.Append(pieces[i]) != kResultSuccess) return kResultOutOfMemory;
  }
  return kResultSuccess;
}
