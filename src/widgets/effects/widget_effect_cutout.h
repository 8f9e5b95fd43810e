#pragma once
// CWidgetEffectCutout: makes the owner's shape look pressed into the surface by tinting the band
// of the shape that a blurred copy of it, shifted by the offset, leaves uncovered. The finished
// band is kept as a run-length byte mask over the owner's frame.

#include <cstdint>
#include <memory>

#include "widgets/widget_effect.h"

class CRLE8;

class CWidgetEffectCutout : public CWidgetEffectBase {
 public:
  static constexpr uint32_t kTypeCutout = 0x63746678;  // 'ctfx'

  CWidgetEffectCutout();
  ~CWidgetEffectCutout() override;

  uint32_t GetType() const override { return kTypeCutout; }
  gResult Render(const CRect& rect, CImage* image, int32_t opacity) override;
  // The shape is the picture's alpha (the frame without a picture or for an opaque-blit owner).
  gResult RenderInto(CImage* image) override;
  // The shape is the whole frame.
  gResult Update() override;
  // The cutout mask from the shape mask; kResultOutOfMemory when its images cannot be had.
  virtual gResult BuildCutout();

  gResult SetColour(uint32_t colour, int32_t refresh);
  gResult SetRadius(float radius, int32_t refresh);
  // Rebuilds the band at once.
  gResult SetOffset(CPoint offset, int32_t refresh);

  uint32_t GetColour() const { return colour_; }
  float GetRadius() const { return radius_; }
  CPoint GetOffset() const { return offset_; }
  const CRLE8* GetCutoutMask() const { return cutout_.get(); }

 protected:
  std::unique_ptr<CRLE8> cutout_;
  std::unique_ptr<CRLE8> shape_;
  uint32_t colour_ = 0xFF000000u;
  float radius_ = 1.0f;
  CPoint offset_{1, 1};
  // False from a failed build until the next good one: nothing is drawn meanwhile.
  bool ready_ = false;
};
