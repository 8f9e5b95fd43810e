/*
 * Draws the pictures between two captured widgets for a progress t from 0 to 1. CaptureWidget
 * fills the from and to pictures and their offsets in this widget; SetProgress then fits the work
 * image to the widget and calls the renderer, which writes the work image and reports the touched
 * area through InvalidateDrawn. With only one picture a renderer brings the to picture in or takes
 * the from picture out. A capture and a renderer must be in place first, as nothing is drawn
 * without them.
 */
#include "widgets/transition_widget.h"

#include <algorithm>
#include <cmath>

#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "imaging/noise/noise_texture_generators.h"
#include "imaging/noise/value_noise.h"
#include "widgets/backdrop.h"
#include "widgets/rotated_drawing.h"

namespace {

constexpr float kPi = 3.1415927f;

int32_t Rint(float value) { return static_cast<int32_t>(std::nearbyint(value)); }

CPixel WithAlpha(CPixel pixel, uint32_t alpha) { return (pixel & 0x00FFFFFFu) | (alpha << 24); }

// The alpha scaled by (w + 1) / 256.
CPixel ScaleAlpha(CPixel pixel, uint32_t w1) { return WithAlpha(pixel, (w1 * (pixel >> 8)) >> 24); }

// The picture's pixel at a point of the work image, or false beyond it.
bool PixelOf(CImNav& nav, CPoint offset, int32_t x, int32_t y, CPixel& out) {
  const int32_t sx = x - offset.x;
  const int32_t sy = y - offset.y;
  if (sx < 0 || sy < 0 || sx >= nav.GetWidth() || sy >= nav.GetHeight()) return false;
  out = nav.Row(sy)[sx];
  return true;
}

CSourcePixels SourceOf(CImNav& nav) {
  return CSourcePixels{nav.RowBytes(0), nav.GetByteStride(), nav.GetWidth(), nav.GetHeight()};
}

}  // namespace

// Mixes colours weighted by their alpha and divides the result by the mixed alpha again, so a
// faint pixel adds little colour. For two opaque pixels at v 128, B is 32640 and a channel going
// from 255 to 0 becomes 127.
CPixel CrossFadePixels(CPixel f, CPixel g, uint32_t v) {
  if (v >= 255) return f;
  if (v == 0) return g;
  const uint32_t af = f >> 24;
  const uint32_t ag = g >> 24;
  const int64_t B = 65536 - static_cast<int64_t>(v) * 257;
  if (af && ag) {
    auto lerp = [B](int64_t x, int64_t y) { return x + (((y - x) * B) >> 16); };
    const int64_t alpha = std::clamp<int64_t>(lerp(af, ag), 0, 255);
    CPixel out = static_cast<CPixel>(alpha) << 24;
    // Undoes the multiplication by alpha + 1 in 16-bit fixed point; at alpha 255 it is 65536 and
    // leaves the channel as it is.
    const int64_t divide = 0x1000000 / (alpha + 1);
    for (int32_t shift = 0; shift < 24; shift += 8) {
      const int64_t cf = (((f >> shift) & 0xFFu) * (af + 1)) >> 8;
      const int64_t cg = (((g >> shift) & 0xFFu) * (ag + 1)) >> 8;
      const int64_t mixed = std::clamp<int64_t>(lerp(cf, cg), 0, 255);
      out |= static_cast<CPixel>(std::min<int64_t>((mixed * divide) >> 16, 255)) << shift;
    }
    return out;
  }
  // Beside a fully transparent pixel the other keeps its colour and only its alpha is scaled: 200
  // at v 128 becomes 100. The returns above limit v to 1 to 254, which keeps the products within
  // 32 bits.
  if (af) return WithAlpha(f, ((v * 257u) * (af * 256u)) >> 24);
  if (ag) return WithAlpha(g, (static_cast<uint32_t>(B) * (ag * 256u)) >> 24);
  return 0;
}

CTransitionWidget::CTransitionWidget() { type_tag_ = kTypeTransitionWidget; }

CTransitionWidget::~CTransitionWidget() {
  delete from_;
  delete to_;
  delete noise_;
}

