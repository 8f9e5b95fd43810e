#pragma once
// CTableWidget: the scrolling list of rows and columns whose cells hold a text or an image, over
// striped row backgrounds with selection, hover and separator lines. Every visible cell is kept
// rendered in a frame-sized content image, so Draw only composes backgrounds and that image, and
// scrolling moves its pixels and renders the strip that comes into view. Changes of rows, columns,
// scrolling and selection reach an owner as notices (MsgTable..., command_messages.h).
//
// table_widget.cpp holds the rows, cells, columns, geometry and settings; table_scroll.cpp the
// scrolling, selection, clicks and hover; table_render.cpp the content image, cells and Draw.
// Indexes outside the table are refused with kResultBadParameter (getters answer null, 0 or -1)
// and change nothing. Tables are made by code: the creator sets the owner after construction.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/geometry.h"
#include "imaging/image.h"
#include "widgets/colour_widget.h"
#include "widgets/table_row.h"
#include "widgets/text_renderer.h"

class gCString;

class CTableWidget : public CCoWidget {
 public:
  static constexpr int32_t kTypeTable = 0x74627767;  // 'tbwg'
  static constexpr int32_t kNoRow = -1000000;

  // The column and row a click notice points to.
  struct CCellRef {
    int32_t column;
    int32_t row;
  };

  CTableWidget();
  // Deletes every row (the owner still hears of it: detach it first when it goes before the table).
  ~CTableWidget() override;

  int32_t GetType() const override { return kTypeTable; }
  gResult OnHeartbeat() override;
  gResult OnLButtonDown(intptr_t* taken, CPoint* point) override;
  gResult Draw(const CRect& rect, CImage* image, int32_t opacity) override;
  gResult OnResized() override;
  // 'colr', 'shad', 'ctot', 'grdf'; the border and glow tags are not a table's.
  gResult ParseChunk(int32_t tag, gCStream& block, CWidgetDataHolder& holder) override;

  // --- Owner and notices.
  void SetOwner(gCCmdTarget* owner) { owner_ = owner; }
  gCCmdTarget* GetOwner() const { return owner_; }
  // 1: notices go to the owner's HandleMessage, 0: to its HandleNotification.
  void SetNotifyByMessage(int32_t flag) { notify_by_message_ = flag; }
  // The owner's answer; 0 without an owner.
  virtual gResult SendNotice(uint32_t message, int64_t data);

  // --- Colours and styles.
  // Default, row and (with `all_cells`) every cell colour; nothing is re-rendered.
  virtual gResult SetTextColour(uint32_t colour, int32_t all_cells, int32_t refresh);
  virtual gResult SetStripeColour(uint32_t colour, int32_t refresh);
  virtual uint32_t* GetStripeColour(uint32_t* colour) const;
  virtual gResult SetSelectionColour(uint32_t colour, int32_t refresh);
  virtual uint32_t* GetSelectionColour(uint32_t* colour) const;
  virtual void SetGridColour(uint32_t colour, int32_t refresh);
  virtual uint32_t* GetGridColour(uint32_t* colour) const;
  virtual gResult SetGridLines(int32_t flag, int32_t refresh);
  virtual int32_t GetGridLines() const { return grid_lines_; }
  virtual gResult SetHoverColour(uint32_t colour, int32_t refresh);
  virtual uint32_t* GetHoverColour(uint32_t* colour) const;
  virtual gResult SetTextStyle(const CTextRenderer& renderer, int32_t refresh);
  virtual CTextRenderer* GetTextStyle(CTextRenderer* renderer) const;
  virtual gResult SetSelectedTextStyle(const CTextRenderer& renderer, int32_t refresh);
  virtual CTextRenderer* GetSelectedTextStyle(CTextRenderer* renderer) const;
  CTextRenderer& GetRowRenderer() { return row_renderer_; }
  CTextRenderer& GetSelectedRowRenderer() { return selected_renderer_; }

  // --- Shadows of the cells.
  virtual gResult SetImageShadow(int32_t flag);
  virtual int32_t GetImageShadow() const { return image_shadow_; }
  virtual gResult SetTextShadow(int32_t flag);
  virtual int32_t GetTextShadow() const { return text_shadow_; }
  virtual gResult SetShadowOffset(CPoint offset, int32_t refresh);
  virtual CPoint* GetShadowOffset(CPoint* offset) const;
  virtual gResult SetShadowColour(uint32_t colour, int32_t refresh);
  virtual uint32_t* GetShadowColour(uint32_t* colour) const;
  virtual gResult SetShadowOpacity(int32_t opacity, int32_t refresh);
  virtual int32_t GetShadowOpacity() const { return shadow_opacity_; }
  virtual gResult SetShadowBlur(float radius, int32_t refresh);
  virtual float GetShadowBlur() const { return shadow_blur_; }

