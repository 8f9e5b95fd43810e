// The table's pixels: the content image of rendered cells (each cell drawn into a scratch image,
// faded at its edges and given a blurred drop shadow), its scrolling, and Draw, which composes the
// row backgrounds and the content image.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "imaging/blur.h"
#include "imaging/composite.h"
#include "imaging/image_copy.h"
#include "imaging/image_nav.h"
#include "imaging/pixel.h"
#include "imaging/resample.h"
#include "widgets/table_widget.h"

namespace {

// The alpha of a colour scaled by k (1..256): the top byte of k x (colour >> 8).
uint32_t ScaleAlpha(uint32_t colour, uint32_t k) { return (((colour >> 8) * k) & 0xFF000000u) | (colour & 0xFFFFFFu); }

// One straight-alpha text pixel t over a shadow pixel s.
CPixel ShadowedPixel(CPixel t, CPixel s) {
  const uint32_t at = PixelAlpha(t), as = PixelAlpha(s);
  if (at == 0) return s;
  if (at == 255 || as == 0) return t;
  if (as == 255) return CoverageBlend(s, t, at) | kPixelAlpha;
  // Straight-alpha composition in 16 bits, where the factor 257 maps 255 to 65535. out is the
  // joint alpha, w the weight the shadow keeps under the text, and h a fixed-point reciprocal that
  // stands in for a division by out. For two alphas of 128, out is 49280, so the result alpha is
  // 192; with w 16383 and h 341, a text channel of 255 over 0 gives 170. out cannot be 0, since
  // both alphas are above 0 by now.
  const uint64_t a = at * 257u, b = as * 257u;
  const uint64_t out = 65535u - (((65535u - a) * (65535u - b)) >> 16);
  const uint64_t w = ((65535u - a) * b) >> 16;
  const uint64_t h = 0x1010101u / out;
  const auto channel = [&](uint32_t tc, uint32_t sc) { return static_cast<uint32_t>(((tc * a + sc * w) * h) >> 24); };
  return (static_cast<uint32_t>(out >> 8) << 24) | (channel(PixelRed(t), PixelRed(s)) << 16) |
         (channel(PixelGreen(t), PixelGreen(s)) << 8) | channel(PixelBlue(t), PixelBlue(s));
}

CImage* NewImage(int32_t width, int32_t height) {
  auto* image = new CImage;
  if (!image) return nullptr;
  if (image->SetSize(width, height) != kResultSuccess) {
    delete image;
    return nullptr;
  }
  return image;
}

}  // namespace

// ---- Column images.

void CTableWidget::FreeColumnImages() {
  for (int32_t i = 0; i < scratch_images_.GetCount(); ++i) delete scratch_images_[i];
  for (int32_t i = 0; i < shadow_images_.GetCount(); ++i) delete shadow_images_[i];
  scratch_images_.Free();
  shadow_images_.Free();
}

// The scratch image leaves out the cell padding while the shadow image spans the whole column,
// which gives the shadow room beside the text. A failure midway keeps what was appended so far and
// may leave one scratch image more than shadow images, which is why RenderCell checks both counts.
gResult CTableWidget::RebuildColumnImages() {
  FreeColumnImages();
  for (int32_t c = 0; c < columns_.GetCount(); ++c) {
    const int32_t width = ColumnImageWidth(c);
    CImage* scratch = NewImage(std::max(width - cell_padding_, 1), row_height_);
    if (!scratch) return kResultOutOfMemory;
    if (scratch_images_.Append(scratch) != kResultSuccess) {
      delete scratch;
      return kResultOutOfMemory;
    }
    CImage* shadow = NewImage(std::max(width, 1), row_height_);
    if (!shadow) return kResultOutOfMemory;
    if (shadow_images_.Append(shadow) != kResultSuccess) {
      delete shadow;
      return kResultOutOfMemory;
    }
  }
  return kResultSuccess;
}

// ---- Content.

