// The canvas's screen drawing: background, drop shadow, the picture zoomed, turned and mirrored,
// and the tracing overlay, into the window's off-screen image. Each dirty rectangle is drawn row
// by row with 16.16 fixed-point walks (64-bit, pictures may be 30000 pixels wide) and 8-bit
// channel mixes on pairs of channels.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>
#include <utility>
#include <vector>

#include "paint/canvas/canvas.h"
#include "paint/canvas/view_pixels.h"
#include "widgets/backdrop.h"
#include "widgets/region.h"
#include "widgets/widget.h"

namespace {

using view_pixels::kRB;
using view_pixels::Lerp;
using view_pixels::LerpRGB;
using view_pixels::CTracingWalk;
using view_pixels::ShapeWeight;


// What lies behind the picture: the root's colour, multiplied by its tiled image where it has one.
struct CBackground {
  uint32_t colour = 0xFF000000;
  const uint32_t* tile = nullptr;
  int32_t tile_width = 0;
  int32_t tile_height = 0;
  int32_t tile_stride = 0;

  uint32_t At(int32_t x, int32_t y) const {
    if (!tile) return colour;
    return Multiplied(tile[(y % tile_height) * tile_stride + (x % tile_width)]);
  }
  // The colour multiplied by texel t of the tiled image.
  uint32_t Multiplied(uint32_t t) const {
    const uint32_t alpha = t >> 24;
    if (alpha == 0) return colour;
    uint32_t multiplied = colour & 0xFF000000;
    for (int32_t shift = 0; shift < 24; shift += 8) {
      const uint32_t b = (colour >> shift) & 0xFF;
      const uint32_t c = (t >> shift) & 0xFF;
      uint32_t m = (b * (c + 1)) >> 8;
      if (alpha < 255) m = static_cast<uint32_t>(static_cast<int32_t>(b) + ((static_cast<int32_t>(m) - static_cast<int32_t>(b)) * static_cast<int32_t>(alpha)) / 256);
      multiplied |= m << shift;
    }
    return multiplied;
  }
};

// A locked 32-bit image: its first pixel and stride in pixels, unlocked when it goes.
class CLockedPixels {
 public:
  explicit CLockedPixels(CImageBase* image) : image_(image) {
    uint8_t* first = nullptr;
    if (image && image->HasPixels() && image->GetBitsPerPixel() == 32 && image->LockAll(&first) == kResultSuccess) {
      pixels_ = reinterpret_cast<uint32_t*>(first);
      stride_ = image->GetPixelStride();
    }
  }
  ~CLockedPixels() {
    if (pixels_) image_->UnlockAll();
  }
  CLockedPixels(const CLockedPixels&) = delete;
  CLockedPixels& operator=(const CLockedPixels&) = delete;
  uint32_t* Row(int32_t y) const { return pixels_ + static_cast<int64_t>(y) * stride_; }
  bool Ok() const { return pixels_ != nullptr; }
  int32_t Stride() const { return stride_; }

 private:
  CImageBase* image_;
  uint32_t* pixels_ = nullptr;
  int32_t stride_ = 0;
};

}  // namespace

// Everything a drawing pass needs of the canvas, set up once per dirty rectangle.
struct CCanvasDrawContext {
  CBackground background;
  CPoint origin;  // the widget's origin in the target image
  uint32_t shadow_rgb = 0;
  bool tracing = false;
  CTracingWalk walk;
};

namespace {

void SetupContext(const CCanvas& canvas, CWidget* widget, CCanvasDrawContext& context, CLockedPixels* tile,
                  CLockedPixels* tracing) {
  if (widget) widget->LocalToRoot(context.origin);
  if (const CBackdrop* root = widget ? dynamic_cast<CBackdrop*>(widget->GetRoot()) : nullptr) {
    context.background.colour = root->GetBackgroundColour();
    if (tile && tile->Ok() && root->GetBackgroundImage()->GetWidth() > 0 && root->GetBackgroundImage()->GetHeight() > 0) {
      context.background.tile = tile->Row(0);
      context.background.tile_width = root->GetBackgroundImage()->GetWidth();
      context.background.tile_height = root->GetBackgroundImage()->GetHeight();
      context.background.tile_stride = tile->Stride();
    }
  }
  context.shadow_rgb = canvas.GetShadowColour() & 0x00FFFFFF;
  const CImage* image = canvas.GetTracingImage();
  const CRect& view = canvas.GetViewRect();
  const uint32_t mix = static_cast<uint32_t>(std::lround(canvas.GetTracingOpacity() * 220.0f));
  if (!image || !canvas.GetTracingShown() || !tracing || !tracing->Ok() || mix == 0 || view.Width() < 1 || view.Height() < 1) return;
  CTracingWalk& walk = context.walk;
  walk.texels = tracing->Row(0);
  walk.stride = tracing->Stride();
  walk.tw = image->GetWidth();
  walk.th = image->GetHeight();
  walk.mix = std::min<uint32_t>(mix, 256);
  const int64_t vw = view.Width();
  const int64_t vh = view.Height();
  const int32_t layout = canvas.GetTracingLayout();
  walk.kx = (walk.tw << 16) / vw;
  walk.ky = (walk.th << 16) / vh;
  if (layout >= 1) {
    if (layout == 1) walk.kx = walk.ky = std::max(walk.kx, walk.ky);
    if (layout == 2) walk.kx = walk.ky = std::min(walk.kx, walk.ky);
    const double f = CCanvas::TracingScaleFactor(canvas.GetTracingScaleControl());
    if (layout >= 3) walk.kx = walk.ky = std::llround(65536.0 / f / canvas.GetZoom());
    walk.ox = ((walk.tw << 16) - vw * walk.kx) / 2;
    walk.oy = ((walk.th << 16) - vh * walk.ky) / 2;
    if (layout >= 3) {
      walk.ox -= std::llround(canvas.GetTracingOffset().x * 65536.0 / f);
      walk.oy -= std::llround(canvas.GetTracingOffset().y * 65536.0 / f);
    }
  }
  walk.wrap = layout == 4;
  context.tracing = true;
}

// Background and shadow over a rectangle outside the picture (widget coordinates, clipped).
void DrawBackgroundRect(const CCanvas& canvas, const CCanvasDrawContext& context, const CLockedPixels& target, const CRect& rect) {
  const CRect& s = canvas.GetShadowRect();
  const CMemBlockT<uint32_t>& columns = canvas.GetShadowColumns();
  const CMemBlockT<uint32_t>& rows = canvas.GetShadowRows();
  const bool profiles = columns.GetCount() == s.Width() && rows.GetCount() == s.Height() && s != canvas.GetViewRect();
  const CBackground& background = context.background;
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    uint32_t* out = target.Row(y + context.origin.y) + context.origin.x;
    if (!background.tile) {
      std::fill(out + rect.left, out + rect.right, background.colour);
    } else {
      const uint32_t* texels = background.tile + ((y + context.origin.y) % background.tile_height) * background.tile_stride;
      int32_t tx = (rect.left + context.origin.x) % background.tile_width;
      for (int32_t x = rect.left; x < rect.right; ++x) {
        out[x] = background.Multiplied(texels[tx]);
        if (++tx == background.tile_width) tx = 0;
      }
    }
    if (!profiles || y < s.top || y >= s.bottom) continue;
    const uint32_t row_weight = rows[y - s.top];
    for (int32_t x = std::max(rect.left, s.left); x < std::min(rect.right, s.right); ++x) {
      const uint32_t alpha = (columns[x - s.left] * row_weight) >> 24;
      if (alpha == 255) {
        out[x] = (out[x] & 0xFF000000) | context.shadow_rgb;
      } else if (alpha) {
        out[x] = LerpRGB(out[x], context.shadow_rgb, alpha);
      }
    }
  }
}