gResult CTransitionWidget::SetProgress(float progress, int32_t refresh) {
  const int32_t w = GetWidth();
  const int32_t h = GetHeight();
  if (!image_) {
    image_ = new CImage(w, h);
    if (!image_ || !image_->IsValid()) {
      delete image_;
      image_ = nullptr;
      return kResultOutOfMemory;
    }
  } else if (image_->GetWidth() != w || image_->GetHeight() != h || !image_->HasPixels()) {
    const gResult result = image_->SetSize(w, h);
    if (result != kResultSuccess) return result;
  }
  // The new progress is stored only after the renderer succeeds, so during the drawing GetProgress
  // still gives the earlier one, and an error leaves it unchanged.
  if ((from_ || to_) && renderer) {
    const gResult result = renderer(renderer_user_data, this, progress);
    if (result != kResultSuccess) return result;
  }
  if (refresh) Refresh();
  progress_ = progress;
  return kResultSuccess;
}

gResult CTransitionWidget::CaptureWidget(CWidget* widget, int32_t to) {
  CImage*& picture = to ? to_ : from_;
  CPoint& offset = to ? to_offset_ : from_offset_;
  if (!widget) {
    delete picture;
    picture = nullptr;
    return kResultSuccess;
  }
  CPoint widget_origin;
  // Both origins are taken while the widget still has its parent; once detached it would count as
  // a root, and its position in the tree would be lost.
  widget->LocalToRoot(widget_origin);
  CPoint own_origin;
  LocalToRoot(own_origin);
  CWidget* parent = widget->GetParent();
  widget->SetParent(nullptr);
  const CRect area = widget->GetArea();
  delete picture;
  picture = new CImage(area.Width(), area.Height());
  if (!picture || !picture->HasPixels()) {
    delete picture;
    picture = nullptr;
    widget->SetParent(parent);
    return kResultOutOfMemory;
  }
  // The area may begin elsewhere than the frame, and the offset must lead to the area's corner. A
  // widget at x 100 in the root, with this one at 40 and an area starting 5 left of the frame,
  // gets 60 - 5 = 55.
  const CPoint corner = area.TopLeft().Subtract(widget->GetFrame().TopLeft());
  offset = widget_origin.Subtract(own_origin).Add(corner);
  const int32_t was_visible = widget->IsVisible();
  widget->SetVisible(1, 1);
  picture->SetOrigin(CPoint(-area.left, -area.top));
  gResult result = kResultSuccess;
  {
    // Drawing into the transparent picture composes its alpha.
    CBlendOverScope over;
    result = widget->ComposeInto(area, widget, picture);
  }
  picture->SetOrigin(CPoint(0, 0));
  // Visibility and parent are put back whether or not the drawing succeeded.
  if (!was_visible) widget->SetVisible(0, 0);
  widget->SetParent(parent);
  // Back to the initial value outside 0 to 1, because what was drawn before belongs to another set
  // of pictures.
  progress_ = -1.0f;
  return result;
}

void CTransitionWidget::InvalidateDrawn(const CRect& rect) {
  InvalidateInFrame(IsEmptyRect(drawn_) ? rect : rect.Union(drawn_), 0);
  // Only the new rectangle is remembered, not the union, so the repainted region does not grow
  // from call to call. After 0 to 50, a drawing at 30 to 80 repaints 0 to 80 and keeps 30 to 80.
  drawn_ = rect;
}

// ---- The noise field.

