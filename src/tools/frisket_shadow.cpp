/*
 * Draws a stencil's shadow from a blurred copy of its alpha, in a resting and a lifted form.
 * RenderInto builds the bytes and must run before Render or ShadowAt has anything to read: the
 * resting mask is blurred at full size, while the lifted one is blurred at quarter size and
 * enlarged into spread_. Offsets are not part of the bytes; they are applied on reading and kept
 * in rect_, so moving the shadow needs no new blur.
 */
#include "tools/frisket_shadow.h"

#include <algorithm>
#include <cmath>

#include "imaging/composite.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"

namespace {

// One line of n values at `stride` apart from `first`: the first pass at stride d with weight w
// (16.16) on the neighbours, then the halving passes; neighbours past the ends repeat the ends.
void BlurLine(uint8_t* first, int32_t n, int32_t stride, int32_t d, int32_t f) {
  if (n <= 1) return;
  // A stride longer than the line would reach nothing but repeated ends. The fraction f belongs to
  // the original stride, so a shortened one is a full pass: n = 10 with d = 16 becomes d = 8 at f
  // = 65536.
  while (d > n) {
    d /= 2;
    f = 65536;
  }
  std::vector<int32_t> v(static_cast<size_t>(n)), t(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) v[static_cast<size_t>(k)] = first[k * stride];
  const auto at = [&](int32_t k) { return v[static_cast<size_t>(std::clamp(k, 0, n - 1))]; };
  // Each neighbour weighs f / 4 and the centre takes the rest of 65536, so flat areas keep their
  // value. f = 65536 gives 1/4, 1/2, 1/4 and f = 0 leaves the line unchanged.
  const int64_t w = f / 4;
  for (int32_t k = 0; k < n; ++k) {
    t[static_cast<size_t>(k)] = static_cast<int32_t>((w * (at(k - d) + at(k + d)) + static_cast<int64_t>(at(k)) * (65536 - 2 * w)) >> 16);
  }
  v.swap(t);
  // The remaining strides run at full weight, and the added 2 rounds to nearest. With d = 1 there
  // are none.
  for (int32_t e = d / 2; e >= 1; e /= 2) {
    for (int32_t k = 0; k < n; ++k) t[static_cast<size_t>(k)] = (at(k - e) + 2 * at(k) + at(k + e) + 2) >> 2;
    v.swap(t);
  }
  for (int32_t k = 0; k < n; ++k) first[k * stride] = static_cast<uint8_t>(std::clamp(v[static_cast<size_t>(k)], 0, 255));
}

}  // namespace

// Blurs rows and then columns in place. The whole part of v picks the widest stride and its
// fraction that pass's weight, so the blur grows smoothly with the radius: radius 4 gives v = 3, d
// = 8 at weight 0 and then strides 4, 2, 1, while radius 6 gives v = 3.58 and brings stride 8 in
// at 58%. Both formulas give 1 at radius 1.
void MultiScaleBlur(uint8_t* block, int32_t w, int32_t h, float radius) {
  if (radius < 0.000001f || w <= 0 || h <= 0) return;
  const float v = radius >= 1 ? std::log2(radius) + 1 : std::log2(0.5f * radius + 0.5f) + 1;
  const int32_t s = std::max(0, static_cast<int32_t>(v));
  const int32_t f = static_cast<int32_t>((v - static_cast<float>(s)) * 65536.0f);
  const int32_t d = 1 << s;
  for (int32_t y = 0; y < h; ++y) BlurLine(block + static_cast<ptrdiff_t>(y) * w, w, 1, d, f);
  for (int32_t x = 0; x < w; ++x) BlurLine(block + x, h, w, d, f);
}

CWidgetEffectFrisketShadow::CWidgetEffectFrisketShadow() { opacity_ = 180; }

// Room for the blur to run out on each side, rounded down: radius 4 gives 10 pixels.
int32_t CWidgetEffectFrisketShadow::Margin() const {
  return static_cast<int32_t>((lifted_ ? lifted_radius_ : resting_radius_) * 2.7f);
}

gResult CWidgetEffectFrisketShadow::SetRestingOffset(int32_t x, int32_t y) {
  // The rectangle moves by the difference, so this must come before the old offset is overwritten:
  // going from (2, 2) to (5, 6) shifts it by (3, 4). While lifted, the new offset is just stored.
  if (!lifted_) rect_ = rect_.AddPoint(CPoint(x - resting_offset_.x, y - resting_offset_.y));
  resting_offset_ = CPoint(x, y);
  if (!lifted_ && owner_) owner_->InvalidateArea(0);
  return kResultSuccess;
}

gResult CWidgetEffectFrisketShadow::SetLiftedOffset(int32_t x, int32_t y) {
  if (lifted_) rect_ = rect_.AddPoint(CPoint(x - lifted_offset_.x, y - lifted_offset_.y));
  lifted_offset_ = CPoint(x, y);
  if (lifted_ && owner_) owner_->InvalidateArea(0);
  return kResultSuccess;
}