// The source index and 8-bit weight of each target position of a bilinear walk along one axis.
void BilinearAxis(int32_t count, int32_t first, float zoom, int32_t size, bool flip, std::vector<int32_t>& index,
                  std::vector<uint8_t>& weight) {
  index.resize(static_cast<size_t>(count));
  weight.resize(static_cast<size_t>(count));
  const int64_t step = std::llround(65536.0 / zoom);
  for (int32_t k = 0; k < count; ++k) {
    int64_t p = static_cast<int64_t>(first + k) * step;
    if (flip) p = static_cast<int64_t>(size) * 65536 - p - 65536;
    int64_t i = p >> 16;
    uint32_t f = static_cast<uint32_t>(p & 0xFFFF);
    if (p < 0) {
      i = 0;
      f = 0;
    } else if (i >= size - 1) {
      i = std::max(size - 2, 0);
      f = size > 1 ? 0xFFFF : 0;
    }
    index[static_cast<size_t>(k)] = static_cast<int32_t>(i);
    weight[static_cast<size_t>(k)] = static_cast<uint8_t>(ShapeWeight(f));
  }
}

// The longest run of a bilinear walk that DoubleRow (DoubleRowMirrored when mirrored) makes:
// its first and end positions, the phase of its first position and the cell it starts from.
std::tuple<int32_t, int32_t, int32_t, int32_t> DoubledRun(const std::vector<int32_t>& index,
                                                          const std::vector<uint8_t>& weight, bool mirrored) {
  const int32_t n = static_cast<int32_t>(index.size());
  // Position t of a run from cell c: the cell c + t / 2 at weight 0 when t is even, the mean of
  // c + (t - 1) / 2 and the next at weight 128 when odd (mirrored: c - t / 2, and c - (t + 1) / 2).
  auto fits = [&](int32_t k, int32_t t, int32_t c) {
    const size_t s = static_cast<size_t>(k);
    if (t % 2 == 0) return weight[s] == 0 && index[s] == (mirrored ? c - t / 2 : c + t / 2);
    return weight[s] == 128 && index[s] == (mirrored ? c - (t + 1) / 2 : c + (t - 1) / 2);
  };
  std::tuple<int32_t, int32_t, int32_t, int32_t> best(0, 0, 0, 0);
  int32_t k = 0;
  while (k < n) {
    const size_t s = static_cast<size_t>(k);
    if (weight[s] != 0 && weight[s] != 128) {
      ++k;
      continue;
    }
    const int32_t phase = weight[s] == 0 ? 0 : 1;
    const int32_t cell = mirrored && phase ? index[s] + 1 : index[s];
    int32_t end = k;
    while (end < n && fits(end, phase + end - k, cell)) ++end;
    if (end - k > std::get<1>(best) - std::get<0>(best)) best = {k, end, phase, cell};
    k = std::max(end, k + 1);
  }
  return best;
}

}  // namespace

gResult CCanvas::DrawWidget(void* user, CWidget* widget, const CRect* rect, CImage* image, int32_t /*opacity*/) {
  CCanvas* canvas = static_cast<CCanvas*>(user);
  if (!canvas->picture_ || !rect || !image) return kResultSuccess;
  if (canvas->rotation_ == 0.0f) {
    canvas->DrawView(*rect, image);
  } else {
    canvas->DrawRotatedView(*rect, image);
  }
  if (CCanvasHost* host = dynamic_cast<CCanvasHost*>(widget->GetRoot())) {
    if (CToolHeadOverlay* overlay = host->GetToolHeadOverlay()) overlay->DrawToolHead(*canvas, image, *rect);
  }
  return kResultSuccess;
}

