// The table's scrolling, size, clicks, selection and hover.

#include <algorithm>
#include <cmath>

#include "foundation/command_messages.h"
#include "platform/app_base.h"
#include "widgets/backdrop.h"
#include "widgets/table_widget.h"

// ---- Scrolling.

int32_t CTableWidget::ClampScroll(int32_t y) {
  // Negative when the content is shorter than the frame, which the test below turns into 0. With
  // content 500 and frame 200, a y of 400 gives 300 and a y of -10 gives 0.
  const int32_t largest = ContentHeight() - GetHeight();
  if (std::min(y, largest) < 0) return 0;
  return std::min(y, largest);
}

gResult CTableWidget::SetScrollY(int32_t y, int32_t refresh) {
  y = ClampScroll(y);
  const int32_t old = scroll_y_;
  scroll_y_ = y;
  // The shift is old minus new: going from 40 to 60 passes -20, so the content moves up by 20.
  // scroll_y_ already holds the new position at this point.
  const gResult result = ScrollContentBand(0, ContentHeight(), old - y, 1, refresh);
  if (result != kResultSuccess) return result;
  return SendNotice(MsgTableScrolled, refresh);
}

gResult CTableWidget::SetScrollFraction(float fraction, int32_t rows, int32_t refresh) {
  // A negative count stands for all rows. The range is built from the given count, but SetScrollY
  // still clamps the result to the whole content.
  if (rows < 0) rows = rows_.GetCount();
  fraction = std::clamp(fraction, 0.0f, 1.0f);
  const int32_t content = rows * row_height_;
  int32_t y = 0;
  // With 50 rows of height 20 in a frame of 200, a fraction of 0.5 gives 0.5 * (1000 - 200) = 400.
  if (GetHeight() < content && fraction != 0.0f) y = static_cast<int32_t>(std::lround(fraction * (content - GetHeight())));
  return SetScrollY(y, refresh);
}

gResult CTableWidget::ScrollToContentFraction(float fraction, int32_t refresh) {
  fraction = std::clamp(fraction, 0.0f, 1.0f);
  const int32_t content = ContentHeight();
  int32_t y = 0;
  if (content > GetHeight() && fraction != 0.0f) {
    y = static_cast<int32_t>(std::lround(fraction * (content - GetHeight())));
  }
  return SetScrollY(y, refresh);
}

gResult CTableWidget::ScrollToThumb(int32_t track, int32_t thumb, CPoint position, int32_t refresh) {
  if (ContentHeight() <= GetHeight() || position.y <= 0) return SetScrollY(0, refresh);
  // The thumb's top can travel track - thumb pixels: for a track of 200 and a thumb of 50, a y of
  // 75 gives 0.5. A thumb as long as its track has no travel and counts as the end, which also
  // avoids a division by zero.
  const float f = track > thumb ? static_cast<float>(position.y) / static_cast<float>(track - thumb) : 1.0f;
  return ScrollToContentFraction(f, refresh);
}

gResult CTableWidget::EnsureRowVisible(int32_t row, int32_t refresh) {
  if (!ValidRow(row)) return kResultBadParameter;
  const int32_t frame = GetHeight();
  const int32_t y = RowToY(row), extent = RowExtent(row);
  // RowToY gives a frame position, so adding the scroll back gives the content position that
  // SetScrollY expects.
  const int32_t top = y + scroll_y_;  // the row's content y
  if (frame >= ContentHeight()) return SetScrollY(0, refresh);
  if (y < 0) return SetScrollY(top, refresh);
  // Puts the row's bottom on the frame's bottom. Row 12 of height 20 in a frame of 200 has a
  // content top of 240, so the scroll becomes 240 + 20 - 200 = 60.
  if (y + extent >= frame) return SetScrollY(top + extent - frame, refresh);
  // The row is visible, but the y just past the last row lies inside the frame, so the content is
  // pulled down to close the gap.
  if (RowToY(rows_.GetCount()) < frame) return SetScrollY(ContentHeight() - frame, refresh);
  return kResultSuccess;
}

gResult CTableWidget::ScrollByWheel(intptr_t* taken, int32_t delta, int32_t) {
  auto* root = dynamic_cast<CBackdrop*>(GetRoot());
  CWidget* rollover = root ? root->GetRolloverWidget() : nullptr;
  // Another focusable widget under the mouse has the better claim to the wheel, so `taken` stays
  // untouched and nothing scrolls.
  if (rollover && rollover != this && rollover->CanGetFocus()) return kResultSuccess;
  const int32_t step = row_height_ * wheel_step_;
  if (taken) *taken = reinterpret_cast<intptr_t>(this);
  // A positive delta moves towards the top. Overshooting either end is harmless because SetScrollY
  // clamps.
  return SetScrollY(delta > 0 ? scroll_y_ - step : scroll_y_ + step, 1);
}

