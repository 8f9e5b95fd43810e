/*
 * Repeats a source image over a destination, row by row. The image version opens the navigators
 * and hands them to the navigator version, which picks one starting source pixel for the mode and
 * wraps rows and columns from there. Equal depths are copied in runs, differing depths pixel by
 * pixel.
 */
#include "imaging/tile.h"

#include <algorithm>
#include <cstring>

#include "imaging/pixel_op_support.h"

namespace {

struct Anchor {
  int32_t column;
  int32_t row;
};

// The sizes ws and hs must be positive, as they divide. Each remainder is below its divisor, so
// every anchor is a valid source pixel.
Anchor AnchorOf(int32_t mode, int32_t ws, int32_t hs, int32_t wd, int32_t hd) {
  const int32_t right = ws - wd % ws - 1;
  const int32_t bottom = hs - hd % hs - 1;
  switch (mode) {
    case 1: return {right, 0};
    case 2: return {0, bottom};
    case 3: return {right, bottom};
    case 4: return {ws - (wd % ws) / 2 - 1, hs - (hd % hs) / 2 - 1};
    default: return {0, 0};
  }
}

// One destination row from source row `in`, starting at source column `start` and wrapping.
template <class D, class S>
void TileRow(D* out, int32_t width, const S* in, int32_t ws, int32_t start) {
  int32_t sx = start;
  for (int32_t x = 0; x < width;) {
    // A run ends at the source's or the destination's edge, whichever comes first: ws 10, start 4
    // and width 25 give runs of 6, 10 and 9.
    const int32_t run = std::min(width - x, ws - sx);
    if constexpr (sizeof(D) == sizeof(S)) {
      std::memcpy(out + x, in + sx, static_cast<size_t>(run) * sizeof(D));
    } else {
      for (int32_t i = 0; i < run; ++i) StorePixel(out[x + i], in[sx + i]);
    }
    x += run;
    sx = 0;
  }
}

bool IsTileDepth(const CImNavBase* nav) { return nav->GetBytesPerPixel() == 1 || nav->GetBytesPerPixel() == 4; }

}  // namespace

gResult TileImNav(CImNavBase* dst, CImNavBase* src, int32_t mode) {
  if (!IsLockedNav(dst) || !IsLockedNav(src)) return kResultBadParameter;
  if (dst->IsEmpty()) return kResultSuccess;
  // Tested after the destination, so two empty navigators succeed, and before AnchorOf divides by
  // the source's size.
  if (src->IsEmpty()) return kResultBadParameter;
  if (!IsTileDepth(dst) || !IsTileDepth(src)) return kResultSuccess;
  const int32_t ws = src->GetWidth(), hs = src->GetHeight();
  const Anchor anchor = AnchorOf(mode, ws, hs, dst->GetWidth(), dst->GetHeight());
  // The lambda's arguments serve only to name the two pixel types.
  ForDepths(IsWordNav(dst), IsWordNav(src), [&](auto d, auto s) {
    using D = decltype(d);
    using S = decltype(s);
    int32_t sy = anchor.row;
    for (int32_t y = 0; y < dst->GetHeight(); ++y) {
      TileRow(RowOf<D>(dst, y), dst->GetWidth(), RowOf<S>(src, sy), ws, anchor.column);
      if (++sy == hs) sy = 0;
    }
  });
  return kResultSuccess;
}

gResult TileImage(CImageBase* dst, CImageBase* src, int32_t mode) {
  if (!dst || !src) return kResultBadParameter;
  CImNavBase dstNav(dst, nullptr);
  CImNavBase srcNav(src, nullptr);
  if (!dstNav.IsLocked() || !srcNav.IsLocked()) return kResultOutOfMemory;
  return TileImNav(&dstNav, &srcNav, mode);
}
