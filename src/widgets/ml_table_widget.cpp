/*
 * Lays out, measures and renders table rows of unequal height. Row positions are not stored:
 * RowToY and YToRow add up heights from row 0 and take off scroll_y_, so a row's content_height
 * has to be current before a position below it is used. A text edit therefore stores, measures,
 * shifts the pixels below and redraws, in that order. Changes of style, column width or column
 * kind end in SetRowHeight, which measures all rows anew and renders the frame. Text colours are
 * rendered into the cells, while backgrounds are looked up in LineBackground.
 */
#include "widgets/ml_table_widget.h"

#include <algorithm>

#include "foundation/command_messages.h"
#include "foundation/wide_string.h"
#include "imaging/image.h"
#include "imaging/pixel.h"

CMLTableWidget::CMLTableWidget() {
  type_tag_ = kTypeMLTable;
  hover_highlight_ = 1;
  row_top_margin_ = 4;
  row_bottom_margin_ = 4;
  row_renderer_.multi_line = 1;
  selected_renderer_.multi_line = 1;
  grid_lines_ = 1;
  grid_colour_ = 0x80808080u;
}

// ---- Rows and their heights.

void CMLTableWidget::PrepareRow(CTableRow* row, int32_t index) {
  // Index 0 gets stripe_colour_, index 1 colour_, and so on in turn. The choice is stored in the
  // row, where SetRowColour can replace it.
  row->background_colour = (index & 1) ? colour_ : stripe_colour_;
  row->ml_text_colour = default_text_colour_;
  row->content_height = row_height_;
}

int32_t CMLTableWidget::GetRowContentHeight(int32_t row) const { return ValidRow(row) ? rows_[row]->content_height : 0; }

int32_t CMLTableWidget::GetRowHeightAt(int32_t row) const {
  return ValidRow(row) ? row_top_margin_ + rows_[row]->content_height + row_bottom_margin_ : 0;
}

int32_t CMLTableWidget::RowsHeight(int32_t n) const {
  // A negative n means all rows, so RowToY(-1) gives the bottom edge of the content, not a place
  // above it.
  if (n < 0 || n > rows_.GetCount()) n = rows_.GetCount();
  int32_t height = 0;
  for (int32_t i = 0; i < n; ++i) height += GetRowHeightAt(i);
  return height;
}

int32_t CMLTableWidget::RowToY(int32_t row) { return RowsHeight(row) - scroll_y_; }

int32_t CMLTableWidget::YToRow(int32_t y) {
  // Bottom edges are exclusive. With rows 28 and 48 high and scroll_y_ at 10 the edges lie at 18
  // and 66: y 17 is row 0, y 18 is row 1, y 66 gives the count, 2, and y -11 gives -1. Callers
  // have to expect a result that is no valid row.
  if (y < -scroll_y_) return -1;
  int32_t bottom = -scroll_y_;
  for (int32_t i = 0; i < rows_.GetCount(); ++i) {
    bottom += GetRowHeightAt(i);
    if (y < bottom) return i;
  }
  return rows_.GetCount();
}

gResult CMLTableWidget::MeasureRows(int32_t first, int32_t last) {
  if (last == -1) last = first;
  // An empty table fails here, as no index is valid, so SetRowHeight checks the count before
  // calling.
  if (!ValidRow(first) || !ValidRow(last)) return kResultBadParameter;
  for (int32_t i = first; i <= last; ++i) {
    int32_t height = row_height_;
    for (int32_t c = 0; c < columns_.GetCount(); ++c) {
      const char16_t* text = columns_[c].kind == 0 ? rows_[i]->cells[c].text : nullptr;
      if (!text) continue;
      // The wrapping width is the column's less the padding, as for the scratch image in
      // RenderCell; if the two differed, text could wrap to more lines than the row has room for.
      // Image columns and cells without text do not count, so a row of those stays at row_height_.
      height = std::max(height, row_renderer_.GetTextHeight(gCString(text), GetColumnWidth(c) - cell_padding_));
    }
    rows_[i]->content_height = height;
  }
  return kResultSuccess;
}

gResult CMLTableWidget::AddRow(int32_t refresh) {
  const int32_t index = rows_.GetCount();
  gResult result = MakeRow(index, default_text_colour_);
  if (result == kResultSuccess) result = MeasureRows(index, -1);
  if (result != kResultSuccess) return result;
  return SendNotice(MsgTableRowsChanged, refresh);
}

gResult CMLTableWidget::InsertRow(int32_t index, int32_t refresh) {
  if (index < 0) return kResultBadParameter;
  index = std::min(index, rows_.GetCount());
  gResult result = MakeRow(index, default_text_colour_);
  if (result == kResultSuccess) result = MeasureRows(index, -1);
  if (result != kResultSuccess) return result;
  // The rows below move down and the new row is rendered into the gap.
  const int32_t y = RowToY(index), h = GetRowHeightAt(index);
  // The shift is the new row's measured height, so this has to follow MeasureRows. With y 60, h 28
  // and a frame 200 high, the 112 lines from y 60 move down by 28 and end at the frame's bottom.
  result = ScrollContentBand(y, GetHeight() - y - h, h, 1, 0);
  if (result != kResultSuccess) return result;
  if (refresh) Refresh();
  return SendNotice(MsgTableRowsChanged, refresh);
}

