/*
 * Checks a table whose row heights follow their wrapped text, so that row positions, scroll limits
 * and repaints all depend on the sum of the heights above. The tests change a text, a colour, the
 * size or the number of rows, then read back positions and pixels. A probe subclass records which
 * areas and cells get rendered, which tells moved or merely repainted content from content
 * rendered again.
 */
#include "widgets/ml_table_widget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/command_messages.h"
#include "widgets/table_fixture.h"

namespace {

using lmtest::Pixels;
using lmtest::TableTest;

// Logs the rectangles its content is rendered for and counts the cells it renders.
class ProbeMLTable : public CMLTableWidget {
 public:
  // Records the rectangle and then forwards it, so the table renders as usual. Tests clear the log
  // just before the step they measure.
  gResult RenderContent(const CRect& rect) override {
    rendered.push_back(rect);
    return CMLTableWidget::RenderContent(rect);
  }
  gResult RenderCell(int32_t row, int32_t column, const CRect* clip) override {
    ++cells;
    return CMLTableWidget::RenderCell(row, column, clip);
  }
  std::vector<CRect> rendered;
  int32_t cells = 0;
};

// A text that wraps onto three lines in the lone column of a 120-pixel table.
const gCString kThreeLines(u"Downloading the update for the painting program now");

class MLTableTest : public TableTest {
 protected:
  // Rows named "Row n".
  static void NameRows(CMLTableWidget* table) {
    for (int32_t row = 0; row < table->GetRowCount(); ++row) {
      // A single character holds the number, so the names are right for rows 0 to 9 only.
      const std::u16string name = u"Row " + std::u16string(1, static_cast<char16_t>(u'0' + row));
      ASSERT_EQ(table->SetCellText(row, 0, gCString(name.c_str()), 0), 0);
    }
  }
};

TEST_F(MLTableTest, EmptyRowsAreTheMinimumHeightAndTheirMargins) {
  auto* table = AddTable<CMLTableWidget>({0, 0, 120, 100}, 3);
  for (int32_t row = 0; row < 3; ++row) {
    EXPECT_EQ(table->GetRowHeightAt(row), 24);
    EXPECT_EQ(table->RowToY(row), 24 * row);
  }
  // An argument of -1 asks for the height of all rows, here 3 * 24 = 72. Another test passes a row
  // number to get the height of the rows above it.
  EXPECT_EQ(table->RowsHeight(-1), 72);
  EXPECT_EQ(table->YToRow(-1), -1);
  EXPECT_EQ(table->YToRow(23), 0);
  EXPECT_EQ(table->YToRow(24), 1);
  EXPECT_EQ(table->YToRow(80), 3);  // below the last row
}

TEST_F(MLTableTest, ATallerTextMovesTheRowsBelowAndShorteningItMovesThemBack) {
  auto* table = AddTable<ProbeMLTable>({0, 0, 120, 100}, 6);
  NameRows(table);
  const int32_t one = table->GetRowHeightAt(0);
  // The text wraps in 112 pixels, the column's 120 less 8 for margins.
  const int32_t three = table->GetRowRenderer().GetTextHeight(kThreeLines, 112);
  ASSERT_GT(three, 2 * table->GetRowContentHeight(0));  // three lines
  const std::vector<CPixel> before = Pixels(table->GetContentImage());
  const gCString short_text(u"Row 0");
  ASSERT_EQ(table->SetCellText(0, 0, kThreeLines, 0), 0);
  // A row is its text height plus 8 pixels of margin. If three lines took 48 and the old row 24,
  // the growth would be 48 + 8 - 24 = 32.
  const int32_t grown = three + 8 - one;
  EXPECT_EQ(table->GetRowContentHeight(0), three);
  EXPECT_EQ(table->RowToY(1), one + grown);
  // Rows 1 and 2 moved down by the growth, pixel for pixel.
  const std::vector<CPixel> after = Pixels(table->GetContentImage());
  // Stops at 100 - grown because the lines below that have moved out of the 100-pixel view.
  for (int32_t y = one; y < 100 - grown; ++y) {
    for (int32_t x = 0; x < 120; ++x) ASSERT_EQ(after[(y + grown) * 120 + x], before[y * 120 + x]) << x << "," << y;
  }
  // Back to one line: the rows move up again and the lines coming into view at the bottom are
  // rendered.
  table->rendered.clear();
  ASSERT_EQ(table->SetCellText(0, 0, short_text, 0), 0);
  EXPECT_EQ(table->RowToY(1), one);
  ASSERT_FALSE(table->rendered.empty());
  // Shrinking shifts the existing pixels up, so the first area rendered is the strip uncovered at
  // the bottom, as high as the growth.
  EXPECT_EQ(table->rendered[0], CRect(0, 100 - grown, 120, 100));
  EXPECT_EQ(Pixels(table->GetContentImage()), before);
}

TEST_F(MLTableTest, RowsAlternateBackgroundsAndAnInsertedRowTakesItsPlacesColour) {
  auto* table = AddTable<CMLTableWidget>({0, 0, 120, 100}, 3);
  table->SetColour(0xFF202020u, 0);  // odd rows
  ASSERT_EQ(table->SetStripeColour(0xFF404040u, 0), 0);
  // The rows are made anew after both colours are set, so that they take them on creation.
  table->DeleteAllRows(0);
  for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(table->AddRow(0), 0);
  ASSERT_EQ(table->InsertRow(1, 0), 0);
  // The new row at 1 takes the odd colour. The old rows 1 and 2 move to 2 and 3 with the colours
  // they had, so a colour belongs to the row and is not worked out from its index.
  const uint32_t expected[] = {0xFF404040u, 0xFF202020u, 0xFF202020u, 0xFF404040u};
  for (int32_t row = 0; row < 4; ++row) {
    uint32_t colour = 0;
    ASSERT_NE(table->GetRowColour(&colour, row), nullptr);
    EXPECT_EQ(colour, expected[row]) << row;
  }
  uint32_t colour = 0;
  EXPECT_EQ(table->GetRowColour(&colour, 4), nullptr);
}

TEST_F(MLTableTest, ARowColourRepaintsWithoutRenderingCells) {
  auto* table = AddTable<ProbeMLTable>({0, 0, 120, 100}, 3);
  NameRows(table);
  backdrop.EnableRefresh();
  // This refresh finishes any rendering still due, so the counters reset below see only the colour
  // change.
  backdrop.Refresh();
  table->cells = 0;
  table->rendered.clear();
  ASSERT_EQ(table->SetRowColour(1, 0xFF00FF00u, 1), 0);
  EXPECT_EQ(table->cells, 0);
  EXPECT_TRUE(table->rendered.empty());
  const int32_t top = table->RowToY(1), last = table->RowToY(2) - 1;
  // Column 118 is near the right edge, clear of the short row name.
  EXPECT_EQ(backdrop.GetPixel({118, top}), 0xFF00FF00u);
  EXPECT_EQ(backdrop.GetPixel({118, last - 1}), 0xFF00FF00u);
  // The grid keeps the row's last line.
  EXPECT_NE(backdrop.GetPixel({118, last}), 0xFF00FF00u);
}

TEST_F(MLTableTest, AResizeWrapsTheTextsAgainAndKeepsTheTopRow) {
  auto* table = AddTable<CMLTableWidget>({0, 0, 200, 100}, 8);
  for (int32_t row = 0; row < 8; ++row) ASSERT_EQ(table->SetCellText(row, 0, kThreeLines, 0), 0);
  const int32_t wide = table->GetRowHeightAt(0);
  ASSERT_EQ(table->SetScrollY(table->RowsHeight(3), 0), 0);
  ASSERT_EQ(table->YToRow(0), 3);
  ASSERT_EQ(table->SetSize(120, 100, 0), 0);
  EXPECT_GT(table->GetRowHeightAt(0), wide);
  EXPECT_EQ(table->YToRow(0), 3);
  // The rows above are taller now, so the old pixel offset would show an earlier row. The scroll
  // position has to be worked out again from the new heights.
  EXPECT_EQ(table->RowToY(3), 0);
}

TEST_F(MLTableTest, RowsAboveTheFirstAreNone) {
  auto* table = AddTable<ProbeMLTable>({0, 0, 120, 100}, 3);
  NameRows(table);
  EXPECT_EQ(table->YToRow(-1), -1);
  table->cells = 0;
  // The rectangle reaches down into row 0, but its top lies above the first row, so no cell is
  // rendered and the call still succeeds.
  ASSERT_EQ(table->RenderContent({0, -5, 120, 20}), 0);
  EXPECT_EQ(table->cells, 0);
}

TEST_F(MLTableTest, DeletingTheLastOfTallRowsLimitsTheScrollByTheirHeights) {
  auto* table = AddTable<CMLTableWidget>({0, 0, 120, 100}, 4);
  for (int32_t row = 0; row < 4; ++row) ASSERT_EQ(table->SetCellText(row, 0, kThreeLines, 0), 0);
  const int32_t row_height = table->GetRowHeightAt(0);
  ASSERT_EQ(table->SetScrollY(10000, 0), 0);
  // The scroll is limited to the total height less the 100-pixel view. With rows of 56 that is
  // 124, and 68 once one row is gone.
  ASSERT_EQ(table->GetScrollY(), 4 * row_height - 100);
  ASSERT_EQ(table->DeleteRow(3, 0), 0);
  EXPECT_EQ(table->GetScrollY(), 3 * row_height - 100);
}

TEST_F(MLTableTest, TextColoursActOnTheRowsOwnColour) {
  auto* table = AddTable<CMLTableWidget>({0, 0, 120, 100}, 2);
  uint32_t colour = 0;
  ASSERT_EQ(table->SetRowTextColour(1, 0xFF0000FFu, 0), 0);
  ASSERT_EQ(table->GetRowTextColour(1, &colour), 0);
  EXPECT_EQ(colour, 0xFF0000FFu);
  ASSERT_EQ(table->SetTextColour(0xFFFF0000u, 0, 0), 0);
  ASSERT_EQ(table->GetRowTextColour(0, &colour), 0);
  EXPECT_EQ(colour, 0xFFFF0000u);
  // A row added later takes the table's current text colour, not the one given to row 1 alone.
  ASSERT_EQ(table->AddRow(0), 0);
  ASSERT_EQ(table->GetRowTextColour(2, &colour), 0);
  EXPECT_EQ(colour, 0xFFFF0000u);
  EXPECT_EQ(table->GetRowTextColour(3, &colour), kResultGenericFailure);
}

}  // namespace