namespace {

// The rectangle clipped to what the target holds (widget coordinates).
CRect ClipToTarget(const CRect& rect, const CImage* image, CPoint origin) {
  return rect.Intersect(CRect(-origin.x, -origin.y, image->GetWidth() - origin.x, image->GetHeight() - origin.y));
}

// What both view drawings start from: target and picture locked, the backdrop's tile and the
// tracing image locked, the context set up and the dirty rectangle clipped to the target.
struct CViewDrawPass {
  CViewDrawPass(const CCanvas& canvas, CWidget* widget, CImage* picture, CImage* tracing_image, const CRect& dirty,
                CImage* image)
      : target(image), source(picture), tile(BackgroundTile(widget)), tracing(tracing_image) {
    if (!target.Ok() || !source.Ok()) return;
    SetupContext(canvas, widget, context, &tile, &tracing);
    rect = ClipToTarget(dirty, image, context.origin);
  }
  static CImageBase* BackgroundTile(CWidget* widget) {
    CBackdrop* root = widget ? dynamic_cast<CBackdrop*>(widget->GetRoot()) : nullptr;
    return root ? root->GetBackgroundImage() : nullptr;
  }
  CLockedPixels target;
  CLockedPixels source;
  CLockedPixels tile;
  CLockedPixels tracing;
  CCanvasDrawContext context;
  CRect rect;
};

}  // namespace

