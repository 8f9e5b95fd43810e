#pragma once
// CImWidget: a widget that shows a picture, its own image or one cell of an image list, anchored
// at its top-left. The picture may be held run-length compressed: drawing, hit testing and
// masking then read it row by row without decoding it. Subclasses that generate their picture do
// it in RenderImage, which runs whenever the size changes.

#include <cstdint>

#include "foundation/wide_string.h"
#include "widgets/colour_widget.h"
#include "widgets/widget_data.h"
#include "widgets/widget_picture.h"

class CImage;
class CRLE;
class gCImageList;

class CImWidget : public CCoWidget {
 public:
  static constexpr int32_t kTypeImageWidget = 0x696D7767;  // 'imwg'

  // What an image widget's block gathers besides the children.
  struct CImWidgetDataHolder : CPictureDataHolder {};

  CImWidget();
  ~CImWidget() override;

  int32_t GetType() const override { return kTypeImageWidget; }
  // A widget without a parent also runs OnResized.
  gResult SetSize(int32_t width, int32_t height, int32_t refresh) override;
  gResult Draw(const CRect& rect, CImage* image, int32_t opacity) override;
  // Threshold 0 hits the whole frame; otherwise the picture's alpha there must reach it.
  int32_t HitTest(CPoint point) override;
  gResult MarkOpaqueMask(CImage8* mask) override;
  // Effects are rebuilt from the picture (decoded into a temporary copy when compressed).
  gResult ApplyEffect(CWidgetEffectBase* effect, int32_t refresh) override;
  // A picture of another size is dropped for one RenderImage makes at the new size.
  gResult OnResized() override;
  gResult LoadData(gCStream& stream) override;
  gResult ParseChunk(int32_t tag, gCStream& block, CWidgetDataHolder& holder) override;

  virtual gResult SizeToImage(int32_t refresh);
  virtual gResult SetImageListIndex(int32_t index, int32_t size_to_image, int32_t refresh);
  // Takes the image (kResultBadParameter for none or one without pixels). With image flags set it
  // is resampled to the widget's size and then deleted unless pooled or a cell of the list.
  virtual gResult SetImage(CImage* image, int32_t size_to_image, int32_t refresh);
  virtual gResult SetImageList(gCImageList* list);
  virtual gResult NextImageListIndex(int32_t size_to_image, int32_t refresh);
  // Fills the picture with the colour, opaque.
  virtual gResult RenderImage();
  virtual gResult CompressImage();
  virtual gResult DecompressImage();
  virtual gResult BlendImageListCells(int32_t first, int32_t second, float fraction, int32_t apply_effects,
                                      int32_t refresh);
  // The picture becomes the cross-fade of a and b over the three images' common area.
  virtual gResult BlendImages(CImage* a, CImage* b, float fraction, int32_t apply_effects, int32_t refresh);
  virtual CImage* GetImage() const { return image_; }
  virtual int32_t GetImageListIndex() const { return image_list_ ? image_list_index_ : 0; }
  virtual gCImageList* GetImageList() const { return image_list_; }
  virtual int32_t GetImageFlags() const { return image_flags_; }
  virtual void SetImageFlags(int32_t flags) { image_flags_ = flags; }
  virtual int32_t IsImageCompressed() const;
  virtual gResult RefreshEffects(int32_t refresh);
  // The picture's run-length copy; null without a picture or when it is not compressed.
  CRLE* GetImageRLE() const;

  static CImWidget* NewFromResId(int32_t id, gCStream* resource_file, CResourceIndex* index);
  static CImWidget* NewFromResName(const gCString& name, gCStream* resource_file, CResourceIndex* index);

 protected:
  // Loads the picture or list the block named, reporting with the messages of the widget kind.
  gResult LoadPicture(CImWidgetDataHolder& holder, gCStream& stream, const CPictureLoadMessages& messages);
  // The picture's size, from its run-length copy when compressed.
  int32_t ImageWidth() const;
  int32_t ImageHeight() const;
  // Deletes the picture unless a pool or the list holds it.
  void DropImage() { widget_picture::Drop(image_, image_list_); }

  CImage* image_ = nullptr;
  gCImageList* image_list_ = nullptr;
  int32_t image_list_index_ = 0;
  int32_t image_flags_ = 0;
};
