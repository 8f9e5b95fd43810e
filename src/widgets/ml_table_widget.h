#pragma once
// CMLTableWidget: the table with rows of varying height. Each row is as tall as its longest
// wrapped text (at least the minimum row height) plus a top and a bottom margin, and has its own
// background and text colour. A text change re-measures its row and moves the rows below by the
// change of height instead of rendering them again. Row lookups sum the heights of the rows
// before, so they cost in proportion to the row index (such tables hold tens of rows).

#include <cstdint>

#include "widgets/table_widget.h"

class CMLTableWidget : public CTableWidget {
 public:
  static constexpr int32_t kTypeMLTable = 0x6D6C7462;  // 'mltb'

  // Hover on, margins 4 and 4, wrapping renderers.
  CMLTableWidget();
  ~CMLTableWidget() override = default;

  int32_t GetType() const override { return kTypeMLTable; }
  gResult OnResized() override;
  gResult SetTextStyle(const CTextRenderer& renderer, int32_t refresh) override;
  // These act on the rows' own text colour, the one they are drawn with.
  gResult SetTextColour(uint32_t colour, int32_t all_cells, int32_t refresh) override;
  gResult SetRowTextColour(int32_t row, uint32_t colour, int32_t refresh) override;
  gResult GetRowTextColour(int32_t row, uint32_t* colour) const override;
  // The minimum content height; every row is measured again and the top row stays at the top.
  gResult SetRowHeight(int32_t height, int32_t refresh) override;
  gResult AddRow(int32_t refresh) override;
  gResult InsertRow(int32_t index, int32_t refresh) override;
  int32_t RowToY(int32_t row) override;
  // -1 above the first row; the row count below the last.
  int32_t YToRow(int32_t y) override;
  gResult SetCellText(int32_t row, int32_t column, const gCString& text, int32_t refresh) override;
  gResult SetColumnWidth(int32_t column, int32_t width, int32_t refresh) override;
  gResult SetColumnKind(int32_t column, int32_t kind, int32_t refresh) override;
  gResult RenderCell(int32_t row, int32_t column, const CRect* clip) override;

  gResult SetRowContentHeight(int32_t row, int32_t height, int32_t refresh);
  gResult SetRowTotalHeight(int32_t row, int32_t total, int32_t ignored);
  // 0 outside the table.
  int32_t GetRowContentHeight(int32_t row) const;
  int32_t GetRowHeightAt(int32_t row) const;
  // Null outside the table.
  uint32_t* GetRowColour(uint32_t* colour, int32_t row) const;
  // The background only: the cells are not rendered again.
  gResult SetRowColour(int32_t row, uint32_t colour, int32_t refresh);
  // Rows first .. last (-1: first only) take the height of their longest wrapped text.
  gResult MeasureRows(int32_t first, int32_t last);
  // The summed heights of rows 0 .. n - 1; all rows for n < 0 or beyond the count.
  int32_t RowsHeight(int32_t n) const;
  gResult SetScrollFractionAll(float fraction, int32_t refresh) { return ScrollToContentFraction(fraction, refresh); }

 protected:
  int32_t ContentHeight() override { return RowsHeight(-1); }
  int32_t RowExtent(int32_t row) override { return GetRowHeightAt(row); }
  void PrepareRow(CTableRow* row, int32_t index) override;
  CDrawColours EffectiveColours(int32_t opacity) const override;
  uint32_t LineBackground(int32_t row, bool last_line, const CDrawColours& colours) override;
  // Moves the rows below `row` by its change of height and draws the row again.
  gResult RowHeightChanged(int32_t row, int32_t old_height, int32_t refresh);
};
