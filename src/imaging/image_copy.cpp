/*
 * Copies, converts and decodes pixels one row at a time between locked navigators. CopyImage
 * serves whole images: it takes the area both share, locks it and passes it to the run-length
 * decoder or to CopyImNav. CopyImNav picks a row order that suits overlapping areas and leaves the
 * simple cases to CopyImNavRows. The grey and colour conversions are one template with the pixel
 * types exchanged.
 */
#include "imaging/image_copy.h"

#include <algorithm>
#include <cstring>

#include "imaging/image.h"
#include "imaging/pixel_op_support.h"

namespace {

bool SameSize(const CImNavBase* a, const CImNavBase* b) {
  return a->GetWidth() == b->GetWidth() && a->GetHeight() == b->GetHeight();
}

// The width comes from the destination and the depth from the source, so callers must have made
// sure that both agree. memmove is needed because the two rows can overlap when they lie in one
// image.
void MoveRow(CImNavBase* dst, CImNavBase* src, int32_t y) {
  std::memmove(dst->RowBytes(y), src->RowBytes(y),
               static_cast<size_t>(dst->GetWidth()) * static_cast<size_t>(src->GetBytesPerPixel()));
}

template <class D, class S>
gResult ConvertRows(CImNavBase* dst, CImNavBase* src) {
  if (!IsLockedNav(dst) || !IsLockedNav(src)) return kResultBadParameter;
  if (dst->IsEmpty()) return kResultSuccess;
  // The depths must match the template's types, because the rows are then walked as arrays of D
  // and S.
  if (!SameSize(dst, src) || dst->GetBytesPerPixel() != static_cast<int32_t>(sizeof(D)) ||
      src->GetBytesPerPixel() != static_cast<int32_t>(sizeof(S))) {
    return kResultBadParameter;
  }
  for (int32_t y = 0; y < dst->GetHeight(); ++y) {
    D* out = RowOf<D>(dst, y);
    const S* in = RowOf<S>(src, y);
    for (int32_t x = 0; x < dst->GetWidth(); ++x) StorePixel(out[x], in[x]);
  }
  return kResultSuccess;
}

template <class T, class Rle>
gResult DecodeInto(CImNavBase* dst, Rle* rle) {
  if (!rle || dst->GetWidth() > rle->GetWidth() || dst->GetHeight() > rle->GetHeight()) return kResultBadParameter;
  // Validation comes before the first row is written, so a copy it refuses leaves the destination
  // untouched.
  const gResult valid = rle->Validate();
  if (valid != kResultSuccess) return valid;
  for (int32_t y = 0; y < dst->GetHeight(); ++y) {
    rle->SeekTo(0, y);
    rle->ReadInto(RowOf<T>(dst, y), dst->GetWidth());
  }
  return kResultSuccess;
}

}  // namespace

gResult CopyImNav(CImNavBase* dst, CImNavBase* src) {
  if (!IsLockedNav(dst) || !IsLockedNav(src)) return kResultBadParameter;
  if (dst->IsEmpty()) return kResultSuccess;
  // Top to bottom is right here: a destination above its source overwrites only source rows that
  // were already copied.
  if (dst->GetImage() != src->GetImage() || dst->GetRect().top < src->GetRect().top) return CopyImNavRows(dst, src);
  if (!SameSize(dst, src)) return kResultBadParameter;
  if (dst->GetRect().top > src->GetRect().top) {
    // Moving three rows from top 0 to top 1 copies row 2 to 3, then 1 to 2, then 0 to 1. From the
    // top down, row 1 would be overwritten before it was read.
    for (int32_t y = dst->GetHeight() - 1; y >= 0; --y) MoveRow(dst, src, y);
  } else {
    // With equal tops each row overlaps only itself, so the order is free and memmove deals with
    // the sideways shift.
    for (int32_t y = 0; y < dst->GetHeight(); ++y) MoveRow(dst, src, y);
  }
  return kResultSuccess;
}

gResult CopyImNavRows(CImNavBase* dst, CImNavBase* src) {
  if (!IsLockedNav(dst) || !IsLockedNav(src) || dst->GetImage()->IsCompressed()) return kResultBadParameter;
  if (dst->IsEmpty()) return kResultSuccess;
  // Neither copy converts: a row of another depth would not fit the destination row.
  if (!SameSize(dst, src) || dst->GetBytesPerPixel() != src->GetBytesPerPixel()) return kResultBadParameter;
  for (int32_t y = 0; y < dst->GetHeight(); ++y) MoveRow(dst, src, y);
  return kResultSuccess;
}

gResult CopyGrey8ToARGB(CImNavBase* dst, CImNavBase* src) { return ConvertRows<CPixel, uint8_t>(dst, src); }

gResult CopyARGBToGrey8(CImNavBase* dst, CImNavBase* src) { return ConvertRows<uint8_t, CPixel>(dst, src); }

gResult CopyRLEToImNav(CImNavBase* dst, CImageBase* src) {
  if (!IsLockedNav(dst) || !src || !src->IsValid()) return kResultBadParameter;
  if (dst->IsEmpty()) return kResultSuccess;
  // The run-length copy goes in unchecked because DecodeInto answers a null one with
  // kResultBadParameter.
  if (dst->GetBytesPerPixel() == 4) return DecodeInto<CPixel>(dst, GetRLEOf(src));
  if (dst->GetBytesPerPixel() == 1) return DecodeInto<uint8_t>(dst, GetRLE8Of(src));
  return kResultSuccess;
}

gResult CopyImage(CImageBase* dst, CImageBase* src) {
  if (!dst || !src) return kResultBadParameter;
  // A 100 by 50 source and an 80 by 60 destination share an area of 80 by 50.
  const CRect area(0, 0, std::min(dst->GetWidth(), src->GetWidth()), std::min(dst->GetHeight(), src->GetHeight()));
  return DrawIntoImage(dst, [&]() -> gResult {
    // The navigators live inside the lambda, so both are unlocked before DrawIntoImage carries on.
    CImNavBase dstNav(dst, &area);
    if (!dstNav.IsLocked()) return kResultOutOfMemory;
    if (src->IsCompressed()) return CopyRLEToImNav(&dstNav, src);
    CImNavBase srcNav(src, &area);
    if (!srcNav.IsLocked()) return kResultOutOfMemory;
    return CopyImNav(&dstNav, &srcNav);
  });
}
