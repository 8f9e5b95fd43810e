// A paint layer's thumbnail: its paint over its paper and a checkerboard, scaled down from the
// cells without relief; refreshed whole or only where the layer changed. Also the painted area of
// a layer as an 8-bit coverage image.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "imaging/image_copy.h"
#include "imaging/image_nav.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_messages.h"
#include "paint/cells/paint_cell_nav.h"
#include "widgets/image_widget.h"

namespace {

// Takes the 8 bits that start at `shift`: 0 blue, 8 green, 16 red, 24 alpha.
inline uint32_t Channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

// `c` laid over an opaque background by alpha a.
inline uint32_t LayOver(uint32_t background, uint32_t c, uint32_t a) {
  if (a == 0) return background;
  if (a >= 255) return c | 0xFF000000u;
  uint32_t out = 0xFF000000u;
  for (int s = 0; s < 24; s += 8) {
    const int32_t b = static_cast<int32_t>(Channel(background, s));
    const int32_t v = static_cast<int32_t>(Channel(c, s));
    // The difference is signed because the colour may be darker than the background. Background
    // 224, colour 0 and alpha 128 give 224 - 112 = 112.
    out |= static_cast<uint32_t>(b + (v - b) * static_cast<int32_t>(a) / 255) << s;
  }
  return out;
}

// The cells of one layer row, read one at a time (missing tiles and places outside read empty).
class CCellRow {
 public:
  CCellRow(CPaintCellMap* map) : nav_(map, nullptr) {}
  // The cell at (x, y) and whether it holds a colour.
  CPaintCell At(int32_t x, int32_t y) {
    // The bilinear reader asks for x0 + 1 and y0 + 1, which at the far edges lie one past the
    // layer, so the range is checked before the navigator is asked.
    if (x < 0 || y < 0 || x >= nav_.GetWidth() || y >= nav_.GetHeight()) return CPaintCell();
    int32_t count = 0;
    const CPaintCell* cells = nav_.Span(y, x, false, &count);
    return cells ? *cells : CPaintCell();
  }
  CPaintCellNav& Nav() { return nav_; }

 private:
  CPaintCellNav nav_;
};

// Alpha-weighted sums of colours.
struct CColourSum {
  // Plain integers only, since the box path of RenderPaperPreview clears an array of these with
  // memset.
  uint64_t a = 0, r = 0, g = 0, b = 0;
  void Add(uint32_t c, uint64_t w) {
    // A colour counts by its alpha as well as its weight, so a fully transparent cell adds nothing
    // and cannot darken the mean.
    const uint64_t aw = static_cast<uint64_t>(c >> 24) * w;
    a += aw;
    r += aw * Channel(c, 16);
    g += aw * Channel(c, 8);
    b += aw * Channel(c, 0);
  }
  // The mean colour with alpha a / total.
  uint32_t Mean(uint64_t total) const {
    if (a == 0 || total == 0) return 0;
    // Alpha is divided by the whole weight but the colours only by the summed alpha, all rounded
    // to nearest. One opaque red and one empty cell of weight 1 give alpha (255 + 1) / 2 = 128 and
    // red still 255.
    const uint32_t alpha = static_cast<uint32_t>(std::min<uint64_t>(255, (a + total / 2) / total));
    const uint32_t rr = static_cast<uint32_t>((r + a / 2) / a);
    const uint32_t gg = static_cast<uint32_t>((g + a / 2) / a);
    const uint32_t bb = static_cast<uint32_t>((b + a / 2) / a);
    return alpha << 24 | rr << 16 | gg << 8 | bb;
  }
};

// The layer's cell mixed towards the mask layer's by m (0..255).
inline uint32_t MixCell(uint32_t own, uint32_t other, int32_t m) {
  if (m <= 0) return own;
  uint32_t out = 0;
  for (int s = 0; s < 32; s += 8) {
    const int32_t l = static_cast<int32_t>(Channel(own, s));
    const int32_t v = static_cast<int32_t>(Channel(other, s));
    // Alpha is mixed like the colours. The shift divides by 256, so m = 255 takes 0 towards 255
    // only as far as 254.
    out |= static_cast<uint32_t>((l + (((v - l) * m) >> 8)) & 0xFF) << s;
  }
  return out;
}

}  // namespace

