/*
 * Draws a small skin image into a target by cutting both into matching pieces, each with its own
 * way of being drawn. Both entry points size the corners through one helper, list their pieces in
 * drawing order and open a fresh pair of navigators per piece for DrawPiece. The first failure
 * ends the loop, and the pieces drawn before it stay in the target.
 */
#include "imaging/skin.h"

#include <algorithm>

#include "imaging/image_base.h"
#include "imaging/image_copy.h"
#include "imaging/image_nav.h"
#include "imaging/resample.h"
#include "imaging/tile.h"

namespace {

enum class Draw { kCopy, kStretch, kTile };

// Right and bottom edges are exclusive, so neighbouring pieces share an edge value without
// overlapping.
struct Piece {
  CRect dst;
  CRect src;
  Draw draw;
};

// Stretching a skin piece: box averaging only where the piece shrinks strongly, as for the caps.
gResult DrawPiece(CImNavBase* dst, CImNavBase* src, Draw draw, int32_t box) {
  switch (draw) {
    case Draw::kCopy: return CopyImNav(dst, src);
    case Draw::kTile: return TileImNav(dst, src, 0);
    case Draw::kStretch: break;
  }
  return ResampleImNav(dst, src, box);
}

struct Corners {
  int32_t w;
  int32_t h;
};

// Halving the target keeps opposite corners from overlapping. A 30 wide skin gives 10 on a 100
// wide target, but 6 on a 12 wide one, where the corners meet and the middle has no width.
Corners CornersOf(const CImageBase* dst, const CImageBase* skin) {
  return {std::min(skin->GetWidth() / 3, dst->GetWidth() / 2), std::min(skin->GetHeight() / 3, dst->GetHeight() / 2)};
}

}  // namespace

gResult StretchNineSlice(CImageBase* dst, CImageBase* skin, int32_t tile) {
  if (!dst || !skin) return kResultBadParameter;
  const int32_t wd = dst->GetWidth(), hd = dst->GetHeight();
  const int32_t ws = skin->GetWidth(), hs = skin->GetHeight();
  const auto [cw, ch] = CornersOf(dst, skin);
  const Draw fill = tile ? Draw::kTile : Draw::kStretch;
  const Piece pieces[] = {
      {{0, 0, cw, ch}, {0, 0, cw, ch}, Draw::kCopy},
      {{wd - cw, 0, wd, ch}, {ws - cw, 0, ws, ch}, Draw::kCopy},
      {{0, hd - ch, cw, hd}, {0, hs - ch, cw, hs}, Draw::kCopy},
      {{wd - cw, hd - ch, wd, hd}, {ws - cw, hs - ch, ws, hs}, Draw::kCopy},
      {{cw, 0, wd - cw, ch}, {cw, 0, ws - cw, ch}, fill},
      {{cw, hd - ch, wd - cw, hd}, {cw, hs - ch, ws - cw, hs}, fill},
      {{wd - cw, ch, wd, hd - ch}, {ws - cw, ch, ws, hs - ch}, fill},
      {{0, ch, cw, hd - ch}, {0, ch, cw, hs - ch}, fill},
      {{cw, ch, wd - cw, hd - ch}, {ws / 3, hs / 3, ws - ws / 3, hs - hs / 3}, fill},
  };
  for (const Piece& piece : pieces) {
    CImNavBase dstNav(dst, &piece.dst);
    CImNavBase srcNav(skin, &piece.src);
    const gResult result = DrawPiece(&dstNav, &srcNav, piece.draw, 0);
    if (result != kResultSuccess) return result;
  }
  return kResultSuccess;
}

gResult StretchThreeSlice(CImageBase* dst, CImageBase* skin, int32_t horizontal, int32_t tile) {
  if (!dst || !skin) return kResultBadParameter;
  const int32_t wd = dst->GetWidth(), hd = dst->GetHeight();
  const int32_t ws = skin->GetWidth(), hs = skin->GetHeight();
  const auto [cw, ch] = CornersOf(dst, skin);
  const Draw middle = tile ? Draw::kTile : Draw::kStretch;
  // The source rectangles reach across the target's extent; the skin's navigator clips them.
  const Piece across[] = {
      {{0, 0, cw, hd}, {0, 0, cw, hd}, Draw::kStretch},
      {{wd - cw, 0, wd, hd}, {ws - cw, 0, ws, hd}, Draw::kStretch},
      {{cw, 0, wd - cw, hd}, {cw, 0, ws - cw, hd}, middle},
  };
  // The extent across the stack is the target's: a 40 wide target asks a 24 wide skin for 40
  // columns, gets 24 after clipping and stretches them. That is why the caps are stretched here,
  // not copied.
  const Piece down[] = {
      {{0, 0, wd, ch}, {0, 0, wd, ch}, Draw::kStretch},
      {{0, hd - ch, wd, hd}, {0, hs - ch, wd, hs}, Draw::kStretch},
      {{0, ch, wd, hd - ch}, {0, ch, wd, hs - ch}, middle},
  };
  // Both tables need the same length: otherwise the conditional yields a pointer, which a range
  // for cannot walk.
  for (const Piece& piece : horizontal ? across : down) {
    CImNavBase dstNav(dst, &piece.dst);
    CImNavBase srcNav(skin, &piece.src);
    if (!dstNav.IsLocked() || !srcNav.IsLocked()) return kResultCreateObject;
    const gResult result = DrawPiece(&dstNav, &srcNav, piece.draw, 1);
    if (result != kResultSuccess) return result;
  }
  return kResultSuccess;
}