namespace {

// The content of the first `rows` rows (all for -1 or too many).
int32_t ContentOf(int32_t rows, int32_t count, int32_t all, int32_t top_of_rows) {
  return rows < 0 || rows >= count ? all : top_of_rows;
}

}  // namespace

float CTableWidget::GetScrollFraction(int32_t rows) {
  // RowToY subtracts the scroll and adding it back cancels that, leaving the content height above
  // row `rows`. The sum is computed even for -1, where ContentOf ignores it.
  const int32_t content = ContentOf(rows, rows_.GetCount(), ContentHeight(), RowToY(rows) + scroll_y_);
  if (content <= GetHeight()) return 0.0f;
  return static_cast<float>(scroll_y_) / static_cast<float>(content - GetHeight());
}

float CTableWidget::GetVisibleFraction(int32_t rows) {
  const int32_t content = ContentOf(rows, rows_.GetCount(), ContentHeight(), RowToY(rows) + scroll_y_);
  if (content <= GetHeight()) return 1.0f;
  return static_cast<float>(GetHeight()) / static_cast<float>(content);
}

int32_t CTableWidget::GetThumbLength(int32_t track) {
  const int64_t content = ContentHeight();
  if (content <= GetHeight()) return track;
  // Widened to 64 bits because track times height could overflow 32. A track of 200 for a frame of
  // 200 and content of 1000 gives a thumb of 40.
  return static_cast<int32_t>(static_cast<int64_t>(track) * GetHeight() / content);
}

int32_t CTableWidget::GetThumbPosition(int32_t track, int32_t thumb) {
  const int64_t range = static_cast<int64_t>(ContentHeight()) - GetHeight();
  if (range <= 0) return 0;
  const int64_t free = track - thumb;
  // The inverse of ScrollToThumb: with 160 free pixels, a scroll of 400 in a range of 800 puts the
  // thumb at 80.
  return static_cast<int32_t>(std::min(free * scroll_y_ / range, free));
}

// ---- Size.

gResult CTableWidget::SetRowHeight(int32_t height, int32_t refresh) {
  if (height <= 0) return kResultBadParameter;
  // Remembers the row at the top so that it stays there at the new height. A scroll of 90 at
  // height 20 is row 4, which at height 30 scrolls to 120.
  const int32_t top_row = row_height_ > 0 ? scroll_y_ / row_height_ : 0;
  row_height_ = height;
  scroll_y_ = ClampScroll(height * top_row);
  gResult result = RebuildColumnImages();
  if (result == kResultSuccess) result = RerenderFrame(refresh);
  if (result != kResultSuccess) return result;
  return SendNotice(MsgTableRowsChanged, refresh);
}

gResult CTableWidget::OnResized() {
  // Rounds the scroll down to a whole row and clamps it against the new frame height, before
  // anything is rendered from it.
  scroll_y_ = ClampScroll(row_height_ * (scroll_y_ / row_height_));
  if (content_.SetSize(GetWidth(), GetHeight()) != kResultSuccess) return kResultOutOfMemory;
  // A lone column takes its width from the frame, so its images depend on the new size; with
  // several columns the widths are stored and stay valid.
  gResult result = columns_.GetCount() == 1 ? RebuildColumnImages() : kResultSuccess;
  if (result == kResultSuccess) result = RenderContent(LocalFrame());
  if (result != kResultSuccess) return result;
  result = SendNotice(MsgTableRowsChanged, 0);
  if (result != kResultSuccess) return result;
  return SendNotice(MsgTableColumnsChanged, 0);
}

// ---- Clicks and selection.

gResult CTableWidget::OnLButtonDown(intptr_t* taken, CPoint* point) {
  *taken = reinterpret_cast<intptr_t>(this);
  CCellRef cell{XToColumn(point->x), YToRow(point->y)};
  gResult result = SendNotice(MsgTableBeforeClick, PointerToMessageData(&cell));
  // The owner can swallow the click: the selection stays as it was and MsgTableCellClicked is not
  // sent.
  if (result == kResultHandled) return kResultSuccess;
  if (result != kResultSuccess) return result;
  if (!ValidColumn(cell.column) || !ValidRow(cell.row)) {
    // A click outside the cells clears the selection, and the owner is told even when no row was
    // selected.
    result = SelectAllRows(0, 1);
    if (result != kResultSuccess) return result;
    return SendNotice(MsgTableSelectionChanged, 0);
  }
  if (selectable_) {
    CAppBase* app = CAppBase::GetApp();
    if (app && app->IsControlDown()) {
      if (multi_select_) {
        // `!` yields 0 or 1, the two values SelectAllRows compares `selected` with.
        rows_[cell.row]->selected = !rows_[cell.row]->selected;
        result = RedrawRow(cell.row, 1);
      } else {
        result = SelectRow(cell.row, 1);
      }
    } else {
      result = SelectOnlyRow(cell.row, 1);
    }
    if (result != kResultSuccess) return result;
    result = SendNotice(MsgTableSelectionChanged, 0);
    if (result != kResultSuccess) return result;
  }
  // Goes out last, so a handler asking for the selection sees the result of this click. Tables
  // that are not selectable send it too.
  return SendNotice(MsgTableCellClicked, PointerToMessageData(&cell));
}

