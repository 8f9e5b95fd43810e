/*
 * Turns a packed manifest into resource file bytes in one forward pass, working out each record's
 * length before its bytes go out so that nothing is patched afterwards. WriteResourceFile narrows
 * lengths to 32 bits without checking them, so ResourceFileProblem has to answer empty first.
 */
#include "devtools/resource_file_writer.h"

#include "foundation/resources/resource_file.h"

namespace devtools {
namespace {

// Bytes after the length field: the id, the name's units with CR LF, the payload.
int64_t RecordLength(const CPackedRecord& record) {
  // A two-unit name with a 10-byte payload gives 4 + 2 * (2 + 2) + 10 = 22.
  return 4 + 2 * (static_cast<int64_t>(record.name.GetLength()) + 2) + static_cast<int64_t>(record.payload.size());
}

}  // namespace

std::string ResourceFileProblem(const CResourceManifest& manifest) {
  // The 12 bytes are the version record's tag, length and value.
  int64_t size = manifest.has_version ? 12 : 0;
  for (const CPackedRecord& record : manifest.records) {
    if (RecordLength(record) > INT32_MAX) return "a record is larger than 2 GB";
    size += 8 + RecordLength(record);
  }
  return size > INT32_MAX ? "the resource file would be larger than 2 GB" : std::string();
}

gResult WriteResourceFile(gCStream& stream, const CResourceManifest& manifest) {
  gResult result = kResultSuccess;
  if (manifest.has_version) {
    result = stream.WriteInt(kResourceTagVersion);
    if (result == kResultSuccess) result = stream.WriteInt(4);
    if (result == kResultSuccess) result = stream.WriteInt(manifest.version);
  }
  for (const CPackedRecord& record : manifest.records) {
    // The first failed write stays in result, which skips the remaining steps and records.
    if (result == kResultSuccess) result = stream.WriteInt(record.tag);
    if (result == kResultSuccess) result = stream.WriteInt(static_cast<int32_t>(RecordLength(record)));
    if (result == kResultSuccess) result = stream.WriteInt(record.id);
    if (result == kResultSuccess) result = stream.WriteWideText(record.name, 1);
    if (result == kResultSuccess)
      result = stream.WriteData(record.payload.data(), static_cast<int64_t>(record.payload.size()));
  }
  return result;
}

}  // namespace devtools