gResult CTableWidget::RenderContent(const CRect& rect) {
  if (rect.left >= rect.right || rect.top >= rect.bottom) return kResultSuccess;
  {
    // Cells do not cover everything: the padding and the space past the last row or column would
    // keep stale pixels without this clear.
    CImNav nav(&content_, &rect);
    if (!nav.IsLocked()) return kResultOutOfMemory;
    nav.Fill(0);
  }
  const int32_t first_column = XToColumn(rect.left);
  if (first_column < 0) return kResultSuccess;
  for (int32_t row = YToRow(rect.top); ValidRow(row) && RowToY(row) < rect.bottom; ++row) {
    for (int32_t column = first_column; ValidColumn(column) && ColumnToX(column) < rect.right; ++column) {
      const gResult result = RenderCell(row, column, &rect);
      if (result != kResultSuccess) return result;
    }
  }
  return kResultSuccess;
}

gResult CTableWidget::FitImage(CImage* image, CImage* scratch, int32_t alignment) {
  const int32_t tw = scratch->GetWidth(), th = scratch->GetHeight();
  const int32_t iw = image->GetWidth(), ih = image->GetHeight();
  if (iw <= 0 || ih <= 0) return kResultSuccess;
  int32_t pw = iw, ph = ih;
  if (iw > tw || ih > th) {
    const float sx = static_cast<float>(tw) / static_cast<float>(iw);
    const float sy = static_cast<float>(th) / static_cast<float>(ih);
    const float scale = sx > sy ? sy : sx;
    pw = static_cast<int32_t>(std::lround(static_cast<float>(iw) * scale));
    ph = static_cast<int32_t>(std::lround(static_cast<float>(ih) * scale));
  }
  const int32_t left = alignment == 1 ? tw - pw : alignment == 2 ? (tw - pw) / 2 : 0;
  const int32_t top = (th - ph) / 2;
  const CRect place(left, top, left + pw, top + ph);
  CImNav dst(scratch, &place);
  if (!dst.IsLocked()) return kResultOutOfMemory;
  // Rounding can leave a side of 0: a 1000 by 1 image in 50 by 40 becomes 50 by 0, which counts as
  // success.
  if (dst.IsEmpty()) return kResultSuccess;
  const bool same = pw == iw && ph == ih;
  if (image->IsCompressed()) return same ? CopyRLEToImNav(&dst, image) : ResampleFromRLE(&dst, image, 0);
  CImNav src(image);
  if (!src.IsLocked()) return kResultOutOfMemory;
  return same ? CopyImNav(&dst, &src) : ResampleImNav(&dst, &src, 0);
}

// Two renderers serve all cells, so the column's settings and the colour are written afresh on
// each call, and the next call for a row in the same selection state overwrites them. Text counts
// as light when its channels average above 126: 200, 200, 0 gives 133 and is light; 255, 120, 0
// gives 125 and is not.
CTextRenderer& CTableWidget::CellRenderer(int32_t row, int32_t column, uint32_t colour, bool with_offset) {
  CTextRenderer& renderer = rows_[row]->selected ? selected_renderer_ : row_renderer_;
  const CTableColumn& record = columns_[column];
  renderer.justification = record.alignment;
  renderer.colour = colour;
  renderer.light_text = (PixelRed(colour) + PixelGreen(colour) + PixelBlue(colour)) / 3 > 126 ? 1 : 0;
  renderer.offset_x = with_offset ? record.text_offset_x : 0.0f;
  renderer.offset_y = with_offset ? record.text_offset_y : 0.0f;
  return renderer;
}

void CTableWidget::ApplyFades(CImage* scratch, int32_t column) {
  const int32_t left = columns_[column].left_fade, right = columns_[column].right_fade;
  if (left <= 0 && right <= 0) return;
  CImNav nav(scratch);
  if (!nav.IsLocked()) return;
  const int32_t w = nav.GetWidth();
  const auto fade = [](CPixel& p, uint32_t factor) { p = (((p >> 8) * factor) & 0xFF000000u) | (p & 0xFFFFFFu); };
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    CPixel* line = nav.Row(y);
    if (left > 0) {
      // The factor runs up to 256, which leaves the alpha unchanged. With a fade of 4, the first
      // pixel gets 64, so an alpha of 255 becomes 63, and the fourth gets 256.
      for (int32_t i = 0; i < std::min(w, left); ++i) fade(line[i], static_cast<uint32_t>(255 * (i + 1) / left + 1));
    }
    if (right > 0) {
      const int32_t e = w - 1;
      // The factor falls to 1 at the last pixel, which takes its alpha to 0. A fade as wide as the
      // image or wider starts at pixel 0, so the index is never negative. Where the two fades
      // overlap, their factors multiply.
      for (int32_t i = right < w ? e - right : 0; i <= e; ++i) {
        fade(line[i], static_cast<uint32_t>(255 * (e - i) / right + 1));
      }
    }
  }
}

