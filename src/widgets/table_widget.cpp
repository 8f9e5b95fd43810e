// The table's rows, cells, columns, geometry and settings.

#include "widgets/table_widget.h"

#include <algorithm>
#include <cstring>

#include "foundation/alloc_hooks.h"
#include "foundation/command_messages.h"
#include "foundation/resources/resource_file.h"
#include "foundation/wide_string.h"
#include "imaging/image_nav.h"

namespace {

// Gives both renderers the same start; they differ once SetTextStyle or SetSelectedTextStyle
// replaces one of them.
void SetUpRenderer(CTextRenderer& renderer, uint32_t colour) {
  renderer.SetFontName(gCString(u"Helvetica"));
  renderer.point_size = 12.0f;
  renderer.pixel_size = 0;
  renderer.bold = renderer.italic = renderer.underline = 0;
  renderer.colour = colour;
  renderer.justification = CTextRenderer::kLeft;
}

}  // namespace

CTableWidget::CTableWidget() {
  type_tag_ = kTypeTable;
  SetUpRenderer(row_renderer_, default_text_colour_);
  SetUpRenderer(selected_renderer_, default_text_colour_);
  event_mask_ |= eMouseWheelEvent;
  // A new table has one text column of width 0, so it works as a plain list spanning the frame.
  // AddColumn adds to this column rather than replacing it.
  columns_.Append(CTableColumn{});
}

CTableWidget::~CTableWidget() {
  // Nothing is drawn any more: the rows go and the owner hears of it, as from DeleteAllRows.
  for (int32_t i = 0; i < rows_.GetCount(); ++i) FreeRow(rows_[i]);
  // Rows and scroll are cleared before the notices below, so the table is already empty and at the
  // top when the owner hears of it.
  rows_.Free();
  scroll_y_ = scroll_x_ = 0;
  if (SendNotice(MsgTableRowsChanged, 0) == kResultSuccess) SendNotice(MsgTableScrolled, 0);
  FreeColumnImages();
}

gResult CTableWidget::ParseChunk(int32_t tag, gCStream& block, CWidgetDataHolder& holder) {
  // These two chunks go straight to CWidget, passing over CCoWidget's own handling; every other
  // tag takes the normal route.
  if (tag == ResourceTag("brde") || tag == ResourceTag("glow")) return CWidget::ParseChunk(tag, block, holder);
  return CCoWidget::ParseChunk(tag, block, holder);
}

gResult CTableWidget::SendNotice(uint32_t message, int64_t data) {
  // Having no owner counts as success, so callers carry on. Otherwise the owner's result comes
  // back, and most setters return it as their own: a failure code may mean that the change was
  // made but the owner answered with an error.
  if (!owner_) return kResultSuccess;
  return notify_by_message_ ? owner_->HandleMessage(message, this, data, 1)
                            : owner_->HandleNotification(message, this, data);
}

gResult CTableWidget::RerenderFrame(int32_t refresh) {
  // Draws the cells again before the frame is invalidated, so the repaint finds the new content.
  // Setters that call InvalidateFrame alone leave the rendered cells as they are.
  const gResult result = RenderContent(LocalFrame());
  if (result != kResultSuccess) return result;
  return InvalidateFrame(refresh);
}

// ---- Colours and styles.

gResult CTableWidget::SetTextColour(uint32_t colour, int32_t all_cells, int32_t refresh) {
  default_text_colour_ = colour;
  for (int32_t i = 0; i < rows_.GetCount(); ++i) {
    CTableRow* row = rows_[i];
    // The row's own colour is what cells added later start with. With `all_cells` off, existing
    // cells keep their colours and just those later ones change.
    row->text_colour = colour;
    if (!all_cells) continue;
    for (int32_t c = 0; c < row->cell_colours.GetCount(); ++c) row->cell_colours[c] = colour;
  }
  if (refresh) Refresh();
  return kResultSuccess;
}

gResult CTableWidget::SetStripeColour(uint32_t colour, int32_t refresh) {
  stripe_colour_ = colour;
  return InvalidateFrame(refresh);
}

