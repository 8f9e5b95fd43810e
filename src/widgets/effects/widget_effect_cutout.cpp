/*
 * Builds a byte mask of the part of a shape that its blurred, shifted copy does not cover, and
 * tints the image through that mask. Update and RenderInto first fill shape_, from the whole frame
 * or from a picture, and BuildCutout then derives cutout_ from it. Render reads only cutout_, and
 * only while ready_ is set. Because shape_ is kept, a new offset can rebuild the mask without the
 * picture.
 */
#include "widgets/effects/widget_effect_cutout.h"

#include <algorithm>

#include "imaging/blur.h"
#include "imaging/composite.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "imaging/rle.h"
#include "widgets/effects/shadow_kernels.h"

namespace {

constexpr int32_t kMaskChunk = 256;

}  // namespace

CWidgetEffectCutout::CWidgetEffectCutout() = default;

// The destructor is defined here because the header only declares CRLE8, and unique_ptr needs the
// complete type to delete it.
CWidgetEffectCutout::~CWidgetEffectCutout() = default;

gResult CWidgetEffectCutout::Update() {
  if (!owner_) return kResultSuccess;
  const int32_t w = owner_->GetWidth();
  const int32_t h = owner_->GetHeight();
  if (w <= 0 || h <= 0) return kResultSuccess;
  ready_ = false;
  rect_ = CRect(0, 0, w, h);
  if (!shape_) shape_.reset(new CRLE8);
  if (!shape_) return kResultOutOfMemory;
  CImage8 full;
  if (full.SetSize(w, h) != kResultSuccess) return kResultOutOfMemory;
  CImNav8 nav(&full);
  if (!nav.IsLocked()) return kResultOutOfMemory;
  // A solid 255 mask stands for a frame that is opaque everywhere, so both kinds of shape go
  // through the same BuildCutout.
  nav.Fill(255);
  nav.Unlock();
  const gResult result = shape_->EncodeImage8(&full);
  if (result != kResultSuccess) return result;
  return BuildCutout();
}

gResult CWidgetEffectCutout::RenderInto(CImage* picture) {
  if (!picture || !owner_ || owner_->GetOpaqueBlit()) return Update();
  const int32_t w = owner_->GetWidth();
  const int32_t h = owner_->GetHeight();
  if (w <= 0 || h <= 0) return kResultSuccess;
  ready_ = false;
  rect_ = CRect(0, 0, w, h);
  if (!shape_) shape_.reset(new CRLE8);
  if (!shape_) return kResultOutOfMemory;
  const gResult result = shape_->EncodeImageByte(picture, 1);
  if (result != kResultSuccess) return result;
  return BuildCutout();
}

gResult CWidgetEffectCutout::BuildCutout() {
  // SetOffset may come before the first Update or RenderInto; with no shape yet, the offset is
  // merely stored for the later build.
  if (!shape_) return kResultSuccess;
  ready_ = false;
  if (!cutout_) cutout_.reset(new CRLE8);
  if (!cutout_) return kResultOutOfMemory;
  const int32_t w = rect_.Width();
  const int32_t h = rect_.Height();
  if (w <= 0 || h <= 0) return kResultSuccess;
  // The margin leaves room around the shape for the blur to spread. A negative radius makes it
  // negative, and the work image is then smaller than the frame, or absent when blurred is false.
  const int32_t f = ShadowMargin(radius_);
  const int32_t work_w = w + 2 * f;
  const int32_t work_h = h + 2 * f;
  CImage work;
  CImage8 band;
  if (band.SetSize(w, h) != kResultSuccess) return kResultOutOfMemory;
  const bool blurred = work_w > 0 && work_h > 0;
  if (blurred && work.SetSize(work_w, work_h) != kResultSuccess) return kResultOutOfMemory;
  {
    CImNav8 band_nav(&band);
    CImNav work_nav(&work);
    // Without a blur the work image never got a size, so its lock counts only when blurred is
    // true.
    if (!band_nav.IsLocked() || (blurred && !work_nav.IsLocked())) return kResultOutOfMemory;
    // A shape smaller than the frame (a small picture) is transparent beyond its edges.
    const int32_t shape_w = std::min(w, shape_->GetWidth());
    const int32_t shape_h = std::min(h, shape_->GetHeight());
    for (int32_t y = 0; y < shape_h; ++y) {
      uint8_t* row = band_nav.Row(y);
      shape_->SeekTo(0, y);
      shape_->ReadInto(row, shape_w);
      const int32_t wy = y + f;
      if (!blurred || wy < 0 || wy >= work_h) continue;
      CPixel* target = work_nav.Row(wy);
      // The mask byte is widened to 16 bits for the blur: 255 × 257 = 65535. With f = -3 the loop
      // starts at x = 3, which keeps x + f from going below 0.
      for (int32_t x = std::max(0, -f); x < shape_w && x + f < work_w; ++x) target[x + f] = row[x] * 257u;
    }
  }
  // The braces above end both navigators before the blur works on the image; new ones are made
  // afterwards.
  if (blurred && BlurImage16(&work, radius_, 0) == 0) return kResultOutOfMemory;
  {
    CImNav8 band_nav(&band);
    CImNav work_nav(&work);
    if (!band_nav.IsLocked() || (blurred && !work_nav.IsLocked())) return kResultOutOfMemory;
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* row = band_nav.Row(y);
      // Frame row y is looked up in the blurred copy moved by the offset: with f = 2 and an offset
      // of 1, row 0 reads work row 1.
      const int32_t i = y - offset_.y + f;
      if (!blurred || i < 0 || i >= work_h) {
        std::fill_n(row, w, uint8_t{255});
        continue;
      }
      const CPixel* blur = work_nav.Row(i);
      // The band still holds the shape here and is overwritten in place with shape × (1 - blur).
      // For a shape byte of 255, a blur of 0 gives 255, 32768 gives 127 and 65535 gives 0.
      for (int32_t x = 0; x < w; ++x) {
        const int32_t j = x - offset_.x + f;
        row[x] = (j < 0 || j >= work_w)
                     ? uint8_t{255}
                     : static_cast<uint8_t>(((row[x] + 1u) * (65535u - (blur[j] & 0xFFFFu))) >> 16);
      }
    }
  }
  const gResult result = cutout_->EncodeImage8(&band);
  if (result != kResultSuccess) return result;
  ready_ = true;
  return kResultSuccess;
}