gResult CTransitionWidget::EnsureNoise(int32_t width, int32_t height) {
  // A field of the right size is kept, so the warp follows the same pattern through all steps of a
  // transition.
  if (noise_ && noise_->GetWidth() == width && noise_->GetHeight() == height && noise_->HasPixels()) {
    return kResultSuccess;
  }
  if (!noise_) {
    noise_ = new CImage16(width, height);
    if (!noise_ || !noise_->IsValid()) {
      delete noise_;
      noise_ = nullptr;
      return kResultOutOfMemory;
    }
  } else {
    const gResult result = noise_->SetSize(width, height);
    if (result != kResultSuccess) return result;
  }
  CImNav16 nav(noise_);
  if (!nav.IsLocked()) return kResultOutOfMemory;
  for (int32_t y = 0; y < height; ++y) std::fill_n(nav.Row(y), width, static_cast<uint16_t>(0));
  const auto a = static_cast<int32_t>(gNoiseGenerator.Next());
  const auto b = static_cast<int32_t>(gNoiseGenerator.Next());
  const uint32_t seed = NoiseSeedOf(gNoiseGenerator);
  // Noise is computed for even rows and columns only, a quarter of the places. One pixel is 3096
  // noise units, so a and b shift the field by whole pixels.
  for (int32_t r = 0; r < height; r += 2) {
    const int32_t ly = b * 3096 + (r / 2) * 6192;
    uint16_t* row = nav.Row(r);
    for (int32_t c = 0; c < width; c += 2) {
      const int32_t lx = a * 3096 + (c / 2) * 6192;
      // Three layers, each twice as fine and half as strong as the one before. The weights add up
      // to 119 and the shift divides by 128, so the sum cannot exceed the largest single noise
      // value.
      const uint32_t value = (68u * ValueNoise2D(seed, lx >> 2, ly >> 2) + 34u * ValueNoise2D(seed, lx >> 1, ly >> 1) +
                              17u * ValueNoise2D(seed, lx, ly)) >>
                             7;
      row[c] = static_cast<uint16_t>(value);
    }
  }
  // The odd places are the means of their neighbours.
  for (int32_t c = 1; c < width - 1; c += 2) nav.Row(0)[c] = static_cast<uint16_t>((nav.Row(0)[c - 1] + nav.Row(0)[c + 1]) >> 1);
  for (int32_t r = 1; r < height - 1; r += 2) {
    uint16_t* above = nav.Row(r - 1);
    uint16_t* row = nav.Row(r);
    uint16_t* below = nav.Row(r + 1);
    for (int32_t c = 0; c <= width - 2; ++c) {
      // The order matters: the odd places of the even row below are filled first, because the row
      // between is the mean of above and below. The row above was handled by the pass before, or
      // by the loop for row 0.
      if (c & 1) below[c] = static_cast<uint16_t>((below[c - 1] + below[c + 1]) >> 1);
      row[c] = static_cast<uint16_t>((above[c] + below[c]) >> 1);
    }
  }
  return kResultSuccess;
}

// ---- The renderers.

gResult TransitionCrossFade(intptr_t, CTransitionWidget* widget, float t) {
  CImage* work = widget->GetImage();
  CImage* from = widget->GetFromImage();
  CImage* to = widget->GetToImage();
  if (!work || (!from && !to)) return kResultSuccess;
  CPoint fo, too;
  widget->GetFromOffset(&fo);
  widget->GetToOffset(&too);
  CImNav out(work);
  if (!out.IsLocked()) return kResultOutOfMemory;
  if (from && to) {
    CImNav f(from);
    CImNav g(to);
    if (!f.IsLocked() || !g.IsLocked()) return kResultOutOfMemory;
    const CRect area = from->GetBounds().AddPoint(fo).Union(to->GetBounds().AddPoint(too)).Intersect(work->GetBounds());
    if (IsEmptyRect(area)) return kResultSuccess;
    // The share of the from picture: t 0.25 gives 191.
    const uint32_t v = static_cast<uint32_t>(Rint((1.0f - t) * 255.0f));
    for (int32_t y = area.top; y < area.bottom; ++y) {
      CPixel* row = out.Row(y);
      for (int32_t x = area.left; x < area.right; ++x) {
        CPixel fp = 0, gp = 0;
        const bool has_f = PixelOf(f, fo, x, y, fp);
        const bool has_g = PixelOf(g, too, x, y, gp);
        if (has_f && has_g) {
          row[x] = CrossFadePixels(fp, gp, v);
        } else if (has_g) {
          // The to picture has 255 - v here, plus one as in ScaleAlpha: v 191 gives a factor of
          // 65.
          row[x] = WithAlpha(gp, ((256u - v) * (gp >> 8)) >> 24);
        } else if (has_f) {
          row[x] = ScaleAlpha(fp, v + 1u);
        } else {
          // A place inside the joined area that neither picture covers is cleared.
          row[x] = 0;
        }
      }
    }
    widget->InvalidateDrawn(area);
    return kResultSuccess;
  }
  CImage* only = to ? to : from;
  const CPoint offset = to ? too : fo;
  // A lone to picture fades in with t, a lone from picture fades out: at t 0.25 the weight is 64
  // or 191.
  const uint32_t w = static_cast<uint32_t>(Rint((to ? t : 1.0f - t) * 255.0f));
  CRect area = only->GetBounds().AddPoint(offset);
  area.left = std::max(area.left, 0);
  area.top = std::max(area.top, 0);
  area = area.Intersect(work->GetBounds());
  if (IsEmptyRect(area)) return kResultSuccess;
  CImNav s(only);
  if (!s.IsLocked()) return kResultOutOfMemory;
  for (int32_t y = area.top; y < area.bottom; ++y) {
    CPixel* row = out.Row(y);
    const CPixel* in = s.Row(y - offset.y);
    for (int32_t x = area.left; x < area.right; ++x) row[x] = ScaleAlpha(in[x - offset.x], w + 1u);
  }
  widget->InvalidateDrawn(area);
  return kResultSuccess;
}

