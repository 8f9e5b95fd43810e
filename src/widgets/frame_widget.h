#pragma once
// CFrameWidget: fills its frame with its colour except for rectangular holes, which take a second
// colour; content placed in the holes is framed by the rest.

#include <cstdint>

#include "widgets/colour_widget.h"
#include "widgets/region.h"

class CFrameWidget : public CCoWidget {
 public:
  static constexpr int32_t kTypeFrameWidget = 0x666D7767;  // 'fmwg'

  CFrameWidget();
  ~CFrameWidget() override = default;

  int32_t GetType() const override { return kTypeFrameWidget; }
  // The body, then the holes.
  gResult Draw(const CRect& rect, CImage* image, int32_t opacity) override;
  // The body becomes the frame again; holes go with it unless told to stay.
  gResult OnResized() override;
  gResult LoadData(gCStream& stream) override;
  gResult ParseChunk(int32_t tag, gCStream& block, CWidgetDataHolder& holder) override;

  virtual gResult SetHoleColour(uint32_t colour, int32_t refresh);
  virtual void GetHoleColour(uint32_t* colour) const { *colour = hole_colour_; }
  virtual void SetResetHolesOnResize(int32_t flag) { reset_holes_ = flag; }
  virtual gResult AddHole(const CRect& rect, int32_t refresh);
  virtual gResult RemoveHole(const CRect& rect, int32_t refresh);
  virtual gResult ClearHoles(int32_t refresh);

  const CRegion& GetHoles() const { return holes_; }
  const CRegion& GetBody() const { return body_; }

  static CFrameWidget* NewFromResName(const gCString& name, gCStream* resource_file, CResourceIndex* index);

 private:
  uint32_t hole_colour_ = 0xFF000000u;
  CRegion holes_;
  CRegion body_;
  int32_t reset_holes_ = 1;
};