uint32_t* CTableWidget::GetStripeColour(uint32_t* colour) const {
  *colour = stripe_colour_;
  // The caller's pointer comes back so that the call can be used inside an expression; the other
  // colour getters, GetShadowOffset and the text style getters do the same. The pointer must not
  // be null.
  return colour;
}

gResult CTableWidget::SetSelectionColour(uint32_t colour, int32_t refresh) {
  selection_colour_ = colour;
  return InvalidateFrame(refresh);
}

uint32_t* CTableWidget::GetSelectionColour(uint32_t* colour) const {
  *colour = selection_colour_;
  return colour;
}

void CTableWidget::SetGridColour(uint32_t colour, int32_t refresh) {
  grid_colour_ = colour;
  // While the lines are hidden the colour is stored for later and no area needs repainting.
  if (grid_lines_) InvalidateFrame(0);
  if (refresh) Refresh();
}

uint32_t* CTableWidget::GetGridColour(uint32_t* colour) const {
  *colour = grid_colour_;
  return colour;
}

gResult CTableWidget::SetGridLines(int32_t flag, int32_t refresh) {
  grid_lines_ = flag;
  return InvalidateFrame(refresh);
}

gResult CTableWidget::SetHoverColour(uint32_t colour, int32_t refresh) {
  hover_colour_ = colour;
  // Makes the next heartbeat see the row under the mouse as a change, so MoveHover invalidates it
  // and the new colour appears.
  hovered_row_ = kNoRow;
  if (refresh) Refresh();
  return kResultSuccess;
}

uint32_t* CTableWidget::GetHoverColour(uint32_t* colour) const {
  *colour = hover_colour_;
  return colour;
}

gResult CTableWidget::SetTextStyle(const CTextRenderer& renderer, int32_t refresh) {
  row_renderer_.CopyFrom(renderer);
  return RerenderFrame(refresh);
}

CTextRenderer* CTableWidget::GetTextStyle(CTextRenderer* renderer) const {
  renderer->CopyFrom(row_renderer_);
  return renderer;
}

gResult CTableWidget::SetSelectedTextStyle(const CTextRenderer& renderer, int32_t refresh) {
  selected_renderer_.CopyFrom(renderer);
  return RerenderFrame(refresh);
}

CTextRenderer* CTableWidget::GetSelectedTextStyle(CTextRenderer* renderer) const {
  renderer->CopyFrom(selected_renderer_);
  return renderer;
}

// ---- Shadows: a change renders the cells again only while some cells have shadows.

gResult CTableWidget::SetImageShadow(int32_t flag) {
  image_shadow_ = flag;
  // Renders whichever way the flag goes, since switching off must also remove the shadows already
  // drawn. Values set while shadows were off take effect here.
  return RenderContent(LocalFrame());
}

gResult CTableWidget::SetTextShadow(int32_t flag) {
  text_shadow_ = flag;
  return RenderContent(LocalFrame());
}

namespace {

template <class T>
gResult SetShadowValue(CTableWidget* table, T& field, T value, int32_t refresh, bool shadows_on) {
  field = value;
  // The value is kept even when no shadow is drawn, but rendering every cell for it would change
  // nothing yet.
  if (!shadows_on) {
    if (refresh) table->Refresh();
    return kResultSuccess;
  }
  const gResult result = table->RenderContent(CRect(0, 0, table->GetWidth(), table->GetHeight()));
  if (result != kResultSuccess) return result;
  return table->InvalidateFrame(refresh);
}

}  // namespace

gResult CTableWidget::SetShadowOffset(CPoint offset, int32_t refresh) {
  // The last argument is read before the store, which is fine because none of these setters
  // touches the two shadow flags.
  return SetShadowValue(this, shadow_offset_, offset, refresh, image_shadow_ || text_shadow_);
}

CPoint* CTableWidget::GetShadowOffset(CPoint* offset) const {
  *offset = shadow_offset_;
  return offset;
}

gResult CTableWidget::SetShadowColour(uint32_t colour, int32_t refresh) {
  return SetShadowValue(this, shadow_colour_, colour, refresh, image_shadow_ || text_shadow_);
}

uint32_t* CTableWidget::GetShadowColour(uint32_t* colour) const {
  *colour = shadow_colour_;
  return colour;
}

