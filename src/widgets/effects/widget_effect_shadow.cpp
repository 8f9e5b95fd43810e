/*
 * Builds a blurred shadow of the owner and blends it onto the image. Update describes the shadow
 * of a plain frame by two falloff profiles, while RenderInto blurs a picture's alpha into a byte
 * mask; DrawShadow uses the mask if there is one and the profiles otherwise. The built_ fields
 * record the margin and size of what was last built, and ready_ is set only at the end of a build
 * that succeeded. The offset is added when drawing, so mask and profiles are stored without it.
 */
#include "widgets/effects/widget_effect_shadow.h"

#include <algorithm>
#include <new>

#include "imaging/blur.h"
#include "imaging/composite.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "imaging/rle.h"
#include "widgets/effects/shadow_kernels.h"
#include "widgets/region.h"

namespace {

// Mask bytes are read a run of this many at a time, so a row needs no buffer of its own size.
constexpr int32_t kMaskChunk = 256;

}  // namespace

CWidgetEffectShadow::CWidgetEffectShadow() { opacity_ = 200; }

CWidgetEffectShadow::~CWidgetEffectShadow() = default;

CRect CWidgetEffectShadow::ShadowImageRect() const {
  // For an owner of 100 x 50 with margin 22 the built size is 144 x 94; an offset of (3, 3) then
  // gives (-19, -19, 125, 75).
  return CRect(-built_margin_, -built_margin_, built_width_ - built_margin_, built_height_ - built_margin_)
      .AddPoint(offset_);
}

int32_t CWidgetEffectShadow::DrawnPieces(const CRect& rect, CRect pieces[4]) const {
  // With the knock-out on, the owner's frame is cut from the rectangle, which leaves at most four
  // pieces around it. Otherwise the rectangle is returned whole as the single piece.
  if (knock_out_ && owner_) return RectDifference(rect, CRect(0, 0, owner_->GetWidth(), owner_->GetHeight()), pieces);
  pieces[0] = rect;
  return 1;
}

void CWidgetEffectShadow::FinishRect(int32_t width, int32_t height) {
  // rect_ comes in without the offset and must get it exactly once per build. Clipping changes
  // rect_ alone; ShadowImageRect still gives the full extent, on which the mask and profile
  // positions rest.
  rect_ = rect_.AddPoint(offset_);
  if (clip_to_widget_) rect_ = rect_.Intersect(CRect(0, 0, width, height));
  ready_ = true;
}

gResult CWidgetEffectShadow::Update() {
  if (!owner_) return kResultSuccess;
  const int32_t w = owner_->GetWidth();
  const int32_t h = owner_->GetHeight();
  if (w <= 0 || h <= 0) return kResultSuccess;
  const int32_t f = ShadowMargin(radius_);
  // From here until FinishRect nothing is drawn, so a failure on the way cannot leave old data
  // paired with a new rectangle.
  ready_ = false;
  rect_ = CRect(-f, -f, w + f, h + f);
  // DrawShadow prefers a mask whenever one exists, so an old one has to go before the profiles can
  // take effect.
  mask_.reset();
  const gResult result = BuildProfiles(w + 2 * f, h + 2 * f);
  if (result != kResultSuccess) return result;
  // A margin so negative that the shadow image is empty leaves nothing to draw.
  if (w + 2 * f <= 0 || h + 2 * f <= 0) return kResultSuccess;
  // These values are kept apart from radius_, which a setter may change before the next build;
  // drawing must use the margin the data was made with.
  built_margin_ = f;
  built_width_ = w + 2 * f;
  built_height_ = h + 2 * f;
  FinishRect(w, h);
  return kResultSuccess;
}

gResult CWidgetEffectShadow::BuildProfiles(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return kResultSuccess;
  // One row and one column of floats stand for the whole box: an area of 144 x 94 needs 238
  // entries rather than 13536.
  if (!x_profile_.Resize(width, 1) || !y_profile_.Resize(height, 1)) return kResultOutOfMemory;
  BuildShadowProfile(radius_, x_profile_.GetData(), width);
  BuildShadowProfile(radius_, y_profile_.GetData(), height);
  return kResultSuccess;
}