  // --- Rows.
  // Every cell colour of the row; kResultGenericFailure for a row outside the table.
  virtual gResult SetRowTextColour(int32_t row, uint32_t colour, int32_t refresh);
  // The first cell's colour (0 without cells); kResultGenericFailure for a bad row.
  virtual gResult GetRowTextColour(int32_t row, uint32_t* colour) const;
  virtual gResult SetRowHeight(int32_t height, int32_t refresh);
  virtual int32_t GetRowHeight() const { return row_height_; }
  virtual int32_t GetRowCount() const { return rows_.GetCount(); }
  // Appends an empty row; renders nothing (the owner fills its cells).
  virtual gResult AddRow(int32_t refresh);
  // Before `index`; an index beyond the count appends.
  virtual gResult InsertRow(int32_t index, int32_t refresh);
  virtual gResult DeleteRow(int32_t index, int32_t refresh);
  virtual void DeleteAllRows(int32_t refresh);
  virtual int32_t IsRowVisible(int32_t row);
  virtual gResult EnsureRowVisible(int32_t row, int32_t refresh);
  virtual int32_t RowToY(int32_t row);
  virtual int32_t RowBottomY(int32_t row);
  // Can answer an index at or past the row count for a y below the last row.
  virtual int32_t YToRow(int32_t y);
  virtual gResult SetRowTopMargin(int32_t pixels, int32_t refresh);
  virtual gResult SetRowBottomMargin(int32_t pixels, int32_t refresh);
  virtual int32_t GetRowTopMargin() const { return row_top_margin_; }
  virtual int32_t GetRowBottomMargin() const { return row_bottom_margin_; }
  virtual gResult SetRowId(int32_t row, int32_t value);
  virtual int32_t GetRowId(int32_t row) const;
  virtual int32_t FindRowById(int32_t value) const;
  // Null outside the table.
  virtual CTableRow* GetRow(int32_t row) const;
  virtual gResult RedrawRow(int32_t row, int32_t refresh);

  // --- Cells.
  // kResultBadParameter for an image column (or outside the table).
  virtual gResult SetCellText(int32_t row, int32_t column, const gCString& text, int32_t refresh);
  // Null for an image column or an empty cell.
  virtual const char16_t* GetCellText(int32_t row, int32_t column) const;
  // The table owns the image unless it is pooled; setting the cell's own image keeps it.
  virtual gResult SetCellImage(int32_t row, int32_t column, CImage* image, int32_t refresh);
  virtual CImage* GetCellImage(int32_t row, int32_t column) const;
  virtual gResult RedrawCell(int32_t row, int32_t column, int32_t refresh);
  virtual gResult SetCellData(int32_t row, int32_t column, int32_t value);
  virtual int32_t GetCellData(int32_t row, int32_t column) const;

  // --- Columns.
  virtual int32_t GetColumnCount() const { return columns_.GetCount(); }
  virtual gResult AddColumn(int32_t width, int32_t text, int32_t refresh);
  virtual gResult SetColumnWidth(int32_t column, int32_t width, int32_t refresh);
  // The stored width; the frame width for a lone column; 0 outside the table.
  virtual int32_t GetColumnWidth(int32_t column) const;
  virtual gResult SetColumnKind(int32_t column, int32_t kind, int32_t refresh);
  // -1 outside the table.
  virtual int32_t GetColumnKind(int32_t column) const;
  virtual gResult SetColumnLeftFade(int32_t column, int32_t pixels, int32_t refresh);
  virtual gResult SetColumnRightFade(int32_t column, int32_t pixels, int32_t refresh);
  virtual int32_t GetColumnLeftFade(int32_t column) const;
  virtual int32_t GetColumnRightFade(int32_t column) const;
  virtual int32_t XToColumn(int32_t x) const;
  virtual int32_t ColumnToX(int32_t column) const;
  virtual gResult SetColumnAlignment(int32_t column, int32_t alignment, int32_t refresh);
  virtual int32_t GetColumnAlignment(int32_t column) const;
  virtual gResult SetCellPadding(int32_t pixels, int32_t refresh);
  virtual int32_t GetCellPadding() const { return cell_padding_; }
  // Null outside the table.
  virtual float* GetColumnTextOffset(float out[2], int32_t column) const;
  virtual gResult SetColumnTextOffset(int32_t column, float x, float y);

