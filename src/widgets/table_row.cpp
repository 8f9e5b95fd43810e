/*
 * Keeps a row's cells, colours and values in three arrays of one length, and frees what the cells
 * hold. Changes of length go through SetCellCount, which releases surplus cells before the arrays
 * shrink, because ReleaseCell ignores a column past the end. Attachments sit in a separate list
 * that grows until the destructor runs each deleter.
 */
#include "widgets/table_row.h"

#include "foundation/alloc_hooks.h"
#include "imaging/image.h"

CTableRow::~CTableRow() {
  for (int32_t i = 0; i < cells.GetCount(); ++i) ReleaseCell(i);
  for (int32_t i = 0; i < attachments_.GetCount(); ++i) attachments_[i].deleter(attachments_[i].block);
}

gResult CTableRow::SetCellCount(int32_t count) {
  const int32_t old = cells.GetCount();
  for (int32_t i = count; i < old; ++i) ReleaseCell(i);
  if (cells.SetCount(count) != kResultSuccess) return kResultOutOfMemory;
  if (cell_colours.SetCount(count) != kResultSuccess || cell_values.SetCount(count) != kResultSuccess) {
    cells.SetCount(old);
    cell_colours.SetCount(old);
    cell_values.SetCount(old);
    return kResultOutOfMemory;
  }
  for (int32_t i = old; i < count; ++i) cell_colours[i] = text_colour;
  return kResultSuccess;
}

gResult CTableRow::AppendCell() { return SetCellCount(cells.GetCount() + 1); }

void CTableRow::ReleaseCell(int32_t column) {
  if (column < 0 || column >= cells.GetCount()) return;
  CTableCell& cell = cells[column];
  if (cell.text) gFreeHook(cell.text);
  if (cell.image && !cell.image->IsPooled()) delete cell.image;
  // Both pointers become null, so a second release of the same cell finds nothing to free.
  cell = CTableCell{};
}

gResult CTableRow::Attach(void* block, CDeleter deleter) {
  if (!block || !deleter) return kResultBadParameter;
  return attachments_.Append(CAttachment{block, deleter});
}

void* CTableRow::GetAttachment(int32_t index) const {
  return index >= 0 && index < attachments_.GetCount() ? attachments_[index].block : nullptr;
}
