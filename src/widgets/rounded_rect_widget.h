#pragma once
// CRoRectWidget: an image widget that draws its own picture, a filled rectangle with rounded,
// antialiased corners, a border of fractional width and a title bar drawn as a thicker top
// border. The picture is made again whenever the size or (with the rebuild flag) a shape setting
// changes, and is kept run-length compressed once its corners are drawn.

#include <cstdint>

#include "widgets/image_widget.h"

class CRoRectWidget : public CImWidget {
 public:
  static constexpr int32_t kTypeRoRectWidget = 0x72727767;  // 'rrwg'
  // Corner bits.
  static constexpr int32_t kTopLeft = 1;
  static constexpr int32_t kTopRight = 2;
  static constexpr int32_t kBottomLeft = 4;
  static constexpr int32_t kBottomRight = 8;

  CRoRectWidget();
  ~CRoRectWidget() override = default;

  int32_t GetType() const override { return kTypeRoRectWidget; }
  gResult LoadData(gCStream& stream) override;
  gResult ParseChunk(int32_t tag, gCStream& block, CWidgetDataHolder& holder) override;
  // The picture is always generated: these take nothing.
  gResult SetImageListIndex(int32_t, int32_t, int32_t) override { return kResultSuccess; }
  gResult SetImage(CImage*, int32_t, int32_t) override { return kResultSuccess; }
  gResult SetImageList(gCImageList*) override { return kResultSuccess; }
  gResult NextImageListIndex(int32_t, int32_t) override { return kResultSuccess; }
  gResult RenderImage() override;

  float GetRadius() const { return radius_; }
  float GetBorderWidth() const { return border_width_; }
  float GetTitleBarHeight() const { return title_bar_height_; }
  void GetBorderColour(uint32_t* colour) const { *colour = border_colour_; }
  int32_t GetCorners() const { return corners_; }
  // Each stores its value; with `rebuild` the picture is made again and the effects re-applied.
  gResult SetRadius(float radius, int32_t rebuild, int32_t refresh);
  gResult SetBorderWidth(float width, int32_t rebuild, int32_t refresh);
  gResult SetTitleBarHeight(float height, int32_t rebuild, int32_t refresh);
  gResult SetBorderColour(uint32_t colour, int32_t rebuild, int32_t refresh);
  gResult SetCorners(int32_t corners, int32_t rebuild, int32_t refresh);
  gResult AddCorners(int32_t corners, int32_t rebuild, int32_t refresh);
  gResult RemoveCorners(int32_t corners, int32_t rebuild, int32_t refresh);
  gResult SetFillColour(uint32_t colour, int32_t rebuild, int32_t refresh);

  static CRoRectWidget* NewFromResId(int32_t id, gCStream* resource_file, CResourceIndex* index);
  static CRoRectWidget* NewFromResName(const gCString& name, gCStream* resource_file, CResourceIndex* index);

 private:
  gResult Changed(int32_t rebuild, int32_t refresh);

  float radius_ = 20.0f;
  float border_width_ = 0.0f;
  float title_bar_height_ = 0.0f;
  uint32_t border_colour_ = 0xFF000000u;
  int32_t corners_ = 15;
};
