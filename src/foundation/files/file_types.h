#pragma once
// The file-type registry: types known by integer id. Ids 1 to 23 are a fixed table of the
// framework's own types and the group rows of dialogs; 0x10000 + i, 0x20000 + i and 0x30000 + i
// are the i-th picture codec that decodes, encodes, or does both.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/codec_table.h"
#include "foundation/wide_string.h"

// A four-character type code, first character in the most significant byte.
constexpr uint32_t FourCharCode(const char (&code)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8 | static_cast<uint32_t>(static_cast<uint8_t>(code[3]));
}
inline constexpr uint32_t kTypeCodeUnknown = FourCharCode("????");

enum : int32_t {
  kFileTypeNone = 0,
  kFileTypeAllFiles = 1,
  kFileTypeAllDecoderImages = 3,
  kFileTypeAllEncoderImages = 4,
  kFileTypeAllImages = 5,
  kFileTypeImageGroup = 7,
  kFileTypePsd = 8,
  kFileTypeTextGroup = 10,
  kFileTypeText = 11,
  kFileTypeHeader = 12,
  kFileTypeResourceGroup = 14,
  kFileTypeResource = 15,
  kFileTypeResourceScript = 16,
  kFileTypeAudioGroup = 18,
  kFileTypeWav = 19,
  kFileTypeUnknownFile = 21,
  kFileTypeLastIndex = 22,  // ends an id list
  kFileTypeCount = 23,
  kFileTypeDecoders = 0x10000,
  kFileTypeEncoders = 0x20000,
  kFileTypeBothWays = 0x30000,
};

// One row of the fixed table.
struct CStaticFileType {
  const char16_t* name;
  const char16_t* pattern;  // extensions with their dot, joined by ','
  uint32_t code;
};
// Rows 0 to 23; any other id gives row 0.
const CStaticFileType& GetStaticFileType(int32_t id);

// One type described in full.
struct gCFTypeEntry {
  int32_t id = 0;
  gCString name;
  gCString pattern;
  gCString mime;  // codec rows only
  uint32_t code = 0;
  gCCodecId decoder;
  gCCodecId encoder;

  // Copies every field: 0, or kResultOutOfMemory with the entry unchanged.
  gResult Set(const gCFTypeEntry& other);
};
template <>
struct gIsRelocatable<gCFTypeEntry> : std::true_type {};
inline gResult gCopyElement(gCFTypeEntry& target, const gCFTypeEntry& source) { return target.Set(source); }

// Fills the codec lists from the installed codec table (emptied first). 0, or kResultOutOfMemory
// when memory runs out (the lists keep what was appended).
gResult BuildFileTypeRegistry();
void FreeFileTypeRegistry();
// The codec lists: kFileTypeDecoders, kFileTypeEncoders or kFileTypeBothWays; null for another id.
const CArrayT<gCFTypeEntry>* GetCodecList(int32_t base);

// A static id 1 to 20 from the table (class ids zero, no MIME text) or a codec id's entry; 6 for
// any other id.
gResult GetFileTypeEntry(int32_t id, gCFTypeEntry& entry);
// The matching key of a type or codec name, in place: lower case, cut at "image" and trimmed;
// "photoshop" names give "psd"; "jpg" gives "jpeg".
void CanonicalTypeName(gCString& text);
// The encoder whose canonical name matches, else static row 7 or 8; 6 when none.
gResult FindEncoderEntryByName(const gCString& name, gCFTypeEntry& entry);
// The decoder whose name matches ignoring case (cut at "Image" unless the name holds it);
// kResultBadParameter when none.
gResult FindDecoderEntryByName(const gCString& name, gCFTypeEntry& entry);
// The encoder, else the static row 0 to 20, whose pattern holds the extension; 0 when none.
int32_t FindImageTypeByExtension(const gCString& extension);
// The code of the static row 0 to 20 whose pattern equals the extension ignoring case; '????' when none.
uint32_t TypeCodeForExtension(const gCString& extension);