// Each picture makes two full turns while from shrinks and to grows, and both circle the centre on
// opposite sides. What the last call drew is cleared first, since the turned pictures cover other
// pixels each time.
gResult TransitionScaleSwap(intptr_t, CTransitionWidget* widget, float t) {
  CImage* work = widget->GetImage();
  CImage* from = widget->GetFromImage();
  CImage* to = widget->GetToImage();
  if (!work || (!from && !to)) return kResultSuccess;
  if (!IsEmptyRect(widget->GetDrawnRect())) {
    const CRect drawn = widget->GetDrawnRect().Intersect(work->GetBounds());
    if (!IsEmptyRect(drawn)) {
      CImNav clear(work, &drawn);
      if (!clear.IsLocked()) return kResultOutOfMemory;
      clear.Fill(0);
    }
  }
  if (from && to) {
    auto smooth = [](float x) { return x * x * (3.0f - 2.0f * x); };
    // The distance from the centre rises smoothly from 0 to its peak at t 0.5 and falls back to 0,
    // so both ends show a centred picture. At t 0.25, g is 0.5 and theta 135 degrees, which gives
    // dx -0.088 and dy 0.088.
    const float g = t < 0.5f ? smooth(2.0f * t) : 1.0f - smooth(2.0f * t - 1.0f);
    const float theta = 3.0f * kPi * t;
    const float dx = 0.25f * g * std::cos(theta);
    const float dy = 0.25f * g * std::sin(theta);
    CRect touched_from, touched_to;
    auto draw_from = [&] {
      return DrawImageRotated(work, from, 4.0f * kPi * t, 1.0f - t, 0.5f - dx, 0.5f - dy, &touched_from);
    };
    auto draw_to = [&] {
      return DrawImageRotated(work, to, 4.0f * kPi * (1.0f - t), t, 0.5f + dx, 0.5f + dy, &touched_to);
    };
    // The larger picture is drawn last and so lies on top: from before the middle, to after it.
    gResult result = t < 0.5f ? draw_to() : draw_from();
    if (result == kResultSuccess) result = t < 0.5f ? draw_from() : draw_to();
    if (result != kResultSuccess) return result;
    CRect touched = touched_from;
    if (IsEmptyRect(touched)) {
      touched = touched_to;
    } else if (!IsEmptyRect(touched_to)) {
      touched = touched.Union(touched_to);
    }
    widget->InvalidateDrawn(touched);
    return kResultSuccess;
  }
  // v is how far the lone picture is from full size: a to picture at t 0.25 has v 0.75 and is
  // drawn at scale 0.25.
  const float v = to ? 1.0f - t : t;
  CRect touched;
  const gResult result = DrawImageRotatedEx(work, to ? to : from, 4.0f * kPi * v, 1.0f - v, 0.5f, 0.5f, &touched, 0);
  if (result != kResultSuccess) return result;
  widget->InvalidateDrawn(touched);
  return kResultSuccess;
}

