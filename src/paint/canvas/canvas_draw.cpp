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

#include "foundation/worker_pool.h"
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

// The set-up both view drawings share: target, picture, the backdrop's tile and the tracing image
// locked, the context set up, the dirty rectangle clipped to the target, and the view's geometry
// read once from the canvas.
struct CViewFrame {
  CViewFrame(const CCanvas& canvas, CImage* picture, CImage* tracing_image, view_pixels::CTracingSheet& sheet,
             CPoint shadow_corner, const CRect& dirty, CImage* image)
      : target(image), source(picture), tile(BackgroundTile(canvas.GetWidget())), tracing(tracing_image), sheet(sheet),
        widget(canvas.GetWidget()), w(canvas.GetWidth()), h(canvas.GetHeight()), view(canvas.GetViewRect()),
        zoom(canvas.GetZoom()), flip_h(canvas.GetFlipH() != 0), flip_v(canvas.GetFlipV() != 0),
        shadow_corner(shadow_corner) {
    if (!Ok()) return;
    SetupContext(canvas, widget, context, &tile, &tracing);
    rect = ClipToTarget(dirty, image, context.origin);
  }
  static CImageBase* BackgroundTile(CWidget* widget) {
    CBackdrop* root = widget ? dynamic_cast<CBackdrop*>(widget->GetRoot()) : nullptr;
    return root ? root->GetBackgroundImage() : nullptr;
  }
  bool Ok() const { return target.Ok() && source.Ok(); }
  // Positions relative to the view's top-left, clipped to the view, as the tracing sheet holds
  // them: mirrored with the view.
  CRect ToSheet(const CRect& r) const {
    const CRect in_view = r.Intersect(CRect(0, 0, view.Width(), view.Height()));
    CRect s = in_view;
    if (flip_h) {
      s.left = view.Width() - in_view.right;
      s.right = view.Width() - in_view.left;
    }
    if (flip_v) {
      s.top = view.Height() - in_view.bottom;
      s.bottom = view.Height() - in_view.top;
    }
    return s;
  }

  CLockedPixels target;
  CLockedPixels source;
  CLockedPixels tile;
  CLockedPixels tracing;
  view_pixels::CTracingSheet& sheet;
  CWidget* widget;
  const int32_t w;  // the picture's size
  const int32_t h;
  const CRect view;
  const float zoom;
  const bool flip_h;
  const bool flip_v;
  // The unturned shadow's top-left relative to the view's.
  const CPoint shadow_corner;
  CCanvasDrawContext context;
  CRect rect;
};

// Rows of the view drawn in bands over the workers hold at least this many pixels; smaller
// rectangles (a dab's) stay on the calling thread.
constexpr int32_t kBandPixels = 32768;

int32_t BandRows(int32_t columns) { return std::max(8, kBandPixels / std::max(columns, 1)); }

// The view at rotation 0 over the part `d` of the rectangle that it covers: each target row from
// the picture at zoom 1, box-filtered at zoom 0.5 and below or bilinear above, with the tracing
// sheet laid over it. The columns' walk is found once; the rows are drawn in bands.
class CStraightView {
 public:
  CStraightView(CViewFrame& frame, const CRect& d)
      : f_(frame), d_(d), j0_(d.left - frame.view.left), cols_(d.Width()), mix_(frame.context.walk.mix) {}

  void Draw() {
    CoverSheet();
    if (f_.zoom == 1.0f) {
      kind_ = kUnscaled;
    } else if (f_.zoom <= 0.5001f) {
      kind_ = kBoxFiltered;
      BoxColumns();
    } else {
      kind_ = kBilinear;
      BilinearColumns();
    }
    if (f_.context.tracing && !sheet_ready_) f_.context.walk.Columns(j0_, cols_, f_.flip_h, f_.view.Width(), tracing_columns_);
    auto band = [this](int32_t top, int32_t bottom, int32_t) { DrawRows(top, bottom); };
    RunRowBands(SharedWorkerPool(), d_.top, d_.bottom, BandRows(cols_), band);
  }

 private:
  enum EKind { kUnscaled, kBoxFiltered, kBilinear };

  void DrawRows(int32_t top, int32_t bottom) const {
    if (kind_ == kUnscaled) {
      DrawUnscaled(top, bottom);
    } else if (kind_ == kBoxFiltered) {
      DrawBoxFiltered(top, bottom);
    } else {
      DrawBilinear(top, bottom);
    }
    if (f_.context.tracing && !sheet_ready_) TraceWithoutSheet(top, bottom);
  }