gResult CWidgetEffectCutout::Render(const CRect& rect, CImage* image, int32_t opacity) {
  if (opacity <= 0 || !ready_ || !cutout_) return kResultSuccess;
  // The mask covers just the owner's frame, so clipping to its size keeps the seek and the reads
  // below inside it.
  const CRect clip = rect.Intersect(CRect(0, 0, cutout_->GetWidth(), cutout_->GetHeight()));
  if (IsEmptyRect(clip)) return kResultSuccess;
  CImNav nav(image, &clip);
  if (!nav.IsLocked()) return kResultOutOfMemory;
  const CPoint origin = image->GetOrigin();
  const int32_t left = nav.GetRect().left - origin.x;
  const int32_t top = nav.GetRect().top - origin.y;
  const uint32_t a = static_cast<uint32_t>(std::min(opacity, 255)) + 1u;
  const BlendPixelAlphaFn blend = gBlendPixelAlpha;
  uint8_t bytes[kMaskChunk];
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    cutout_->SeekTo(left, top + y);
    CPixel* row = nav.Row(y);
    for (int32_t x = 0; x < nav.GetWidth(); x += kMaskChunk) {
      const int32_t n = std::min(kMaskChunk, nav.GetWidth() - x);
      // Each read goes on where the last one stopped, so one seek per row is enough: a row of 300
      // pixels is read as 256 and then 44.
      cutout_->ReadInto(bytes, n);
      ShadowMaskRow(row + x, bytes, n, a, colour_, blend);
    }
  }
  return kResultSuccess;
}

gResult CWidgetEffectCutout::SetColour(uint32_t colour, int32_t refresh) {
  // Only the colour channels are taken over; the stored alpha stays. With 0xFF000000 stored,
  // 0x80112233 gives 0xFF112233. The mask does not depend on the colour, so a repaint is enough.
  colour_ = (colour_ & kPixelAlpha) | (colour & kPixelRGB);
  if (owner_) owner_->InvalidateArea(refresh);
  return kResultSuccess;
}

gResult CWidgetEffectCutout::SetRadius(float radius, int32_t refresh) {
  radius_ = radius;
  // The radius changes the margin and the blur, so the effect is applied again through the owner;
  // without one the value just waits for the next build.
  return owner_ ? owner_->ApplyEffect(this, refresh) : kResultSuccess;
}

gResult CWidgetEffectCutout::SetOffset(CPoint offset, int32_t refresh) {
  offset_ = offset;
  // If the build fails, the error is returned before any repaint is asked for, although the new
  // offset is already stored.
  const gResult result = BuildCutout();
  if (result != kResultSuccess) return result;
  if (owner_) owner_->InvalidateArea(refresh);
  return kResultSuccess;
}