// Draws the part `rect` of thumbnail_. `width` and `height` are the extent in cells that the whole
// thumbnail spans; their ratio to its size gives the step per pixel. Small steps are sampled
// bilinearly, larger ones averaged over boxes. Nothing to draw or an unusable scale counts as
// success.
gResult CLayer::RenderPaperPreview(const CRect& rect, float width, float height, CImage8* mask, CLayer* mask_layer) {
  CImage* thumb = &thumbnail_;
  if (!thumb->HasPixels() || !cells_.IsSized()) return kResultSuccess;
  const int32_t lw = GetWidth();
  const int32_t lh = GetHeight();
  const CRect area = rect.Intersect(thumb->GetBounds());
  if (area.left >= area.right || area.top >= area.bottom || lw <= 0 || lh <= 0) return kResultSuccess;
  // Written as a negated comparison so that a NaN is refused too.
  if (!(width >= 2.0f) || !(height >= 2.0f)) return kResultSuccess;
  const int32_t tw = thumb->GetWidth();
  const int32_t th = thumb->GetHeight();
  const double sx = static_cast<double>(tw) / width;
  const double sy = static_cast<double>(th) / height;
  // Cells per thumbnail pixel in 16.16 fixed point: 1000 cells over 100 pixels give 655360, which
  // is 10 cells.
  const double fstepx = std::nearbyint(65536.0 / sx);
  const double fstepy = std::nearbyint(65536.0 / sy);
  // Checked while still a double, because converting a NaN, an infinity or a value out of range to
  // an integer is undefined.
  if (!(fstepx >= 1.0 && fstepx < 1e15 && fstepy >= 1.0 && fstepy < 1e15)) return kResultSuccess;
  const int64_t stepx = static_cast<int64_t>(fstepx);
  const int64_t stepy = static_cast<int64_t>(fstepy);

  CImNav out(thumb, &area);
  if (!out.IsLocked()) return kResultOutOfMemory;
  // The masked preview of a stroke in progress, when both pieces fit the layer.
  CImage8* use_mask = nullptr;
  // The mask and the mask layer are read with this layer's own cell coordinates, so both must have
  // exactly its size; otherwise the preview is drawn without them.
  if (mask && mask->HasPixels() && mask->GetWidth() == lw && mask->GetHeight() == lh && mask_layer &&
      mask_layer->GetWidth() == lw && mask_layer->GetHeight() == lh) {
    use_mask = mask;
  }
  CImNav8 mask_nav(use_mask);
  // A mask that cannot be locked is dropped and the plain layer is drawn, rather than failing the
  // refresh.
  if (use_mask && !mask_nav.IsLocked()) use_mask = nullptr;

  // The background: checker squares of 4 pixels, the paper over them when it shows.
  uint32_t paper = paper_colour_;
  if (paper_opacity_ < 1.0f) {
    const int32_t p255 = std::clamp(static_cast<int32_t>(std::nearbyint(paper_opacity_ * 255.0f)), 0, 255);
    // Scales only the paper's alpha by (p255 + 1) / 256. The shift by 8 first leaves room for the
    // product, at most 0xFFFFFF * 256. Alpha 255 at opacity 0.5 gives p255 = 128 and a new alpha
    // of 128.
    paper = (paper & 0x00FFFFFF) | ((((paper >> 8) * static_cast<uint32_t>(p255 + 1)) >> 24) << 24);
  }
  auto background = [&](int32_t x, int32_t y) {
    // Counted in whole-thumbnail coordinates, not from the drawn area, so a partial refresh
    // continues the same pattern.
    const bool cx = ((x + tw / 2) % 8) < 4;
    const bool cy = ((y + th / 2) % 8) < 4;
    const uint32_t checker = cx != cy ? 0xFFF0F0F0u : 0xFFE0E0E0u;
    return paper_flag_ ? LayOver(checker, paper, paper >> 24) : checker;
  };

  CCellRow cells(&cells_);
  // 81920 is 1.25 cells in 16.16. One axis at or below that is enough for bilinear sampling; boxes
  // are used only when both axes shrink by more.
  if (stepx <= 81920 || stepy <= 81920) {
    // Without a mask this merely needs some valid map; it is read only when use_mask is set.
    CCellRow masked_cells(use_mask ? mask_layer->GetCellMap() : &cells_);
    for (int32_t y = area.top; y < area.bottom; ++y) {
      uint32_t* row = out.Row(y - area.top);
      const int64_t v = static_cast<int64_t>(y) * stepy;
      const int32_t y0 = static_cast<int32_t>(v >> 16);
      // The top 8 bits of the fraction. With a step of 81920, row 1 starts at cell 1 with fy = 64,
      // a quarter of the way to cell 2.
      const uint32_t fy = static_cast<uint32_t>((v >> 8) & 255);
      for (int32_t x = area.left; x < area.right; ++x) {
        const int64_t u = static_cast<int64_t>(x) * stepx;
        const int32_t x0 = static_cast<int32_t>(u >> 16);
        const uint32_t fx = static_cast<uint32_t>((u >> 8) & 255);
        // The four weights always add up to 256 * 256 = 65536, which is why the mask sum is
        // shifted by 16 and Mean gets 65536. For fx = 64 and fy = 0 they are 49152, 16384, 0 and
        // 0.
        const uint32_t weights[4] = {(256 - fx) * (256 - fy), fx * (256 - fy), (256 - fx) * fy, fx * fy};
        const int32_t px[4] = {x0, x0 + 1, x0, x0 + 1};
        const int32_t py[4] = {y0, y0, y0 + 1, y0 + 1};
        int32_t m = 0;
        if (use_mask) {
          uint32_t msum = 0;
          for (int i = 0; i < 4; ++i) {
            // The mask repeats its edge value outside the layer, whereas cells outside read as
            // empty.
            const int32_t cx = std::min(px[i], lw - 1), cy = std::min(py[i], lh - 1);
            msum += weights[i] * mask_nav.Row(cy)[cx];
          }
          m = static_cast<int32_t>((msum + 32768) >> 16);
        }
        CColourSum sum;
        for (int i = 0; i < 4; ++i) {
          if (weights[i] == 0) continue;
          uint32_t c = cells.At(px[i], py[i]).colour;
          if (use_mask && m > 0) c = MixCell(c, masked_cells.At(px[i], py[i]).colour, m);
          sum.Add(c, weights[i]);
        }
        const uint32_t mixed = sum.Mean(65536);
        row[x - area.left] = LayOver(background(x, y), mixed, mixed >> 24);
      }
    }
    return kResultSuccess;
  }

  // Much smaller than the layer: each pixel averages the cells of its box, row by row.
  const int32_t columns = area.Width();
  CMemBlockT<CColourSum> sums(columns, 1);
  CMemBlockT<int32_t> first_cell(columns + 1, 1);
  if (sums.GetCount() < columns || first_cell.GetCount() < columns + 1) return kResultOutOfMemory;
  for (int32_t i = 0; i <= columns; ++i) {
    const int64_t cx = (static_cast<int64_t>(area.left + i) * stepx) >> 16;
    // Column i covers the cells from first_cell[i] up to first_cell[i + 1], hence the extra entry.
    // A step of 2.5 cells from 0 gives 0, 2, 5, 7. Clamping to the layer width leaves columns
    // beyond it without cells.
    first_cell[i] = static_cast<int32_t>(std::min<int64_t>(cx, lw));
  }
  for (int32_t y = area.top; y < area.bottom; ++y) {
    const int32_t sy0 = static_cast<int32_t>(std::min<int64_t>((static_cast<int64_t>(y) * stepy) >> 16, lh));
    // At least one row high, so the box size used as divisor below is never zero; a row past the
    // layer's end still reads nothing because of the loop's own bound.
    const int32_t sy1 = std::max(sy0 + 1, static_cast<int32_t>(std::min<int64_t>((static_cast<int64_t>(y + 1) * stepy) >> 16, lh)));
    std::memset(static_cast<void*>(sums.GetData()), 0, sizeof(CColourSum) * static_cast<size_t>(columns));
    const int32_t cx0 = first_cell[0];
    const int32_t cx1 = std::min(lw, std::max(first_cell[columns], first_cell[columns - 1] + 1));
    for (int32_t cy = sy0; cy < sy1 && cy < lh; ++cy) {
      int32_t column = 0;
      for (int32_t cx = cx0; cx < cx1;) {
        int32_t count = 0;
        // Cells come in runs. A null run with a positive count is a gap that is stepped over; a
        // count of zero would never advance, so it ends the row.
        const CPaintCell* span = cells.Nav().Span(cy, cx, false, &count);
        count = std::min(count, cx1 - cx);
        if (count <= 0) break;
        if (span) {
          for (int32_t i = 0; i < count; ++i) {
            const int32_t at = cx + i;
            while (column + 1 < columns && at >= std::max(first_cell[column + 1], first_cell[column] + 1)) ++column;
            // The cells arrive from left to right, so `column` only moves forward and each cell
            // enters one box.
            sums[column].Add(span[i].colour, 1);
          }
        }
        cx += count;
      }
    }
    uint32_t* row = out.Row(y - area.top);
    for (int32_t i = 0; i < columns; ++i) {
      const int32_t box_w = std::max(1, first_cell[i + 1] - first_cell[i]);
      const uint64_t box = static_cast<uint64_t>(box_w) * static_cast<uint64_t>(sy1 - sy0);
      // The divisor is the full box, gaps included, so missing cells thin the paint: one opaque
      // cell in a 2 by 2 box gives alpha (255 + 2) / 4 = 64.
      const uint32_t mean = sums[i].Mean(box);
      row[i] = LayOver(background(area.left + i, y), mean, mean >> 24);
    }
  }
  return kResultSuccess;
}