gResult CTableWidget::SetShadowOpacity(int32_t opacity, int32_t refresh) {
  return SetShadowValue(this, shadow_opacity_, opacity, refresh, image_shadow_ || text_shadow_);
}

gResult CTableWidget::SetShadowBlur(float radius, int32_t refresh) {
  return SetShadowValue(this, shadow_blur_, radius, refresh, image_shadow_ || text_shadow_);
}

// ---- Rows.

void CTableWidget::PrepareRow(CTableRow*, int32_t) {}

// Deletes the record but leaves its pointer in rows_, so each caller must remove the entry or
// empty the list afterwards.
void CTableWidget::FreeRow(CTableRow* row) { delete row; }

gResult CTableWidget::MakeRow(int32_t index, uint32_t text_colour) {
  auto* row = new CTableRow;
  if (!row) return kResultOutOfMemory;
  row->text_colour = text_colour;
  // Runs while the row has no cells and no place in the list. A text_colour changed here reaches
  // the cells, because SetCellCount copies it into each new one.
  PrepareRow(row, index);
  // The cells come first and the insertion last, so a failure leaves the list unchanged and the
  // row can simply be freed.
  if (row->SetCellCount(columns_.GetCount()) != kResultSuccess || rows_.InsertAt(index, row) != kResultSuccess) {
    FreeRow(row);
    return kResultOutOfMemory;
  }
  return kResultSuccess;
}

gResult CTableWidget::AddRow(int32_t refresh) {
  const gResult result = MakeRow(rows_.GetCount(), default_text_colour_);
  if (result != kResultSuccess) return result;
  // The row is already in the list at this point; an error from the owner does not take it out
  // again.
  return SendNotice(MsgTableRowsChanged, refresh);
}

gResult CTableWidget::InsertRow(int32_t index, int32_t refresh) {
  if (index < 0) return kResultBadParameter;
  // An index past the end appends, whereas a negative one is refused above.
  index = std::min(index, rows_.GetCount());
  const gResult made = MakeRow(index, 0xFF000000u);
  if (made != kResultSuccess) return made;
  // The rows below move down: everything from the new row's place to the frame's bottom.
  if (RowToY(index) < GetHeight()) {
    const gResult result = RerenderFrame(refresh);
    if (result != kResultSuccess) return result;
  }
  return SendNotice(MsgTableRowsChanged, refresh);
}

gResult CTableWidget::DeleteRow(int32_t index, int32_t refresh) {
  if (!ValidRow(index)) return kResultBadParameter;
  // The rows below move up: every row from the deleted one's place to the frame's bottom.
  const int32_t visible = RowToY(index) < GetHeight();
  // `visible` had to be worked out before this point, because removing the row and clamping the
  // scroll both change what RowToY means for the index.
  FreeRow(rows_[index]);
  rows_.RemoveAt(index);
  // The shorter content may end above the old scroll position. With 20 rows of 20, a frame of 200
  // and the scroll at its end of 200, one deletion leaves 380, so the scroll drops to 180. The max
  // covers content that now fits.
  const int32_t largest = std::max(0, ContentHeight() - GetHeight());
  if (scroll_y_ > largest) SetScrollY(largest, 0);
  if (visible) {
    const gResult result = RerenderFrame(refresh);
    if (result != kResultSuccess) return result;
  }
  return SendNotice(MsgTableRowsChanged, refresh);
}

void CTableWidget::DeleteAllRows(int32_t refresh) {
  for (int32_t i = 0; i < rows_.GetCount(); ++i) FreeRow(rows_[i]);
  rows_.Free();
  scroll_y_ = scroll_x_ = 0;
  // If rendering fails, neither notice goes out, although the rows are gone by then. The columns
  // are left alone throughout.
  if (RenderContent(LocalFrame()) != kResultSuccess) return;
  InvalidateFrame(refresh);
  if (SendNotice(MsgTableRowsChanged, refresh) == kResultSuccess) SendNotice(MsgTableScrolled, refresh);
}