gResult CCanvas::DrawView(const CRect& dirty, CImage* image) {
  if (!picture_ || !picture_->HasPixels()) return kResultSuccess;
  CViewDrawPass pass(*this, widget_, picture_, tracing_shown_ ? tracing_image_ : nullptr, dirty, image);
  if (!pass.target.Ok() || !pass.source.Ok()) return kResultOutOfMemory;
  if (IsEmptyRect(pass.rect)) return kResultSuccess;
  const CLockedPixels& target = pass.target;
  const CLockedPixels& source = pass.source;
  const CCanvasDrawContext& context = pass.context;
  const CRect rect = pass.rect;

  CRect pieces[4];
  const int32_t count = RectDifference(rect, view_, pieces);
  for (int32_t i = 0; i < count; ++i) DrawBackgroundRect(*this, context, target, pieces[i]);
  const CRect d = rect.Intersect(view_);
  if (IsEmptyRect(d)) return kResultSuccess;

  const int32_t w = width_;
  const int32_t h = height_;
  const int32_t j0 = d.left - view_.left;
  const int32_t cols = d.Width();
  auto out_row = [&](int32_t y) { return target.Row(y + context.origin.y) + context.origin.x + d.left; };

  // The tracing sheet kept over the visible part of the view; without it (too large, out of
  // memory) the sheet is worked out row by row.
  bool sheet_ready = false;
  int32_t sheet_j = 0;
  if (context.tracing) {
    const CRect needed = ToSheet(d.SubtractPoint(view_.TopLeft()));
    CRect shown = d;
    if (widget_) shown = shown.Union(CRect(0, 0, widget_->GetWidth(), widget_->GetHeight()).Intersect(view_));
    sheet_ready = tracing_sheet_.Cover(context.walk, needed, ToSheet(shown.SubtractPoint(view_.TopLeft())));
    sheet_j = flip_h_ ? needed.right - 1 : needed.left;
  }
  // The sheet under target row y, from the pixel at d.left (read leftwards when mirrored).
  auto sheet_row = [&](int32_t y) {
    return tracing_sheet_.At(sheet_j, flip_v_ ? view_.Height() - 1 - (y - view_.top) : y - view_.top);
  };
  // Each row takes the sheet as soon as it is made, while it is in the cache; unmirrored rows
  // at zoom 1 and at the bilinear zooms mix it in as they are made.
  const bool fused = sheet_ready && !flip_h_;
  const uint32_t mix = context.walk.mix;
  auto lay = [&](int32_t y) {
    if (flip_h_) {
      view_pixels::LayRowMirrored(out_row(y), sheet_row(y), mix, cols);
    } else {
      view_pixels::LayRow(out_row(y), out_row(y), sheet_row(y), mix, cols);
    }
  };

  if (zoom_ == 1.0f) {
    for (int32_t y = d.top; y < d.bottom; ++y) {
      const int32_t i = y - view_.top;
      uint32_t* out = out_row(y);
      if (i >= h) {
        if (sheet_ready) lay(y);
        continue;
      }
      const uint32_t* in = source.Row(flip_v_ ? h - 1 - i : i);
      const int32_t n = std::min(cols, w - j0);
      if (fused) {
        view_pixels::LayRow(out, in + j0, sheet_row(y), mix, n);
        view_pixels::LayRow(out + n, out + n, sheet_row(y) + n, mix, cols - n);
        continue;
      }
      if (!flip_h_) {
        std::copy_n(in + j0, n, out);
      } else {
        for (int32_t k = 0; k < n; ++k) out[k] = in[w - 1 - (j0 + k)];
      }
      if (sheet_ready) lay(y);
    }
  } else if (zoom_ <= 0.5001f) {
    // Box filter: each target pixel is the mean colour of the cells it covers, opaque. The
    // sheet is laid afterwards.
    const int64_t step = std::llround(65536.0 / zoom_);
    std::vector<int32_t> x_from(static_cast<size_t>(cols)), x_to(static_cast<size_t>(cols));
    for (int32_t k = 0; k < cols; ++k) {
      int64_t a = std::min<int64_t>(((j0 + k) * step) >> 16, w);
      int64_t b = std::min<int64_t>(((j0 + k + 1) * step) >> 16, w);
      if (flip_h_) std::tie(a, b) = std::make_pair(w - b, w - a);
      x_from[static_cast<size_t>(k)] = static_cast<int32_t>(a);
      x_to[static_cast<size_t>(k)] = static_cast<int32_t>(b);
    }
    const bool halving = step == 131072;
    // The columns of exactly two cells each form one run (the picture's edge cuts only its end).
    int32_t pair_first = 0;
    while (pair_first < cols && x_to[static_cast<size_t>(pair_first)] - x_from[static_cast<size_t>(pair_first)] != 2) ++pair_first;
    int32_t pair_end = pair_first;
    while (pair_end < cols && x_to[static_cast<size_t>(pair_end)] - x_from[static_cast<size_t>(pair_end)] == 2) ++pair_end;
    auto box_row = [&](int32_t y) {
      const int64_t i = y - view_.top;
      int64_t a = std::min<int64_t>((i * step) >> 16, h);
      int64_t b = std::min<int64_t>(((i + 1) * step) >> 16, h);
      if (flip_v_) std::tie(a, b) = std::make_pair(h - b, h - a);
      if (a >= b) return;
      uint32_t* out = out_row(y);
      if (halving && b - a == 2) {
        // Exactly 2 x 2 cells per pixel where both columns lie inside the picture.
        const uint32_t* in0 = source.Row(static_cast<int32_t>(a));
        const uint32_t* in1 = source.Row(static_cast<int32_t>(a + 1));
        if (pair_end > pair_first) {
          const int32_t xa = x_from[static_cast<size_t>(pair_first)];
          if (!flip_h_) {
            view_pixels::HalveRow(in0 + xa, in1 + xa, out + pair_first, pair_end - pair_first);
          } else {
            view_pixels::HalveRowMirrored(in0 + xa + 2, in1 + xa + 2, out + pair_first, pair_end - pair_first);
          }
        }
        return;
      }
      for (int32_t k = 0; k < cols; ++k) {
        const int32_t xa = x_from[static_cast<size_t>(k)];
        const int32_t xb = x_to[static_cast<size_t>(k)];
        if (xa >= xb) continue;
        uint64_t r = 0, g = 0, bl = 0;
        for (int64_t sy = a; sy < b; ++sy) {
          const uint32_t* in = source.Row(static_cast<int32_t>(sy));
          for (int32_t sx = xa; sx < xb; ++sx) {
            const uint32_t c = in[sx];
            r += (c >> 16) & 0xFF;
            g += (c >> 8) & 0xFF;
            bl += c & 0xFF;
          }
        }
        const uint64_t n = static_cast<uint64_t>(b - a) * static_cast<uint64_t>(xb - xa);
        out[k] = 0xFF000000u | static_cast<uint32_t>((r / n) << 16) | static_cast<uint32_t>((g / n) << 8) | static_cast<uint32_t>(bl / n);
      }
    };
    for (int32_t y = d.top; y < d.bottom; ++y) {
      box_row(y);
      if (sheet_ready) lay(y);
    }
  } else {
    // Smooth bilinear with 3f^2 - 2f^3 weights: along x on both rows, then along y.
    std::vector<int32_t> xi, yi;
    std::vector<uint8_t> xw, yw;
    BilinearAxis(cols, j0, zoom_, w, flip_h_ != 0, xi, xw);
    BilinearAxis(d.Height(), d.top - view_.top, zoom_, h, flip_v_ != 0, yi, yw);
    const int32_t next_x = w > 1 ? 1 : 0;
    // The mixes along x of a source row are made once and kept while the target rows that share
    // it are mixed along y (two rows per source row at zoom 2).
    std::vector<uint32_t> upper(static_cast<size_t>(cols)), lower(static_cast<size_t>(cols));
    int32_t upper_row = -1;
    int32_t lower_row = -1;
    // At zoom 2 the columns away from the picture's edges alternate between a cell and the mean
    // of two: that run is doubled straight from the row, the rest mixed by index.
    int32_t run_first = 0;
    int32_t run_end = 0;
    int32_t run_phase = 0;
    int32_t run_cell = 0;
    if (zoom_ == 2.0f && next_x == 1) {
      std::tie(run_first, run_end, run_phase, run_cell) = DoubledRun(xi, xw, flip_h_ != 0);
    }
    auto along_x = [&](int32_t sy, uint32_t* mixed) {
      const uint32_t* in = source.Row(sy);
      view_pixels::MixAlongRow(in, xi.data(), xw.data(), next_x, mixed, run_first);
      if (flip_h_) {
        view_pixels::DoubleRowMirrored(in + run_cell, run_phase, mixed + run_first, run_end - run_first);
      } else {
        view_pixels::DoubleRow(in + run_cell, run_phase, mixed + run_first, run_end - run_first);
      }
      view_pixels::MixAlongRow(in, xi.data() + run_end, xw.data() + run_end, next_x, mixed + run_end, cols - run_end);
    };
    for (int32_t y = d.top; y < d.bottom; ++y) {
      const size_t r = static_cast<size_t>(y - d.top);
      const int32_t y0 = yi[r];
      const int32_t y1 = h > 1 ? y0 + 1 : y0;
      if (upper_row != y0) {
        if (lower_row == y0) {
          upper.swap(lower);
          lower_row = -1;
        } else {
          along_x(y0, upper.data());
        }
        upper_row = y0;
      }
      if (lower_row != y1) {
        if (y1 == y0) {
          lower = upper;
        } else {
          along_x(y1, lower.data());
        }
        lower_row = y1;
      }
      const uint32_t fy = yw[r];
      uint32_t* out = out_row(y);
      const uint32_t* a = upper.data();
      const uint32_t* b = lower.data();
      if (fused) {
        view_pixels::MixLayRow(a, b, fy, sheet_row(y), mix, out, cols);
      } else {
        view_pixels::MixRows(a, b, fy, out, cols);
        if (sheet_ready) lay(y);
      }
    }
  }

  if (context.tracing && !sheet_ready) {
    view_pixels::CTracingColumns columns;
    context.walk.Columns(j0, cols, flip_h_ != 0, view_.Width(), columns);
    for (int32_t y = d.top; y < d.bottom; ++y) {
      const int64_t i = flip_v_ ? view_.Height() - 1 - (y - view_.top) : y - view_.top;
      context.walk.OverRow(out_row(y), cols, columns, i);
    }
  }
  return kResultSuccess;
}

