#pragma once
// CWidgetEffectGradient: fills its owner with a linear, radial or angular ramp of a CGradient,
// laid onto the pixels by one of seven blend modes. For an owner with a picture the ramp is
// rendered once, masked by the picture's alpha; otherwise colours are computed while drawing.

#include <cstdint>
#include <memory>

#include "imaging/image.h"
#include "widgets/gradient.h"
#include "widgets/widget_effect.h"

class CWidgetEffectGradient : public CWidgetEffectBase {
 public:
  static constexpr uint32_t kTypeGradient = 0x67726678;  // 'grfx'

  CWidgetEffectGradient();
  ~CWidgetEffectGradient() override;

  uint32_t GetType() const override { return kTypeGradient; }
  gResult Render(const CRect& rect, CImage* image, int32_t opacity) override;
  // The ramp masked by the picture's alpha; Update without a picture or for an opaque-blit owner.
  gResult RenderInto(CImage* image) override;
  // Drops the rendered ramp: colours are computed while drawing.
  gResult Update() override;

  // Each re-applies through the owner.
  gResult SetAngle(float angle, int32_t refresh);
  gResult SetBlend(int32_t mode, int32_t refresh);
  gResult SetType(int32_t type, int32_t refresh);
  gResult SetCentreX(float centre, int32_t refresh);
  gResult SetCentreY(float centre, int32_t refresh);

  float GetAngle() const { return angle_; }
  int32_t GetBlend() const { return blend_; }
  int32_t GetGradientType() const { return type_; }
  float GetCentreX() const { return centre_x_; }
  float GetCentreY() const { return centre_y_; }
  CGradient& GetGradient() { return gradient_; }
  const CImage* GetRenderedImage() const { return rendered_.get(); }

 private:
  gResult Reapply(int32_t refresh) { return owner_ ? owner_->ApplyEffect(this, refresh) : kResultSuccess; }

  std::unique_ptr<CImage> rendered_;
  CGradient gradient_{0xFF000000u, 0xFFFFFFFFu};
  float angle_ = 0.0f;
  int32_t type_ = 0;
  float centre_x_ = 0.5f;
  float centre_y_ = 0.5f;
  int32_t blend_ = 0;
};