// Shifts each sampling point along the slope of the noise field and lets the noise value decide
// how early a pixel changes over. From is warped more as t grows and to less, so to arrives
// undistorted at t 1.
gResult TransitionNoiseWarp(intptr_t, CTransitionWidget* widget, float t) {
  CImage* work = widget->GetImage();
  CImage* from = widget->GetFromImage();
  CImage* to = widget->GetToImage();
  if (!work || (!from && !to)) return kResultSuccess;
  const int32_t W = work->GetWidth();
  const int32_t H = work->GetHeight();
  gResult result = widget->EnsureNoise(W, H);
  if (result != kResultSuccess) return result;
  CImNav16 noise(widget->GetNoiseImage());
  CImNav out(work);
  if (!noise.IsLocked() || !out.IsLocked()) return kResultOutOfMemory;
  auto N = [&noise](int32_t y, int32_t x) { return static_cast<int32_t>(noise.Row(y)[x]); };
  CPoint fo, too;
  widget->GetFromOffset(&fo);
  widget->GetToOffset(&too);
  if (from && to) {
    CImNav f(from);
    CImNav g(to);
    if (!f.IsLocked() || !g.IsLocked()) return kResultOutOfMemory;
    const CSourcePixels fs = SourceOf(f);
    const CSourcePixels gs = SourceOf(g);
    // Slope times strength is a shift in 1/65536 pixel: at t 0.5 kF is 2846, so a slope of 100
    // moves the sample about 4.3 pixels.
    const int64_t kF = Rint(t * 45536.0f) >> 3;
    const int64_t kT = Rint((1.0f - t) * 45536.0f) >> 3;
    // K grows from 0 at t 0.2 to 256 at t 1.
    const int64_t K = Rint((1.0f - (1.0f - t) / 0.8f) * 256.0f);
    const int64_t fade = Rint((1.0f - t) * 1275.0f);
    // The loops stay one pixel inside the edges because the slope reads a neighbour on either
    // side.
    for (int32_t y = 1; y <= H - 2; ++y) {
      CPixel* row = out.Row(y);
      for (int32_t x = 1; x <= W - 2; ++x) {
        const int64_t gx = N(y, x + 1) - N(y, x - 1);
        const int64_t gy = N(y + 1, x) - N(y - 1, x);
        const CPixel fp = SampleRotated(fs, (x - fo.x) * int64_t{65536} + gx * kF, (y - fo.y) * int64_t{65536} + gy * kF);
        // K would be negative here, so from is shown alone.
        if (t < 0.2f) {
          row[x] = fp;
          continue;
        }
        const CPixel gp = SampleRotated(gs, (x - too.x) * int64_t{65536} + gx * kT, (y - too.y) * int64_t{65536} + gy * kT);
        const int64_t nk = N(y, x) * K;
        // High noise gives way first: at t 0.6 K is 128, so a noise value of 20000 leaves from a
        // weight of 99 and one of 40000 leaves it none.
        int64_t w = nk < 0x400000 ? 255 - (nk >> 14) : 0;
        // Fade falls from 255 to 0 over the last fifth, which removes from where low noise still
        // holds it.
        if (t > 0.8f) w = (w * fade) >> 8;
        row[x] = CrossFadePixels(fp, gp, static_cast<uint32_t>(std::clamp<int64_t>(w, 0, 255)));
      }
    }
  } else {
    CImNav s(to ? to : from);
    if (!s.IsLocked()) return kResultOutOfMemory;
    const CSourcePixels ss = SourceOf(s);
    const CPoint offset = to ? too : fo;
    const float p = to ? t : 1.0f - t;
    // The lone picture is warped with twice the strength used for a pair, and not at all once p
    // reaches 1.
    const int64_t k = Rint((1.0f - p) * 45536.0f) >> 2;
    const int64_t K = Rint((1.0f - p / 0.8f) * 256.0f);
    const uint32_t G = static_cast<uint32_t>(Rint(p * 1275.0f));
    for (int32_t y = 1; y <= H - 2; ++y) {
      CPixel* row = out.Row(y);
      for (int32_t x = 1; x <= W - 2; ++x) {
        const int64_t gx = N(y, x - 1) - N(y, x + 1);
        const int64_t gy = N(y - 1, x) - N(y + 1, x);
        CPixel sp = SampleRotated(ss, (x - offset.x) * int64_t{65536} + gx * k, (y - offset.y) * int64_t{65536} + gy * k);
        if ((sp >> 24) && p < 0.8f) {
          const int64_t nk = N(y, x) * K;
          // A factor of 1 brings any alpha down to 0, so high-noise places appear last; K reaches
          // 0 at p 0.8, from where the alpha is left alone.
          const uint32_t m = nk < 0x400000 ? static_cast<uint32_t>(256 - (nk >> 14)) : 1u;
          sp = WithAlpha(sp, ((sp >> 8) * m) >> 24);
          // Below p 0.2 a further factor rising from 1 to 256 lets the whole picture start from
          // nothing.
          if ((sp >> 24) && p < 0.2f) sp = WithAlpha(sp, ((G + 1u) * (sp >> 8)) >> 24);
        }
        row[x] = sp;
      }
    }
  }
  widget->InvalidateDrawn(work->GetBounds());
  return kResultSuccess;
}