gResult CTableWidget::PlaceScratch(CImage* scratch, int32_t x, int32_t y, int32_t column, const CRect& clip) {
  const int32_t left = x + AlignmentOffset(column);
  const CRect place =
      CRect(left, y, left + scratch->GetWidth(), y + scratch->GetHeight()).Intersect(clip).Intersect(LocalFrame());
  if (IsEmptyRect(place)) return kResultSuccess;
  // The clipped place is mapped back into the scratch: with left at -10, a width of 50 and the
  // clip starting at 0, the place runs from 0 to 40 and the source from 10 to 50.
  const CRect source(place.left - left, place.top - y, place.right - left, place.bottom - y);
  CImNav dst(&content_, &place);
  CImNav src(scratch, &source);
  if (!dst.IsLocked() || !src.IsLocked()) return kResultOutOfMemory;
  return CopyImNav(&dst, &src);
}

// Draws one cell through its column's scratch image: picture or text, then the edge fades, then a
// plain copy or the shadowed one. The fades come before the shadow because its mask is taken from
// the scratch image's alpha and so fades with it. The rows of a column share that scratch image,
// so one cell must be finished before the next begins.
gResult CTableWidget::RenderCell(int32_t row, int32_t column, const CRect* clip) {
  if (!ValidRow(row) || !ValidColumn(column)) return kResultBadParameter;
  const CRect frame = LocalFrame();
  if (!clip) clip = &frame;
  const int32_t x = ColumnToX(column), y = RowToY(row);
  const CRect cell =
      CRect(x, y, x + std::max(ColumnImageWidth(column), 1), y + row_height_).Intersect(*clip);
  if (IsEmptyRect(cell)) return kResultSuccess;
  // A failed rebuild leaves the lists short: such a column draws nothing.
  if (column >= scratch_images_.GetCount() || column >= shadow_images_.GetCount()) return kResultOutOfMemory;
  CImage* scratch = scratch_images_[column];
  CTableCell& content = rows_[row]->cells[column];
  bool shadowed = false;
  if (columns_[column].kind != 0) {
    // FitImage writes only where the picture lands, so the cell drawn here before has to be wiped
    // first, even when this one has no picture.
    scratch->Clear();
    if (content.image) {
      const gResult result = FitImage(content.image, scratch, columns_[column].alignment);
      if (result != kResultSuccess) return result;
    }
    shadowed = image_shadow_ && content.image;
  } else {
    const uint32_t colour = rows_[row]->cell_colours[column];
    const gCString text(content.text ? content.text : u"");
    const gResult result = CellRenderer(row, column, colour, true).RenderToImage(text, scratch, 0);
    if (result != kResultSuccess) return result;
    shadowed = text_shadow_ != 0;
  }
  ApplyFades(scratch, column);
  if (shadowed) return RenderCellShadowed(column, cell, x, y, scratch, shadow_images_[column]);
  return PlaceScratch(scratch, x, y, column, *clip);
}