  // --- Scrolling.
  virtual int32_t GetScrollY() const { return scroll_y_; }
  virtual gResult SetScrollY(int32_t y, int32_t refresh);
  // `rows` -1: all rows.
  virtual gResult SetScrollFraction(float fraction, int32_t rows, int32_t refresh);
  virtual gResult ScrollToThumb(int32_t track, int32_t thumb, CPoint position, int32_t refresh);
  virtual gResult ScrollUpPixel(int32_t refresh) { return SetScrollY(scroll_y_ - 1, refresh); }
  virtual gResult ScrollDownPixel(int32_t refresh) { return SetScrollY(scroll_y_ + 1, refresh); }
  virtual gResult ScrollUpRow(int32_t refresh) { return SetScrollY(scroll_y_ - row_height_, refresh); }
  virtual gResult ScrollDownRow(int32_t refresh) { return SetScrollY(scroll_y_ + row_height_, refresh); }
  virtual gResult ScrollUpPage(int32_t refresh) { return SetScrollY(scroll_y_ - PageStep(), refresh); }
  virtual gResult ScrollDownPage(int32_t refresh) { return SetScrollY(scroll_y_ + PageStep(), refresh); }
  virtual gResult ScrollToTop() { return SetScrollFraction(0.0f, -1, 1); }
  virtual gResult ScrollToBottom() { return SetScrollFraction(1.0f, -1, 1); }
  // The scroll offset as a fraction of the scroll range, and the frame as a fraction of the
  // content; 0 and 1 when the content fits.
  // `rows` -1: all rows.
  virtual float GetScrollFraction(int32_t rows = -1);
  virtual float GetVisibleFraction(int32_t rows = -1);
  virtual gResult ScrollByWheel(intptr_t* taken, int32_t delta, int32_t ignored);
  virtual int32_t GetWheelStep() const { return wheel_step_; }
  virtual void SetWheelStep(int32_t rows) { wheel_step_ = rows; }
  // A scroll bar's thumb for a track, and the thumb's place along it.
  int32_t GetThumbLength(int32_t track);
  int32_t GetThumbPosition(int32_t track, int32_t thumb);

  // --- Selection.
  virtual gResult SelectRow(int32_t row, int32_t refresh);
  virtual gResult SelectOnlyRow(int32_t row, int32_t refresh);
  virtual gResult DeselectRow(int32_t row, int32_t refresh);
  virtual gResult SelectAllRows(int32_t select, int32_t refresh);
  virtual int32_t CountSelectedRows() const;
  // The first selected row at or after `from`; -1 when none.
  virtual int32_t NextSelectedRow(int32_t from) const;
  virtual void SetSelectable(int32_t flag) { selectable_ = flag; }
  virtual int32_t IsSelectable() const { return selectable_; }
  virtual gResult SetMultiSelect(int32_t flag, int32_t refresh);
  virtual int32_t IsMultiSelect() const { return multi_select_; }
  virtual int32_t GetHoverHighlight() const { return hover_highlight_; }
  virtual void SetHoverHighlight(int32_t flag, int32_t refresh);
  int32_t GetHoveredRow() const { return hovered_row_; }

  // --- Rendering (table_render.cpp).
  // Clears the rectangle (local) in the content image and renders the cells that meet it.
  virtual gResult RenderContent(const CRect& rect);
  virtual void FreeColumnImages();
  virtual gResult RebuildColumnImages();
  // The cell into the content image, clipped (null: the frame). kResultOutOfMemory when the
  // column's images were not made.
  virtual gResult RenderCell(int32_t row, int32_t column, const CRect* clip);
  // Moves content lines [top, top + length) by `delta` and renders (or clears) what it uncovers.
  virtual gResult ScrollContentBand(int32_t top, int32_t length, int32_t delta, int32_t render, int32_t refresh);
  // The scratch image `scratch` with its blurred shadow into the content image over `rect`.
  virtual gResult RenderCellShadowed(int32_t column, const CRect& rect, int32_t x, int32_t y, CImage* scratch,
                                     CImage* shadow);
  CImage& GetContentImage() { return content_; }
  int32_t GetColumnImageCount() const { return scratch_images_.GetCount(); }

