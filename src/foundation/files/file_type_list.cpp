/*
 * Collects the file types for a dialog and answers questions about them by row number. The adding
 * methods fill two arrays, one of complete caller entries and one of bare type ids; groups are
 * expanded into ids as they are added. Row queries split the row number at the entry count through
 * EntryAt and ListedAt, then take texts and codes from the entry, the static table or the codec
 * registry. Codec ids are looked up again at each query, so the registry must stay built while the
 * list is in use.
 */
#include "foundation/files/file_type_list.h"

namespace {

// The upper 16 bits choose the codec list and the lower 16 the position in it: 0x20003 needs at
// least four encoders. Static ids have no upper bits and so give false.
bool IsCodecId(int32_t id) { return GetCodecList(id & ~0xFFFF) != nullptr && (id & 0xFFFF) < GetCodecList(id & ~0xFFFF)->GetCount(); }

gCString Canonical(const gCString& name) {
  gCString key(name);
  CanonicalTypeName(key);
  return key;
}

}  // namespace

void gCFTypeList::AppendEntry(const gCFTypeEntry& entry) { entries_.Append(entry); }

void gCFTypeList::AddCustomType(int32_t id, const gCString& name, const gCString& pattern, uint32_t code) {
  gCFTypeEntry entry;
  entry.id = id;
  entry.code = code;
  // A failed text copy drops the whole entry, and the caller is not told.
  if (entry.name.Set(name) != kResultSuccess || entry.pattern.Set(pattern) != kResultSuccess) return;
  entries_.Append(std::move(entry));
}

gResult gCFTypeList::AddGroup(int32_t id) {
  switch (id) {
    case kFileTypeImageGroup: listed_.Append(kFileTypePsd); return kResultSuccess;
    case kFileTypeTextGroup: listed_.Append(kFileTypeText); listed_.Append(kFileTypeHeader); return kResultSuccess;
    case kFileTypeResourceGroup:
      listed_.Append(kFileTypeResource);
      listed_.Append(kFileTypeResourceScript);
      return kResultSuccess;
    case kFileTypeAudioGroup: listed_.Append(kFileTypeWav); return kResultSuccess;
    default: break;
  }
  // Matches only the exact base of a list, so 0x10000 stands for the whole decoder list here
  // although it is also the first decoder's id.
  const CArrayT<gCFTypeEntry>* codecs = GetCodecList(id);
  if (!codecs) return kResultBadParameter;
  // The ids are copied now; codecs registered later do not join the list by themselves.
  for (int32_t i = 0; i < codecs->GetCount(); ++i) listed_.Append((*codecs)[i].id);
  listed_.Append(kFileTypePsd);
  return kResultSuccess;
}

int32_t gCFTypeList::AddTypes(std::initializer_list<int32_t> ids) {
  for (int32_t id : ids) {
    if (id == kFileTypeLastIndex) break;
    // A failing AddGroup has appended nothing, so the id can be listed itself. {7, 11, 22} lists 8
    // and 11.
    if (AddGroup(id) != kResultSuccess) listed_.Append(id);
  }
  return kFileTypeLastIndex;
}

gResult gCFTypeList::SetDefaultType(int32_t id) {
  // Stored without a check that the list has a row for the id.
  default_type_ = id;
  return kResultSuccess;
}

gResult gCFTypeList::SelectTypeByName(const gCString& name) {
  // Both sides are compared in canonical form, so "JPG" finds a type named "JPEG Image": both
  // become "jpeg".
  const gCString key = Canonical(name);
  for (int32_t i = 0; i < listed_.GetCount(); ++i) {
    if (GetFileTypeKey(listed_[i]) == key) return SetDefaultType(listed_[i]);
  }
  for (int32_t i = 0; i < entries_.GetCount(); ++i) {
    if (Canonical(entries_[i].name) == key) return SetDefaultType(entries_[i].id);
  }
  return kResultSuccess;
}

gCString gCFTypeList::GetFileTypeKey(int32_t id) const {
  if (IsCodecId(id)) {
    gCFTypeEntry entry;
    GetFileTypeEntry(id, entry);
    return Canonical(entry.name);
  }
  // Ids in this range belong to the caller, so their names exist only in entries_; the first entry
  // with the id wins.
  if (id >= kFileTypeUnknownFile && id <= 0xFFFF) {
    for (int32_t i = 0; i < entries_.GetCount(); ++i) {
      if (entries_[i].id == id) return Canonical(entries_[i].name);
    }
    return gCString();
  }
  if (id >= 1 && id < kFileTypeUnknownFile) return Canonical(GetStaticFileType(id).name);
  return gCString();
}

