/*
 * Fills a text list from one resource record and keeps its rows in two parallel arrays, texts and
 * values, which must stay the same length. Both loads locate the record through a payload, then
 * share one loop that reads and adds the rows. The factories delete a list whose load fails; the
 * pooled lookup loads only when no pooled list has the id.
 */
#include "foundation/resources/resource_lists.h"

#include "foundation/resources/resource_lists_app.h"
#include "foundation/resources/resource_lists_payload.h"

namespace {

// The least one row takes in the layout of each file version (a line is at least its line end);
// 0 for a version whose rows cannot be read.
int32_t LeastRowBytes(int32_t version) {
  switch (version) {
    case 1:
      return 2;
    case 2:
      return 2 + 4;
    case 3:
      return 4 + 4;
    default:
      return 0;
  }
}

// Only layout 2 stores a value after its line, so a row of layout 1 keeps -1. In layout 3 an id
// that the string table lacks still makes a row, with the table's error text.
gResult ReadRow(CResourcePayload& payload, int32_t version, gCString& text, int32_t& value) {
  value = -1;
  if (version != 3) {
    const gResult result = payload.ReadName(text);
    return result == kResultSuccess && version == 2 ? payload.ReadInt(value) : result;
  }
  int32_t variant = 0;
  gResult result = payload.ReadInt(value);
  if (result == kResultSuccess) result = payload.ReadInt(variant);
  if (result == kResultSuccess) text = GetAppString(static_cast<uint32_t>(value), variant);
  return result;
}

}  // namespace

gResult CTextList::LoadByName(const gCString& name, gCStream* stream, CResourceIndex* index) {
  CResourcePayload payload;
  return Load(payload, payload.LocateByName(*this, name, stream, index));
}

gResult CTextList::LoadById(int32_t id, gCStream* stream, CResourceIndex* index) {
  CResourcePayload payload;
  return Load(payload, payload.LocateById(*this, id, stream, index));
}

gResult CTextList::Load(CResourcePayload& payload, gResult located) {
  if (located != kResultSuccess) return located;
  const int32_t version = payload.GetVersion();
  int32_t exclusive = 0;
  int32_t count = 0;
  // The row minimum lets the head refuse a damaged count before any row is read: with 60 bytes
  // left, layout 2 allows at most 60 / 6 = 10 rows. For an unknown version it is 0, so the count
  // goes unchecked and the load succeeds without rows.
  const gResult result = payload.ReadListHead(exclusive, count, LeastRowBytes(version));
  if (result != kResultSuccess || LeastRowBytes(version) == 0) return result;
  for (int32_t i = 0; i < count; ++i) {
    gCString text;
    int32_t value = -1;
    gResult row = ReadRow(payload, version, text, value);
    if (row == kResultSuccess) row = AddRow(text, value);
    if (row != kResultSuccess) return row;
  }
  return kResultSuccess;
}

CTextList* CTextList::NewFromId(int32_t id, gCStream* stream, CResourceIndex* index) {
  return KeepIfLoaded(new CTextList, [&](CTextList& list) { return list.LoadById(id, stream, index); });
}

CTextList* CTextList::NewFromName(const gCString& name, gCStream* stream, CResourceIndex* index) {
  return KeepIfLoaded(new CTextList, [&](CTextList& list) { return list.LoadByName(name, stream, index); });
}

gCString CTextList::GetRowText(int32_t row) const {
  return row >= 0 && row < rows_.GetCount() ? rows_[row] : gCString();
}

int32_t CTextList::GetRowValue(int32_t row) const { return row >= 0 && row < values_.GetCount() ? values_[row] : -1; }

gResult CTextList::AddRow(const gCString& text, int32_t value) {
  if (rows_.Append(text) != kResultSuccess) return kResultOutOfMemory;
  if (values_.Append(value) != kResultSuccess) {
    // Taking the text back keeps a row's index the same in both arrays; RemoveRow checks it
    // against the texts alone.
    rows_.RemoveAt(rows_.GetCount() - 1);
    return kResultOutOfMemory;
  }
  return kResultSuccess;
}

gResult CTextList::RemoveRow(int32_t row) {
  if (row < 0 || row >= rows_.GetCount()) return kResultBadParameter;
  rows_.RemoveAt(row);
  values_.RemoveAt(row);
  return kResultSuccess;
}

gResult CTextList::RemoveAllRows() {
  gResult first = kResultSuccess;
  // Going from the last row down, no removal shifts a row still to be visited.
  for (int32_t row = rows_.GetCount() - 1; row >= 0; --row) {
    const gResult result = RemoveRow(row);
    if (first == kResultSuccess) first = result;
  }
  return first;
}

// A pooled list is answered as it stands, without reading the stream. A new one belongs to the
// pool, so callers must not delete it.
CTextList* GetTextListById(int32_t id, gCStream* stream, CResourceIndex* index) {
  return FindOrAddPooled<CTextList>(GetAppResourcePool(kTextListPool), id,
                                    [&] { return CTextList::NewFromId(id, stream, index); });
}
