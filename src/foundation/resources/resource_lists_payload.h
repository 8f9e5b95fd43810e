#pragma once
// CResourcePayload: the payload of one resource record, found by the loading every resource class
// shares (default file, index hint, seek by type and id or name) and read strictly inside the
// record, so that a damaged count or line never runs on into the next record.

#include <cstdint>

#include "foundation/resources/resource_object.h"
#include "foundation/stream.h"
#include "foundation/wide_string.h"

class CResourceIndex;

class CResourcePayload {
 public:
  // Finds the record of the object's type with that id (or exactly that name) and gives the object
  // the record's id and name, as SeekResourceById and SeekResourceByName do. A null stream means
  // the system resource file with its index. 0; kResultInvalidFile, kResultResourceNotFound or the
  // stream's code from the seek; kResultResourceRead when the record's frame does not hold its
  // payload.
  gResult LocateById(gCResourceObject& object, int32_t id, gCStream* stream, CResourceIndex* index);
  gResult LocateByName(gCResourceObject& object, const gCString& name, gCStream* stream, CResourceIndex* index);

  // The stream the payload lies in and the index the load went by (null when it had none).
  gCStream* GetStream() const { return stream_; }
  CResourceIndex* GetIndex() const { return index_; }
  // The file's format version as the index gives it; 1 without an index.
  int32_t GetVersion() const;
  // Bytes from the stream's position to the end of the payload; 0 past it or on a stream error.
  int64_t GetRemaining() const;

  // kResultReadWrite when the payload ends first, or the stream's code.
  gResult ReadInt(int32_t& value);
  // The head of a list's payload: its exclusive flag (nonzero becomes 1) and the count of the
  // entries that follow, each taking at least `least_bytes` (0: the entries are not read, so any
  // count goes). A failure is reported with code 23, "Error reading exclusivity" or "Error reading
  // number of entries", and answered: kResultReadWrite or the stream's code for a word that cannot
  // be read, kResultResourceRead for a negative count or one that the rest of the payload cannot
  // hold.
  gResult ReadListHead(int32_t& exclusive, int32_t& count, int32_t least_bytes);
  // A line as gCStream::ReadWideLine gives it, with its line-end character; kResultReadWrite when
  // the payload is used up, kResultResourceRead when the line runs past it, or the stream's code.
  gResult ReadLine(gCString& line);
  // The same less its last character, the line end.
  gResult ReadName(gCString& name);

 private:
  // Seeks back to the record's frame just before the stream's position (the seeks leave it after
  // the name) and takes the payload's end from its length.
  gResult FindEnd(const gCResourceObject& object, const gCString& name);

  gCStream* stream_ = nullptr;
  CResourceIndex* index_ = nullptr;
  int64_t end_ = 0;
};

// What the factories of the resource classes answer: the new object once `load` succeeds on it;
// null when it could not be made, or when the load fails (it is deleted then).
template <class T, class Load>
T* KeepIfLoaded(T* object, Load load) {
  if (object && load(*object) != kResultSuccess) {
    delete object;
    return nullptr;
  }
  return object;
}