// The pointer leads into entries_, so use it before the list is changed.
const gCFTypeEntry* gCFTypeList::EntryAt(int32_t row) const {
  return row >= 0 && row < entries_.GetCount() ? &entries_[row] : nullptr;
}

int32_t gCFTypeList::ListedAt(int32_t row) const {
  // With two entries and three listed ids, row 3 gives index 1 and row 5, the All Files row, gives
  // index 3, which is out of range.
  const int32_t index = row - entries_.GetCount();
  return index >= 0 && index < listed_.GetCount() ? listed_[index] : 0;
}

int32_t gCFTypeList::GetRowType(int32_t row) const {
  if (const gCFTypeEntry* entry = EntryAt(row)) return entry->id;
  const int32_t listed = ListedAt(row);
  // Rows out of range, negative ones included, also answer kFileTypeAllFiles.
  return listed ? listed : kFileTypeAllFiles;
}

int32_t gCFTypeList::FindRow(int32_t id) const {
  // These two ids skip the search, while kFileTypeAllFiles is searched for first and falls back to
  // this row at the end.
  if (id == 0 || id == -1) return GetAllFilesRow();
  for (int32_t i = 0; i < entries_.GetCount(); ++i) {
    if (entries_[i].id == id) return i;
  }
  for (int32_t i = 0; i < listed_.GetCount(); ++i) {
    if (listed_[i] == id) return entries_.GetCount() + i;
  }
  return id == kFileTypeAllFiles ? GetAllFilesRow() : -1;
}

gResult gCFTypeList::GetRowInfo(int32_t row, gCFTypeEntry& entry) const {
  if (const gCFTypeEntry* own = EntryAt(row)) return entry.Set(*own);
  const int32_t listed = ListedAt(row);
  if (listed >= 1 && listed <= kFileTypeUnknownFile) {
    // Row 21 has a table entry that the registry's own lookup does not hand out.
    gCFTypeEntry filled;
    const CStaticFileType& type = GetStaticFileType(listed);
    filled.id = listed;
    filled.code = type.code;
    if (filled.name.SetText(type.name) != kResultSuccess || filled.pattern.SetText(type.pattern) != kResultSuccess)
      return kResultOutOfMemory;
    // The texts are built in `filled` first, so running out of memory leaves the caller's entry
    // unchanged.
    return entry.Set(filled);
  }
  if (IsCodecId(listed)) return GetFileTypeEntry(listed, entry);
  return kResultHandled;
}

uint32_t gCFTypeList::GetRowTypeCode(int32_t row) const {
  // GetRowInfo has no entry for this row, so its code is read from the table directly.
  if (row == GetAllFilesRow()) return GetStaticFileType(kFileTypeAllFiles).code;
  gCFTypeEntry entry;
  return GetRowInfo(row, entry) == kResultSuccess ? entry.code : 0;
}

gCString gCFTypeList::GetRowPattern(int32_t row, int32_t bare) const {
  gCString pattern;
  if (const gCFTypeEntry* own = EntryAt(row)) {
    pattern = own->pattern;
  } else if (const int32_t listed = ListedAt(row); IsCodecId(listed)) {
    gCFTypeEntry entry;
    GetFileTypeEntry(listed, entry);
    pattern = entry.pattern;
  } else if (listed >= 0 && listed <= kFileTypeCount) {
    pattern.SetText(GetStaticFileType(listed).pattern);
  }
  if (!bare) return pattern;
  // The bare form of "*.JPG;*.JPEG" is cut to "*.JPG", lowered to "*.jpg" and stripped to "jpg". A
  // pattern without a dot keeps its whole text.
  const int32_t semicolon = pattern.FindChar(u';');
  if (semicolon >= 0) pattern = pattern.Left(semicolon);
  pattern.MakeLower();
  const int32_t dot = pattern.FindChar(u'.');
  if (dot >= 0) pattern = pattern.Mid(dot + 1, pattern.GetLength());
  return pattern;
}
