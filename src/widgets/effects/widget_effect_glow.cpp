/*
 * Draws the blurred shape built by the shadow class as added light. Render takes either the byte
 * mask or, when there is none, the two box profiles, and passes each pixel's strength to the glow
 * kernels. Only the defaults and the drawing differ from the shadow; margins, sizes and ready_
 * come from the inherited build.
 */
#include "widgets/effects/widget_effect_glow.h"

#include <algorithm>

#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "imaging/rle.h"
#include "widgets/effects/shadow_kernels.h"

namespace {

constexpr int32_t kMaskChunk = 256;

}  // namespace

CWidgetEffectGlow::CWidgetEffectGlow() {
  radius_ = 10.0f;
  colour_ = 0xFFFFFF00u;
  offset_ = CPoint(0, 0);
  opacity_ = 100;
}

gResult CWidgetEffectGlow::Render(const CRect& rect, CImage* image, int32_t opacity) {
  if (opacity <= 0 || !ready_) return kResultSuccess;
  // The factor runs from 4 to 512, about twice that of the shadow; the default opacity of 100
  // gives 202.
  const uint32_t a = 2u * static_cast<uint32_t>(std::min(opacity, 255)) + 2u;
  const CRect clip = rect.Intersect(ShadowImageRect());
  if (IsEmptyRect(clip)) return kResultSuccess;
  const CPoint origin = image ? image->GetOrigin() : CPoint();
  // Adding dx and dy turns owner coordinates into positions in the mask or profiles: with margin
  // 22 and offset 0, column -22 is entry 0.
  const int32_t dx = built_margin_ - offset_.x;
  const int32_t dy = built_margin_ - offset_.y;
  CRect pieces[4];
  const int32_t count = DrawnPieces(clip, pieces);
  for (int32_t k = 0; k < count; ++k) {
    CImNav nav(image, &pieces[k]);
    if (!nav.IsLocked()) return kResultOutOfMemory;
    const int32_t left = nav.GetRect().left - origin.x;
    const int32_t top = nav.GetRect().top - origin.y;
    if (mask_) {
      uint8_t bytes[kMaskChunk];
      for (int32_t y = 0; y < nav.GetHeight(); ++y) {
        mask_->SeekTo(left + dx, top + y + dy);
        CPixel* row = nav.Row(y);
        for (int32_t x = 0; x < nav.GetWidth(); x += kMaskChunk) {
          const int32_t n = std::min(kMaskChunk, nav.GetWidth() - x);
          mask_->ReadInto(bytes, n);
          GlowMaskRow(row + x, bytes, n, a, colour_);
        }
      }
    } else {
      // Each piece starts at its own column, so the profile pointer is set anew for every one.
      const float* xprofile = x_profile_.GetData() + (left + dx);
      for (int32_t y = 0; y < nav.GetHeight(); ++y) {
        const float fy = static_cast<float>(a) * y_profile_[top + y + dy];
        GlowBoxRow(nav.Row(y), xprofile, nav.GetWidth(), fy, colour_);
      }
    }
  }
  return kResultSuccess;
}