  uint32_t* OutRow(int32_t y) const { return f_.target.Row(y + f_.context.origin.y) + f_.context.origin.x + d_.left; }
  // The sheet under target row y, from the pixel at d.left (read leftwards when mirrored).
  const uint32_t* SheetRow(int32_t y) const {
    return f_.sheet.At(sheet_j_, f_.flip_v ? f_.view.Height() - 1 - (y - f_.view.top) : y - f_.view.top);
  }
  void Lay(int32_t y) const {
    if (f_.flip_h) {
      view_pixels::LayRowMirrored(OutRow(y), SheetRow(y), mix_, cols_);
    } else {
      view_pixels::LayRow(OutRow(y), OutRow(y), SheetRow(y), mix_, cols_);
    }
  }

  // The tracing sheet kept over the visible part of the view; without it (too large, out of
  // memory) the sheet is worked out row by row. Each row takes the sheet as soon as it is made,
  // while it is in the cache; unmirrored rows at zoom 1 and at the bilinear zooms mix it in as
  // they are made.
  void CoverSheet() {
    if (!f_.context.tracing) return;
    const CRect needed = f_.ToSheet(d_.SubtractPoint(f_.view.TopLeft()));
    CRect shown = d_;
    if (f_.widget) shown = shown.Union(CRect(0, 0, f_.widget->GetWidth(), f_.widget->GetHeight()).Intersect(f_.view));
    sheet_ready_ = f_.sheet.Cover(f_.context.walk, needed, f_.ToSheet(shown.SubtractPoint(f_.view.TopLeft())));
    sheet_j_ = f_.flip_h ? needed.right - 1 : needed.left;
    fused_ = sheet_ready_ && !f_.flip_h;
  }

  void DrawUnscaled(int32_t top, int32_t bottom) const {
    const int32_t w = f_.w;
    const int32_t h = f_.h;
    for (int32_t y = top; y < bottom; ++y) {
      const int32_t i = y - f_.view.top;
      uint32_t* out = OutRow(y);
      if (i >= h) {
        if (sheet_ready_) Lay(y);
        continue;
      }
      const uint32_t* in = f_.source.Row(f_.flip_v ? h - 1 - i : i);
      const int32_t n = std::min(cols_, w - j0_);
      if (fused_) {
        view_pixels::LayRow(out, in + j0_, SheetRow(y), mix_, n);
        view_pixels::LayRow(out + n, out + n, SheetRow(y) + n, mix_, cols_ - n);
        continue;
      }
      if (!f_.flip_h) {
        std::copy_n(in + j0_, n, out);
      } else {
        for (int32_t k = 0; k < n; ++k) out[k] = in[w - 1 - (j0_ + k)];
      }
      if (sheet_ready_) Lay(y);
    }
  }

  // The cells each column of the box filter covers.
  void BoxColumns() {
    const int32_t w = f_.w;
    const int32_t cols = cols_;
    step_ = std::llround(65536.0 / f_.zoom);
    x_from_.resize(static_cast<size_t>(cols));
    x_to_.resize(static_cast<size_t>(cols));
    for (int32_t k = 0; k < cols; ++k) {
      int64_t a = std::min<int64_t>(((j0_ + k) * step_) >> 16, w);
      int64_t b = std::min<int64_t>(((j0_ + k + 1) * step_) >> 16, w);
      if (f_.flip_h) std::tie(a, b) = std::make_pair(w - b, w - a);
      x_from_[static_cast<size_t>(k)] = static_cast<int32_t>(a);
      x_to_[static_cast<size_t>(k)] = static_cast<int32_t>(b);
    }
    // The columns of exactly two cells each form one run (the picture's edge cuts only its end).
    pair_first_ = 0;
    while (pair_first_ < cols && x_to_[static_cast<size_t>(pair_first_)] - x_from_[static_cast<size_t>(pair_first_)] != 2) ++pair_first_;
    pair_end_ = pair_first_;
    while (pair_end_ < cols && x_to_[static_cast<size_t>(pair_end_)] - x_from_[static_cast<size_t>(pair_end_)] == 2) ++pair_end_;
  }

