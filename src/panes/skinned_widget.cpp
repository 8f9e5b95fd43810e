/*
 * Gives an image widget a fresh picture drawn from skins. SkinWidget and DrawSkinPieces unpack the
 * skins they are handed, then pass the drawing itself as a lambda to DrawFresh, which finds or
 * makes the picture, clears it, runs the lambda and reapplies the effects. The two differ in the
 * error they report when no picture can be had.
 */
#include "panes/skinned_widget.h"

#include <functional>

#include "imaging/image.h"
#include "imaging/image_copy.h"
#include "imaging/image_nav.h"
#include "imaging/skin.h"
#include "imaging/tile.h"
#include "widgets/image_widget.h"

namespace {

// Runs `draw` over a cleared picture of the widget's size, which the widget then shows, and
// applies the widget's effects again. `unmade` is the answer when no picture can be had.
gResult DrawFresh(CImWidget* widget, gResult unmade, const std::function<gResult(CImage*)>& draw) {
  const int32_t width = widget->GetWidth();
  const int32_t height = widget->GetHeight();
  if (width <= 0 || height <= 0) return kResultSuccess;
  widget->DecompressImage();
  CImage* image = widget->GetImage();
  // A widget of 120 by 40 whose picture is 100 by 40 gets a new picture. One that matches is drawn
  // over in place, so a draw that fails there leaves it cleared or half drawn.
  const bool fits = image && image->GetWidth() == width && image->GetHeight() == height;
  CImage* drawn = fits ? image : new CImage(width, height);
  if (!drawn || !drawn->HasPixels()) {
    if (!fits) delete drawn;
    return unmade;
  }
  drawn->Clear();
  gResult result = draw(drawn);
  if (!fits) {
    // Only a finished new picture reaches the widget; after a failure it is still ours to delete.
    if (result == kResultSuccess) result = widget->SetImage(drawn, 0, 0);
    if (result != kResultSuccess) delete drawn;
  }
  if (result != kResultSuccess) return result;
  return widget->RefreshEffects(0);
}

}  // namespace

gResult SkinWidget(CImWidget* widget, CImage* skin, CSkinStretch stretch) {
  if (!widget || !skin) return kResultBadParameter;
  if (skin->IsCompressed() && skin->Decompress() != kResultSuccess) return kResultOutOfMemory;
  return DrawFresh(widget, kResultOutOfMemory, [skin, stretch](CImage* drawn) -> gResult {
    return stretch == CSkinStretch::kNine
               ? StretchNineSlice(drawn, skin, 1)
               : StretchThreeSlice(drawn, skin, stretch == CSkinStretch::kAcross ? 1 : 0, 1);
  });
}

gResult DrawSkinPieces(CImWidget* widget, std::initializer_list<CSkinPiece> pieces) {
  if (!widget) return kResultBadParameter;
  // The sources are unpacked before DrawFresh clears anything, so a skin that cannot be unpacked
  // leaves the widget's picture untouched.
  for (const CSkinPiece& piece : pieces) {
    if (piece.source && piece.source->IsCompressed() && piece.source->Decompress() != kResultSuccess)
      return kResultCreateObject;
  }
  return DrawFresh(widget, kResultCreateObject, [&pieces](CImage* drawn) -> gResult {
    for (const CSkinPiece& piece : pieces) {
      if (piece.dst.Width() <= 0 || piece.dst.Height() <= 0 || piece.src.Width() <= 0 || piece.src.Height() <= 0)
        continue;
      CImNavBase dst(drawn, &piece.dst);
      CImNavBase src(piece.source ? piece.source : drawn, &piece.src);
      if (!dst.IsLocked() || !src.IsLocked()) return kResultCreateObject;
      const gResult result = piece.tile ? TileImNav(&dst, &src, 0) : CopyImNav(&dst, &src);
      if (result != kResultSuccess) return result;
    }
    return kResultSuccess;
  });
}