gResult CTableWidget::SetRowTextColour(int32_t row, uint32_t colour, int32_t refresh) {
  if (!ValidRow(row)) return kResultGenericFailure;
  CTableRow* record = rows_[row];
  // Colours just the cells the row has now. The row's text_colour stays, so a cell added with a
  // later column starts in that colour instead.
  for (int32_t c = 0; c < record->cell_colours.GetCount(); ++c) record->cell_colours[c] = colour;
  // The band is clipped to the frame, so a row scrolled out of sight changes its stored colours
  // and has no area to draw.
  const CRect band = RowBand(row);
  const gResult result = RenderContent(band);
  if (result != kResultSuccess) return result;
  InvalidateInFrame(band, refresh);
  return kResultSuccess;
}

gResult CTableWidget::GetRowTextColour(int32_t row, uint32_t* colour) const {
  if (!ValidRow(row)) return kResultGenericFailure;
  const CTableRow* record = rows_[row];
  *colour = record->cell_colours.GetCount() > 0 ? record->cell_colours[0] : 0u;
  return kResultSuccess;
}

gResult CTableWidget::SetRowTopMargin(int32_t pixels, int32_t refresh) {
  row_top_margin_ = pixels;
  // Setting the height it already has rebuilds the column images and renders the frame with the
  // new margin. It also rounds the scroll down to a whole row, 50 becoming 40 at height 20, and
  // sends MsgTableRowsChanged.
  return SetRowHeight(row_height_, refresh);
}

gResult CTableWidget::SetRowBottomMargin(int32_t pixels, int32_t refresh) {
  row_bottom_margin_ = pixels;
  return SetRowHeight(row_height_, refresh);
}

gResult CTableWidget::SetRowId(int32_t row, int32_t value) {
  if (!ValidRow(row)) return kResultBadParameter;
  rows_[row]->owner_value = value;
  return kResultSuccess;
}

// A row that was never given an id also answers 0, so 0 does not prove that the row is missing.
int32_t CTableWidget::GetRowId(int32_t row) const { return ValidRow(row) ? rows_[row]->owner_value : 0; }

int32_t CTableWidget::FindRowById(int32_t value) const {
  for (int32_t i = 0; i < rows_.GetCount(); ++i) {
    // Ids need not be unique: the lowest matching row wins, and looking for 0 finds the first row
    // without an id.
    if (rows_[i]->owner_value == value) return i;
  }
  return -1;
}

CTableRow* CTableWidget::GetRow(int32_t row) const { return ValidRow(row) ? rows_[row] : nullptr; }

gResult CTableWidget::RedrawRow(int32_t row, int32_t refresh) {
  if (!ValidRow(row)) return kResultBadParameter;
  if (!IsRowVisible(row)) {
    // A hidden row needs no drawing, but the refresh still counts: SelectRowWith leaves earlier
    // rows invalidated and relies on this last call to show them.
    if (refresh) Refresh();
    return kResultSuccess;
  }
  const CRect band = RowBand(row);
  const gResult result = RenderContent(band);
  if (result != kResultSuccess) return result;
  InvalidateInFrame(band, refresh);
  return kResultSuccess;
}

// ---- Cells.

gResult CTableWidget::SetCellText(int32_t row, int32_t column, const gCString& text, int32_t refresh) {
  // StoreCellText changes the record without drawing, so many cells can be filled through it and
  // rendered once afterwards.
  const gResult result = StoreCellText(row, column, text);
  if (result != kResultSuccess) return result;
  return RedrawCell(row, column, refresh);
}

gResult CTableWidget::StoreCellText(int32_t row, int32_t column, const gCString& text) {
  if (!ValidRow(row) || !ValidColumn(column) || columns_[column].kind != 0) return kResultBadParameter;
  const int32_t length = text.GetLength();
  // One unit more than the length for the terminator. The memory must come from gMallocHook
  // because ReleaseCell returns it through gFreeHook.
  auto* copy = static_cast<char16_t*>(gMallocHook((static_cast<size_t>(length) + 1) * sizeof(char16_t)));
  if (!copy) return kResultOutOfMemory;
  if (length > 0) std::memcpy(copy, text.GetText(), static_cast<size_t>(length) * sizeof(char16_t));
  // Empty text still gets a block holding the terminator alone, so GetCellText returns an empty
  // string for it and null for a cell that was never set.
  copy[length] = 0;
  // The old text goes only once the copy is complete: running out of memory leaves the cell
  // unchanged, and `text` may even have been read from this cell.
  rows_[row]->ReleaseCell(column);
  rows_[row]->cells[column].text = copy;
  return kResultSuccess;
}

