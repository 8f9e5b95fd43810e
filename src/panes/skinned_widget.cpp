#include "panes/skinned_widget.h"

#include "imaging/image.h"
#include "imaging/skin.h"
#include "widgets/image_widget.h"

gResult SkinWidget(CImWidget* widget, CImage* skin, CSkinStretch stretch) {
  if (!widget || !skin) return kResultBadParameter;
  const int32_t width = widget->GetWidth();
  const int32_t height = widget->GetHeight();
  if (width <= 0 || height <= 0) return kResultSuccess;
  if (skin->IsCompressed() && skin->Decompress() != kResultSuccess) return kResultOutOfMemory;
  widget->DecompressImage();
  CImage* image = widget->GetImage();
  const bool fits = image && image->GetWidth() == width && image->GetHeight() == height;
  CImage* drawn = fits ? image : new CImage(width, height);
  if (!drawn || !drawn->HasPixels()) {
    if (!fits) delete drawn;
    return kResultOutOfMemory;
  }
  drawn->Clear();
  gResult result = stretch == CSkinStretch::kNine
                       ? StretchNineSlice(drawn, skin, 1)
                       : StretchThreeSlice(drawn, skin, stretch == CSkinStretch::kAcross ? 1 : 0, 1);
  if (!fits) {
    if (result == kResultSuccess) result = widget->SetImage(drawn, 0, 0);
    if (result != kResultSuccess) delete drawn;
  }
  if (result != kResultSuccess) return result;
  return widget->RefreshEffects(0);
}