gResult CTableWidget::RenderCellShadowed(int32_t column, const CRect& rect, int32_t x, int32_t y, CImage* scratch,
                                         CImage* shadow) {
  CImNav t(scratch);
  CImNav s(shadow);
  if (!t.IsLocked() || !s.IsLocked()) return kResultOutOfMemory;
  s.Fill(0);
  const int32_t dx = shadow_offset_.x, dy = shadow_offset_.y;
  const int32_t align = AlignmentOffset(column);
  const int32_t width = s.GetWidth() - cell_padding_ - std::abs(dx);
  const int32_t height = t.GetHeight() - std::abs(dy);
  if (width <= 0 || height <= 0) return kResultSuccess;
  // The mask: the scratch image's alpha where the shadow falls, spread to 16 bits.
  const CRect source = CRect(std::max(0, -dx), std::max(0, -dy), std::max(0, -dx) + width, std::max(0, -dy) + height)
                           .Intersect(scratch->GetBounds());
  const CPoint shift(align + std::max(0, dx), std::max(0, dy));
  const CRect target =
      CRect(source.left + shift.x, source.top + shift.y, source.right + shift.x, source.bottom + shift.y)
          .Intersect(shadow->GetBounds());
  for (int32_t v = target.top; v < target.bottom; ++v) {
    const CPixel* from = t.Row(v - shift.y);
    CPixel* to = s.Row(v);
    for (int32_t u = target.left; u < target.right; ++u) to[u] = PixelAlpha(from[u - shift.x]) * 257u;
  }
  if (BlurImNav16(&s, shadow_blur_, 0) == 0) return kResultOutOfMemory;
  CImNav out(&content_, &rect);
  if (!out.IsLocked()) return kResultOutOfMemory;
  const uint32_t q = (((static_cast<uint32_t>(shadow_opacity_) + 1u) * (shadow_colour_ >> 8)) & 0xFF000000u) |
                     (shadow_colour_ & 0xFFFFFFu);
  const CRect& at = out.GetRect();
  for (int32_t row = 0; row < out.GetHeight(); ++row) {
    const int32_t v = at.top + row - y;
    CPixel* line = out.Row(row);
    for (int32_t col = 0; col < out.GetWidth(); ++col) {
      const int32_t u = at.left + col - x;
      const uint32_t mask = (u >= 0 && u < s.GetWidth() && v >= 0 && v < s.GetHeight()) ? s.Row(v)[u] : 0u;
      // The mask's high byte plus 1 is the factor: a full mask of 65535 gives 256 and keeps the
      // alpha, an empty one gives 1, which brings it down to 0.
      const CPixel sp = ((((mask >> 8) + 1u) * (q >> 8)) & 0xFF000000u) | (q & 0xFFFFFFu);
      const int32_t tu = u - align;
      const bool covered = tu >= 0 && tu < t.GetWidth() && v >= 0 && v < t.GetHeight();
      // Stored, not blended, so drawing the same cell again does not deepen its shadow.
      line[col] = covered ? ShadowedPixel(t.Row(v)[tu], sp) : sp;
    }
  }
  return kResultSuccess;
}

// Moves the lines from top to top + length by delta within the content image and fills what that
// uncovers. The lines top to e land on s to d, and the clamps keep both ranges in step. In a frame
// of 100, the band 20 to 120 moved by -30 starts with s -10 and d 90; clamping gives top 30, s 0,
// e 100 and d 70, so 70 lines are copied and 70 to 100 is filled. RenderContent places rows by
// RowToY, so with render set the row geometry must already be the scrolled one.
gResult CTableWidget::ScrollContentBand(int32_t top, int32_t length, int32_t delta, int32_t render, int32_t refresh) {
  const int32_t frame = GetHeight(), width = GetWidth();
  int32_t e = top + length, d = e + delta, s;
  if (delta == 0 || (delta > 0 && (top >= frame || d <= 0))) return kResultSuccess;
  if (top >= frame || d <= 0) {
    // Nothing the image holds lands in the frame (the band starts below it, or leaves it above):
    // every line from where the band lands to where it ended shows what lay beyond it.
    const CRect band(0, std::max(top + delta, 0), width, std::min(e, frame));
    return IsEmptyRect(band) ? kResultSuccess : FillBand(band, render, refresh);
  }
  if (top < 0) {
    top = 0;
    s = delta;
  } else {
    s = top + delta;
  }
  if (d > frame) {
    d = frame;
    e = frame - delta;
  }
  if (s < 0) {
    top -= s;
    s = 0;
  }
  if (e > frame) {
    d += frame - e;
    e = frame;
  }
  const int32_t moved = std::max(0, e - top);
  const CRect uncovered = delta < 0 ? CRect(0, std::max(d, 0), width, e) : CRect(0, top, width, d - moved);
  const CRect affected = delta < 0 ? CRect(0, s, width, e) : CRect(0, top, width, d);
  if (moved >= 1 && d - s == moved) {
    const CRect from(0, top, width, e), to(0, s, width, d);
    CImNav src(&content_, &from);
    CImNav dst(&content_, &to);
    if (!src.IsLocked() || !dst.IsLocked()) return kResultOutOfMemory;
    const gResult result = CopyImNav(&dst, &src);
    if (result != kResultSuccess) return result;
  }
  if (!IsEmptyRect(uncovered)) {
    // No refresh yet: the invalidation below covers this band together with the moved lines.
    const gResult result = FillBand(uncovered, render, 0);
    if (result != kResultSuccess) return result;
  }
  InvalidateInFrame(affected, refresh);
  return kResultSuccess;
}