const char16_t* CTableWidget::GetCellText(int32_t row, int32_t column) const {
  if (!ValidRow(row) || !ValidColumn(column) || columns_[column].kind != 0) return nullptr;
  // The string still belongs to the row: it is gone once the cell is set again, its column changes
  // kind or the row is deleted.
  return rows_[row]->cells[column].text;
}

gResult CTableWidget::SetCellImage(int32_t row, int32_t column, CImage* image, int32_t refresh) {
  if (!ValidRow(row) || !ValidColumn(column) || columns_[column].kind == 0) return kResultBadParameter;
  CTableCell& cell = rows_[row]->cells[column];
  // Releasing first would delete the very image being set. The same image is still redrawn below,
  // so a caller that changed its pixels can show them this way.
  if (cell.image != image) {
    rows_[row]->ReleaseCell(column);
    // The cell now owns the image and deletes it unless it is pooled, so an unpooled image may sit
    // in just one cell. Null leaves the cell empty. The reference survives ReleaseCell, which
    // overwrites the cell in place.
    cell.image = image;
  }
  return RedrawCell(row, column, refresh);
}

CImage* CTableWidget::GetCellImage(int32_t row, int32_t column) const {
  if (!ValidRow(row) || !ValidColumn(column) || columns_[column].kind == 0) return nullptr;
  return rows_[row]->cells[column].image;
}

gResult CTableWidget::RedrawCell(int32_t row, int32_t column, int32_t refresh) {
  if (!ValidRow(row) || !ValidColumn(column)) return kResultBadParameter;
  const int32_t x = ColumnToX(column), y = RowToY(row);
  // For a column at x 100 of width 80 and row 3 of height 20, with the scroll at 50, this is (100,
  // 10) to (180, 30), cut to the frame. A cell fully outside it comes out empty and is skipped as
  // a success.
  const CRect cell = CRect(x, y, x + GetColumnWidth(column), y + RowExtent(row)).Intersect(LocalFrame());
  if (!IsEmptyRect(cell)) {
    CImNav nav(&content_, &cell);
    if (!nav.IsLocked()) return kResultOutOfMemory;
    // Clears the cell's old pixels first, because otherwise the new text or image would be drawn
    // over the previous one.
    nav.Fill(0);
    const gResult result = RenderCell(row, column, &cell);
    if (result != kResultSuccess) return result;
    InvalidateInFrame(cell, 0);
  }
  if (refresh) Refresh();
  return kResultSuccess;
}

gResult CTableWidget::SetCellData(int32_t row, int32_t column, int32_t value) {
  // Checked against the value array itself, which SetCellCount keeps at the row's cell count. The
  // values are the owner's and nothing is drawn from them here.
  if (!ValidRow(row) || column < 0 || column >= rows_[row]->cell_values.GetCount()) return kResultBadParameter;
  rows_[row]->cell_values[column] = value;
  return kResultSuccess;
}

int32_t CTableWidget::GetCellData(int32_t row, int32_t column) const {
  if (!ValidRow(row) || column < 0 || column >= rows_[row]->cell_values.GetCount()) return 0;
  return rows_[row]->cell_values[column];
}

// ---- Columns.

gResult CTableWidget::AddColumn(int32_t width, int32_t text, int32_t refresh) {
  CTableColumn column;
  if (columns_.GetCount() > 0) {
    const CTableColumn& last = columns_[columns_.GetCount() - 1];
    // The new column begins where the last one ends: x 100 and width 80 give 180. After the
    // initial column of width 0 it begins at 0.
    column.x = last.x + last.width;
  }
  column.width = width;
  column.kind = text ? 0 : 1;
  if (columns_.Append(column) != kResultSuccess) return kResultOutOfMemory;
  for (int32_t i = 0; i < rows_.GetCount(); ++i) {
    // A row that fails here has restored its own count in SetCellCount, so the loop below stops
    // short of it.
    if (rows_[i]->AppendCell() == kResultSuccess) continue;
    // Every row keeps one cell per column: the rows done give theirs back.
    for (int32_t k = 0; k < i; ++k) rows_[k]->SetCellCount(columns_.GetCount() - 1);
    // Comes after the loop, which takes the old column count as GetCount() - 1 and so needs the
    // new column still in the list.
    columns_.RemoveAt(columns_.GetCount() - 1);
    return kResultOutOfMemory;
  }
  gResult result = RebuildColumnImages();
  if (result == kResultSuccess) result = RerenderFrame(refresh);
  if (result != kResultSuccess) return result;
  return SendNotice(MsgTableColumnsChanged, 0);
}