gResult CLayer::RefreshThumbnail(float width, float height) {
  return RenderPaperPreview(thumbnail_.GetBounds(), width, height, nullptr, nullptr);
}

// Turns the dirty cells into a thumbnail rectangle, renders that part if needed, then copies the
// same rectangle unscaled into the widget's image and invalidates it there.
gResult CLayer::RefreshThumbnailRect(const CLayerThumbnailRecord& request, float width, float height) {
  const int32_t lw = GetWidth();
  const int32_t lh = GetHeight();
  // A layer without cells has nothing to show (and nothing to scale by).
  if (lw <= 0 || lh <= 0) return kResultSuccess;
  // The request's word after the index is its copy-only flag.
  bool render = true;
  if (gLayersChanged) {
    dirty_ = CRect(0, 0, lw, lh);
  } else if (dirty_.left == dirty_.right || dirty_.top == dirty_.bottom || request.reserved != 0) {
    // With nothing dirty, the whole existing thumbnail is copied to the widget without being
    // rendered again.
    dirty_ = CRect(0, 0, lw, lh);
    render = false;
  }
  auto* widget = dynamic_cast<CImWidget*>(request.widget);
  CImage* image = widget ? widget->GetImage() : nullptr;
  // Returning here leaves dirty_ set, so a later call still knows the area.
  if (!image || !image->HasPixels()) return kResultSuccess;
  const int32_t tw = thumbnail_.GetWidth();
  const int32_t th = thumbnail_.GetHeight();
  // Widened by a pixel on each side, as the division drops fractions and bilinear pixels also read
  // neighbouring cells. Cells 100 to 200 of 1000 on a 100 pixel thumbnail give 9 to 21. The
  // product is taken in 64 bits to avoid overflow.
  CRect r(static_cast<int32_t>(static_cast<int64_t>(dirty_.left) * tw / lw) - 1,
          static_cast<int32_t>(static_cast<int64_t>(dirty_.top) * th / lh) - 1,
          static_cast<int32_t>(static_cast<int64_t>(dirty_.right) * tw / lw) + 1,
          static_cast<int32_t>(static_cast<int64_t>(dirty_.bottom) * th / lh) + 1);
  dirty_ = CRect();
  r = r.Intersect(thumbnail_.GetBounds()).Intersect(image->GetBounds());
  if (r.left >= r.right || r.top >= r.bottom) return kResultSuccess;
  if (render) {
    const gResult result = RenderPaperPreview(r, width, height, request.mask, request.scratch);
    if (result != kResultSuccess) return result;
  }
  gResult result;
  {
    // The inner scope destroys both navigators before the widget is invalidated.
    CImNav to(image, &r);
    CImNav from(&thumbnail_, &r);
    if (!to.IsLocked() || !from.IsLocked()) return kResultOutOfMemory;
    result = CopyImNav(&to, &from);
  }
  if (result != kResultSuccess) return result;
  widget->InvalidateInFrame(r, 1);
  return kResultSuccess;
}