gResult CWidgetEffectShadow::RenderInto(CImage* picture) {
  // Without a picture to take alpha from, or for an opaque-blit owner, the shadow is that of the
  // plain frame.
  if (!picture || !owner_ || owner_->GetOpaqueBlit()) return Update();
  const int32_t w = owner_->GetWidth();
  const int32_t h = owner_->GetHeight();
  if (w <= 0 || h <= 0) return kResultSuccess;
  const int32_t f = ShadowMargin(radius_);
  ready_ = false;
  rect_ = CRect(-f, -f, w + f, h + f);
  const int32_t work_w = w + 2 * f;
  const int32_t work_h = h + 2 * f;
  if (work_w <= 0 || work_h <= 0) return kResultSuccess;
  CImage work;
  if (work.SetSize(work_w, work_h) != kResultSuccess) return kResultOutOfMemory;
  CImNav picture_nav(picture);
  CImNav work_nav(&work);
  if (!picture_nav.IsLocked() || !work_nav.IsLocked()) return kResultOutOfMemory;
  // Pixels of a picture smaller than the frame count as transparent: the work image is cleared.
  // A negative margin cuts the frame's edges off the work image.
  const int32_t x0 = std::max(0, -f);
  const int32_t y0 = std::max(0, -f);
  // The last terms keep x + f inside the work image. With w = 10 and f = -2 it is 6 wide, and x
  // runs from 2 to 7, filling columns 0 to 5.
  const int32_t x1 = std::min({w, picture_nav.GetWidth(), work_w - f});
  const int32_t y1 = std::min({h, picture_nav.GetHeight(), work_h - f});
  for (int32_t y = y0; y < y1; ++y) {
    const CPixel* source = picture_nav.Row(y);
    CPixel* target = work_nav.Row(y + f);
    // Multiplying by 257 spreads the alpha byte over the full 16 bits that the blur works on: 255
    // becomes 65535.
    for (int32_t x = x0; x < x1; ++x) target[x + f] = PixelAlpha(source[x]) * 257u;
  }
  // The work image is released before the blur gets it and is locked again below if the knock-out
  // needs it.
  work_nav.Unlock();
  if (BlurImage16(&work, radius_, 0) == 0) return kResultOutOfMemory;
  if (knock_out_) {
    CImNav knock(&work);
    if (!knock.IsLocked()) return kResultOutOfMemory;
    // A frame pixel lies under the shadow at its own position plus the margin less the offset:
    // with f = 2 and an offset of 1, column 0 meets work column 1.
    const int32_t dx = f - offset_.x;
    const int32_t dy = f - offset_.y;
    for (int32_t y = 0; y < h; ++y) {
      const int32_t sy = y + dy;
      if (sy < 0 || sy >= work_h) continue;
      const CPixel* source = y < picture_nav.GetHeight() ? picture_nav.Row(y) : nullptr;
      CPixel* target = knock.Row(sy);
      for (int32_t x = 0; x < w; ++x) {
        const int32_t sx = x + dx;
        if (sx < 0 || sx >= work_w) continue;
        const uint32_t alpha = source && x < picture_nav.GetWidth() ? PixelAlpha(source[x]) : 0u;
        // The shadow is reduced by the picture's alpha: alpha 0 leaves it as it was, 128 halves
        // it, and 255 leaves 1/256 of it. This comes after the blur, which would otherwise soften
        // the cut.
        target[sx] = ((256u - alpha) * (target[sx] & 0xFFFFu)) >> 8;
      }
    }
  }
  if (!mask_) mask_.reset(new CRLE8);
  if (!mask_) return kResultOutOfMemory;
  if (mask_->EncodeImageByte(&work, 0) != kResultSuccess) {
    // A mask that failed to encode is dropped, and ready_ stays false.
    mask_.reset();
    return kResultOutOfMemory;
  }
  built_margin_ = f;
  built_width_ = work_w;
  built_height_ = work_h;
  FinishRect(w, h);
  return kResultSuccess;
}

gResult CWidgetEffectShadow::Render(const CRect& rect, CImage* image, int32_t opacity) {
  if (opacity <= 0) return kResultSuccess;
  return DrawShadow(rect, image, opacity);
}