CRect CCanvas::ToSheet(const CRect& r) const {
  const CRect in_view = r.Intersect(CRect(0, 0, view_.Width(), view_.Height()));
  CRect s = in_view;
  if (flip_h_) {
    s.left = view_.Width() - in_view.right;
    s.right = view_.Width() - in_view.left;
  }
  if (flip_v_) {
    s.top = view_.Height() - in_view.bottom;
    s.bottom = view_.Height() - in_view.top;
  }
  return s;
}

gResult CCanvas::DrawRotatedView(const CRect& dirty, CImage* image) {
  if (!picture_ || !picture_->HasPixels()) return kResultSuccess;
  CViewDrawPass pass(*this, widget_, picture_, tracing_shown_ ? tracing_image_ : nullptr, dirty, image);
  if (!pass.target.Ok() || !pass.source.Ok()) return kResultOutOfMemory;
  if (IsEmptyRect(pass.rect)) return kResultSuccess;
  const CLockedPixels& target = pass.target;
  const CLockedPixels& source = pass.source;
  const CCanvasDrawContext& context = pass.context;
  const CRect rect = pass.rect;

  const int32_t w = width_;
  const int32_t h = height_;
  // Inverse turn about the view's centre: target steps through the picture in 16.16.
  const double a = -2.0 * std::numbers::pi * rotation_;
  const double cs = std::cos(a);
  const double sn = std::sin(a);
  const double vcx = (view_.left + view_.right) * 0.5;
  const double vcy = (view_.top + view_.bottom) * 0.5;
  const double sx = flip_h_ ? -1.0 : 1.0;
  const double sy = flip_v_ ? -1.0 : 1.0;
  const double pcx = w * 0.5 - 0.5;
  const double pcy = h * 0.5 - 0.5;
  // Picture position of target pixel (x, y): p0 + x * dx + y * dy.
  const int64_t du_x = std::llround(cs / zoom_ * sx * 65536.0);
  const int64_t dv_x = std::llround(sn / zoom_ * sy * 65536.0);
  const int64_t du_y = std::llround(-sn / zoom_ * sx * 65536.0);
  const int64_t dv_y = std::llround(cs / zoom_ * sy * 65536.0);
  auto base_u = [&](double x, double y) { return std::llround((pcx + ((x - vcx) * cs - (y - vcy) * sn) / zoom_ * sx) * 65536.0); };
  auto base_v = [&](double x, double y) { return std::llround((pcy + ((y - vcy) * cs + (x - vcx) * sn) / zoom_ * sy) * 65536.0); };
  // The same turn without scale into the unturned view, for the shadow and the tracing sheet
  // (8.8 positions relative to the view's top-left).
  const int64_t su_x = std::llround(cs * 65536.0);
  const int64_t sv_x = std::llround(sn * 65536.0);
  const int64_t su_y = std::llround(-sn * 65536.0);
  const int64_t sv_y = std::llround(cs * 65536.0);
  auto view_u = [&](double x, double y) { return std::llround((vcx - view_.left + (x - vcx) * cs - (y - vcy) * sn) * 65536.0); };
  auto view_v = [&](double x, double y) { return std::llround((vcy - view_.top + (y - vcy) * cs + (x - vcx) * sn) * 65536.0); };

  const int32_t n = static_cast<int32_t>(shadow_size_ * 2.4f);
  const CMemBlockT<uint32_t>& columns = shadow_columns_;
  const CMemBlockT<uint32_t>& rows = shadow_rows_;
  const bool shadow = columns.GetCount() == shadow_rect_.Width() && rows.GetCount() == shadow_rect_.Height() &&
                      shadow_rect_ != view_;
  // The unturned shadow relative to the view's top-left.
  const int64_t shadow_left = static_cast<int64_t>(shadow_offset_x_ - n) << 16;
  const int64_t shadow_top = static_cast<int64_t>(shadow_offset_y_ - n) << 16;
  const bool box = zoom_ <= 0.5001f;
  const int64_t foot = box ? std::llround(65536.0 / zoom_) : 0;
  const bool shaped = view_gesture_ == 0;

  // Pixel centres of the rectangle's top-left pixel; every other one is a whole number of steps
  // along the rows and down the columns from it. The rectangle is drawn in bands of 64 columns so
  // that the picture rows a turned walk crosses stay in the cache, 128 rows at a time so that
  // the pages a band's rows touch are still mapped when the next band comes to them.
  const int64_t u00 = base_u(rect.left + 0.5, rect.top + 0.5);
  const int64_t v00 = base_v(rect.left + 0.5, rect.top + 0.5);
  const int64_t vu00 = view_u(rect.left + 0.5, rect.top + 0.5);
  const int64_t vv00 = view_v(rect.left + 0.5, rect.top + 0.5);
  constexpr int32_t kBand = 64;
  constexpr int32_t kTile = 128;
  // The view positions a rectangle's pixel centres fall on (one more around for the rounding of
  // the steps), as the tracing sheet counts them.
  auto sheet_area = [&](const CRect& r) {
    int64_t j0 = INT64_MAX, j1 = INT64_MIN, i0 = INT64_MAX, i1 = INT64_MIN;
    for (const double x : {r.left + 0.5, r.right - 0.5}) {
      for (const double y : {r.top + 0.5, r.bottom - 0.5}) {
        j0 = std::min<int64_t>(j0, view_u(x, y) >> 16);
        j1 = std::max<int64_t>(j1, view_u(x, y) >> 16);
        i0 = std::min<int64_t>(i0, view_v(x, y) >> 16);
        i1 = std::max<int64_t>(i1, view_v(x, y) >> 16);
      }
    }
    auto clamp = [](int64_t p, int64_t size) { return static_cast<int32_t>(std::clamp<int64_t>(p, 0, size)); };
    return ToSheet(CRect(clamp(j0 - 1, view_.Width()), clamp(i0 - 1, view_.Height()), clamp(j1 + 2, view_.Width()),
                         clamp(i1 + 2, view_.Height())));
  };
  bool cached = false;
  if (context.tracing) {
    const CRect needed = sheet_area(rect);
    const CRect shown = widget_ ? needed.Union(sheet_area(CRect(0, 0, widget_->GetWidth(), widget_->GetHeight()))) : needed;
    cached = needed.right > needed.left && needed.bottom > needed.top && tracing_sheet_.Cover(context.walk, needed, shown);
  }
  // The tracing sheet over a laid pixel at view position (vu, vv).
  auto trace = [&](uint32_t laid, int64_t vu, int64_t vv) {
    int64_t j = vu >> 16;
    int64_t i = vv >> 16;
    if (j < 0 || i < 0 || j >= view_.Width() || i >= view_.Height()) return laid;
    if (flip_h_) j = view_.Width() - 1 - j;
    if (flip_v_) i = view_.Height() - 1 - i;
    if (cached && tracing_sheet_.Holds(j, i)) return LerpRGB(laid, *tracing_sheet_.At(j, i), context.walk.mix);
    return context.walk.Over(laid, j, i);
  };

  // The shadow laid over a background pixel at view position (vu, vv).
  auto shade = [&](uint32_t pixel, int64_t vu, int64_t vv) {
    // Profiles are sampled at cell centres: entry k covers the position k + 0.5.
    const int64_t cu = vu - shadow_left - 32768;
    const int64_t cv = vv - shadow_top - 32768;
    const int64_t ku = cu >> 16;
    const int64_t kv = cv >> 16;
    const int64_t m = columns.GetCount();
    const int64_t k = rows.GetCount();
    if (ku >= -1 && kv >= -1 && ku < m && kv < k) {
      auto entry = [](const CMemBlockT<uint32_t>& p, int64_t index) -> uint32_t {
        return index >= 0 && index < p.GetCount() ? p[static_cast<int32_t>(index)] : 0;
      };
      const uint32_t fu = static_cast<uint32_t>(cu >> 8) & 0xFF;
      const uint32_t fv = static_cast<uint32_t>(cv >> 8) & 0xFF;
      const uint64_t cw = (static_cast<uint64_t>(entry(columns, ku)) * (256 - fu) + static_cast<uint64_t>(entry(columns, ku + 1)) * fu) >> 8;
      const uint64_t rw = (static_cast<uint64_t>(entry(rows, kv)) * (256 - fv) + static_cast<uint64_t>(entry(rows, kv + 1)) * fv) >> 8;
      const uint32_t alpha = static_cast<uint32_t>(std::min<uint64_t>((cw * rw) >> 24, 255));
      if (alpha == 255) {
        pixel = (pixel & 0xFF000000) | context.shadow_rgb;
      } else if (alpha) {
        pixel = LerpRGB(pixel, context.shadow_rgb, alpha);
      }
    }
    return pixel;
  };

  // One target pixel, every case: picture edges, translucent cells, background and shadow.
  // Kept out of line: the block loops below stay small.
  auto draw_pixel = [&](uint32_t* out, int32_t x, int32_t y, int64_t u, int64_t v, int64_t vu, int64_t vv)
                        __attribute__((noinline)) {
      uint32_t sample = 0;
      if (box) {
        // Cell k spans the positions k - 0.5 .. k + 0.5.
        const int64_t u0 = (u - foot / 2 + 32768) >> 16;
        const int64_t u1 = (u - foot / 2 + foot + 32768) >> 16;
        const int64_t v0 = (v - foot / 2 + 32768) >> 16;
        const int64_t v1 = (v - foot / 2 + foot + 32768) >> 16;
        if (u1 > 0 && v1 > 0 && u0 < w && v0 < h && u1 > u0 && v1 > v0) {
          uint64_t r = 0, g = 0, b = 0, al = 0;
          const uint64_t cells = static_cast<uint64_t>(u1 - u0) * static_cast<uint64_t>(v1 - v0);
          if (u0 >= 0 && v0 >= 0 && u1 <= w && v1 <= h && cells == 4) {
            // Four cells inside the picture: when all are opaque the alpha weights cancel.
            const uint32_t* in0 = source.Row(static_cast<int32_t>(v0)) + u0;
            const uint32_t* in1 = source.Row(static_cast<int32_t>(v0 + 1)) + u0;
            if (((in0[0] & in0[1] & in1[0] & in1[1]) >> 24) == 255) {
              const uint32_t rb = (in0[0] & kRB) + (in0[1] & kRB) + (in1[0] & kRB) + (in1[1] & kRB);
              const uint32_t gg = (in0[0] & 0xFF00) + (in0[1] & 0xFF00) + (in1[0] & 0xFF00) + (in1[1] & 0xFF00);
              sample = 0xFF000000u | ((rb >> 2) & kRB) | ((gg >> 2) & 0xFF00);
            }
          }
          for (int64_t yy = std::max<int64_t>(v0, 0); !sample && yy < std::min<int64_t>(v1, h); ++yy) {
            const uint32_t* in = source.Row(static_cast<int32_t>(yy));
            for (int64_t xx = std::max<int64_t>(u0, 0); xx < std::min<int64_t>(u1, w); ++xx) {
              const uint32_t c = in[xx];
              const uint32_t ca = c >> 24;
              r += ((c >> 16) & 0xFF) * ca;
              g += ((c >> 8) & 0xFF) * ca;
              b += (c & 0xFF) * ca;
              al += ca;
            }
          }
          if (!sample && al) {
            sample = static_cast<uint32_t>(al / cells) << 24 | static_cast<uint32_t>(r / al) << 16 |
                     static_cast<uint32_t>(g / al) << 8 | static_cast<uint32_t>(b / al);
          }
        }
      } else {
        // Texel centres lie at whole positions.
        const int64_t x0 = u >> 16;
        const int64_t y0 = v >> 16;
        if (x0 >= -1 && y0 >= -1 && x0 < w && y0 < h) {
          uint32_t fx = static_cast<uint32_t>(u & 0xFFFF);
          uint32_t fy = static_cast<uint32_t>(v & 0xFFFF);
          fx = shaped ? ShapeWeight(fx) : fx >> 8;
          fy = shaped ? ShapeWeight(fy) : fy >> 8;
          auto cell = [&](int64_t cx, int64_t cy) -> uint32_t {
            return cx >= 0 && cy >= 0 && cx < w && cy < h ? source.Row(static_cast<int32_t>(cy))[cx] : 0;
          };
          const uint32_t c[4] = {cell(x0, y0), cell(x0 + 1, y0), cell(x0, y0 + 1), cell(x0 + 1, y0 + 1)};
          const uint32_t wt[4] = {(256 - fx) * (256 - fy), fx * (256 - fy), (256 - fx) * fy, fx * fy};
          if (((c[0] & c[1] & c[2] & c[3]) >> 24) == 255) {
            // All four opaque: the alpha-weighted mix is the plain one (the weights sum to 65536).
            uint32_t mixed = 0xFF000000u;
            for (int32_t shift = 0; shift < 24; shift += 8) {
              const uint32_t sum = ((c[0] >> shift) & 0xFF) * wt[0] + ((c[1] >> shift) & 0xFF) * wt[1] +
                                   ((c[2] >> shift) & 0xFF) * wt[2] + ((c[3] >> shift) & 0xFF) * wt[3];
              mixed |= (sum >> 16) << shift;
            }
            sample = mixed;
          } else {
            uint64_t r = 0, g = 0, b = 0, al = 0;
            for (int32_t q = 0; q < 4; ++q) {
              const uint64_t aw = static_cast<uint64_t>(c[q] >> 24) * wt[q];
              r += ((c[q] >> 16) & 0xFF) * aw;
              g += ((c[q] >> 8) & 0xFF) * aw;
              b += (c[q] & 0xFF) * aw;
              al += aw;
            }
            if (al) {
              sample = static_cast<uint32_t>(al >> 16) << 24 | static_cast<uint32_t>(r / al) << 16 |
                       static_cast<uint32_t>(g / al) << 8 | static_cast<uint32_t>(b / al);
            }
          }
        }
      }
      const uint32_t cover = sample >> 24;
      uint32_t pixel = context.background.colour;
      if (cover != 255) {
        pixel = context.background.At(x + context.origin.x, y + context.origin.y);
        if (shadow) pixel = shade(pixel, vu, vv);
      }
      const uint32_t alpha = sample >> 24;
      if (alpha) {
        uint32_t laid = LerpRGB(pixel, sample, alpha + (alpha >> 7));
        pixel = context.tracing ? trace(laid, vu, vv) : laid;
      }
      out[x] = pixel;
  };
  // Most target pixels take four opaque cells inside the picture (bilinear, or a footprint of
  // exactly 2 x 2 cells at zoom 0.5), or lie wholly outside it. The first are gathered and mixed
  // over a block, the second take the background and the shadow over a block, the others take
  // the full path. The mix of four opaque cells is the plain weighted sum either way (a 2 x 2
  // footprint is the bilinear mix at half weights).
  // Positions within a band are stepped in 32 bits from the band's first whole cell.
  const bool quads = (!box || foot == 131072) && std::max(std::abs(du_x), std::abs(dv_x)) < (int64_t{1} << 24);
  const view_pixels::QuadWeights weights = box      ? view_pixels::QuadWeights::kHalves
                                           : shaped ? view_pixels::QuadWeights::kShaped
                                                    : view_pixels::QuadWeights::kPlain;
  // The cell of a position: the footprint's first cell rounds to the nearest centre.
  const int64_t to_cell = box ? 32768 - foot / 2 : 0;
  const uint32_t* cells = source.Row(0);
  const int64_t cell_stride = source.Stride();
  view_pixels::CQuadBlock block;
  uint32_t samples[kBand];
  constexpr int64_t kAhead = 12;
  constexpr int64_t kSheetAhead = 8;
  const int64_t ahead = ((kAhead * dv_y) >> 16) * cell_stride + ((kAhead * du_y) >> 16);
  const uint32_t alpha_of_background = context.background.colour & 0xFF000000;
  // The shadow is stepped over a block where its entries keep the mixes in 32 bits.
  view_pixels::CShadowProfiles profiles;
  bool shadow_steps = false;
  if (shadow) {
    profiles = {columns.GetData(), columns.GetCount(), rows.GetData(), rows.GetCount(), context.shadow_rgb};
    auto small = [](const CMemBlockT<uint32_t>& p) {
      return std::all_of(p.GetData(), p.GetData() + p.GetCount(), [](uint32_t e) { return e <= view_pixels::kShadowEntryMost; });
    };
    shadow_steps = std::abs(su_x) <= 65536 && std::abs(sv_x) <= 65536 && small(columns) && small(rows);
  }
  // Background and shadow of the n pixels from x on row y, wholly outside the picture.
  auto lay_outside = [&](uint32_t* out, int32_t x, int32_t y, int32_t count, int64_t vu, int64_t vv) {
    for (int32_t k = 0; k < count; ++k) out[k] = context.background.At(x + k + context.origin.x, y + context.origin.y);
    if (!shadow) return;
    if (shadow_steps) {
      view_pixels::ShadowSteps(out, vu - shadow_left - 32768, vv - shadow_top - 32768, static_cast<int32_t>(su_x),
                               static_cast<int32_t>(sv_x), profiles, count);
    } else {
      for (int32_t k = 0; k < count; ++k) out[k] = shade(out[k], vu + k * su_x, vv + k * sv_x);
    }
  };
  // The tracing sheet over n laid pixels whose view positions all fall on the kept sheet; false
  // (nothing laid) when some do not.
  const int64_t view_w = view_.Width();
  const int64_t view_h = view_.Height();
  // The sheet position the same pixel some rows further down falls on, from this one's.
  const int64_t sheet_ahead = (flip_v_ ? -1 : 1) * ((kSheetAhead * sv_y) >> 16) * tracing_sheet_.Region().Width() +
                              (flip_h_ ? -1 : 1) * ((kSheetAhead * su_y) >> 16);
  auto lay_sheet = [&](uint32_t* out, int32_t count, int64_t vu, int64_t vv) {
    if (!cached) return false;
    // The steps are monotone: the first and the last position bound the others.
    int64_t ja = vu >> 16, jb = (vu + (count - 1) * su_x) >> 16;
    int64_t ia = vv >> 16, ib = (vv + (count - 1) * sv_x) >> 16;
    if (std::min(ja, jb) < 0 || std::min(ia, ib) < 0 || std::max(ja, jb) >= view_w || std::max(ia, ib) >= view_h) return false;
    if (flip_h_) std::tie(ja, jb) = std::make_pair(view_w - 1 - ja, view_w - 1 - jb);
    if (flip_v_) std::tie(ia, ib) = std::make_pair(view_h - 1 - ia, view_h - 1 - ib);
    if (!tracing_sheet_.Holds(ja, ia) || !tracing_sheet_.Holds(jb, ib)) return false;
    view_pixels::LaySteps(out, tracing_sheet_.At(ja, ia), tracing_sheet_.Region().Width(), static_cast<int32_t>(vu & 0xFFFF),
                          static_cast<int32_t>(vv & 0xFFFF), static_cast<int32_t>(su_x), static_cast<int32_t>(sv_x),
                          flip_h_ ? -1 : 1, flip_v_ ? -1 : 1, context.walk.mix, sheet_ahead, count);
    return true;
  };
  for (int32_t tile = rect.top; tile < rect.bottom; tile += kTile) {
  const int32_t tile_end = std::min(tile + kTile, rect.bottom);
  for (int32_t band = rect.left; band < rect.right; band += kBand) {
  const int32_t band_end = std::min(band + kBand, rect.right);
  const int32_t m = band_end - band;
  for (int32_t y = tile; y < tile_end; ++y) {
    uint32_t* out = target.Row(y + context.origin.y) + context.origin.x;
    const int64_t dx = band - rect.left;
    const int64_t dy = y - rect.top;
    const int64_t u = u00 + dx * du_x + dy * du_y;
    const int64_t v = v00 + dx * dv_x + dy * dv_y;
    const int64_t vu = vu00 + dx * su_x + dy * su_y;
    const int64_t vv = vv00 + dx * sv_x + dy * sv_y;
    // Every pixel of the segment the full way, apart from those whose four opaque cells are held.
    auto per_pixel = [&](bool held) {
      for (int32_t k = 0; k < m; ++k) {
        if (held && block.ok[k]) {
          const uint32_t laid = alpha_of_background | (samples[k] & 0x00FFFFFF);
          out[band + k] = context.tracing ? trace(laid, vu + k * su_x, vv + k * sv_x) : laid;
        } else {
          draw_pixel(out, band + k, y, u + k * du_x, v + k * dv_x, vu + k * su_x, vv + k * sv_x);
        }
      }
    };
    if (!quads) {
      per_pixel(false);
      continue;
    }
    const int64_t cu = u + to_cell;
    const int64_t cv = v + to_cell;
    const int64_t ux = cu >> 16;
    const int64_t vy = cv >> 16;
    view_pixels::QuadSteps(static_cast<int32_t>(cu & 0xFFFF), static_cast<int32_t>(cv & 0xFFFF), static_cast<int32_t>(du_x),
                           static_cast<int32_t>(dv_x), weights, block, m);
    // The cells step monotonically: the segment's ends bound the others.
    const int64_t x_lo = ux + std::min(block.x[0], block.x[m - 1]);
    const int64_t x_hi = ux + std::max(block.x[0], block.x[m - 1]);
    const int64_t y_lo = vy + std::min(block.y[0], block.y[m - 1]);
    const int64_t y_hi = vy + std::max(block.y[0], block.y[m - 1]);
    if (x_lo >= 0 && y_lo >= 0 && x_hi + 1 < w && y_hi + 1 < h) {
      if (!view_pixels::GatherQuads(cells, vy * cell_stride + ux, cell_stride, ahead, block, m)) {
        view_pixels::MixOpaqueQuads(block, 0xFF000000u, samples, m);
        per_pixel(true);
        continue;
      }
      view_pixels::MixOpaqueQuads(block, alpha_of_background, out + band, m);
      if (context.tracing && !lay_sheet(out + band, m, vu, vv)) {
        for (int32_t k = 0; k < m; ++k) out[band + k] = trace(out[band + k], vu + k * su_x, vv + k * sv_x);
      }
      continue;
    }
    if (x_hi < -1 || y_hi < -1 || x_lo >= w || y_lo >= h) {
      // No cell of any pixel lies inside the picture.
      lay_outside(out + band, band, y, m, vu, vv);
      continue;
    }
    // Across the picture's edge: each pixel is tested.
    for (int32_t k = 0; k < m; ++k) {
      const int64_t x0 = ux + block.x[k];
      const int64_t y0 = vy + block.y[k];
      const bool inside = x0 >= 0 && y0 >= 0 && x0 + 1 < w && y0 + 1 < h;
      // Outside the picture the first cell stands in; the pixel then takes the full path.
      const uint32_t* in0 = cells + (inside ? y0 * cell_stride + x0 : 0);
      const uint32_t* in1 = inside ? in0 + cell_stride : in0;
      const uint32_t c0 = in0[0], c1 = inside ? in0[1] : in0[0], c2 = in1[0], c3 = inside ? in1[1] : in0[0];
      block.upper[k] = c0 | uint64_t{c1} << 32;
      block.lower[k] = c2 | uint64_t{c3} << 32;
      block.ok[k] = inside && ((c0 & c1 & c2 & c3) >> 24) == 255;
    }
    view_pixels::MixOpaqueQuads(block, 0xFF000000u, samples, m);
    per_pixel(true);
  }
  }
  }
  return kResultSuccess;
}
