/*
 * Keeps texts in parallel arrays in which one index means one entry, and fills them from streams
 * of records. Loading rewinds the stream, reads record after record, looks for a matching entry
 * and then skips the record or appends it. Lookups walk the arrays from the front, so the first
 * match decides. The record reader and the variant cutter also serve searches that run straight on
 * a stream. keep_keys_ decides whether keys_ is filled, so it must not change while the table
 * holds entries.
 */
#include "foundation/string_table.h"

#include "foundation/file.h"
#include "foundation/file_system.h"

namespace {

struct CStringRecord {
  uint32_t id = 0;
  gCString key;
  gCString text;
};

// One text line without the line feed the reader returns with it.
gResult ReadLine(gCStream& stream, gCString& line) {
  const gResult result = stream.ReadWideLine(line);
  // The last character is tested because a line may come without a line feed; the length test
  // keeps an empty line from being read at index -1.
  if (result == kResultSuccess && line.GetLength() > 0 && line.GetChar(line.GetLength() - 1) == u'\n')
    line.Erase(line.GetLength() - 1, 1);
  return result;
}

gResult ReadRecord(gCStream& stream, CStringRecord& record) {
  return ReadStringTableRecord(stream, record.id, record.key, record.text);
}

// GetLength gives -1 when nothing is open, so an empty file of length 0 still counts as open.
bool IsOpen(gCStream* stream) { return stream && stream->GetLength() >= 0; }

// Walks the records from the file's start to the first that `matches`; its text's variant.
template <class Matches>
gCString FindInFile(gCStream* stream, int32_t variant, Matches matches) {
  if (!IsOpen(stream) || stream->Rewind() != kResultSuccess) return gCString(kStringTableError);
  CStringRecord record;
  while (!stream->IsAtEnd()) {
    if (ReadRecord(*stream, record) != kResultSuccess) break;
    // The first match ends the search even when its text lacks the variant; later matching records
    // are not tried.
    if (matches(record)) return SelectTextVariant(record.text, variant);
  }
  return gCString(kStringTableError);
}

}  // namespace

gResult ReadStringTableRecord(gCStream& stream, uint32_t& id, gCString& key, gCString& text) {
  int32_t reserved = 0;
  gResult result = stream.ReadUInt(id);
  // The reserved word is read only to reach the key behind it.
  if (result == kResultSuccess) result = stream.ReadInt(reserved);
  if (result == kResultSuccess) result = ReadLine(stream, key);
  if (result == kResultSuccess) result = ReadLine(stream, text);
  return result;
}

// With "a|b|c" and variant 1, one separator is skipped, start becomes 2, the next separator is at
// 3, and Mid(2, 1) gives "b".
gCString SelectTextVariant(const gCString& text, int32_t variant) {
  if (variant < 0) return gCString(kStringTableError);
  int32_t start = 0;
  for (int32_t skipped = 0; skipped < variant; ++skipped) {
    const int32_t separator = text.FindChar(u'|', start);
    if (separator < 0) return gCString(kStringTableError);
    start = separator + 1;
  }
  // "a|" has no variant 1, as start 2 equals the length, while "a||c" gives an empty string for
  // it. An empty text fails even for variant 0.
  if (start >= text.GetLength()) return gCString(kStringTableError);
  const int32_t end = text.FindChar(u'|', start);
  return text.Mid(start, (end < 0 ? text.GetLength() : end) - start);
}

gResult gCStringTable::Clear() {
  ids_.Free();
  texts_.Free();
  keys_.Free();
  return kResultSuccess;
}

int32_t gCStringTable::FindKey(const gCString& key) const {
  if (!keep_keys_) return -1;
  for (int32_t i = 0; i < keys_.GetCount(); ++i) {
    if (keys_[i].IsEqual(key)) return i;
  }
  return -1;
}

int32_t gCStringTable::FindEntry(uint32_t id, const gCString& key) const {
  for (int32_t i = 0; i < ids_.GetCount(); ++i) {
    if (ids_[i] == id || (keep_keys_ && keys_[i].IsEqual(key))) return i;
  }
  return -1;
}