  // Box filter: each target pixel is the mean colour of the cells it covers, opaque. The sheet
  // is laid afterwards.
  void DrawBoxFiltered(int32_t top, int32_t bottom) const {
    const int32_t h = f_.h;
    const int32_t cols = cols_;
    const int64_t step = step_;
    const bool halving = step == 131072;
    const CLockedPixels& source = f_.source;
    auto box_row = [&](int32_t y) {
      const int64_t i = y - f_.view.top;
      int64_t a = std::min<int64_t>((i * step) >> 16, h);
      int64_t b = std::min<int64_t>(((i + 1) * step) >> 16, h);
      if (f_.flip_v) std::tie(a, b) = std::make_pair(h - b, h - a);
      if (a >= b) return;
      uint32_t* out = OutRow(y);
      if (halving && b - a == 2) {
        // Exactly 2 x 2 cells per pixel where both columns lie inside the picture.
        const uint32_t* in0 = source.Row(static_cast<int32_t>(a));
        const uint32_t* in1 = source.Row(static_cast<int32_t>(a + 1));
        if (pair_end_ > pair_first_) {
          const int32_t xa = x_from_[static_cast<size_t>(pair_first_)];
          if (!f_.flip_h) {
            view_pixels::HalveRow(in0 + xa, in1 + xa, out + pair_first_, pair_end_ - pair_first_);
          } else {
            view_pixels::HalveRowMirrored(in0 + xa + 2, in1 + xa + 2, out + pair_first_, pair_end_ - pair_first_);
          }
        }
        return;
      }
      for (int32_t k = 0; k < cols; ++k) {
        const int32_t xa = x_from_[static_cast<size_t>(k)];
        const int32_t xb = x_to_[static_cast<size_t>(k)];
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
    for (int32_t y = top; y < bottom; ++y) {
      box_row(y);
      if (sheet_ready_) Lay(y);
    }
  }

  // The bilinear walk of the columns and, at zoom 2, the run of columns that alternate between a
  // cell and the mean of two away from the picture's edges: that run is doubled straight from the
  // row, the rest mixed by index.
  void BilinearColumns() {
    BilinearAxis(cols_, j0_, f_.zoom, f_.w, f_.flip_h, xi_, xw_);
    next_x_ = f_.w > 1 ? 1 : 0;
    if (f_.zoom == 2.0f && next_x_ == 1) std::tie(run_first_, run_end_, run_phase_, run_cell_) = DoubledRun(xi_, xw_, f_.flip_h);
  }

  // Smooth bilinear with 3f^2 - 2f^3 weights: along x on both rows, then along y.
  void DrawBilinear(int32_t top, int32_t bottom) const {
    const int32_t h = f_.h;
    const int32_t cols = cols_;
    std::vector<int32_t> yi;
    std::vector<uint8_t> yw;
    BilinearAxis(bottom - top, top - f_.view.top, f_.zoom, h, f_.flip_v, yi, yw);
    // The mixes along x of a source row are made once and kept while the target rows that share
    // it are mixed along y (two rows per source row at zoom 2).
    std::vector<uint32_t> upper(static_cast<size_t>(cols)), lower(static_cast<size_t>(cols));
    int32_t upper_row = -1;
    int32_t lower_row = -1;
    const CLockedPixels& source = f_.source;
    auto along_x = [&](int32_t sy, uint32_t* mixed) {
      const uint32_t* in = source.Row(sy);
      view_pixels::MixAlongRow(in, xi_.data(), xw_.data(), next_x_, mixed, run_first_);
      if (f_.flip_h) {
        view_pixels::DoubleRowMirrored(in + run_cell_, run_phase_, mixed + run_first_, run_end_ - run_first_);
      } else {
        view_pixels::DoubleRow(in + run_cell_, run_phase_, mixed + run_first_, run_end_ - run_first_);
      }
      view_pixels::MixAlongRow(in, xi_.data() + run_end_, xw_.data() + run_end_, next_x_, mixed + run_end_, cols - run_end_);
    };
    for (int32_t y = top; y < bottom; ++y) {
      const size_t r = static_cast<size_t>(y - top);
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
      uint32_t* out = OutRow(y);
      const uint32_t* a = upper.data();
      const uint32_t* b = lower.data();
      if (fused_) {
        view_pixels::MixLayRow(a, b, fy, SheetRow(y), mix_, out, cols);
      } else {
        view_pixels::MixRows(a, b, fy, out, cols);
        if (sheet_ready_) Lay(y);
      }
    }
  }

  // The tracing image over the rows, walked pixel by pixel where no sheet could be kept.
  void TraceWithoutSheet(int32_t top, int32_t bottom) const {
    for (int32_t y = top; y < bottom; ++y) {
      const int64_t i = f_.flip_v ? f_.view.Height() - 1 - (y - f_.view.top) : y - f_.view.top;
      f_.context.walk.OverRow(OutRow(y), cols_, tracing_columns_, i);
    }
  }

  CViewFrame& f_;
  const CRect d_;
  const int32_t j0_;
  const int32_t cols_;
  const uint32_t mix_;
  bool sheet_ready_ = false;
  bool fused_ = false;
  int32_t sheet_j_ = 0;
  EKind kind_ = kUnscaled;
  // The box filter's columns.
  int64_t step_ = 0;
  std::vector<int32_t> x_from_, x_to_;
  int32_t pair_first_ = 0, pair_end_ = 0;
  // The bilinear walk's columns.
  std::vector<int32_t> xi_;
  std::vector<uint8_t> xw_;
  int32_t next_x_ = 0;
  int32_t run_first_ = 0, run_end_ = 0, run_phase_ = 0, run_cell_ = 0;
  view_pixels::CTracingColumns tracing_columns_;
};

// The view turned: every target pixel steps through the picture (16.16) and through the unturned
// view (for the shadow and the tracing sheet) from the rectangle's top-left pixel. Runs of rows
// go to the workers; each is drawn in bands of 64 columns so that the picture rows a turned walk
// crosses stay in the cache, 128 rows at a time so that the pages a band's rows touch are still
// mapped when the next band comes to them. Most target pixels take four opaque cells inside the
// picture (bilinear, or a footprint of exactly 2 x 2 cells at zoom 0.5), or lie wholly outside
// it. The first are gathered and mixed over a block, the second take the background and the
// shadow over a block, the others take the full path.
class CTurnedView {
 public:
  static constexpr int32_t kBand = 64;
  static constexpr int32_t kTile = 128;

  CTurnedView(CViewFrame& frame, float rotation, bool shaped, const CRect& shadow_rect,
              const CMemBlockT<uint32_t>& columns, const CMemBlockT<uint32_t>& rows)
      : f_(frame), columns_(columns), rows_(rows), shaped_(shaped) {
    SetUpTurn(rotation);
    SetUpShadow(shadow_rect);
    SetUpBlocks();
    CoverSheet();
  }

  void Draw() const {
    const CRect& rect = f_.rect;
    auto rows = [&](int32_t top, int32_t bottom, int32_t) { DrawRows(top, bottom); };
    RunRowBands(SharedWorkerPool(), rect.top, rect.bottom, BandRows(rect.Width()), rows);
  }

 private:
  void DrawRows(int32_t top, int32_t bottom) const {
    // The block and its samples stay outside the object, so the kernels they go to leave the
    // walk's steps in registers.
    view_pixels::CQuadBlock block;
    uint32_t samples[kBand];
    const CRect& rect = f_.rect;
    for (int32_t tile = top; tile < bottom; tile += kTile) {
      const int32_t tile_end = std::min(tile + kTile, bottom);
      for (int32_t band = rect.left; band < rect.right; band += kBand) {
        const int32_t band_end = std::min(band + kBand, rect.right);
        for (int32_t y = tile; y < tile_end; ++y) DrawSegment(y, band, band_end - band, block, samples);
      }
    }
  }

  // Inverse turn about the view's centre: the picture position of target pixel (x, y) is
  // p0 + x * dx + y * dy; the same turn without scale gives positions in the unturned view
  // relative to its top-left.
  void SetUpTurn(float rotation) {
    const double a = -2.0 * std::numbers::pi * rotation;
    cs_ = std::cos(a);
    sn_ = std::sin(a);
    vcx_ = (f_.view.left + f_.view.right) * 0.5;
    vcy_ = (f_.view.top + f_.view.bottom) * 0.5;
    sx_ = f_.flip_h ? -1.0 : 1.0;
    sy_ = f_.flip_v ? -1.0 : 1.0;
    pcx_ = f_.w * 0.5 - 0.5;
    pcy_ = f_.h * 0.5 - 0.5;
    const float zoom = f_.zoom;
    du_x_ = std::llround(cs_ / zoom * sx_ * 65536.0);
    dv_x_ = std::llround(sn_ / zoom * sy_ * 65536.0);
    du_y_ = std::llround(-sn_ / zoom * sx_ * 65536.0);
    dv_y_ = std::llround(cs_ / zoom * sy_ * 65536.0);
    su_x_ = std::llround(cs_ * 65536.0);
    sv_x_ = std::llround(sn_ * 65536.0);
    su_y_ = std::llround(-sn_ * 65536.0);
    sv_y_ = std::llround(cs_ * 65536.0);
    box_ = zoom <= 0.5001f;
    foot_ = box_ ? std::llround(65536.0 / zoom) : 0;
    // Pixel centres of the rectangle's top-left pixel; every other one is a whole number of
    // steps along the rows and down the columns from it.
    const double x = f_.rect.left + 0.5;
    const double y = f_.rect.top + 0.5;
    u00_ = BaseU(x, y);
    v00_ = BaseV(x, y);
    vu00_ = ViewU(x, y);
    vv00_ = ViewV(x, y);
  }
  int64_t BaseU(double x, double y) const {
    return std::llround((pcx_ + ((x - vcx_) * cs_ - (y - vcy_) * sn_) / f_.zoom * sx_) * 65536.0);
  }
  int64_t BaseV(double x, double y) const {
    return std::llround((pcy_ + ((y - vcy_) * cs_ + (x - vcx_) * sn_) / f_.zoom * sy_) * 65536.0);
  }
  int64_t ViewU(double x, double y) const {
    return std::llround((vcx_ - f_.view.left + (x - vcx_) * cs_ - (y - vcy_) * sn_) * 65536.0);
  }
  int64_t ViewV(double x, double y) const {
    return std::llround((vcy_ - f_.view.top + (y - vcy_) * cs_ + (x - vcx_) * sn_) * 65536.0);
  }

  // The unturned shadow, relative to the view's top-left; stepped over a block where its entries
  // keep the mixes in 32 bits.
  void SetUpShadow(const CRect& shadow_rect) {
    shadow_ = columns_.GetCount() == shadow_rect.Width() && rows_.GetCount() == shadow_rect.Height() && shadow_rect != f_.view;
    shadow_left_ = static_cast<int64_t>(f_.shadow_corner.x) << 16;
    shadow_top_ = static_cast<int64_t>(f_.shadow_corner.y) << 16;
    if (!shadow_) return;
    profiles_ = {columns_.GetData(), columns_.GetCount(), rows_.GetData(), rows_.GetCount(), f_.context.shadow_rgb};
    auto small = [](const CMemBlockT<uint32_t>& p) {
      return std::all_of(p.GetData(), p.GetData() + p.GetCount(), [](uint32_t e) { return e <= view_pixels::kShadowEntryMost; });
    };
    shadow_steps_ = std::abs(su_x_) <= 65536 && std::abs(sv_x_) <= 65536 && small(columns_) && small(rows_);
  }

  // The block path: the mix of four opaque cells is the plain weighted sum either way (a 2 x 2
  // footprint is the bilinear mix at half weights). Positions within a band are stepped in 32
  // bits from the band's first whole cell.
  void SetUpBlocks() {
    quads_ = (!box_ || foot_ == 131072) && std::max(std::abs(du_x_), std::abs(dv_x_)) < (int64_t{1} << 24);
    weights_ = box_      ? view_pixels::QuadWeights::kHalves
               : shaped_ ? view_pixels::QuadWeights::kShaped
                         : view_pixels::QuadWeights::kPlain;
    // The cell of a position: the footprint's first cell rounds to the nearest centre.
    to_cell_ = box_ ? 32768 - foot_ / 2 : 0;
    cells_ = f_.source.Row(0);
    cell_stride_ = f_.source.Stride();
    ahead_ = ((kAhead * dv_y_) >> 16) * cell_stride_ + ((kAhead * du_y_) >> 16);
    alpha_of_background_ = f_.context.background.colour & 0xFF000000;
  }

  // The view positions a rectangle's pixel centres fall on (one more around for the rounding of
  // the steps), as the tracing sheet counts them.
  CRect SheetArea(const CRect& r) const {
    int64_t j0 = INT64_MAX, j1 = INT64_MIN, i0 = INT64_MAX, i1 = INT64_MIN;
    for (const double x : {r.left + 0.5, r.right - 0.5}) {
      for (const double y : {r.top + 0.5, r.bottom - 0.5}) {
        j0 = std::min<int64_t>(j0, ViewU(x, y) >> 16);
        j1 = std::max<int64_t>(j1, ViewU(x, y) >> 16);
        i0 = std::min<int64_t>(i0, ViewV(x, y) >> 16);
        i1 = std::max<int64_t>(i1, ViewV(x, y) >> 16);
      }
    }
    auto clamp = [](int64_t p, int64_t size) { return static_cast<int32_t>(std::clamp<int64_t>(p, 0, size)); };
    return f_.ToSheet(CRect(clamp(j0 - 1, f_.view.Width()), clamp(i0 - 1, f_.view.Height()), clamp(j1 + 2, f_.view.Width()),
                            clamp(i1 + 2, f_.view.Height())));
  }
  // The tracing sheet kept over what the rectangle and the widget show of the view.
  void CoverSheet() {
    view_w_ = f_.view.Width();
    view_h_ = f_.view.Height();
    if (f_.context.tracing) {
      const CRect needed = SheetArea(f_.rect);
      const CRect shown = f_.widget ? needed.Union(SheetArea(CRect(0, 0, f_.widget->GetWidth(), f_.widget->GetHeight()))) : needed;
      cached_ = needed.right > needed.left && needed.bottom > needed.top && f_.sheet.Cover(f_.context.walk, needed, shown);
    }
    // The sheet position the same pixel some rows further down falls on, from this one's.
    sheet_ahead_ = (f_.flip_v ? -1 : 1) * ((kSheetAhead * sv_y_) >> 16) * f_.sheet.Region().Width() +
                   (f_.flip_h ? -1 : 1) * ((kSheetAhead * su_y_) >> 16);
  }

  // The tracing sheet over a laid pixel at view position (vu, vv).
  uint32_t Trace(uint32_t laid, int64_t vu, int64_t vv) const {
    int64_t j = vu >> 16;
    int64_t i = vv >> 16;
    if (j < 0 || i < 0 || j >= f_.view.Width() || i >= f_.view.Height()) return laid;
    if (f_.flip_h) j = f_.view.Width() - 1 - j;
    if (f_.flip_v) i = f_.view.Height() - 1 - i;
    if (cached_ && f_.sheet.Holds(j, i)) return LerpRGB(laid, *f_.sheet.At(j, i), f_.context.walk.mix);
    return f_.context.walk.Over(laid, j, i);
  }

  // The shadow laid over a background pixel at view position (vu, vv).
  uint32_t Shade(uint32_t pixel, int64_t vu, int64_t vv) const {
    const CMemBlockT<uint32_t>& columns = columns_;
    const CMemBlockT<uint32_t>& rows = rows_;
    // Profiles are sampled at cell centres: entry k covers the position k + 0.5.
    const int64_t cu = vu - shadow_left_ - 32768;
    const int64_t cv = vv - shadow_top_ - 32768;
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
        pixel = (pixel & 0xFF000000) | f_.context.shadow_rgb;
      } else if (alpha) {
        pixel = LerpRGB(pixel, f_.context.shadow_rgb, alpha);
      }
    }
    return pixel;
  }