gResult CWidgetEffectShadow::DrawShadow(const CRect& rect, CImage* image, int32_t opacity) {
  if (!ready_ || opacity <= 0) return kResultSuccess;
  const uint32_t a = static_cast<uint32_t>(std::min(opacity, 255)) + 1u;
  // The clip keeps every mask and profile position used below within the built size.
  const CRect clip = rect.Intersect(ShadowImageRect());
  if (IsEmptyRect(clip)) return kResultSuccess;
  const CPoint origin = image ? image->GetOrigin() : CPoint();
  // These shifts undo ShadowImageRect: its left column, offset.x - built_margin_, becomes position
  // 0.
  const int32_t dx = built_margin_ - offset_.x;
  const int32_t dy = built_margin_ - offset_.y;
  // A mask already carries the knock-out from RenderInto, so it is drawn over the whole clip and
  // not in pieces.
  if (mask_) {
    CImNav nav(image, &clip);
    if (!nav.IsLocked()) return kResultOutOfMemory;
    const int32_t left = nav.GetRect().left - origin.x;
    const int32_t top = nav.GetRect().top - origin.y;
    const BlendPixelAlphaFn blend = gBlendPixelAlpha;
    uint8_t bytes[kMaskChunk];
    for (int32_t y = 0; y < nav.GetHeight(); ++y) {
      mask_->SeekTo(left + dx, top + y + dy);
      CPixel* row = nav.Row(y);
      for (int32_t x = 0; x < nav.GetWidth(); x += kMaskChunk) {
        const int32_t n = std::min(kMaskChunk, nav.GetWidth() - x);
        // Reads follow on from one another along the row, so the seek is needed just once per row.
        mask_->ReadInto(bytes, n);
        ShadowMaskRow(row + x, bytes, n, a, colour_, blend);
      }
    }
    return kResultSuccess;
  }
  CRect pieces[4];
  const int32_t count = DrawnPieces(clip, pieces);
  const BlendPixelFn blend = gBlendPixel;
  for (int32_t k = 0; k < count; ++k) {
    CImNav nav(image, &pieces[k]);
    if (!nav.IsLocked()) return kResultOutOfMemory;
    const int32_t left = nav.GetRect().left - origin.x;
    const int32_t top = nav.GetRect().top - origin.y;
    const float* xprofile = x_profile_.GetData() + (left + dx);
    for (int32_t y = 0; y < nav.GetHeight(); ++y) {
      // The opacity and the row's falloff are combined once per row. With a = 201, a row entry of
      // 1.0 and a column entry of 0.25 the alpha is 50.
      const float fy = static_cast<float>(a) * y_profile_[top + y + dy];
      ShadowBoxRow(nav.Row(y), xprofile, nav.GetWidth(), fy, colour_, blend);
    }
  }
  return kResultSuccess;
}

gResult CWidgetEffectShadow::SetColour(uint32_t colour, int32_t refresh) {
  // The stored alpha is kept and only the colour channels change. Neither mask nor profiles hold a
  // colour, so nothing is rebuilt.
  colour_ = (colour_ & kPixelAlpha) | (colour & kPixelRGB);
  if (owner_) owner_->InvalidateArea(refresh);
  return kResultSuccess;
}

gResult CWidgetEffectShadow::SetRadius(float radius, int32_t refresh) {
  // Margin, profiles and mask all depend on the radius, so the effect is applied again and not
  // just repainted.
  radius_ = radius;
  return owner_ ? owner_->ApplyEffect(this, refresh) : kResultSuccess;
}

gResult CWidgetEffectShadow::SetClipToWidget(int32_t flag, int32_t refresh) {
  clip_to_widget_ = flag;
  return owner_ ? owner_->ApplyEffect(this, refresh) : kResultSuccess;
}

gResult CWidgetEffectShadow::SetKnockOut(int32_t flag, int32_t refresh) {
  // For a picture the knock-out is part of the mask itself, so switching it needs a new build.
  knock_out_ = flag;
  return owner_ ? owner_->ApplyEffect(this, refresh) : kResultSuccess;
}

gResult CWidgetEffectShadow::SetOffset(CPoint offset, int32_t refresh) {
  // The old place is repainted before the area shrinks away from it.
  if (owner_) owner_->InvalidateArea(0);
  // rect_ already contains the old offset, so it moves by the difference only: from (1, 1) to (4,
  // 3) it shifts by (3, 2).
  rect_ = rect_.AddPoint(CPoint(offset.x - offset_.x, offset.y - offset_.y));
  offset_ = offset;
  if (owner_) {
    // The margins are updated after rect_ and offset_ have their new values and before the new
    // place is repainted.
    owner_->UpdateEffectMargins();
    owner_->InvalidateArea(refresh);
  }
  return kResultSuccess;
}
