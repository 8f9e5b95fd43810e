// The picture's tiles: a whole composition marks them stale, and each is composed the first time
// something reads it, through the dirty rows as a stroke's rectangle is. A large painting then
// holds and composes only what is shown or read.

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "paint/canvas/canvas.h"
#include "paint/compose/renderer.h"
#include "widgets/widget.h"

namespace {

int32_t TilesFor(int32_t side) { return side > 0 ? (side - 1) / CCanvas::kPictureTile + 1 : 0; }

}  // namespace

gResult CCanvas::SizePictureTiles(int32_t width, int32_t height) {
  const int64_t count = static_cast<int64_t>(TilesFor(width)) * TilesFor(height);
  if (count > INT32_MAX) return kResultOutOfMemory;
  if (picture_tiles_.GetCount() < count && !picture_tiles_.Resize(static_cast<int32_t>(count), 1)) return kResultOutOfMemory;
  tiles_across_ = TilesFor(width);
  tiles_down_ = TilesFor(height);
  MarkPictureComposed();
  return kResultSuccess;
}

void CCanvas::MarkPictureStale() {
  const int32_t count = tiles_across_ * tiles_down_;
  if (count > 0) std::fill_n(picture_tiles_.GetData(), count, uint8_t{1});
  stale_tiles_ = count;
}

void CCanvas::MarkPictureComposed() {
  const int32_t count = tiles_across_ * tiles_down_;
  if (count > 0) std::fill_n(picture_tiles_.GetData(), count, uint8_t{0});
  stale_tiles_ = 0;
}

gResult CCanvas::ComposeWholePicture(int32_t index, bool keep) {
  CLM3Renderer* renderer = GetRenderer();
  if (!renderer || !picture_) return kResultSuccess;
  // A suspended renderer composes nothing: the tiles stay as they are.
  if (renderer->suspended) return kResultSuccess;
  const gResult result = renderer->ComposeCanvas(index, picture_, this, true, nullptr, keep);
  if (result == kResultSuccess) MarkPictureComposed();
  return result;
}