  // The picture's sample at picture position (u, v): the footprint's mean colour when boxed, the
  // bilinear mix otherwise; 0 where no cell of it lies inside the picture.
  uint32_t Sample(int64_t u, int64_t v) const {
    const CLockedPixels& source = f_.source;
    const int32_t w = f_.w;
    const int32_t h = f_.h;
    const int64_t foot = foot_;
    uint32_t sample = 0;
    if (box_) {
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
      return sample;
    }
    // Texel centres lie at whole positions.
    const int64_t x0 = u >> 16;
    const int64_t y0 = v >> 16;
    if (x0 < -1 || y0 < -1 || x0 >= w || y0 >= h) return sample;
    uint32_t fx = static_cast<uint32_t>(u & 0xFFFF);
    uint32_t fy = static_cast<uint32_t>(v & 0xFFFF);
    fx = shaped_ ? ShapeWeight(fx) : fx >> 8;
    fy = shaped_ ? ShapeWeight(fy) : fy >> 8;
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
      return mixed;
    }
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
    return sample;
  }

  // One target pixel, every case: picture edges, translucent cells, background and shadow.
  // Kept out of line: the block loops stay small.
  __attribute__((noinline)) void DrawPixel(uint32_t* out, int32_t x, int32_t y, int64_t u, int64_t v, int64_t vu,
                                           int64_t vv) const {
    const uint32_t sample = Sample(u, v);
    const uint32_t cover = sample >> 24;
    uint32_t pixel = f_.context.background.colour;
    if (cover != 255) {
      pixel = f_.context.background.At(x + f_.context.origin.x, y + f_.context.origin.y);
      if (shadow_) pixel = Shade(pixel, vu, vv);
    }
    const uint32_t alpha = sample >> 24;
    if (alpha) {
      uint32_t laid = LerpRGB(pixel, sample, alpha + (alpha >> 7));
      pixel = f_.context.tracing ? Trace(laid, vu, vv) : laid;
    }
    out[x] = pixel;
  }

  // Background and shadow of the n pixels from x on row y, wholly outside the picture.
  void LayOutside(uint32_t* out, int32_t x, int32_t y, int32_t count, int64_t vu, int64_t vv) const {
    for (int32_t k = 0; k < count; ++k) out[k] = f_.context.background.At(x + k + f_.context.origin.x, y + f_.context.origin.y);
    if (!shadow_) return;
    if (shadow_steps_) {
      view_pixels::ShadowSteps(out, vu - shadow_left_ - 32768, vv - shadow_top_ - 32768, static_cast<int32_t>(su_x_),
                               static_cast<int32_t>(sv_x_), profiles_, count);
    } else {
      for (int32_t k = 0; k < count; ++k) out[k] = Shade(out[k], vu + k * su_x_, vv + k * sv_x_);
    }
  }

  // The tracing sheet over n laid pixels whose view positions all fall on the kept sheet; false
  // (nothing laid) when some do not.
  bool LaySheet(uint32_t* out, int32_t count, int64_t vu, int64_t vv) const {
    if (!cached_) return false;
    // The steps are monotone: the first and the last position bound the others.
    int64_t ja = vu >> 16, jb = (vu + (count - 1) * su_x_) >> 16;
    int64_t ia = vv >> 16, ib = (vv + (count - 1) * sv_x_) >> 16;
    if (std::min(ja, jb) < 0 || std::min(ia, ib) < 0 || std::max(ja, jb) >= view_w_ || std::max(ia, ib) >= view_h_) return false;
    if (f_.flip_h) std::tie(ja, jb) = std::make_pair(view_w_ - 1 - ja, view_w_ - 1 - jb);
    if (f_.flip_v) std::tie(ia, ib) = std::make_pair(view_h_ - 1 - ia, view_h_ - 1 - ib);
    if (!f_.sheet.Holds(ja, ia) || !f_.sheet.Holds(jb, ib)) return false;
    view_pixels::LaySteps(out, f_.sheet.At(ja, ia), f_.sheet.Region().Width(), static_cast<int32_t>(vu & 0xFFFF),
                          static_cast<int32_t>(vv & 0xFFFF), static_cast<int32_t>(su_x_), static_cast<int32_t>(sv_x_),
                          f_.flip_h ? -1 : 1, f_.flip_v ? -1 : 1, f_.context.walk.mix, sheet_ahead_, count);
    return true;
  }

  // The m pixels of row y from column `band`.
  void DrawSegment(int32_t y, int32_t band, int32_t m, view_pixels::CQuadBlock& block, uint32_t* samples) const {
    const CRect& rect = f_.rect;
    const CCanvasDrawContext& context = f_.context;
    const int32_t w = f_.w;
    const int32_t h = f_.h;
    const int64_t du_x = du_x_, dv_x = dv_x_, su_x = su_x_, sv_x = sv_x_;
    const uint32_t* const cells = cells_;
    const int64_t cell_stride = cell_stride_;
    uint32_t* out = f_.target.Row(y + context.origin.y) + context.origin.x;
    const int64_t dx = band - rect.left;
    const int64_t dy = y - rect.top;
    const int64_t u = u00_ + dx * du_x + dy * du_y_;
    const int64_t v = v00_ + dx * dv_x + dy * dv_y_;
    const int64_t vu = vu00_ + dx * su_x + dy * su_y_;
    const int64_t vv = vv00_ + dx * sv_x + dy * sv_y_;
    // Every pixel of the segment the full way, apart from those whose four opaque cells are held.
    auto per_pixel = [&](bool held) {
      for (int32_t k = 0; k < m; ++k) {
        if (held && block.ok[k]) {
          const uint32_t laid = alpha_of_background_ | (samples[k] & 0x00FFFFFF);
          out[band + k] = context.tracing ? Trace(laid, vu + k * su_x, vv + k * sv_x) : laid;
        } else {
          DrawPixel(out, band + k, y, u + k * du_x, v + k * dv_x, vu + k * su_x, vv + k * sv_x);
        }
      }
    };
    if (!quads_) {
      per_pixel(false);
      return;
    }
    const int64_t cu = u + to_cell_;
    const int64_t cv = v + to_cell_;
    const int64_t ux = cu >> 16;
    const int64_t vy = cv >> 16;
    view_pixels::QuadSteps(static_cast<int32_t>(cu & 0xFFFF), static_cast<int32_t>(cv & 0xFFFF), static_cast<int32_t>(du_x),
                           static_cast<int32_t>(dv_x), weights_, block, m);
    // The cells step monotonically: the segment's ends bound the others.
    const int64_t x_lo = ux + std::min(block.x[0], block.x[m - 1]);
    const int64_t x_hi = ux + std::max(block.x[0], block.x[m - 1]);
    const int64_t y_lo = vy + std::min(block.y[0], block.y[m - 1]);
    const int64_t y_hi = vy + std::max(block.y[0], block.y[m - 1]);
    if (x_lo >= 0 && y_lo >= 0 && x_hi + 1 < w && y_hi + 1 < h) {
      if (!view_pixels::GatherQuads(cells, vy * cell_stride + ux, cell_stride, ahead_, block, m)) {
        view_pixels::MixOpaqueQuads(block, 0xFF000000u, samples, m);
        per_pixel(true);
        return;
      }
      view_pixels::MixOpaqueQuads(block, alpha_of_background_, out + band, m);
      if (context.tracing && !LaySheet(out + band, m, vu, vv)) {
        for (int32_t k = 0; k < m; ++k) out[band + k] = Trace(out[band + k], vu + k * su_x, vv + k * sv_x);
      }
      return;
    }
    if (x_hi < -1 || y_hi < -1 || x_lo >= w || y_lo >= h) {
      // No cell of any pixel lies inside the picture.
      LayOutside(out + band, band, y, m, vu, vv);
      return;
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

  static constexpr int64_t kAhead = 12;
  static constexpr int64_t kSheetAhead = 8;

  CViewFrame& f_;
  const CMemBlockT<uint32_t>& columns_;
  const CMemBlockT<uint32_t>& rows_;
  const bool shaped_;
  // The turn.
  double cs_ = 1.0, sn_ = 0.0, vcx_ = 0.0, vcy_ = 0.0, sx_ = 1.0, sy_ = 1.0, pcx_ = 0.0, pcy_ = 0.0;
  int64_t du_x_ = 0, dv_x_ = 0, du_y_ = 0, dv_y_ = 0;
  int64_t su_x_ = 0, sv_x_ = 0, su_y_ = 0, sv_y_ = 0;
  int64_t u00_ = 0, v00_ = 0, vu00_ = 0, vv00_ = 0;
  bool box_ = false;
  int64_t foot_ = 0;
  // The shadow.
  bool shadow_ = false;
  int64_t shadow_left_ = 0, shadow_top_ = 0;
  view_pixels::CShadowProfiles profiles_;
  bool shadow_steps_ = false;
  // The block path.
  bool quads_ = false;
  view_pixels::QuadWeights weights_ = view_pixels::QuadWeights::kPlain;
  int64_t to_cell_ = 0;
  const uint32_t* cells_ = nullptr;
  int64_t cell_stride_ = 0;
  int64_t ahead_ = 0;
  uint32_t alpha_of_background_ = 0;
  // The tracing sheet.
  bool cached_ = false;
  int64_t view_w_ = 0, view_h_ = 0;
  int64_t sheet_ahead_ = 0;
};

}  // namespace

