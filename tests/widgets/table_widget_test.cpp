/*
 * Drives a table of text and image columns through its public calls and checks the scroll offset,
 * the selection, the cells and the notices that come out of them. The fixture supplies the
 * backdrop and an owner whose log keeps the notices in order and can be given answers, which
 * travel back into the operation that sent the notice. The log and the scripted Control key
 * outlive a step, so they are cleared where a later check depends on them. Rows start out 16 high:
 * ten of them make 160, and a frame of 100 then scrolls by 60 at most.
 */
#include "widgets/table_widget.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/command_messages.h"
#include "foundation/alloc_hooks.h"
#include "support/test_host.h"
#include "widgets/table_fixture.h"

using lmtest::NoticeLog;
using lmtest::SolidImage;
using lmtest::TableTest;

namespace {

gCString Text(const char16_t* text) { return gCString(text); }

TEST_F(TableTest, ALoneColumnSpansTheFrameUntilASecondIsAdded) {
  CTableWidget* table = AddTable({0, 0, 120, 100});
  EXPECT_EQ(table->GetColumnWidth(0), 120);
  for (const auto& [x, column] : std::vector<std::pair<int32_t, int32_t>>{{-1, -1}, {0, 0}, {119, 0}, {120, -1}}) {
    EXPECT_EQ(table->XToColumn(x), column) << x;
  }
  ASSERT_EQ(table->AddColumn(50, 1, 0), 0);
  // The lone column had its full width from the frame. Its own width is 0, so once a second column
  // exists it takes up no x at all, and x = 0 falls into column 1.
  EXPECT_EQ(table->GetColumnWidth(0), 0);
  EXPECT_EQ(table->ColumnToX(1), 0);
  EXPECT_EQ(table->XToColumn(0), 1);
  EXPECT_EQ(table->XToColumn(49), 1);
  EXPECT_EQ(table->XToColumn(50), -1);
}

TEST_F(TableTest, ScrollingClampsToTheLargestOffset) {
  struct CCase {
    const char* what;
    int32_t from;
    std::function<gResult(CTableWidget*)> op;
    int32_t expected;
  };
  // The largest offset is 160 - 100 = 60. Half way is 0.5 x 60; row 9 ends at 160 and needs 60;
  // row 3 covers 48 to 64 and is already inside the view from 20 to 120. A thumb of 40 on a track
  // of 100 can travel 60, so a pointer at 60 means the end.
  const std::vector<CCase> cases = {
      {"SetScrollY past the end", 0, [](CTableWidget* t) { return t->SetScrollY(100, 0); }, 60},
      {"SetScrollY above the top", 30, [](CTableWidget* t) { return t->SetScrollY(-5, 0); }, 0},
      {"a page down asks for 80", 0, [](CTableWidget* t) { return t->ScrollDownPage(0); }, 60},
      {"half way", 0, [](CTableWidget* t) { return t->SetScrollFraction(0.5f, -1, 0); }, 30},
      {"the last row at the bottom", 0, [](CTableWidget* t) { return t->EnsureRowVisible(9, 0); }, 60},
      {"the first row at the top", 60, [](CTableWidget* t) { return t->EnsureRowVisible(0, 0); }, 0},
      {"a visible row stays", 20, [](CTableWidget* t) { return t->EnsureRowVisible(3, 0); }, 20},
      {"the thumb at the end", 0, [](CTableWidget* t) { return t->ScrollToThumb(100, 40, CPoint(0, 60), 0); }, 60},
  };
  CTableWidget* table = AddTable({0, 0, 100, 100}, 10);
  for (const CCase& c : cases) {
    ASSERT_EQ(table->SetScrollY(c.from, 0), 0);
    ASSERT_EQ(c.op(table), 0) << c.what;
    EXPECT_EQ(table->GetScrollY(), c.expected) << c.what;
  }
  EXPECT_EQ(table->GetThumbLength(100), 62);  // 100 x 100 / 160
  ASSERT_EQ(table->SetScrollY(30, 0), 0);
  EXPECT_EQ(table->GetThumbPosition(100, 62), 19);  // 38 x 30 / 60
  EXPECT_FLOAT_EQ(table->GetScrollFraction(), 0.5f);
  EXPECT_FLOAT_EQ(table->GetVisibleFraction(), 100.0f / 160.0f);

  // When every row fits there is nothing to scroll.
  CTableWidget* small = AddTable({0, 0, 100, 100}, 3);
  EXPECT_EQ(small->GetThumbLength(100), 100);
  for (int32_t row = 0; row < 3; ++row) {
    ASSERT_EQ(small->EnsureRowVisible(row, 0), 0);
    EXPECT_EQ(small->GetScrollY(), 0);
  }
  // Track and thumb are both 100 here, so the thumb has no travel to divide the pointer's position
  // by. The offset has to stay 0.
  ASSERT_EQ(small->ScrollToThumb(100, 100, CPoint(0, 50), 0), 0);
  EXPECT_EQ(small->GetScrollY(), 0);
  EXPECT_FLOAT_EQ(small->GetScrollFraction(), 0.0f);
  EXPECT_FLOAT_EQ(small->GetVisibleFraction(), 1.0f);
}

TEST_F(TableTest, ClicksSelectRowsAndTellTheOwner) {
  CTableWidget* table = AddTable({0, 0, 100, 100}, 4);
  intptr_t taken = 0;
  auto click = [&](int32_t x, int32_t y) {
    taken = 0;
    log.notices.clear();
    log.cells.clear();
    CPoint point(x, y);
    return table->OnLButtonDown(&taken, &point);
  };
  auto selected = [&] {
    std::vector<int32_t> rows;
    // The search goes on one past the last hit. Past the last row it answers -1, which ends the
    // loop.
    for (int32_t r = table->NextSelectedRow(0); r >= 0; r = table->NextSelectedRow(r + 1)) rows.push_back(r);
    return rows;
  };
  ASSERT_EQ(click(10, 20), 0);
  EXPECT_EQ(taken, reinterpret_cast<intptr_t>(table));
  EXPECT_EQ(selected(), std::vector<int32_t>{1});
  EXPECT_EQ(log.Ids(), (std::vector<uint32_t>{MsgTableBeforeClick, MsgTableSelectionChanged, MsgTableCellClicked}));
  // Two of the three notices leave a cell record. The second has to name row 1, since y = 20 lies
  // in 16 to 31.
  ASSERT_EQ(log.cells.size(), 2u);
  EXPECT_EQ(log.cells[1].row, 1);
  EXPECT_EQ(log.cells[1].column, 0);

  // Control adds rows in multi-select mode and takes a selected one away again.
  app_.control = 1;
  ASSERT_EQ(click(10, 40), 0);
  EXPECT_EQ(selected(), (std::vector<int32_t>{1, 2}));
  ASSERT_EQ(click(10, 20), 0);
  EXPECT_EQ(selected(), std::vector<int32_t>{2});
  // In single-select mode it selects only that row.
  ASSERT_EQ(table->SetMultiSelect(0, 0), 0);
  // Control is still down. In multi-select mode it would have added row 0 to row 2; here row 0
  // replaces it.
  ASSERT_EQ(click(10, 5), 0);
  EXPECT_EQ(selected(), std::vector<int32_t>{0});
  app_.control = 0;

  // An owner that answers 2 before the click keeps everything as it was.
  log.answers[MsgTableBeforeClick] = kResultHandled;
  // y = 50 is in row 3, which a plain press would select. The press still returns 0, since
  // kResultHandled counts as an answer and not as a failure; the error answered next comes back to
  // the caller unchanged.
  ASSERT_EQ(click(10, 50), 0);
  EXPECT_EQ(selected(), std::vector<int32_t>{0});
  EXPECT_EQ(log.Ids(), std::vector<uint32_t>{MsgTableBeforeClick});
  log.answers[MsgTableBeforeClick] = kResultBadParameter;
  EXPECT_EQ(click(10, 50), kResultBadParameter);
  log.answers.clear();

  // Below the last row every row is deselected and the owner told, selectable or not.
  table->SetSelectable(0);
  ASSERT_EQ(click(10, 90), 0);
  EXPECT_TRUE(selected().empty());
  EXPECT_EQ(log.Ids(), (std::vector<uint32_t>{MsgTableBeforeClick, MsgTableSelectionChanged}));
  // Not selectable: a click on a row only reports the cell.
  ASSERT_EQ(click(10, 5), 0);
  EXPECT_TRUE(selected().empty());
  EXPECT_EQ(log.Ids(), (std::vector<uint32_t>{MsgTableBeforeClick, MsgTableCellClicked}));
}

TEST_F(TableTest, SelectionModes) {
  CTableWidget* table = AddTable({0, 0, 100, 100}, 4);
  ASSERT_EQ(table->SelectAllRows(1, 0), 0);
  EXPECT_EQ(table->CountSelectedRows(), 4);
  ASSERT_EQ(table->SetMultiSelect(0, 0), 0);  // the first selected row stays
  EXPECT_EQ(table->CountSelectedRows(), 1);
  EXPECT_EQ(table->NextSelectedRow(0), 0);
  ASSERT_EQ(table->SelectAllRows(0, 0), 0);
  ASSERT_EQ(table->SelectAllRows(1, 0), 0);  // single mode: the last row ends selected
  EXPECT_EQ(table->CountSelectedRows(), 1);
  EXPECT_EQ(table->NextSelectedRow(0), 3);
  EXPECT_EQ(table->NextSelectedRow(4), -1);
}

TEST_F(TableTest, DeletingRowsLowersTheOffset) {
  CTableWidget* table = AddTable({0, 0, 100, 100}, 10);
  ASSERT_EQ(table->ScrollToBottom(), 0);
  ASSERT_EQ(table->GetScrollY(), 60);
  // Nine rows are 144 high, which leaves 144 - 100 = 44 as the largest offset. With four more
  // gone, the remaining 80 fit into the frame and the offset falls to 0.
  ASSERT_EQ(table->DeleteRow(9, 0), 0);
  EXPECT_EQ(table->GetScrollY(), 44);
  for (int32_t i = 0; i < 4; ++i) ASSERT_EQ(table->DeleteRow(table->GetRowCount() - 1, 0), 0);
  EXPECT_EQ(table->GetScrollY(), 0);

  // The scroll notice follows the rows notice only when the owner answered it with 0.
  log.notices.clear();
  table->DeleteAllRows(0);
  EXPECT_EQ(log.Ids(), (std::vector<uint32_t>{MsgTableRowsChanged, MsgTableScrolled}));
  ASSERT_EQ(table->AddRow(0), 0);
  // The row goes in before this answer is scripted, because AddRow sends the same notice and would
  // meet the answer itself. Handling the notice holds back the scroll notice, but the rows are
  // removed all the same.
  log.answers[MsgTableRowsChanged] = kResultHandled;
  log.notices.clear();
  table->DeleteAllRows(0);
  EXPECT_EQ(log.Ids(), std::vector<uint32_t>{MsgTableRowsChanged});
  EXPECT_EQ(table->GetRowCount(), 0);
  log.answers.clear();
}

TEST_F(TableTest, ANewRowHeightKeepsTheTopRow) {
  CTableWidget* table = AddTable({0, 0, 100, 100}, 10);
  ASSERT_EQ(table->SetScrollY(50, 0), 0);  // row 3 at the top
  log.notices.clear();
  // Row 3 starts at 48, so 2 of its pixels are scrolled away at offset 50. The new height puts the
  // offset on the row's start, 3 x 20 = 60, and drops that remainder. One notice covers the
  // change, without a separate one for scrolling, and carries the last argument as its data.
  ASSERT_EQ(table->SetRowHeight(20, 1), 0);
  EXPECT_EQ(table->GetScrollY(), 60);
  EXPECT_EQ(table->YToRow(0), 3);
  ASSERT_EQ(log.notices.size(), 1u);
  EXPECT_EQ(log.notices[0].id, MsgTableRowsChanged);
  EXPECT_EQ(log.notices[0].data, 1);
  EXPECT_EQ(table->SetRowHeight(0, 0), kResultBadParameter);
  EXPECT_EQ(table->GetRowHeight(), 20);
}

TEST_F(TableTest, CellsOfTheWrongKindAreRefused) {
  CTableWidget* table = AddTable({0, 0, 200, 100}, 2);
  ASSERT_EQ(table->SetColumnWidth(0, 100, 0), 0);
  ASSERT_EQ(table->AddColumn(100, 0, 0), 0);  // an image column
  ASSERT_EQ(table->SetCellText(0, 0, Text(u"name"), 0), 0);
  EXPECT_EQ(table->SetCellText(0, 1, Text(u"not here"), 0), kResultBadParameter);
  EXPECT_EQ(table->GetCellText(0, 1), nullptr);
  CImage* image = SolidImage(4, 4, 0xFF00FF00u);
  // A refused image stays with the caller, which is why the same pointer can be handed over again
  // below. It becomes the table's on the first call that succeeds.
  EXPECT_EQ(table->SetCellImage(0, 0, image, 0), kResultBadParameter);
  EXPECT_EQ(std::u16string(table->GetCellText(0, 0)), u"name");
  // The table takes the image; setting it again keeps it.
  ASSERT_EQ(table->SetCellImage(0, 1, image, 0), 0);
  ASSERT_EQ(table->SetCellImage(0, 1, image, 0), 0);
  EXPECT_EQ(table->GetCellImage(0, 1), image);
  // An empty text is a text; a cleared kind empties the cells.
  ASSERT_EQ(table->SetCellText(1, 0, Text(u""), 0), 0);
  ASSERT_NE(table->GetCellText(1, 0), nullptr);
  // Column 1 is an image column already; setting the same kind again still empties its cells.
  ASSERT_EQ(table->SetColumnKind(1, 0, 0), 0);
  EXPECT_EQ(table->GetCellImage(0, 1), nullptr);
  EXPECT_EQ(table->GetCellText(0, 1), nullptr);
}

TEST_F(TableTest, TextColoursReachNewRowsOnly) {
  CTableWidget* table = AddTable({0, 0, 100, 100}, 1);
  uint32_t colour = 0;
  ASSERT_EQ(table->SetTextColour(0xFF112233u, 0, 0), 0);
  ASSERT_EQ(table->GetRowTextColour(0, &colour), 0);
  EXPECT_EQ(colour, 0xFF000000u);
  ASSERT_EQ(table->AddRow(0), 0);
  ASSERT_EQ(table->InsertRow(0, 0), 0);
  // The rows are now the inserted one, the original and the appended one. Index 2 is the appended
  // row and carries the new colour, while the inserted row 0 is black.
  ASSERT_EQ(table->GetRowTextColour(2, &colour), 0);
  EXPECT_EQ(colour, 0xFF112233u);
  ASSERT_EQ(table->GetRowTextColour(0, &colour), 0);
  EXPECT_EQ(colour, 0xFF000000u);
  ASSERT_EQ(table->SetTextColour(0xFF445566u, 1, 0), 0);
  ASSERT_EQ(table->GetRowTextColour(0, &colour), 0);
  EXPECT_EQ(colour, 0xFF445566u);
  // Row colours answer a bad index with kResultGenericFailure, unlike the calls collected in the
  // next test, which give kResultBadParameter.
  EXPECT_EQ(table->GetRowTextColour(3, &colour), kResultGenericFailure);
  EXPECT_EQ(table->SetRowTextColour(-1, 0, 0), kResultGenericFailure);
}

TEST_F(TableTest, IndexesOutsideTheTableChangeNothing) {
  CTableWidget* table = AddTable({0, 0, 100, 100}, 2);
  ASSERT_EQ(table->SetCellText(1, 0, Text(u"kept"), 0), 0);
  log.notices.clear();
  // The calls are stored with their names and run in the loop below, so a failure tells which one
  // it was. The table holds two rows and one column, so 2 is the first bad row and 1 the first bad
  // column.
  const std::vector<std::pair<const char*, std::function<gResult()>>> calls = {
      {"DeleteRow", [&] { return table->DeleteRow(2, 0); }},
      {"InsertRow", [&] { return table->InsertRow(-1, 0); }},
      {"SetCellText row", [&] { return table->SetCellText(5, 0, Text(u"x"), 0); }},
      {"SetCellText column", [&] { return table->SetCellText(1, 1, Text(u"x"), 0); }},
      {"SetCellImage", [&] { return table->SetCellImage(-1, 0, nullptr, 0); }},
      {"RedrawRow", [&] { return table->RedrawRow(2, 0); }},
      {"RedrawCell", [&] { return table->RedrawCell(0, 3, 0); }},
      {"SelectRow", [&] { return table->SelectRow(2, 0); }},
      {"SelectOnlyRow", [&] { return table->SelectOnlyRow(-3, 0); }},
      {"DeselectRow", [&] { return table->DeselectRow(9, 0); }},
      {"EnsureRowVisible", [&] { return table->EnsureRowVisible(2, 0); }},
      {"SetRowId", [&] { return table->SetRowId(2, 7); }},
      {"SetCellData", [&] { return table->SetCellData(0, 1, 7); }},
      {"SetColumnWidth", [&] { return table->SetColumnWidth(1, 10, 0); }},
      {"SetColumnKind", [&] { return table->SetColumnKind(-1, 1, 0); }},
      {"SetColumnLeftFade", [&] { return table->SetColumnLeftFade(1, 4, 0); }},
      {"SetColumnRightFade", [&] { return table->SetColumnRightFade(1, 4, 0); }},
      {"SetColumnAlignment", [&] { return table->SetColumnAlignment(2, 1, 0); }},
      {"SetColumnTextOffset", [&] { return table->SetColumnTextOffset(1, 1.0f, 1.0f); }},
      {"RenderCell", [&] { return table->RenderCell(2, 0, nullptr); }},
  };
  for (const auto& [what, call] : calls) EXPECT_EQ(call(), kResultBadParameter) << what;
  EXPECT_TRUE(log.notices.empty());
  EXPECT_EQ(table->GetRowCount(), 2);
  EXPECT_EQ(table->CountSelectedRows(), 0);
  EXPECT_EQ(std::u16string(table->GetCellText(1, 0)), u"kept");
  EXPECT_EQ(table->GetRow(2), nullptr);
  EXPECT_EQ(table->GetRowId(-1), 0);
  EXPECT_EQ(table->GetCellData(0, 1), 0);
  EXPECT_EQ(table->GetColumnKind(1), -1);
  EXPECT_EQ(table->GetColumnWidth(1), 0);
  float offset[2];
  EXPECT_EQ(table->GetColumnTextOffset(offset, 1), nullptr);
  EXPECT_EQ(table->IsRowVisible(2), 0);
  // An index beyond the count appends.
  ASSERT_EQ(table->InsertRow(10, 0), 0);
  EXPECT_EQ(table->GetRowCount(), 3);
  EXPECT_EQ(std::u16string(table->GetCellText(1, 0)), u"kept");
}

TEST_F(TableTest, NoticesGoByMessageOrByNotificationAsTheFlagSays) {
  CTableWidget* table = AddTable({0, 0, 100, 100});
  ASSERT_EQ(table->AddRow(1), 0);
  table->SetNotifyByMessage(1);
  // The offset is 0 already, yet the call still sends its notice, and the checks below count on it
  // to see the flag's effect.
  ASSERT_EQ(table->SetScrollY(0, 0), 0);
  ASSERT_EQ(log.notices.size(), 2u);
  EXPECT_FALSE(log.notices[0].message);
  EXPECT_EQ(log.notices[0].data, 1);
  EXPECT_TRUE(log.notices[1].message);
  EXPECT_EQ(log.notices[1].id, MsgTableScrolled);
  // The answer comes back from the operation.
  log.answers[MsgTableRowsChanged] = kResultCancelled;
  EXPECT_EQ(table->AddRow(0), kResultCancelled);
  log.answers.clear();
  table->SetOwner(nullptr);
  EXPECT_EQ(table->SendNotice(MsgTableScrolled, 0), 0);
}

TEST_F(TableTest, RowAttachmentsGoWithTheirRow) {
  CTableWidget* table = AddTable({0, 0, 100, 100}, 2);
  // A local class cannot use the function's automatic variables, so the counter is static. It is
  // set to 0 again because a static keeps its value if the test is repeated in one process.
  static int32_t freed = 0;
  freed = 0;
  struct CLink {
    ~CLink() { ++freed; }
    std::u16string url = u"https://example.org/a-long-enough-address-to-live-on-the-heap";
  };
  ASSERT_EQ(table->GetRow(0)->AttachObject(new CLink), 0);
  ASSERT_EQ(table->GetRow(1)->AttachObject(new CLink), 0);
  EXPECT_NE(table->GetRow(1)->GetAttachment(0), nullptr);
  EXPECT_EQ(table->GetRow(1)->GetAttachment(1), nullptr);
  ASSERT_EQ(table->DeleteRow(0, 0), 0);
  EXPECT_EQ(freed, 1);
  backdrop.DeleteAllChildren(0);
  EXPECT_EQ(freed, 2);
}

TEST_F(TableTest, HoverBandsFollowTheMouseOnTheHeartbeat) {
  CTableWidget* table = AddTable({20, 10, 120, 110}, 4);
  table->SetHoverHighlight(1, 0);
  table->EnableEvents(eHeartbeatEvent, 1);  // as its owner does
  table->SetColour(0xFF202020u, 0);
  table->SetStripeColour(0xFF404040u, 0);
  table->SetHoverColour(0xFF0000FFu, 0);
  app_.Activate();
  backdrop.SetRolloverEnabled(1);
  backdrop.EnableRefresh();
  backdrop.Refresh();
  // The order matters: the pointer moves, the rollover is updated, time passes, and the heartbeat
  // then lets the table take up the new row and redraw.
  auto hover_at = [&](int32_t x, int32_t y) {
    app_.mouse = CPoint(x, y);
    backdrop.UpdateRollover();
    lmtest::TestClock().AdvanceMs(30);
    EXPECT_EQ(backdrop.DispatchHeartbeat(), 0);
    return table->GetHoveredRow();
  };
  const int32_t draws = backdrop.GetDrawCount();
  // The table's top is at 10, so y = 50 is 40 inside it, and 40 / 16 gives row 2. That row covers
  // 32 to 47, which is why its pixel is read at 10 + 36.
  EXPECT_EQ(hover_at(30, 10 + 40), 2);
  EXPECT_GT(backdrop.GetDrawCount(), draws);
  // The hovered row is drawn in the hover colour, the others keep their stripes.
  EXPECT_EQ(backdrop.GetPixel({25, 10 + 36}), 0xFF0000FFu);
  EXPECT_EQ(backdrop.GetPixel({25, 10 + 20}), 0xFF202020u);
  EXPECT_EQ(hover_at(30, 10 + 5), 0);
  EXPECT_EQ(backdrop.GetPixel({25, 10 + 36}), 0xFF404040u);
  EXPECT_EQ(backdrop.GetPixel({25, 10 + 5}), 0xFF0000FFu);
  EXPECT_EQ(hover_at(300, 200), CTableWidget::kNoRow);  // off the table
  table->SetHoverHighlight(0, 1);
  EXPECT_EQ(table->GetHoveredRow(), CTableWidget::kNoRow);
}

}  // namespace

