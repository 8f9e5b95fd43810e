/*
 * Lists a resource file's records in memory, so that an id or name yields a record's byte offset
 * without reading the file. Build walks the frames from the start and appends one owned entry per
 * record, except version records, which set the version instead. Lookups scan in file order
 * without comparing type tags, so the first match of any type wins.
 */
#include "foundation/resources/resource_index.h"

#include <cinttypes>
#include <cstdio>

#include "foundation/error_report.h"
#include "foundation/resources/resource_file.h"

namespace {

void ReportDamage(const CResourceRecordReader& reader, int64_t offset) {
  char message[160];
  std::snprintf(message, sizeof(message), "Damaged resource file: %s (record at byte %" PRId64 ")", reader.GetProblem(),
                offset);
  ReportError(kResultResourceRead, message);
}

}  // namespace

gResult CResourceIndex::Build(gCStream* stream) {
  if (!stream || stream->GetLength() < 0) return kResultBadParameter;
  gResult result = stream->Rewind();
  if (result != kResultSuccess) return result;
  CResourceRecordReader reader(*stream);
  for (;;) {
    int64_t position = 0;
    result = stream->GetPosition64(position);
    if (result != kResultSuccess || position >= reader.GetFileLength()) return result;
    CResourceRecordHeader header;
    result = reader.ReadHeader(header);
    if (header.tag == kResourceTagVersion && result == kResultSuccess) {
      result = reader.ReadVersion(version_);
    } else if (result == kResultSuccess) {
      auto* entry = new CResourceIndexEntry;
      if (!entry) return kResultOutOfMemory;
      entry->offset = static_cast<int32_t>(header.offset);
      result = reader.ReadId(entry->id);
      if (result == kResultSuccess) result = reader.ReadName(header, entry->name);
      // An entry the array cannot take is left out; the rest of the file is still indexed.
      if (result != kResultSuccess || entries_.Append(entry) != kResultSuccess) delete entry;
    }
    // Damage is reported, while other stream errors are just returned; either way the entries
    // gathered so far stay usable.
    if (result == kResultResourceRead) ReportDamage(reader, position);
    // Seeks from the header's end, so the unread payload is passed over.
    if (result == kResultSuccess) result = reader.Skip(header);
    if (result != kResultSuccess) return result;
  }
}

int32_t CResourceIndex::FindOffsetById(int32_t id) const {
  for (int32_t i = 0; i < entries_.GetCount(); ++i) {
    if (entries_[i]->id == id) return entries_[i]->offset;
  }
  // On -1 the locators leave the stream where it stands and scan from there.
  return -1;
}

int32_t CResourceIndex::FindOffsetByName(const gCString& name) const {
  for (int32_t i = 0; i < entries_.GetCount(); ++i) {
    if (entries_[i]->name.IsEqual(name)) return entries_[i]->offset;
  }
  return -1;
}

void CResourceIndex::Clear() {
  for (int32_t i = 0; i < entries_.GetCount(); ++i) delete entries_[i];
  entries_.Free();
}
