/*
 * Stores string-table entries in a stream one after another and reads them back until the stream
 * ends; both directions stop at the first failing call and return its code, leaving the entries
 * handled before it in place.
 */
#include "devtools/string_file.h"

#include "foundation/resources/string_table.h"

namespace devtools {

gResult WriteStringTable(gCStream& stream, const std::vector<CStringEntry>& entries) {
  for (const CStringEntry& entry : entries) {
    gResult result = stream.WriteUInt(entry.id);
    if (result == kResultSuccess) result = stream.WriteInt(0);
    if (result == kResultSuccess) result = stream.WriteWideText(entry.key, 1);
    if (result == kResultSuccess) result = stream.WriteWideText(entry.text, 1);
    if (result != kResultSuccess) return result;
  }
  return kResultSuccess;
}

gResult ReadStringTableRecords(gCStream& stream, std::vector<CStringEntry>& entries) {
  gResult result = stream.Rewind();
  while (result == kResultSuccess && !stream.IsAtEnd()) {
    CStringEntry entry;
    result = ReadStringTableRecord(stream, entry.id, entry.key, entry.text);
    // A record that fails partway is dropped; `line` stays 0, as there is no source line.
    if (result == kResultSuccess) entries.push_back(std::move(entry));
  }
  return result;
}

}  // namespace devtools
