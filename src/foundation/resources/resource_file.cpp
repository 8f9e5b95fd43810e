#include "foundation/resources/resource_file.h"

#include <algorithm>

#include "foundation/resources/resource_index.h"
#include "foundation/text_scan.h"

namespace {

// The frame before the body: tag and length.
constexpr int64_t kFrameBytes = 8;
// An id and the CR LF of an empty name.
constexpr int32_t kLeastRecordLength = 8;

CResourceSource gSystemSource;
CResourceSource gFontSource;

}  // namespace

CResourceRecordReader::CResourceRecordReader(gCStream& stream) : stream_(stream), file_length_(stream.GetLength()) {}

gResult CResourceRecordReader::Damaged(const char* problem) {
  problem_ = problem;
  return kResultResourceRead;
}

gResult CResourceRecordReader::ReadHeader(CResourceRecordHeader& header) {
  int64_t offset = 0;
  gResult result = stream_.GetPosition64(offset);
  if (result != kResultSuccess) return result;
  if (file_length_ - offset < kFrameBytes) return Damaged("A record header is cut short by the end of the file.");
  // Index entries keep 32-bit offsets, as the record lengths are.
  if (offset > INT32_MAX) return Damaged("A record lies beyond the 2 GB a resource file can address.");
  int32_t tag = 0;
  int32_t length = 0;
  result = stream_.ReadInt(tag);
  if (result == kResultSuccess) result = stream_.ReadInt(length);
  if (result != kResultSuccess) return result;
  if (length < 0) return Damaged("A record has a negative length.");
  if (length > file_length_ - offset - kFrameBytes) return Damaged("A record runs past the end of the file.");
  if (length < (tag == kResourceTagVersion ? 4 : kLeastRecordLength))
    return Damaged("A record is too short to hold what its type needs.");
  header.tag = tag;
  header.length = length;
  header.offset = offset;
  header.body = offset + kFrameBytes;
  return kResultSuccess;
}

gResult CResourceRecordReader::ReadName(const CResourceRecordHeader& header, gCString& name) {
  int64_t position = 0;
  gResult result = stream_.GetPosition64(position);
  if (result != kResultSuccess) return result;
  CWideCollector units(name);
  bool after_cr = false;
  uint8_t block[512];
  // Only whole units inside the record count; the name ends at the first CR LF.
  while (header.End() - position >= 2) {
    const int64_t count = std::min<int64_t>(sizeof(block), (header.End() - position) & ~int64_t{1});
    result = stream_.ReadData(block, count);
    if (result != kResultSuccess) return result;
    for (int64_t i = 0; i < count; i += 2) {
      const auto unit = static_cast<char16_t>(block[i] | block[i + 1] << 8);
      if (after_cr && unit == u'\n') {
        result = units.Finish();
        if (result != kResultSuccess) return result;
        return stream_.Seek(position + i + 2);
      }
      if (after_cr) units.Add(u'\r');
      after_cr = unit == u'\r';
      if (!after_cr) units.Add(unit);
    }
    position += count;
  }
  return Damaged("A record's name has no line end inside the record.");
}

gResult CResourceRecordReader::Skip(const CResourceRecordHeader& header) { return stream_.Seek(header.End()); }