gResult gCStringTable::AppendEntry(uint32_t id, const gCString& key, const gCString& text) {
  // The arrays stay in step: an entry goes into all of them or into none.
  if (ids_.Append(id) != kResultSuccess) return kResultOutOfMemory;
  if (texts_.Append(text) != kResultSuccess) {
    ids_.SetCount(ids_.GetCount() - 1);
    return kResultOutOfMemory;
  }
  if (keep_keys_ && keys_.Append(key) != kResultSuccess) {
    ids_.SetCount(ids_.GetCount() - 1);
    texts_.SetCount(texts_.GetCount() - 1);
    return kResultOutOfMemory;
  }
  return kResultSuccess;
}

void gCStringTable::RemoveEntry(int32_t index) {
  ids_.RemoveAt(index);
  texts_.RemoveAt(index);
  if (keep_keys_) keys_.RemoveAt(index);
}

gResult gCStringTable::Load(gCStream* stream, int32_t replace) {
  if (!IsOpen(stream)) return kResultBadParameter;
  gResult result = stream->Rewind();
  if (result != kResultSuccess) return result;
  CStringRecord record;
  while (!stream->IsAtEnd()) {
    result = ReadRecord(*stream, record);
    if (result != kResultSuccess) return result;
    // Entries added earlier in this load are searched too. Without keys, ids 5, 7, 5 loaded into
    // an empty table end as 7, 5 with the later text when `replace` is set, else as 5, 7 with the
    // earlier one.
    const int32_t existing = FindEntry(record.id, record.key);
    if (existing >= 0 && !replace) continue;
    if (existing >= 0) RemoveEntry(existing);
    result = AppendEntry(record.id, record.key, record.text);
    if (result != kResultSuccess) return result;
  }
  return kResultSuccess;
}

// The table is emptied before the stream is checked, so a failed load does not bring the old texts
// back. The 1 matters for ids or keys repeated within the stream.
gResult gCStringTable::ClearAndLoad(gCStream* stream) {
  Clear();
  return Load(stream, 1);
}

gResult gCStringTable::LoadFile(const gCString& name, int32_t replace) {
  gCFile file;
  const gResult result = OpenRelativeFile(file, name, gCFile::kAccessRead);
  if (result != kResultSuccess) return result;
  return Load(&file, replace);
}

gResult gCStringTable::MergeFile(const gCString& name) {
  gCFile file;
  const gResult result = OpenRelativeFile(file, name, gCFile::kAccessRead);
  if (result != kResultSuccess) return result;
  const gResult loaded = ClearAndLoad(&file);
  const gResult closed = file.Close();
  // The file is closed whatever the load gave, and the load's failure takes precedence over the
  // close's.
  return loaded != kResultSuccess ? loaded : closed;
}

gCString gCStringTable::GetText(uint32_t id, int32_t variant) const {
  for (int32_t i = 0; i < ids_.GetCount(); ++i) {
    if (ids_[i] == id) return SelectTextVariant(texts_[i], variant);
  }
  return gCString(kStringTableError);
}

gCString gCStringTable::GetTextByKey(const gCString& key, int32_t variant) const {
  const int32_t index = FindKey(key);
  return index < 0 ? gCString(kStringTableError) : SelectTextVariant(texts_[index], variant);
}

gCString gCStringTable::GetWholeTextByKey(const gCString& key) const {
  const int32_t index = FindKey(key);
  return index < 0 ? gCString(kStringTableError) : texts_[index];
}

gCString ReadStringFromTableFile(gCStream* stream, uint32_t id, int32_t variant) {
  return FindInFile(stream, variant, [id](const CStringRecord& record) { return record.id == id; });
}

// Compares the key read from each record, so it does not depend on a table's keep_keys_.
gCString ReadStringFromTableFileByKey(gCStream* stream, const gCString& key, int32_t variant) {
  return FindInFile(stream, variant, [&key](const CStringRecord& record) { return record.key.IsEqual(key); });
}