gResult CCanvas::EnsurePictureRect(const CRect& rect) {
  if (stale_tiles_ == 0 || !picture_ || picture_->GetWidth() < width_ || picture_->GetHeight() < height_) {
    return kResultSuccess;
  }
  const CRect r = rect.Intersect(CRect(0, 0, width_, height_));
  if (IsEmptyRect(r)) return kResultSuccess;
  CLM3Renderer* renderer = GetRenderer();
  if (!renderer || renderer->suspended) return kResultSuccess;
  const int32_t c0 = r.left / kPictureTile;
  const int32_t c1 = std::min((r.right - 1) / kPictureTile, tiles_across_ - 1);
  const int32_t t0 = r.top / kPictureTile;
  const int32_t t1 = std::min((r.bottom - 1) / kPictureTile, tiles_down_ - 1);
  const uint8_t* tiles = picture_tiles_.GetData();
  // The first run of stale tiles of tile row `ty` within c0..c1 (false without one).
  auto first_run = [&](int32_t ty, int32_t* from, int32_t* to) {
    const uint8_t* row = tiles + static_cast<int64_t>(ty) * tiles_across_;
    int32_t c = c0;
    while (c <= c1 && !row[c]) ++c;
    if (c > c1) return false;
    int32_t e = c;
    while (e < c1 && row[e + 1]) ++e;
    *from = c;
    *to = e;
    return true;
  };

  bool stale = false;
  for (int32_t ty = t0; ty <= t1 && !stale; ++ty) {
    int32_t from = 0, to = 0;
    stale = first_run(ty, &from, &to);
  }
  if (!stale) return kResultSuccess;

  // What the dirty rows hold now is put back afterwards: a stroke may be between its marking and
  // its composition.
  const int32_t saved_first = dirty_first_row_;
  const int32_t saved_last = std::min(dirty_last_row_, row_min_x_.GetCount() - 1);
  const int32_t saved_first_column = dirty_first_column_;
  const int32_t saved_last_column = dirty_last_column_;
  std::vector<int32_t> saved;
  if (saved_first <= saved_last) {
    saved.reserve(static_cast<size_t>(saved_last - saved_first + 1) * 2);
    for (int32_t y = saved_first; y <= saved_last; ++y) {
      saved.push_back(row_min_x_[y]);
      saved.push_back(row_max_x_[y]);
    }
  }

  // One composition a pass: the first stale run of every tile row, each row its own span.
  gResult result = kResultSuccess;
  while (result == kResultSuccess) {
    ClearDirtyRows();
    bool any = false;
    for (int32_t ty = t0; ty <= t1; ++ty) {
      int32_t from = 0, to = 0;
      if (!first_run(ty, &from, &to)) continue;
      any = true;
      const int32_t x0 = from * kPictureTile;
      const int32_t x1 = std::min((to + 1) * kPictureTile, width_) - 1;
      const int32_t y1 = std::min((ty + 1) * kPictureTile, height_) - 1;
      for (int32_t y = ty * kPictureTile; y <= y1; ++y) WidenDirtyRow(y, x0, x1);
      WidenDirtyRange(x0, x1);
    }
    if (!any) break;
    result = renderer->ComposeCanvas(-1, picture_, this, false, nullptr, false);
    if (result != kResultSuccess) break;
    for (int32_t ty = t0; ty <= t1; ++ty) {
      int32_t from = 0, to = 0;
      if (!first_run(ty, &from, &to)) continue;
      uint8_t* row = picture_tiles_.GetData() + static_cast<int64_t>(ty) * tiles_across_;
      std::fill(row + from, row + to + 1, uint8_t{0});
      stale_tiles_ -= to - from + 1;
    }
  }

  ClearDirtyRows();
  if (saved_first <= saved_last) {
    for (int32_t y = saved_first; y <= saved_last; ++y) {
      row_min_x_[y] = saved[static_cast<size_t>(y - saved_first) * 2];
      row_max_x_[y] = saved[static_cast<size_t>(y - saved_first) * 2 + 1];
    }
    dirty_first_row_ = saved_first;
    dirty_last_row_ = saved_last;
  }
  dirty_first_column_ = saved_first_column;
  dirty_last_column_ = saved_last_column;
  return result;
}

CRect CCanvas::PictureRectUnder(const CRect& widget_rect) const {
  if (zoom_ <= 0.0f || !std::isfinite(zoom_)) return CRect(0, 0, width_, height_);
  CPoint origin;
  if (widget_) widget_->LocalToRoot(origin);
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const int32_t cx : {widget_rect.left, widget_rect.right}) {
    for (const int32_t cy : {widget_rect.top, widget_rect.bottom}) {
      CPenSample corner;
      corner.x = static_cast<float>(origin.x + cx);
      corner.y = static_cast<float>(origin.y + cy);
      const CPointF p = ViewToCanvas(corner);
      x0 = std::min(x0, static_cast<double>(p.x));
      y0 = std::min(y0, static_cast<double>(p.y));
      x1 = std::max(x1, static_cast<double>(p.x));
      y1 = std::max(y1, static_cast<double>(p.y));
    }
  }
  // Zoomed out, a screen pixel averages 1 / zoom picture pixels on either side; the filters read
  // a few more ahead.
  const double margin = 16.0 + 2.0 * std::ceil(1.0 / zoom_);
  const double lo = -1e9, hi = 1e9;
  return CRect(static_cast<int32_t>(std::clamp(std::floor(x0 - margin), lo, hi)),
               static_cast<int32_t>(std::clamp(std::floor(y0 - margin), lo, hi)),
               static_cast<int32_t>(std::clamp(std::ceil(x1 + margin) + 1.0, lo, hi)),
               static_cast<int32_t>(std::clamp(std::ceil(y1 + margin) + 1.0, lo, hi)));
}