namespace {

// What a scan looks for among the records of its type.
struct CRecordWanted {
  int32_t tag;
  int32_t id;
  const gCString* name;  // null: by id
};

// Reads the frame, id and name of the record at the stream's position, as the index does, so that
// a scan and the index agree on where a damaged file ends.
gResult ReadRecordStart(CResourceRecordReader& reader, CResourceRecordHeader& header, int32_t& id, gCString& name) {
  gResult result = reader.ReadHeader(header);
  if (result != kResultSuccess || header.tag == kResourceTagVersion) return result;
  result = reader.ReadId(id);
  return result == kResultSuccess ? reader.ReadName(header, name) : result;
}

bool IsWanted(const CRecordWanted& wanted, const CResourceRecordHeader& header, int32_t id, const gCString& name) {
  if (header.tag != wanted.tag) return false;
  return wanted.name ? name.IsEqual(*wanted.name) : id == wanted.id;
}

// The scan behind both seeks: from the stream's position to the end, then from the start of the
// file up to where it began. A damaged record counts as the end of the data.
gResult ScanForRecord(gCResourceObject& object, const CRecordWanted& wanted, gCStream* stream) {
  if (!stream) stream = GetSystemResourceSource().stream;
  if (!stream || stream->GetLength() < 0) return kResultInvalidFile;
  CResourceRecordReader reader(*stream);
  int64_t start = 0;
  gResult result = stream->GetPosition64(start);
  if (result != kResultSuccess) return result;
  bool wrapped = false;
  auto wrap = [&]() -> gResult {
    wrapped = true;
    return stream->Rewind();
  };
  if (start >= reader.GetFileLength()) {
    result = wrap();
    if (result != kResultSuccess) return result;
  }
  for (;;) {
    int64_t position = 0;
    result = stream->GetPosition64(position);
    if (result != kResultSuccess) return result;
    if (wrapped && position >= start) return kResultResourceNotFound;
    CResourceRecordHeader header;
    int32_t id = 0;
    gCString name;
    result = position >= reader.GetFileLength() ? kResultResourceRead : ReadRecordStart(reader, header, id, name);
    if (result == kResultResourceRead) {
      // The end of the file, or of what can be trusted of it.
      if (wrapped) return kResultResourceNotFound;
      result = wrap();
      if (result != kResultSuccess) return result;
      continue;
    }
    if (result != kResultSuccess) return result;
    if (header.tag != kResourceTagVersion && IsWanted(wanted, header, id, name)) {
      object.SetId(id);
      // A name that cannot be stored leaves the object's name as it was; the record is still found.
      object.SetName(wanted.name ? *wanted.name : name);
      return kResultSuccess;
    }
    result = reader.Skip(header);
    if (result != kResultSuccess) return result;
  }
}

// The index's offset for the record, when the stream is not already there.
gResult MoveToIndexHint(gCStream& stream, int32_t offset) {
  if (offset < 0 || stream.GetPosition() == offset) return kResultSuccess;
  return stream.Seek(offset);
}

// Picks the stream and index a load reads from.
CResourceSource ChooseSource(gCStream* stream, CResourceIndex* index, const CResourceSource& defaults) {
  if (stream && stream != defaults.stream) return {stream, index};
  CResourceIndex* default_index = defaults.index && defaults.index->GetCount() > 0 ? defaults.index : nullptr;
  return {defaults.stream, default_index};
}

template <class Find, class Seek>
gResult Locate(gCStream* stream, CResourceIndex* index, CResourceSource& used, const CResourceSource& defaults,
               Find find_offset, Seek seek) {
  used = ChooseSource(stream, index, defaults);
  if (!used.stream) return kResultInvalidFile;
  if (used.index) {
    const gResult result = MoveToIndexHint(*used.stream, find_offset(*used.index));
    if (result != kResultSuccess) return result;
  }
  return seek(used.stream);
}

}  // namespace

gResult SeekResourceById(gCResourceObject& object, int32_t tag, int32_t id, gCStream* stream) {
  return ScanForRecord(object, CRecordWanted{tag, id, nullptr}, stream);
}

gResult SeekResourceByName(gCResourceObject& object, int32_t tag, const gCString& name, gCStream* stream) {
  return ScanForRecord(object, CRecordWanted{tag, 0, &name}, stream);
}

void SetSystemResourceSource(const CResourceSource& source) { gSystemSource = source; }
const CResourceSource& GetSystemResourceSource() { return gSystemSource; }
void SetFontResourceSource(const CResourceSource& source) { gFontSource = source; }
const CResourceSource& GetFontResourceSource() { return gFontSource; }

gResult LocateResourceById(gCResourceObject& object, int32_t id, gCStream* stream, CResourceIndex* index,
                           CResourceSource& used, const CResourceSource& defaults) {
  return Locate(
      stream, index, used, defaults, [id](CResourceIndex& found) { return found.FindOffsetById(id); },
      [&](gCStream* chosen) { return SeekResourceById(object, object.GetTypeTag(), id, chosen); });
}

gResult LocateResourceByName(gCResourceObject& object, const gCString& name, gCStream* stream,
                             CResourceIndex* index, CResourceSource& used, const CResourceSource& defaults) {
  return Locate(
      stream, index, used, defaults, [&name](CResourceIndex& found) { return found.FindOffsetByName(name); },
      [&](gCStream* chosen) { return SeekResourceByName(object, object.GetTypeTag(), name, chosen); });
}