namespace {

// The hook is a lambda without captures, so the size it refuses has to live outside the test
// function.
size_t refused_size = 0;

TEST_F(TableTest, ACellWhoseColumnImagesWereNotMadeDrawsNothing) {
  CTableWidget* table = AddTable({0, 0, 200, 100}, 1);
  ASSERT_EQ(table->SetColumnWidth(0, 100, 0), 0);
  ASSERT_EQ(table->AddColumn(50, 1, 0), 0);
  ASSERT_EQ(table->SetCellText(0, 1, gCString(u"text"), 0), 0);
  // The second column's scratch image (69 x 16) cannot be had.
  refused_size = 69 * 16 * 4;
  const gMallocFn saved = gMallocHook;
  // An allocation of exactly 69 x 16 x 4 = 4416 bytes fails and others pass; 69 is the width 77
  // less the padding of 8. A change of padding, row height or pixel size would let the next call
  // succeed and break its check. The hook is global, so it is put back before the checks that
  // follow.
  gMallocHook = [](size_t size) { return size == refused_size ? nullptr : DefaultMalloc(size); };
  EXPECT_EQ(table->SetColumnWidth(1, 77, 0), kResultOutOfMemory);
  gMallocHook = saved;
  // The first column's images were made and stay usable. The missing ones make cell 1 answer with
  // an error rather than draw.
  EXPECT_EQ(table->GetColumnImageCount(), 1);
  EXPECT_EQ(table->RenderCell(0, 1, nullptr), kResultOutOfMemory);
  EXPECT_EQ(table->RedrawCell(0, 1, 0), kResultOutOfMemory);
  EXPECT_EQ(table->RenderCell(0, 0, nullptr), kResultSuccess);
}

}  // namespace
