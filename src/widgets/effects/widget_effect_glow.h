#pragma once
// CWidgetEffectGlow: the shadow's shape and blur, adding light instead of darkening: covered
// pixels brighten towards the colour and, past saturation, towards white.

#include "widgets/effects/widget_effect_shadow.h"

class CWidgetEffectGlow : public CWidgetEffectShadow {
 public:
  static constexpr uint32_t kTypeGlow = 0x676C6678;  // 'glfx'

  CWidgetEffectGlow();
  ~CWidgetEffectGlow() override = default;

  uint32_t GetType() const override { return kTypeGlow; }
  gResult Render(const CRect& rect, CImage* image, int32_t opacity) override;
};