gResult CWidgetEffectFrisketShadow::RenderInto(CImage* source) {
  if (!source || !owner_ || !source->HasPixels()) return kResultSuccess;
  const int32_t w = owner_->GetWidth(), h = owner_->GetHeight();
  if (w <= 0 || h <= 0) return kResultSuccess;
  const int32_t m = Margin();
  rect_ = CRect(-m, -m, w + m, h + m);
  const gResult result = lifted_ ? BuildLifted(source, m) : BuildResting(source, m);
  if (result != kResultSuccess) return result;
  // The offset is added after building, since the mask is laid out around the unshifted widget.
  rect_ = rect_.AddPoint(lifted_ ? lifted_offset_ : resting_offset_);
  return kResultSuccess;
}

gResult CWidgetEffectFrisketShadow::BuildResting(CImage* source, int32_t m) {
  CImNav in(source);
  if (!in.IsLocked()) return kResultOutOfMemory;
  mask_width_ = in.GetWidth() + 2 * m;
  mask_height_ = in.GetHeight() + 2 * m;
  mask_.assign(static_cast<size_t>(mask_width_) * static_cast<size_t>(mask_height_), 0);
  for (int32_t y = 0; y < in.GetHeight(); ++y) {
    const CPixel* row = in.Row(y);
    // The source sits m pixels in from each side of a zeroed mask, and the origin (-m, -m) puts
    // mask pixel (m, m) back on widget pixel (0, 0).
    uint8_t* out = mask_.data() + static_cast<ptrdiff_t>(y + m) * mask_width_ + m;
    for (int32_t x = 0; x < in.GetWidth(); ++x) out[x] = static_cast<uint8_t>(PixelAlpha(row[x]));
  }
  MultiScaleBlur(mask_.data(), mask_width_, mask_height_, resting_radius_);
  mask_origin_ = CPoint(-m, -m);
  return kResultSuccess;
}

gResult CWidgetEffectFrisketShadow::BuildLifted(CImage* source, int32_t m) {
  CImNav in(source);
  if (!in.IsLocked()) return kResultOutOfMemory;
  mask_width_ = (in.GetWidth() + 2 * m) / 4;
  mask_height_ = (in.GetHeight() + 2 * m) / 4;
  mask_.assign(static_cast<size_t>(std::max(mask_width_, 0)) * static_cast<size_t>(std::max(mask_height_, 0)), 0);
  mask_origin_ = CPoint(-m, -m);
  if (in.GetWidth() < 3 || in.GetHeight() < 3) return kResultSuccess;
  // Each byte is the mean alpha of a 4 x 4 block of the source.
  for (int32_t j = 0; j < mask_height_; ++j) {
    for (int32_t i = 0; i < mask_width_; ++i) {
      int32_t sum = 0;
      for (int32_t dy = 0; dy < 4; ++dy) {
        const int32_t y = 4 * j + dy - m;
        if (y < 0 || y >= in.GetHeight()) continue;
        const CPixel* row = in.Row(y);
        for (int32_t dx = 0; dx < 4; ++dx) {
          const int32_t x = 4 * i + dx - m;
          // Pixels outside the source add nothing but still count in the division by 16, so blocks
          // across its edge come out proportionally lighter.
          if (x >= 0 && x < in.GetWidth()) sum += static_cast<int32_t>(PixelAlpha(row[x]));
        }
      }
      mask_[static_cast<size_t>(j) * static_cast<size_t>(mask_width_) + static_cast<size_t>(i)] = static_cast<uint8_t>(sum >> 4);
    }
  }
  // The mask is at quarter scale, so the radius is too.
  MultiScaleBlur(mask_.data(), mask_width_, mask_height_, lifted_radius_ * 0.25f);
  // Drawn at full size once, so that every redraw while dragging only looks bytes up.
  spread_width_ = in.GetWidth() + 2 * m;
  spread_height_ = in.GetHeight() + 2 * m;
  spread_.assign(static_cast<size_t>(spread_width_) * static_cast<size_t>(spread_height_), 0);
  // The quarter mask with a border of zeros, and each column's pair of bytes and weight (8 bits).
  const int32_t pw = mask_width_ + 2, ph = mask_height_ + 2;
  // The zero border gives the outermost bytes a neighbour to fade into, without bounds tests in
  // the loops below.
  std::vector<uint8_t> padded(static_cast<size_t>(pw) * static_cast<size_t>(ph), 0);
  for (int32_t j = 0; j < mask_height_; ++j) {
    std::copy_n(mask_.data() + static_cast<ptrdiff_t>(j) * mask_width_, mask_width_,
                padded.data() + static_cast<ptrdiff_t>(j + 1) * pw + 1);
  }
  const auto cell = [](int32_t p, int32_t limit, int32_t* weight) {
    // p / 4 - 0.375 in eighths of a byte: (2p - 3) / 8; the byte index and its 8-bit fraction.
    const int32_t eighths = 2 * p - 3;
    // Division truncates toward zero, so negative positions get -1 explicitly. p = 0 gives eighths
    // = -3, index -1 and weight 160: 160/256 of the first byte and the rest from the border.
    const int32_t index = eighths >= 0 ? eighths / 8 : -1;
    *weight = (eighths - index * 8) * 32;
    return std::clamp(index + 1, 0, limit - 2);
  };
  std::vector<int32_t> column(static_cast<size_t>(spread_width_)), column_weight(static_cast<size_t>(spread_width_));
  for (int32_t px = 0; px < spread_width_; ++px) column[px] = cell(px, pw, &column_weight[px]);
  for (int32_t py = 0; py < spread_height_; ++py) {
    int32_t ty = 0;
    const int32_t j = cell(py, ph, &ty);
    const uint8_t* r0 = padded.data() + static_cast<ptrdiff_t>(j) * pw;
    const uint8_t* r1 = r0 + pw;
    uint8_t* out = spread_.data() + static_cast<ptrdiff_t>(py) * spread_width_;
    for (int32_t px = 0; px < spread_width_; ++px) {
      const int32_t i = column[px], tx = column_weight[px];
      const int32_t top = r0[i] * (256 - tx) + r0[i + 1] * tx;
      const int32_t bottom = r1[i] * (256 - tx) + r1[i + 1] * tx;
      // The weights of the four bytes sum to 65536 and 32768 rounds, so a flat 255 stays 255.
      out[px] = static_cast<uint8_t>((top * (256 - ty) + bottom * ty + 32768) >> 16);
    }
  }
  return kResultSuccess;
}