gResult CTableWidget::FillBand(const CRect& band, int32_t render, int32_t refresh) {
  if (render) {
    const gResult result = RenderContent(band);
    if (result != kResultSuccess) return result;
  } else {
    // Without rendering, the band becomes transparent, and Draw shows just the row backgrounds
    // there.
    CImNav nav(&content_, &band);
    if (!nav.IsLocked()) return kResultOutOfMemory;
    nav.Fill(0);
  }
  InvalidateInFrame(band, refresh);
  return kResultSuccess;
}

// ---- Draw.

CTableWidget::CDrawColours CTableWidget::EffectiveColours(int32_t opacity) const {
  // Adding 1 makes an opacity of 255 the neutral factor 256; 127 gives 128 and turns an alpha of
  // 200 into 100. An opaque blit then forces the row backgrounds opaque, while the grid colour
  // keeps its scaled alpha.
  const uint32_t k = static_cast<uint32_t>(opacity) + 1u;
  CDrawColours colours{k, ScaleAlpha(colour_, k), ScaleAlpha(stripe_colour_, k), ScaleAlpha(selection_colour_, k),
                       ScaleAlpha(hover_colour_, k), ScaleAlpha(grid_colour_, k), opaque_blit_};
  if (opaque_blit_) {
    colours.odd |= kPixelAlpha;
    colours.stripe |= kPixelAlpha;
    colours.selection |= kPixelAlpha;
    colours.hover |= kPixelAlpha;
  }
  return colours;
}

uint32_t CTableWidget::LineBackground(int32_t row, bool last_line, const CDrawColours& colours) {
  // The order of the tests is the precedence: grid line, selection, hover, stripes. Rows outside
  // the table still get the alternating colours by their number.
  if (last_line && grid_lines_) return colours.grid;
  const bool inside = ValidRow(row);
  if (inside && rows_[row]->selected) return colours.selection;
  if (hover_highlight_ && inside && row == hovered_row_) return colours.hover;
  return (row & 1) ? colours.odd : colours.stripe;
}

gResult CTableWidget::Draw(const CRect& rect, CImage* image, int32_t opacity) {
  if (opacity == 0) return kResultSuccess;
  const CDrawColours colours = EffectiveColours(opacity);
  CImNav target(image, &rect);
  if (!target.IsLocked()) return kResultOutOfMemory;
  if (target.IsEmpty()) return kResultSuccess;
  const CPoint origin = image->GetOrigin();
  const CRect local(target.GetRect().left - origin.x, target.GetRect().top - origin.y,
                    target.GetRect().right - origin.x, target.GetRect().bottom - origin.y);
  CImNav content(&content_, &local);
  if (!content.IsLocked()) return kResultOutOfMemory;
  const int32_t width = std::min(target.GetWidth(), content.GetWidth());
  const int32_t height = std::min(target.GetHeight(), content.GetHeight());
  const BlendPixelFn blend = gBlendPixel;
  for (int32_t r = 0; r < height; ++r) {
    const int32_t y = local.top + r;
    const int32_t row = YToRow(y);
    // Lines left in the row, this one included: for a row whose successor starts at y 60, y 59
    // gives 1 and is the grid line. Outside the rows the value is at least 2, so no grid line
    // appears there.
    const int32_t remaining = ValidRow(row) ? RowToY(row + 1) - y : rect.Height() + 1;
    const uint32_t bg = LineBackground(row, remaining == 1, colours);
    CPixel* out = target.Row(r);
    const CPixel* in = content.Row(r);
    for (int32_t x = 0; x < width; ++x) {
      const CPixel q = ScaleAlpha(in[x], colours.k);
      // A translucent background is blended onto what lies beneath, then the content onto that. An
      // opaque one hides the target, so the result is worked out from background and content
      // alone.
      if (PixelAlpha(bg) < 255) {
        blend(&out[x], bg);
        blend(&out[x], q);
      } else {
        const uint32_t aq = PixelAlpha(q);
        out[x] = aq == 0 ? bg : aq == 255 ? q : CoverageBlend(bg, in[x], aq);
      }
    }
  }
  return kResultSuccess;
}
