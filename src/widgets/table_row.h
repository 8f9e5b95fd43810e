#pragma once
// The records of a table widget: its columns, and its rows with their cells. A row owns its cells
// (a text copy, or an image unless the image is pooled) and the blocks an owner hangs on it, each
// freed with the deleter it came with.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/base_object.h"
#include "foundation/result.h"

class CImage;

struct CTableColumn {
  int32_t width = 0;  // a lone column of width 0 spans the frame
  int32_t alignment = 0;  // 0 left, 1 right, 2 centre
  int32_t kind = 0;  // 0 text cells, otherwise image cells
  int32_t x = 0;  // content x of the left edge
  int32_t left_fade = 0;
  int32_t right_fade = 0;
  float text_offset_x = 0.0f;
  float text_offset_y = 0.0f;
};

// One cell: a text column uses `text` (null, or a terminated copy), an image column `image`.
struct CTableCell {
  char16_t* text = nullptr;
  CImage* image = nullptr;
};

class CTableRow : public gCBaseObject {
 public:
  using CDeleter = void (*)(void* block);

  CTableRow() = default;
  // Releases every cell, then frees every attachment with its deleter.
  ~CTableRow() override;
  CTableRow(const CTableRow&) = delete;
  CTableRow& operator=(const CTableRow&) = delete;

  // Cells, colours and values for `count` columns, new cells empty with the row text colour.
  // kResultOutOfMemory with the row as it was.
  gResult SetCellCount(int32_t count);
  // One more empty cell at the end.
  gResult AppendCell();
  // Frees the cell's text, deletes its image unless pooled; the cell becomes empty.
  void ReleaseCell(int32_t column);
  int32_t GetCellCount() const { return cells.GetCount(); }

  // Hands the block to the row, which frees it with `deleter` when it goes; kResultOutOfMemory
  // (the caller keeps the block) when the list cannot grow.
  gResult Attach(void* block, CDeleter deleter);
  // An object made with `new`, destroyed with `delete`.
  template <class T>
  gResult AttachObject(T* object) {
    return Attach(object, [](void* block) { delete static_cast<T*>(block); });
  }
  int32_t GetAttachmentCount() const { return attachments_.GetCount(); }
  // Null outside the list.
  void* GetAttachment(int32_t index) const;

  int32_t owner_value = 0;
  int32_t selected = 0;
  CArrayT<CTableCell> cells;
  CArrayT<uint32_t> cell_colours;
  CArrayT<int32_t> cell_values;
  uint32_t text_colour = 0xFF000000u;
  // The multi-line table's: the content height, the background and the colour of every text.
  int32_t content_height = 0;
  uint32_t background_colour = 0xFFFFFFFFu;
  uint32_t ml_text_colour = 0xFF000000u;

 private:
  struct CAttachment {
    void* block;
    CDeleter deleter;
  };
  CArrayT<CAttachment> attachments_;
};