 protected:
  // The pixel height of the rows' content, and of one row.
  virtual int32_t ContentHeight() { return rows_.GetCount() * row_height_; }
  virtual int32_t RowExtent(int32_t) { return row_height_; }
  // A new row record for `index` (the multi-line table gives it its background).
  virtual void PrepareRow(CTableRow* row, int32_t index);
  // The row's band {0, RowToY, width, RowToY + extent} clipped to the local frame.
  CRect RowBand(int32_t row);
  CRect LocalFrame() const { return CRect(0, 0, GetWidth(), GetHeight()); }
  // The width of a column's images: the frame width for a lone column of width 0.
  int32_t ColumnImageWidth(int32_t column) const;
  // The scratch image's offset inside its cell for the column's alignment.
  int32_t AlignmentOffset(int32_t column) const;
  bool ValidRow(int32_t row) const { return row >= 0 && row < rows_.GetCount(); }
  bool ValidColumn(int32_t column) const { return column >= 0 && column < columns_.GetCount(); }
  // y clamped to 0 .. content height - frame height.
  int32_t ClampScroll(int32_t y);
  int32_t PageStep() const { return row_height_ * (GetHeight() / row_height_ - 1); }
  // RenderContent of the frame, then InvalidateFrame.
  gResult RerenderFrame(int32_t refresh);
  // Places the cell's image into the scratch image, scaled down to fit, aligned by the column.
  gResult FitImage(CImage* image, CImage* scratch, int32_t alignment);
  // Prepares the renderer for a text cell of the row in the column's colour and alignment.
  CTextRenderer& CellRenderer(int32_t row, int32_t column, uint32_t colour, bool with_offset);
  // Alpha ramps at the scratch image's edges.
  void ApplyFades(CImage* scratch, int32_t column);
  // The scratch image copied plainly into the content image at {x + offset, y} within the clip.
  gResult PlaceScratch(CImage* scratch, int32_t x, int32_t y, int32_t column, const CRect& clip);
  // Draw's colours with their alpha scaled by the opacity (k = opacity + 1).
  struct CDrawColours {
    uint32_t k;
    uint32_t odd, stripe, selection, hover, grid;
    int32_t opaque;
  };
  virtual CDrawColours EffectiveColours(int32_t opacity) const;
  // The background of a line of `row` (which may lie outside the table).
  virtual uint32_t LineBackground(int32_t row, bool last_line, const CDrawColours& colours);
  // The hovered row becomes `row`: both rows' bands are repainted.
  void MoveHover(int32_t row);
  // SetScrollY to the fraction of the whole content's scroll range.
  gResult ScrollToContentFraction(float fraction, int32_t refresh);
  // Selects the row; with `exclusive` every other selected row is deselected first.
  gResult SelectRowWith(int32_t row, bool exclusive, int32_t refresh);
  // Renders (or with `render` 0 clears) a band of the content image and repaints it.
  gResult FillBand(const CRect& band, int32_t render, int32_t refresh);
  // A copy of the text into the cell, nothing drawn.
  gResult StoreCellText(int32_t row, int32_t column, const gCString& text);
  // A new row record at `index` with cells for every column.
  gResult MakeRow(int32_t index, uint32_t text_colour);
  // The row under the mouse while the table is the rollover widget, else kNoRow.
  int32_t RowUnderMouse();
  // Drops the row's storage and the record; the gap stays to the caller.
  void FreeRow(CTableRow* row);

  int32_t notify_by_message_ = 0;
  int32_t row_height_ = 16;
  CArrayT<CTableColumn> columns_;
  CArrayT<CTableRow*> rows_;
  int32_t cell_padding_ = 8;
  uint32_t stripe_colour_ = 0xFFFFFFFFu;
  uint32_t selection_colour_ = 0xA0FFFFFFu;
  CTextRenderer row_renderer_;
  CTextRenderer selected_renderer_;
  uint32_t default_text_colour_ = 0xFF000000u;
  CImage content_;
  CArrayT<CImage*> scratch_images_;
  CArrayT<CImage*> shadow_images_;
  int32_t scroll_y_ = 0;
  int32_t scroll_x_ = 0;
  gCCmdTarget* owner_ = nullptr;
  int32_t image_shadow_ = 1;
  int32_t text_shadow_ = 1;
  int32_t shadow_opacity_ = 255;
  CPoint shadow_offset_{1, 1};
  uint32_t shadow_colour_ = 0x80000000u;
  float shadow_blur_ = 1.5f;
  int32_t selectable_ = 1;
  int32_t multi_select_ = 1;
  int32_t hover_highlight_ = 0;
  int32_t hovered_row_ = kNoRow;
  uint32_t hover_colour_ = 0x83FFFFFFu;
  int32_t row_top_margin_ = 0;
  int32_t row_bottom_margin_ = 0;
  int32_t wheel_step_ = 4;
  uint32_t grid_colour_ = 0x80808080u;
  int32_t grid_lines_ = 1;
};