gResult CTableWidget::SelectRowWith(int32_t row, bool exclusive, int32_t refresh) {
  if (!ValidRow(row)) return kResultBadParameter;
  if (exclusive) {
    for (int32_t i = 0; i < rows_.GetCount(); ++i) {
      if (!rows_[i]->selected || i == row) continue;
      rows_[i]->selected = 0;
      // Drawn without a refresh; the final RedrawRow shows the cleared rows and the new one
      // together.
      const gResult result = RedrawRow(i, 0);
      if (result != kResultSuccess) return result;
    }
  }
  rows_[row]->selected = 1;
  return RedrawRow(row, refresh);
}

gResult CTableWidget::SelectRow(int32_t row, int32_t refresh) { return SelectRowWith(row, !multi_select_, refresh); }

gResult CTableWidget::SelectOnlyRow(int32_t row, int32_t refresh) { return SelectRowWith(row, true, refresh); }

gResult CTableWidget::DeselectRow(int32_t row, int32_t refresh) {
  if (!ValidRow(row)) return kResultBadParameter;
  rows_[row]->selected = 0;
  return RedrawRow(row, refresh);
}

gResult CTableWidget::SelectAllRows(int32_t select, int32_t refresh) {
  const int32_t wanted = select ? 1 : 0;
  for (int32_t i = 0; i < rows_.GetCount(); ++i) {
    if (rows_[i]->selected == wanted) continue;
    // Without multi-select each SelectRow clears the row before it, so selecting all ends with
    // just the last row selected.
    const gResult result = wanted ? SelectRow(i, 0) : DeselectRow(i, 0);
    if (result != kResultSuccess) return result;
  }
  if (refresh) Refresh();
  return kResultSuccess;
}

int32_t CTableWidget::CountSelectedRows() const {
  int32_t count = 0;
  for (int32_t i = 0; i < rows_.GetCount(); ++i) count += rows_[i]->selected ? 1 : 0;
  return count;
}

int32_t CTableWidget::NextSelectedRow(int32_t from) const {
  // `from` itself is included, so a walk over the selection continues with the found row plus one.
  for (int32_t i = std::max(from, 0); i < rows_.GetCount(); ++i) {
    if (rows_[i]->selected) return i;
  }
  return -1;
}

gResult CTableWidget::SetMultiSelect(int32_t flag, int32_t refresh) {
  const int32_t was = multi_select_;
  multi_select_ = flag;
  // Leaving multi-select keeps the first selected row and clears the others, so at most one stays
  // selected.
  if (was && !flag && NextSelectedRow(0) >= 0) return SelectOnlyRow(NextSelectedRow(0), refresh);
  if (refresh) Refresh();
  return kResultSuccess;
}

// ---- Hover.

int32_t CTableWidget::RowUnderMouse() {
  auto* root = dynamic_cast<CBackdrop*>(GetRoot());
  CAppBase* app = CAppBase::GetApp();
  if (!root || !app || root->GetRolloverWidget() != this) return kNoRow;
  CPoint mouse = app->GetMousePosition();
  ScreenToLocal(mouse);
  return YToRow(mouse.y);
}

void CTableWidget::MoveHover(int32_t row) {
  // The old band has to be invalidated while hovered_row_ still names it. Both bands wait for the
  // one Refresh below.
  if (ValidRow(hovered_row_)) InvalidateInFrame(RowBand(hovered_row_), 0);
  hovered_row_ = row;
  if (ValidRow(row)) InvalidateInFrame(RowBand(row), 0);
  Refresh();
}

gResult CTableWidget::OnHeartbeat() {
  if (!hover_highlight_) return kResultSuccess;
  const int32_t row = RowUnderMouse();
  // Only a change of row costs a repaint; a resting mouse costs nothing on each heartbeat.
  if (row != hovered_row_) MoveHover(row);
  return kResultSuccess;
}

void CTableWidget::SetHoverHighlight(int32_t flag, int32_t refresh) {
  hover_highlight_ = flag;
  if (!flag && ValidRow(hovered_row_)) InvalidateInFrame(RowBand(hovered_row_), refresh);
  else if (refresh) Refresh();
  // Forgetting the row lets the next heartbeat with the highlight on treat the row under the mouse
  // as new.
  hovered_row_ = kNoRow;
}