gResult CMLTableWidget::RowHeightChanged(int32_t row, int32_t old_height, int32_t refresh) {
  const int32_t y = RowToY(row);
  // The row already has its new height, but y depends only on the rows before it. With y 40, old
  // height 28 and new height 44 in a frame 200 high, the 132 lines from y 68 move down by 16; a
  // row that shrank gives a negative shift.
  gResult result = ScrollContentBand(y + old_height, GetHeight() - y - old_height, GetRowHeightAt(row) - old_height, 1, 0);
  if (result == kResultSuccess && ValidRow(row + 1)) result = RedrawRow(row + 1, 0);
  if (result == kResultSuccess) result = RedrawRow(row, 0);
  if (result != kResultSuccess) return result;
  if (refresh) Refresh();
  return SendNotice(MsgTableRowsChanged, refresh);
}

gResult CMLTableWidget::SetCellText(int32_t row, int32_t column, const gCString& text, int32_t refresh) {
  // Taken before the text is stored, because MeasureRows overwrites the height that
  // RowHeightChanged needs for the shift.
  const int32_t old = GetRowHeightAt(row);
  gResult result = StoreCellText(row, column, text);
  if (result == kResultSuccess) result = MeasureRows(row, -1);
  if (result != kResultSuccess) return result;
  // Without an area there are no pixels to move: the text and its height are kept, and neither
  // redraw nor notice follows.
  if (GetWidth() < 1 || GetHeight() < 1) return kResultSuccess;
  return RowHeightChanged(row, old, refresh);
}

gResult CMLTableWidget::SetRowContentHeight(int32_t row, int32_t height, int32_t refresh) {
  if (!ValidRow(row)) return kResultBadParameter;
  const int32_t old = GetRowHeightAt(row);
  // A height set by hand lasts until the row is measured again, for instance by SetCellText or
  // SetRowHeight.
  rows_[row]->content_height = height;
  return RowHeightChanged(row, old, refresh);
}

gResult CMLTableWidget::SetRowTotalHeight(int32_t row, int32_t total, int32_t) {
  // A total of 50 with margins 4 and 4 leaves 42 for the content. The third argument has no
  // effect, as the refresh is always on.
  return SetRowContentHeight(row, total - row_top_margin_ - row_bottom_margin_, 1);
}

gResult CMLTableWidget::SetRowHeight(int32_t height, int32_t refresh) {
  if (height <= 0) return kResultBadParameter;
  // Read while the old heights still hold. With rows 28 high and scroll_y_ at 70, row 2 is on top;
  // once rows are 48 high, RowsHeight(2) gives 96 before clamping, which puts that row flush with
  // the frame's top.
  const int32_t top = YToRow(0);
  row_height_ = height;
  if (rows_.GetCount() > 0) {
    gResult result = MeasureRows(0, rows_.GetCount() - 1);
    if (result != kResultSuccess) return result;
    scroll_y_ = ClampScroll(RowsHeight(top));
    result = RenderContent(LocalFrame());
    if (result != kResultSuccess) return result;
    InvalidateFrame(refresh);
  }
  return SendNotice(MsgTableRowsChanged, refresh);
}

gResult CMLTableWidget::SetTextStyle(const CTextRenderer& renderer, int32_t refresh) {
  row_renderer_.CopyFrom(renderer);
  return SetRowHeight(row_height_, refresh);
}

gResult CMLTableWidget::SetColumnWidth(int32_t column, int32_t width, int32_t refresh) {
  // No refresh yet, because the row heights still belong to the old width.
  const gResult result = CTableWidget::SetColumnWidth(column, width, 0);
  if (result != kResultSuccess) return result;
  return SetRowHeight(row_height_, refresh);
}

gResult CMLTableWidget::SetColumnKind(int32_t column, int32_t kind, int32_t refresh) {
  // The kind decides whether MeasureRows counts the column's texts, so the heights can change here
  // too.
  const gResult result = CTableWidget::SetColumnKind(column, kind, 0);
  if (result != kResultSuccess) return result;
  return SetRowHeight(row_height_, refresh);
}

// ---- Colours.

gResult CMLTableWidget::SetTextColour(uint32_t colour, int32_t, int32_t refresh) {
  default_text_colour_ = colour;
  // Colours given to single rows by SetRowTextColour are overwritten as well.
  for (int32_t i = 0; i < rows_.GetCount(); ++i) rows_[i]->ml_text_colour = colour;
  return RerenderFrame(refresh);
}

gResult CMLTableWidget::SetRowTextColour(int32_t row, uint32_t colour, int32_t refresh) {
  if (!ValidRow(row)) return kResultGenericFailure;
  rows_[row]->ml_text_colour = colour;
  const CRect band = RowBand(row);
  // The text colour is part of the rendered cells, so the band is rendered again; SetRowColour can
  // do with invalidating alone.
  const gResult result = RenderContent(band);
  if (result != kResultSuccess) return result;
  InvalidateInFrame(band, refresh);
  return kResultSuccess;
}

