#pragma once
// CWidgetEffectFrisketShadow: a stencil's drop shadow, in the stencil's behind-effect slot. Resting
// (the stencil lies on the canvas): a full-size, finely blurred shadow close under it; lifted (while
// it is dragged): a quarter-size, softer shadow further away, cheap to rebuild on every step. The
// owner re-applies the effect after switching the state.

#include <cstdint>
#include <vector>

#include "foundation/geometry.h"
#include "widgets/widget_effect.h"

class CWidgetEffectFrisketShadow : public CWidgetEffectBase {
 public:
  CWidgetEffectFrisketShadow();

  gResult Render(const CRect& rect, CImage* image, int32_t opacity) override;
  // Builds the mask from the owner's picture (its alpha) in the present state.
  gResult RenderInto(CImage* image) override;
  gResult Update() override { return kResultSuccess; }

  // Store the offsets; the active one moves the effect's rectangle by the change.
  gResult SetRestingOffset(int32_t x, int32_t y);
  gResult SetLiftedOffset(int32_t x, int32_t y);
  void SetRestingRadius(float radius) { resting_radius_ = radius; }
  void SetLiftedRadius(float radius) { lifted_radius_ = radius; }
  int32_t IsLifted() const { return lifted_; }
  void SetLifted(int32_t flag) { lifted_ = flag; }

  // The mask as built: its size and bytes (resting: full size; lifted: a quarter).
  int32_t MaskWidth() const { return mask_width_; }
  int32_t MaskHeight() const { return mask_height_; }
  const std::vector<uint8_t>& Mask() const { return mask_; }

 private:
  int32_t Margin() const;
  gResult BuildResting(CImage* source, int32_t margin);
  gResult BuildLifted(CImage* source, int32_t margin);
  // The shadow's strength at owner pixel (x, y).
  int32_t ShadowAt(int32_t x, int32_t y) const;

  std::vector<uint8_t> mask_;
  int32_t mask_width_ = 0;
  int32_t mask_height_ = 0;
  // The lifted mask drawn at full size.
  std::vector<uint8_t> spread_;
  int32_t spread_width_ = 0;
  int32_t spread_height_ = 0;
  CPoint mask_origin_;
  float resting_radius_ = 7.0f;
  float lifted_radius_ = 7.0f;
  CPoint resting_offset_{8, 8};
  CPoint lifted_offset_{8, 8};
  int32_t lifted_ = 0;
};

// Blurs an 8-bit block (w x h, rows of `w`) by a cost that does not grow with the radius: a first
// pass at a stride of about the radius, then halving strides down to 1.
void MultiScaleBlur(uint8_t* block, int32_t w, int32_t h, float radius);