gResult CCanvas::DrawView(const CRect& dirty, CImage* image) {
  if (!picture_ || !picture_->HasPixels()) return kResultSuccess;
  if (const CRect shown = dirty.Intersect(view_); !IsEmptyRect(shown)) EnsurePictureRect(PictureRectUnder(shown));
  CViewFrame frame(*this, picture_, tracing_shown_ ? tracing_image_ : nullptr, tracing_sheet_, ShadowCorner(), dirty, image);
  if (!frame.Ok()) return kResultOutOfMemory;
  if (IsEmptyRect(frame.rect)) return kResultSuccess;
  CRect pieces[4];
  const int32_t count = RectDifference(frame.rect, view_, pieces);
  for (int32_t i = 0; i < count; ++i) DrawBackgroundRect(*this, frame.context, frame.target, pieces[i]);
  const CRect d = frame.rect.Intersect(view_);
  if (IsEmptyRect(d)) return kResultSuccess;
  CStraightView(frame, d).Draw();
  return kResultSuccess;
}

gResult CCanvas::DrawRotatedView(const CRect& dirty, CImage* image) {
  if (!picture_ || !picture_->HasPixels()) return kResultSuccess;
  if (!IsEmptyRect(dirty)) EnsurePictureRect(PictureRectUnder(dirty));
  CViewFrame frame(*this, picture_, tracing_shown_ ? tracing_image_ : nullptr, tracing_sheet_, ShadowCorner(), dirty, image);
  if (!frame.Ok()) return kResultOutOfMemory;
  if (IsEmptyRect(frame.rect)) return kResultSuccess;
  CTurnedView(frame, rotation_, view_gesture_ == 0, shadow_rect_, shadow_columns_, shadow_rows_).Draw();
  return kResultSuccess;
}

CPoint CCanvas::ShadowCorner() const {
  const int32_t n = static_cast<int32_t>(shadow_size_ * 2.4f);
  return CPoint(shadow_offset_x_ - n, shadow_offset_y_ - n);
}
