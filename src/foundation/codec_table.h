#pragma once
// The table of picture codecs the file-type registry is built from. The picture-codec layer
// installs its table before the registry is built; the order of the rows fixes the codecs' type ids.

#include <cstdint>
#include <cstring>

// Identifies a codec to the picture-codec layer; the registry only copies and compares it.
struct gCCodecId {
  uint8_t bytes[16] = {};
  bool operator==(const gCCodecId& other) const { return std::memcmp(bytes, other.bytes, sizeof(bytes)) == 0; }
};

struct CCodecInfo {
  const char16_t* description;  // the format's name, such as u"JPEG"
  const char16_t* pattern;      // star patterns joined by ';', such as u"*.JPG;*.JPEG"
  const char16_t* mime;
  bool decodes;
  bool encodes;
  gCCodecId id;
};

// Installs `count` rows (not copied: the table must outlive the registry); null or 0 installs none.
void SetCodecTable(const CCodecInfo* codecs, int32_t count);
const CCodecInfo* GetCodecTable();
int32_t GetCodecCount();