// Takes widget pixels and answers 0 outside the bytes. With margin 27 and offset (4, 4), pixel (0,
// 0) reads byte (23, 23).
int32_t CWidgetEffectFrisketShadow::ShadowAt(int32_t x, int32_t y) const {
  const CPoint offset = lifted_ ? lifted_offset_ : resting_offset_;
  const int32_t px = x - offset.x - mask_origin_.x, py = y - offset.y - mask_origin_.y;
  if (px < 0 || py < 0) return 0;
  if (!lifted_) {
    if (px >= mask_width_ || py >= mask_height_) return 0;
    return mask_[static_cast<size_t>(py) * static_cast<size_t>(mask_width_) + static_cast<size_t>(px)];
  }
  if (px >= spread_width_ || py >= spread_height_) return 0;
  return spread_[static_cast<size_t>(py) * static_cast<size_t>(spread_width_) + static_cast<size_t>(px)];
}

gResult CWidgetEffectFrisketShadow::Render(const CRect& rect, CImage* image, int32_t opacity) {
  if (opacity <= 0 || mask_.empty() || !owner_ || !image) return kResultSuccess;
  const CRect clip = rect.Intersect(rect_);
  if (clip.right <= clip.left || clip.bottom <= clip.top) return kResultSuccess;
  CImNav nav(image, &clip);
  if (!nav.IsLocked()) return kResultOutOfMemory;
  const CPoint origin = image->GetOrigin();
  const int32_t left = nav.GetRect().left - origin.x, top = nav.GetRect().top - origin.y;
  // The shadow is black; the stencil draws itself over it.
  const uint32_t strength = static_cast<uint32_t>(std::min(opacity, 255) + 1) * static_cast<uint32_t>(opacity_);
  const BlendPixelAlphaFn blend = gBlendPixelAlpha;
  // The bytes at full size, in the widget's pixels less `shift`.
  const std::vector<uint8_t>& bytes = lifted_ ? spread_ : mask_;
  const int32_t bw = lifted_ ? spread_width_ : mask_width_, bh = lifted_ ? spread_height_ : mask_height_;
  const CPoint offset = lifted_ ? lifted_offset_ : resting_offset_;
  const CPoint shift(offset.x + mask_origin_.x, offset.y + mask_origin_.y);
  // Limits x to the columns that have a byte, so the inner loop can index `in` without testing.
  const int32_t x0 = std::max(0, shift.x - left), x1 = std::min(nav.GetWidth(), bw + shift.x - left);
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    const int32_t py = top + y - shift.y;
    if (py < 0 || py >= bh) continue;
    CPixel* row = nav.Row(y);
    const uint8_t* in = bytes.data() + static_cast<ptrdiff_t>(py) * bw + (left - shift.x);
    for (int32_t x = x0; x < x1; ++x) {
      // With opacity 255 and opacity_ 180, strength is 256 x 180 = 46080 and a full byte gives
      // alpha 46080 x 255 >> 16 = 179. The colour bits stay 0, which is the black.
      if (in[x] > 0) blend(row + x, (strength * static_cast<uint32_t>(in[x])) >> 16, kPixelAlpha);
    }
  }
  return kResultSuccess;
}