gResult CMLTableWidget::GetRowTextColour(int32_t row, uint32_t* colour) const {
  if (!ValidRow(row)) return kResultGenericFailure;
  *colour = rows_[row]->ml_text_colour;
  return kResultSuccess;
}

uint32_t* CMLTableWidget::GetRowColour(uint32_t* colour, int32_t row) const {
  // The pointer returned below is the caller's own, not one into the row; on null its target is
  // left unwritten.
  if (!ValidRow(row)) return nullptr;
  *colour = rows_[row]->background_colour;
  return colour;
}

gResult CMLTableWidget::SetRowColour(int32_t row, uint32_t colour, int32_t refresh) {
  if (!ValidRow(row)) return kResultBadParameter;
  rows_[row]->background_colour = colour;
  InvalidateInFrame(RowBand(row), refresh);
  return kResultSuccess;
}

// ---- Size and pixels.

gResult CMLTableWidget::OnResized() {
  if (content_.SetSize(GetWidth(), GetHeight()) != kResultSuccess) return kResultOutOfMemory;
  gResult result = kResultSuccess;
  const int32_t top = YToRow(0);
  if (ValidRow(top)) result = EnsureRowVisible(top, 0);
  // A lone column follows the frame's width: its texts wrap anew.
  if (result == kResultSuccess && columns_.GetCount() == 1) result = SetRowHeight(row_height_, 0);
  if (result == kResultSuccess) result = RenderContent(LocalFrame());
  if (result == kResultSuccess) result = SendNotice(MsgTableRowsChanged, 0);
  if (result != kResultSuccess) return result;
  return SendNotice(MsgTableColumnsChanged, 0);
}

gResult CMLTableWidget::RenderCell(int32_t row, int32_t column, const CRect* clip) {
  if (!ValidRow(row) || !ValidColumn(column)) return kResultBadParameter;
  const CRect frame = LocalFrame();
  if (!clip) clip = &frame;
  CTableRow* record = rows_[row];
  // y starts below the top margin while height takes in the bottom one: a row at y 100 with 40 of
  // content and margins of 4 has its cell from 104 to 148, the row's own bottom edge.
  const int32_t x = ColumnToX(column), y = RowToY(row) + row_top_margin_;
  const int32_t width = GetColumnWidth(column), height = record->content_height + row_bottom_margin_;
  const CRect cell = CRect(x, y, x + width, y + height).Intersect(*clip);
  if (IsEmptyRect(cell)) return kResultSuccess;
  CImage scratch;
  if (scratch.SetSize(std::max(width - cell_padding_, 1), std::max(height, 1)) != kResultSuccess) {
    return kResultOutOfMemory;
  }
  const CTableCell& content = record->cells[column];
  bool shadowed = false;
  if (columns_[column].kind != 0) {
    if (content.image) {
      const gResult result = FitImage(content.image, &scratch, columns_[column].alignment);
      if (result != kResultSuccess) return result;
    }
    shadowed = image_shadow_ && content.image;
  } else {
    const gCString text(content.text ? content.text : u"");
    const gResult result = CellRenderer(row, column, record->ml_text_colour, false).RenderToImage(text, &scratch, 0);
    if (result != kResultSuccess) return result;
    shadowed = text_shadow_ != 0;
  }
  // Fades come before the shadow step, which is handed the already faded scratch.
  ApplyFades(&scratch, column);
  if (!shadowed) return PlaceScratch(&scratch, x, y, column, *clip);
  CImage shadow;
  if (shadow.SetSize(std::max(width, 1), scratch.GetHeight()) != kResultSuccess) return kResultOutOfMemory;
  return RenderCellShadowed(column, cell, x, y, &scratch, &shadow);
}

CTableWidget::CDrawColours CMLTableWidget::EffectiveColours(int32_t opacity) const {
  CDrawColours colours = CTableWidget::EffectiveColours(opacity);
  if (opaque_blit_) colours.grid |= kPixelAlpha;
  return colours;
}

uint32_t CMLTableWidget::LineBackground(int32_t row, bool last_line, const CDrawColours& colours) {
  // The order of the tests is the precedence: grid line, no such row, selection, hover, and last
  // the row's own background.
  if (last_line && grid_lines_) return colours.grid;
  if (!ValidRow(row)) return colours.odd;
  if (rows_[row]->selected) return colours.selection;
  if (hover_highlight_ && row == hovered_row_) return colours.hover;
  const uint32_t background = rows_[row]->background_colour;
  if (colours.opaque) return background | kPixelAlpha;
  // The other colours are returned as they come in colours, but a row's own background has its
  // alpha scaled here. Alpha 128 with k at 128 gives 64, and k at 256 would leave it unchanged.
  return (((background >> 8) * colours.k) & 0xFF000000u) | (background & 0xFFFFFFu);
}
