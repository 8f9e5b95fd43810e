#pragma once
// CMaskWidget: draws its colour through an 8-bit mask, each mask byte scaling the colour's alpha,
// so that icons take any colour and hit tests, opaque masks and effects follow the mask's shape.
// The mask comes from an 8-bit image resource or a cell of an 8-bit image list, and may be held
// run-length compressed: drawing, hit testing and mask copies then read it row by row. It is the
// base of the text widgets, which render their glyphs into the mask.

#include <cstdint>

#include "foundation/wide_string.h"
#include "widgets/colour_widget.h"
#include "widgets/widget_data.h"
#include "widgets/widget_picture.h"

class CImage8;
class CRLE8;
class gCImageList8;

class CMaskWidget : public CCoWidget {
 public:
  static constexpr int32_t kTypeMaskWidget = 0x6D6B7767;  // 'mkwg'

  // What a mask widget's block gathers for the end of loading.
  struct CMaskWidgetDataHolder : CPictureDataHolder {};

  CMaskWidget();
  // The mask and the list go with the widget unless a pool (or, for the mask, the list) holds them.
  ~CMaskWidget() override;

  int32_t GetType() const override { return kTypeMaskWidget; }
  gResult Draw(const CRect& rect, CImage* image, int32_t opacity) override;
  // Threshold 0 always hits; otherwise the mask byte there must reach it.
  int32_t HitTest(CPoint point) override;
  gResult MarkOpaqueMask(CImage8* mask) override;
  // Effects are rebuilt from the colour with the mask as its alpha.
  gResult ApplyEffect(CWidgetEffectBase* effect, int32_t refresh) override;
  // A mask of another size becomes a uniform one of the new size.
  gResult OnResized() override;
  gResult LoadData(gCStream& stream) override;
  gResult ParseChunk(int32_t tag, gCStream& block, CWidgetDataHolder& holder) override;

  virtual gResult SizeToImage(int32_t refresh);
  virtual gResult SetImageListIndex(int32_t index, int32_t size_to_image, int32_t refresh);
  // Takes the image (kResultBadParameter for none or one without pixels). With scale-to-widget it
  // is resampled to the widget's size and then deleted unless pooled or a cell of the list.
  virtual gResult SetImage(CImage8* image, int32_t size_to_image, int32_t refresh);
  virtual gResult SetImageList(gCImageList8* list);
  virtual gResult NextImageListIndex(int32_t size_to_image, int32_t refresh);
  // Fills the mask with the colour's alpha.
  virtual gResult RenderImage();
  virtual gResult CompressImage();
  virtual gResult DecompressImage();
  virtual CImage8* GetImage() const { return mask_; }
  virtual int32_t GetImageListIndex() const { return image_list_ ? image_list_index_ : 0; }
  virtual gCImageList8* GetImageList() const { return image_list_; }
  virtual int32_t GetScaleToWidget() const { return scale_to_widget_; }
  virtual void SetScaleToWidget(int32_t flag) { scale_to_widget_ = flag; }
  virtual int32_t IsImageCompressed() const;
  virtual gResult RefreshEffects(int32_t refresh);

  static CMaskWidget* NewFromResId(int32_t id, gCStream* resource_file, CResourceIndex* index);
  static CMaskWidget* NewFromResName(const gCString& name, gCStream* resource_file, CResourceIndex* index);

 protected:
  // The mask's run-length copy; null without a mask or when it is not compressed.
  CRLE8* GetMaskRLE() const;
  int32_t MaskWidth() const;
  int32_t MaskHeight() const;

  CImage8* mask_ = nullptr;
  gCImageList8* image_list_ = nullptr;
  int32_t image_list_index_ = 0;
  int32_t scale_to_widget_ = 0;
};
