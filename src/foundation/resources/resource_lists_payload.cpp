/*
 * Finds one resource record and bounds what is read from it. A locate call seeks to the record,
 * then goes back over its frame to learn where the payload ends; the reads that follow measure
 * against that end. A locate must succeed first: in a fresh payload the end is 0, so nothing
 * counts as remaining and the reads fail without touching the stream.
 */
#include "foundation/resources/resource_lists_payload.h"

#include <utility>

#include "foundation/error_report.h"
#include "foundation/resources/resource_file.h"
#include "foundation/resources/resource_index.h"

namespace {

// Tag, length and id before the name.
constexpr int64_t kFrameBeforeName = 12;

// The report carries the same code for each failure, while the caller gets the actual one.
gResult Reported(gResult result, const char* message) {
  ReportError(kResultResourceRead, message);
  return result;
}

}  // namespace

gResult CResourcePayload::LocateById(gCResourceObject& object, int32_t id, gCStream* stream, CResourceIndex* index) {
  CResourceSource used;
  const gResult result = LocateResourceById(object, id, stream, index, used);
  if (result != kResultSuccess) return result;
  stream_ = used.stream;
  index_ = used.index;
  // A load by id learns the name only from the record, so the name the seek stored in the object
  // gives the distance back to the frame.
  return FindEnd(object, object.GetName());
}

gResult CResourcePayload::LocateByName(gCResourceObject& object, const gCString& name, gCStream* stream,
                                       CResourceIndex* index) {
  CResourceSource used;
  const gResult result = LocateResourceByName(object, name, stream, index, used);
  if (result != kResultSuccess) return result;
  stream_ = used.stream;
  index_ = used.index;
  return FindEnd(object, name);
}

gResult CResourcePayload::FindEnd(const gCResourceObject& object, const gCString& name) {
  // The position is now just past the name. For a name of 5 units the frame starts 12 + 2 * (5 +
  // 2) = 26 bytes earlier.
  const int64_t payload = stream_->GetPosition();
  // The name's units and its CR LF, as the seek has just read them.
  const int64_t start = payload - kFrameBeforeName - 2 * (static_cast<int64_t>(name.GetLength()) + 2);
  if (payload < 0 || start < 0) return kResultResourceRead;
  gResult result = stream_->Seek(start);
  if (result != kResultSuccess) return result;
  CResourceRecordReader reader(*stream_);
  CResourceRecordHeader header;
  int32_t id = 0;
  gCString found;
  result = reader.ReadHeader(header);
  if (result == kResultSuccess) result = reader.ReadId(id);
  if (result == kResultSuccess) result = reader.ReadName(header, found);
  if (result != kResultSuccess) return result;
  // Only a name that could not be stored in the object makes these differ.
  if (header.tag != object.GetTypeTag() || id != object.GetId() || !found.IsEqual(name) ||
      stream_->GetPosition() != payload)
    return kResultResourceRead;
  end_ = header.End();
  return kResultSuccess;
}

int32_t CResourcePayload::GetVersion() const { return index_ ? index_->GetVersion() : 1; }

int64_t CResourcePayload::GetRemaining() const {
  const int64_t position = stream_ ? stream_->GetPosition() : -1;
  return position >= 0 && position < end_ ? end_ - position : 0;
}

gResult CResourcePayload::ReadInt(int32_t& value) {
  if (GetRemaining() < 4) return kResultReadWrite;
  return stream_->ReadInt(value);
}

gResult CResourcePayload::ReadListHead(int32_t& exclusive, int32_t& count, int32_t least_bytes) {
  gResult result = ReadInt(exclusive);
  if (result != kResultSuccess) return Reported(result, "Error reading exclusivity");
  exclusive = exclusive ? 1 : 0;
  result = ReadInt(count);
  // Dividing what remains avoids the overflow that count times row size could cause: 60 bytes left
  // at 8 a row allow 7 entries, and a count of 8 is refused.
  if (result == kResultSuccess && least_bytes > 0 && (count < 0 || count > GetRemaining() / least_bytes))
    result = kResultResourceRead;
  return result == kResultSuccess ? result : Reported(result, "Error reading number of entries");
}

gResult CResourcePayload::ReadLine(gCString& line) {
  if (GetRemaining() < 2) return kResultReadWrite;
  gCString read;
  const gResult result = stream_->ReadWideLine(read);
  if (result != kResultSuccess) return result;
  // The line reader is not given the record's end, so an overrun shows only afterwards; the
  // caller's line is replaced once this check passes.
  if (stream_->GetPosition() > end_) return kResultResourceRead;
  line = std::move(read);
  return kResultSuccess;
}

gResult CResourcePayload::ReadName(gCString& name) {
  const gResult result = ReadLine(name);
  if (result == kResultSuccess && !name.IsEmpty()) name.Erase(name.GetLength() - 1, 1);
  return result;
}