gResult CTableWidget::SetColumnWidth(int32_t column, int32_t width, int32_t refresh) {
  if (!ValidColumn(column)) return kResultBadParameter;
  columns_[column].width = width;
  // Left to right, because each x is built on the one just corrected. With widths 50, 80 and 30,
  // widening the first to 60 moves the other two from 50 and 130 to 60 and 140.
  for (int32_t i = column + 1; i < columns_.GetCount(); ++i) columns_[i].x = columns_[i - 1].x + columns_[i - 1].width;
  gResult result = RebuildColumnImages();
  if (result == kResultSuccess) result = RerenderFrame(refresh);
  if (result != kResultSuccess) return result;
  return SendNotice(MsgTableColumnsChanged, 0);
}

int32_t CTableWidget::GetColumnWidth(int32_t column) const {
  if (!ValidColumn(column)) return 0;
  // A lone column reports the frame's width whatever width it has stored.
  return columns_.GetCount() == 1 ? GetWidth() : columns_[column].width;
}

int32_t CTableWidget::ColumnImageWidth(int32_t column) const {
  const int32_t width = columns_[column].width;
  // Unlike GetColumnWidth, a lone column's stored width counts here unless it is 0: with 120
  // stored in a frame of 300 this gives 120, the other 300. The column must be valid, as nothing
  // checks it.
  return columns_.GetCount() == 1 && width == 0 ? GetWidth() : width;
}

gResult CTableWidget::SetColumnKind(int32_t column, int32_t kind, int32_t refresh) {
  if (!ValidColumn(column)) return kResultBadParameter;
  if (columns_[column].kind == kind) {
    if (refresh) Refresh();
    return kResultSuccess;
  }
  // Text and images are kept in different fields and read according to the kind, so old contents
  // would be unreachable under the new one. The kinds are compared exactly, so going from one
  // image kind to another empties the cells as well.
  for (int32_t i = 0; i < rows_.GetCount(); ++i) rows_[i]->ReleaseCell(column);
  columns_[column].kind = kind;
  return RerenderFrame(refresh);
}

int32_t CTableWidget::GetColumnKind(int32_t column) const { return ValidColumn(column) ? columns_[column].kind : -1; }

namespace {

// Stores into a column's field and renders the cells again.
gResult SetColumnField(CTableWidget* table, CArrayT<CTableColumn>& columns, int32_t column, int32_t CTableColumn::*field,
                       int32_t value, int32_t refresh) {
  if (column < 0 || column >= columns.GetCount()) return kResultBadParameter;
  // The pointer to member selects which setting is written, so both fades and the alignment share
  // one path of check, store and render.
  columns[column].*field = value;
  const gResult result = table->RenderContent(CRect(0, 0, table->GetWidth(), table->GetHeight()));
  if (result != kResultSuccess) return result;
  return table->InvalidateFrame(refresh);
}

}  // namespace

gResult CTableWidget::SetColumnLeftFade(int32_t column, int32_t pixels, int32_t refresh) {
  return SetColumnField(this, columns_, column, &CTableColumn::left_fade, pixels, refresh);
}

gResult CTableWidget::SetColumnRightFade(int32_t column, int32_t pixels, int32_t refresh) {
  return SetColumnField(this, columns_, column, &CTableColumn::right_fade, pixels, refresh);
}

gResult CTableWidget::SetColumnAlignment(int32_t column, int32_t alignment, int32_t refresh) {
  return SetColumnField(this, columns_, column, &CTableColumn::alignment, alignment, refresh);
}

