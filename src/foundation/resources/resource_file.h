#pragma once
// The resource file (".vrf"): a plain sequence of records with no file header, each a type tag, a
// length, an id, a UTF-16 name ended by CR LF and a payload. CResourceRecordReader reads the frames
// and checks each against the file's length, so a damaged file ends the data instead of sending a
// reader past it. The seeks find a record by type and id or name, scanning on from where the
// stream stands and wrapping round once; the locators add the index hint every resource load uses.

#include <cstdint>

#include "foundation/resources/resource_object.h"
#include "foundation/stream.h"
#include "foundation/wide_string.h"

class CResourceIndex;

// A four-character code with its first character in the most significant byte.
constexpr int32_t ResourceTag(const char (&code)[5]) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24 |
                              static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16 |
                              static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8 |
                              static_cast<uint32_t>(static_cast<uint8_t>(code[3])));
}

inline constexpr int32_t kResourceTagVersion = ResourceTag("vers");
inline constexpr int32_t kResourceTagImageList = ResourceTag("imlt");
inline constexpr int32_t kResourceTagImageList8 = ResourceTag("iml8");
inline constexpr int32_t kResourceTagTextList = ResourceTag("txlt");
inline constexpr int32_t kResourceTagText = ResourceTag("text");
inline constexpr int32_t kResourceTagImage = ResourceTag("imag");
inline constexpr int32_t kResourceTagSound = ResourceTag("audi");
inline constexpr int32_t kResourceTagFont = ResourceTag("font");
inline constexpr int32_t kResourceTagGradient = ResourceTag("grad");
inline constexpr int32_t kResourceTagWidget = ResourceTag("wdgt");

// One record's frame: where it lies and how long it is.
struct CResourceRecordHeader {
  int32_t tag = 0;
  // Bytes after the length field: id, name and payload (the version alone for 'vers').
  int32_t length = 0;
  int64_t offset = 0;  // of the tag
  int64_t body = 0;    // just after the length field
  int64_t End() const { return body + length; }
};

// Reads the records of one open resource file. Answers 23 for a frame that does not fit the file
// (GetProblem says how), or the stream's own code when a read or seek fails.
class CResourceRecordReader {
 public:
  // Takes the file's length once; the stream must stay open while the reader is used.
  explicit CResourceRecordReader(gCStream& stream);

  int64_t GetFileLength() const { return file_length_; }
  // The frame at the stream's position, which must be a record boundary; the stream then stands
  // just after the length field.
  gResult ReadHeader(CResourceRecordHeader& header);
  // Read right after ReadHeader: the record's id, then its name (the stream ends up just after the
  // name's CR LF, which must lie inside the record).
  gResult ReadId(int32_t& id) { return stream_.ReadInt(id); }
  gResult ReadName(const CResourceRecordHeader& header, gCString& name);
  // Read right after ReadHeader of a 'vers' record: the file's format version.
  gResult ReadVersion(int32_t& version) { return stream_.ReadInt(version); }
  // Moves to the next record.
  gResult Skip(const CResourceRecordHeader& header);
  // Why the last 23 came, as a sentence.
  const char* GetProblem() const { return problem_; }

 private:
  gResult Damaged(const char* problem);

  gCStream& stream_;
  int64_t file_length_;
  const char* problem_ = "";
};

// Positions the stream just after the name of the first record, in scan order, with that tag and id
// (or exactly that name, letter case counting) and gives the object the record's id and name. A
// null stream means the application's system resource file. 0; kResultInvalidFile when the stream
// has no open file; kResultResourceNotFound when no record matches after one full pass (a damaged
// record ends the data, so records after it are not found); or the stream's read or seek error.
gResult SeekResourceById(gCResourceObject& object, int32_t tag, int32_t id, gCStream* stream);
gResult SeekResourceByName(gCResourceObject& object, int32_t tag, const gCString& name, gCStream* stream);

// Where resource loads read: a stream and the index built over it (null when there is none).
struct CResourceSource {
  gCStream* stream = nullptr;
  CResourceIndex* index = nullptr;
};

// The application's system resource file and font resource file with their indexes, registered by
// the application once they are open and cleared (with {}) before they close.
void SetSystemResourceSource(const CResourceSource& source);
const CResourceSource& GetSystemResourceSource();
void SetFontResourceSource(const CResourceSource& source);
const CResourceSource& GetFontResourceSource();

// What every resource load does before it reads its payload: a null stream, or the default's own
// stream, means the default file with its index (when that index holds any entry); any other
// stream goes with `index` as given. The index's offset for the id (or name) moves the stream
// there, then the seek finds the record of the object's own type. `used` tells where the payload
// is to be read and which index (and so which file version) goes with it.
gResult LocateResourceById(gCResourceObject& object, int32_t id, gCStream* stream, CResourceIndex* index,
                           CResourceSource& used, const CResourceSource& defaults = GetSystemResourceSource());
gResult LocateResourceByName(gCResourceObject& object, const gCString& name, gCStream* stream,
                             CResourceIndex* index, CResourceSource& used,
                             const CResourceSource& defaults = GetSystemResourceSource());
