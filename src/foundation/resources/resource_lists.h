#pragma once
// CTextList: rows of text, each with an int32 value, loaded from a 'txlt' record of the resource
// file; pop-up menus and other controls are filled from them. How a row is stored depends on the
// file's format version: a line (1), a line and its value (2), or a string id and variant whose
// text comes from the application's string table, the id being the value (3).

#include <cstdint>

#include "foundation/array.h"
#include "foundation/resources/resource_object.h"
#include "foundation/stream.h"
#include "foundation/wide_string.h"

class CResourceIndex;
class CResourcePayload;

class CTextList : public gCResourceObject {
 public:
  static constexpr int32_t kTypeTag = 0x74786C74;  // 'txlt'

  CTextList() : gCResourceObject(kTypeTag) {}
  ~CTextList() override = default;

  // Appends the record's rows, in the layout of the version of the file as the index in use gives
  // it (layout 1 without an index; no rows for a version it does not know). A null stream means the
  // system resource file with its index. 0; kResultInvalidFile, kResultResourceNotFound or the
  // stream's code from the seek; the flag's or count's read error, reported with code 23; 23,
  // reported, for a count that the record cannot hold; a row's read error, or 23 for a row that
  // runs past the record, unreported (the rows before it stay); 5 when a row cannot be added.
  virtual gResult LoadByName(const gCString& name, gCStream* stream, CResourceIndex* index);
  virtual gResult LoadById(int32_t id, gCStream* stream, CResourceIndex* index);

  // A new list loaded by id or by name; null when it cannot be made or loaded.
  static CTextList* NewFromId(int32_t id, gCStream* stream, CResourceIndex* index);
  static CTextList* NewFromName(const gCString& name, gCStream* stream, CResourceIndex* index);

  int32_t GetRowCount() const { return rows_.GetCount(); }
  // The row's text (empty) and value (-1) for a row outside the list.
  gCString GetRowText(int32_t row) const;
  int32_t GetRowValue(int32_t row) const;
  // A row goes in with its value or not at all: 5 when memory runs out.
  gResult AddRow(const gCString& text, int32_t value);
  // 6 for a row outside the list; the rows after it move down.
  gResult RemoveRow(int32_t row);
  gResult RemoveAllRows();

 private:
  gResult Load(CResourcePayload& payload, gResult located);
  gResult ReadRows(CResourcePayload& payload, int32_t count);

  CArrayT<gCString> rows_;
  CArrayT<int32_t> values_;
};

// The text list with that id in the application's text-list pool, else loaded and pooled there;
// null when it cannot be loaded or pooled, or while there is no application to pool it.
CTextList* GetTextListById(int32_t id, gCStream* stream, CResourceIndex* index);