int32_t CTableWidget::GetColumnLeftFade(int32_t column) const {
  return ValidColumn(column) ? columns_[column].left_fade : 0;
}

int32_t CTableWidget::GetColumnRightFade(int32_t column) const {
  return ValidColumn(column) ? columns_[column].right_fade : 0;
}

int32_t CTableWidget::GetColumnAlignment(int32_t column) const {
  return ValidColumn(column) ? columns_[column].alignment : 0;
}

gResult CTableWidget::SetCellPadding(int32_t pixels, int32_t refresh) {
  // Negative padding counts as none. The padding also feeds AlignmentOffset, so cells may move
  // sideways.
  cell_padding_ = std::max(0, pixels);
  const gResult result = RebuildColumnImages();
  if (result != kResultSuccess) return result;
  return RerenderFrame(refresh);
}

float* CTableWidget::GetColumnTextOffset(float out[2], int32_t column) const {
  // On a bad column `out` is left unwritten, so callers must test the result before reading it.
  if (!ValidColumn(column)) return nullptr;
  out[0] = columns_[column].text_offset_x;
  out[1] = columns_[column].text_offset_y;
  return out;
}

gResult CTableWidget::SetColumnTextOffset(int32_t column, float x, float y) {
  if (!ValidColumn(column)) return kResultBadParameter;
  // Stored only: the cells are not rendered again here, unlike with the fades and the alignment.
  columns_[column].text_offset_x = x;
  columns_[column].text_offset_y = y;
  return kResultSuccess;
}

int32_t CTableWidget::XToColumn(int32_t x) const {
  const int32_t s = scroll_x_;
  // The content's left edge lies at -s, so anything before it belongs to no column.
  if (x <= -s - 1) return -1;
  // A lone column of width 0 would cover nothing in the walk below, so it is matched against the
  // frame's width instead.
  if (columns_.GetCount() == 1 && columns_[0].width == 0 && x <= GetWidth() - s - 1) return 0;
  // `edge` is the last x inside the column being tested, so it starts one before the content. With
  // widths 50 and 80 and no scroll it runs -1, 49, 129: x 49 is column 0, x 50 is column 1 and x
  // 130 gives -1.
  int32_t edge = -s - 1;
  for (int32_t i = 0; i < columns_.GetCount(); ++i) {
    edge += columns_[i].width;
    if (edge >= x) return i;
  }
  return -1;
}

int32_t CTableWidget::ColumnToX(int32_t column) const {
  // A bad column is treated as the content's left edge rather than reported.
  return (ValidColumn(column) ? columns_[column].x : 0) - scroll_x_;
}

int32_t CTableWidget::AlignmentOffset(int32_t column) const {
  const int32_t alignment = columns_[column].alignment;
  // Left-aligned cells shift by the full padding, right-aligned ones by none and centred ones by
  // half, rounded down: padding 9 gives 4. The column must be valid.
  return alignment == 0 ? cell_padding_ : alignment == 1 ? 0 : cell_padding_ / 2;
}

// ---- Geometry.

int32_t CTableWidget::RowToY(int32_t row) { return row * row_height_ - scroll_y_; }

// The last pixel line inside the row, not the one after it: a row at 70 with an extent of 20 ends
// at 89.
int32_t CTableWidget::RowBottomY(int32_t row) { return RowToY(row) + RowExtent(row) - 1; }

// With the scroll at 30 and height 20, y 75 gives 105 / 20 = row 5. The result is not limited to
// existing rows, so callers test it with ValidRow.
int32_t CTableWidget::YToRow(int32_t y) { return row_height_ > 0 ? (y + scroll_y_) / row_height_ : 0; }

int32_t CTableWidget::IsRowVisible(int32_t row) {
  if (!ValidRow(row)) return 0;
  const int32_t y = RowToY(row);
  return y < GetHeight() && y > 1 - RowExtent(row) ? 1 : 0;
}

CRect CTableWidget::RowBand(int32_t row) {
  const int32_t y = RowToY(row);
  // As wide as the frame and cut to it: in a frame of height 200 a row of 20 at y 190 gives 190 to
  // 200. The row number is not checked, so callers do that first.
  return CRect(0, y, GetWidth(), y + RowExtent(row)).Intersect(LocalFrame());
}