// One pass finds the bounds of all cells with alpha, a second copies their alpha. The caller owns
// the returned image; null means nothing painted, a negative margin, too large a size or a failed
// allocation or lock.
CImage8* CLayer::CellsToImage(int32_t margin, CPoint* origin) {
  int32_t x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
  CPaintCellNav nav(&cells_, nullptr);
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    for (int32_t x = 0; x < nav.GetWidth();) {
      int32_t count = 0;
      const CPaintCell* span = nav.Span(y, x, false, &count);
      if (count <= 0) break;
      if (span) {
        for (int32_t i = 0; i < count; ++i) {
          if ((span[i].colour >> 24) == 0) continue;
          x0 = std::min(x0, x + i);
          x1 = std::max(x1, x + i);
          y0 = std::min(y0, y);
          y1 = std::max(y1, y);
        }
      }
      x += count;
    }
  }
  if (x1 < 0) return nullptr;
  // Painted columns 10 to 19 with a margin of 2 give a width of 14 and an origin at 8, so cell 10
  // lands in column 2.
  const int64_t w = static_cast<int64_t>(x1) - x0 + 1 + 2 * static_cast<int64_t>(margin);
  const int64_t h = static_cast<int64_t>(y1) - y0 + 1 + 2 * static_cast<int64_t>(margin);
  if (margin < 0 || w > INT_MAX || h > INT_MAX) return nullptr;
  auto* image = new CImage8(static_cast<int32_t>(w), static_cast<int32_t>(h));
  if (!image->HasPixels()) {
    delete image;
    return nullptr;
  }
  // In layer cells, and negative when the margin reaches past the top or left edge.
  if (origin) *origin = CPoint(x0 - margin, y0 - margin);
  CImNav8 to(image);
  if (!to.IsLocked()) {
    delete image;
    return nullptr;
  }
  for (int32_t y = y0; y <= y1; ++y) {
    uint8_t* row = to.Row(y - y0 + margin) + margin;
    for (int32_t x = x0; x <= x1;) {
      int32_t count = 0;
      const CPaintCell* span = nav.Span(y, x, false, &count);
      // A run may go on beyond the painted bounds; uncut, it would write past the image row.
      count = std::min(count, x1 - x + 1);
      if (count <= 0) break;
      if (span) {
        for (int32_t i = 0; i < count; ++i) row[x - x0 + i] = static_cast<uint8_t>(span[i].colour >> 24);
      }
      x += count;
    }
  }
  return image;
}
