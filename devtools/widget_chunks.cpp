/*
 * Converts a widget's chunk list between JSON and the binary block of its record. Static tables
 * give each widget class its chunk tags and the kind of value behind each; ChainOf strings a
 * class's table together with those of its bases, and FindChunk searches that chain.
 * EncodeWidgetChunks checks and writes values through AppendValue, while DescribeWidgetChunks
 * reads them back through DescribeValue, so those two must agree on the layout of every kind.
 * Encoding also gathers the names of other records that the chunks refer to. The values carry no
 * type or length of their own, which makes the tables the sole key to the bytes.
 */
#include "devtools/widget_chunks.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "devtools/payload_bytes.h"
#include "foundation/resources/resource_file.h"
#include "foundation/wide_string.h"

namespace devtools {
namespace {

using Json = nlohmann::json;

// The layout of a chunk's value. A new kind needs a case in both AppendValue and DescribeValue, or
// it can be written but not listed, or the reverse.
enum class CValue { kInt, kFlag, kFloat, kColour, kString, kHierarchy, kTextId, kEffect, kPoints };

struct CEffectField;

// A tag and the layout of its value. Effect fields borrow this type too: AppendEffect and
// DescribeValue build a temporary one for each field, with the field's name in place of a tag.
struct CChunkType {
  const char* tag;
  CValue value;
  // An effect block's fields, in the order the reader takes them.
  const CEffectField* fields = nullptr;
  size_t field_count = 0;
};

// One field of an effect block; whole numbers are held to [low, high].
struct CEffectField {
  const char* name;
  CValue value;
  // The limits are tested for kInt fields alone. The defaults span all 32-bit values, so a field
  // without limits of its own gets no narrower check.
  int64_t low = INT32_MIN;
  int64_t high = INT32_MAX;
};

// These are the highest indexes, not counts: slots run from 0 to 3 and layers from 0 to 2.
constexpr int64_t kSlots = 3;     // four slots a layer
constexpr int64_t kLayers = 2;    // behind, front, over
// The order of entries is the order of the bytes in the block, so moving one changes the format.
// Both 'shad' and 'glow' use this list.
const CEffectField kShadowFields[] = {
    {"slot", CValue::kInt, 0, kSlots}, {"colour", CValue::kColour}, {"radius", CValue::kFloat},
    {"x", CValue::kInt},               {"y", CValue::kInt},         {"opacity", CValue::kInt},
    {"clip", CValue::kInt},            {"layer", CValue::kInt, 0, kLayers},
};
// The shadow's fields without "clip"; every field after that point therefore sits one word
// earlier.
const CEffectField kCutoutFields[] = {
    {"slot", CValue::kInt, 0, kSlots}, {"colour", CValue::kColour}, {"radius", CValue::kFloat},
    {"x", CValue::kInt},               {"y", CValue::kInt},         {"opacity", CValue::kInt},
    {"layer", CValue::kInt, 0, kLayers},
};
// Four colours come first and their four on/off flags after them, each group in the order top,
// left, right, bottom.
const CEffectField kBorderFields[] = {
    {"slot", CValue::kInt, 0, kSlots}, {"top", CValue::kColour},       {"left", CValue::kColour},
    {"right", CValue::kColour},        {"bottom", CValue::kColour},    {"top_active", CValue::kFlag},
    {"left_active", CValue::kFlag},    {"right_active", CValue::kFlag}, {"bottom_active", CValue::kFlag},
    {"style", CValue::kInt},           {"width", CValue::kFloat},      {"opacity", CValue::kInt},
    {"layer", CValue::kInt, 0, kLayers},
};
// The points have a variable length and stand in the middle, so the opacity and layer after them
// have no fixed offset and can only be reached by reading in order.
const CEffectField kGradientFields[] = {
    {"slot", CValue::kInt, 0, kSlots}, {"angle", CValue::kFloat},  {"blend", CValue::kInt, 0, 6},
    {"type", CValue::kInt, 0, 2},      {"cx", CValue::kFloat},     {"cy", CValue::kFloat},
    {"points", CValue::kPoints},       {"opacity", CValue::kInt},  {"layer", CValue::kInt, 0, kLayers},
};

// The base widget's chunks.
const CChunkType kWidgetChunks[] = {
    {"actv", CValue::kFlag}, {"focs", CValue::kFlag},  {"vsbl", CValue::kFlag},  {"sipr", CValue::kFlag},
    {"prop", CValue::kFlag}, {"oblt", CValue::kFlag},  {"opac", CValue::kInt},   {"opct", CValue::kInt},
    {"kydn", CValue::kFlag}, {"kyup", CValue::kFlag},  {"timr", CValue::kFlag},  {"hrtb", CValue::kFlag},
    {"msmv", CValue::kFlag}, {"lbdn", CValue::kFlag},  {"lbup", CValue::kFlag},  {"mbdn", CValue::kFlag},
    {"mbup", CValue::kFlag}, {"rbdn", CValue::kFlag},  {"rbup", CValue::kFlag},  {"mswh", CValue::kFlag},
    {"xpos", CValue::kFloat}, {"ypos", CValue::kFloat}, {"xsiz", CValue::kFloat}, {"ysiz", CValue::kFloat},
    {"xpsr", CValue::kFlag}, {"ypsr", CValue::kFlag},  {"xpsd", CValue::kFlag},  {"ypsd", CValue::kFlag},
    {"xszr", CValue::kInt},  {"yszr", CValue::kInt},   {"xcnt", CValue::kFlag},  {"ycnt", CValue::kFlag},
    {"xgrd", CValue::kFlag}, {"ygrd", CValue::kFlag},  {"usrd", CValue::kString}, {"hier", CValue::kHierarchy},
    // Carried by older records; the reader skips their values.
    {"autt", CValue::kInt},  {"ttrt", CValue::kInt},   {"tfpt", CValue::kInt},   {"ttrg", CValue::kInt},
};
template <size_t N>
constexpr CChunkType Effect(const char* tag, const CEffectField (&fields)[N]) {
  // The array's length is deduced from its type, so the count follows the table when a field is
  // added. The result keeps a pointer to the table, which must outlive it.
  return {tag, CValue::kEffect, fields, N};
}

// The colour widget's chunks, with the effect blocks every drawn widget class takes.
const CChunkType kColourChunks[] = {
    {"colr", CValue::kColour},         Effect("shad", kShadowFields), Effect("glow", kShadowFields),
    Effect("ctot", kCutoutFields),     Effect("brde", kBorderFields), Effect("grdf", kGradientFields),
};
// The backdrop's chain leaves out the colour widget, so it lists its own 'colr' and takes no
// effect blocks. Its gradient is named by a string in 'grad' instead of being spelled out in a
// 'grdf' block.
const CChunkType kBackdropChunks[] = {
    {"colr", CValue::kColour}, {"curs", CValue::kString}, {"dcur", CValue::kString}, {"fscr", CValue::kFlag},
    {"grac", CValue::kFlag},   {"grad", CValue::kString}, {"gran", CValue::kFloat},  {"grcx", CValue::kFloat},
    {"grcy", CValue::kFloat},  {"grop", CValue::kInt},    {"imag", CValue::kString}, {"whsb", CValue::kFlag},
};
// The picture widgets' own chunks (image and mask widgets alike).
const CChunkType kPictureChunks[] = {
    {"imag", CValue::kString}, {"imls", CValue::kString}, {"imlx", CValue::kInt},
    {"imsh", CValue::kFlag},   {"stim", CValue::kFlag},   {"imcm", CValue::kInt},
};
const CChunkType kRoundedRectChunks[] = {
    {"rrad", CValue::kFloat}, {"rbwd", CValue::kFloat}, {"rtbh", CValue::kFloat}, {"rbcl", CValue::kColour},
    {"rctl", CValue::kFlag},  {"rctr", CValue::kFlag},  {"rcbl", CValue::kFlag},  {"rcbr", CValue::kFlag},
};
const CChunkType kShadeChunks[] = {
    {"swrd", CValue::kFloat}, {"swst", CValue::kFlag}, {"swsb", CValue::kFlag},
    {"swsl", CValue::kFlag},  {"swsr", CValue::kFlag},
};
const CChunkType kFrameChunks[] = {{"frcl", CValue::kColour}};
// The text widget's chunks; the text-image widget takes the same but 'txwr'.
const CChunkType kTextChunks[] = {
    {"fbld", CValue::kFlag},   {"fita", CValue::kFlag},   {"fudl", CValue::kFlag},  {"fjst", CValue::kString},
    {"font", CValue::kString}, {"fpsz", CValue::kFloat},  {"fsiz", CValue::kFloat}, {"text", CValue::kString},
    {"tex+", CValue::kTextId}, {"txls", CValue::kString}, {"txlx", CValue::kInt},   {"txsz", CValue::kFlag},
    {"txwr", CValue::kFlag},
};
const CChunkType kTextEditChunks[] = {{"txcl", CValue::kColour}};

// A view of one static table, or of its first entries; it owns nothing.
struct CClassChunks {
  const CChunkType* chunks;
  size_t count;
};

template <size_t N>
constexpr CClassChunks Level(const CChunkType (&chunks)[N]) {
  return {chunks, N};
}

// A class's own chunks, then its bases' in order.
std::vector<CClassChunks> ChainOf(int32_t tag) {
  // An unknown tag gets an empty chain. IsWidgetRecordType relies on this, so a class added here
  // also becomes valid as a child type in 'hier'.
  const CClassChunks widget = Level(kWidgetChunks);
  const CClassChunks colour = Level(kColourChunks);
  const CClassChunks picture = Level(kPictureChunks);
  const CClassChunks text = Level(kTextChunks);
  // This cuts 13 entries to 12 by position alone. A chunk added after 'txwr' would be the one left
  // out, so new text chunks belong before it.
  const CClassChunks text_image{kTextChunks, std::size(kTextChunks) - 1};  // all but 'txwr', the last
  if (tag == ResourceTag("wdgt")) return {widget};
  if (tag == ResourceTag("cowg")) return {colour, widget};
  if (tag == ResourceTag("bkdp")) return {Level(kBackdropChunks), widget};
  if (tag == ResourceTag("imwg") || tag == ResourceTag("mkwg")) return {picture, colour, widget};
  if (tag == ResourceTag("rrwg")) return {Level(kRoundedRectChunks), colour, widget};
  if (tag == ResourceTag("shwg")) return {Level(kShadeChunks), colour, widget};
  if (tag == ResourceTag("fmwg")) return {Level(kFrameChunks), colour, widget};
  if (tag == ResourceTag("txwg")) return {text, picture, colour, widget};
  if (tag == ResourceTag("tewg")) return {Level(kTextEditChunks), text_image, picture, colour, widget};
  return {};
}

// Searches the class's own chunks before those of its bases, so the nearest table wins. The result
// points into a static table and stays valid after the temporary chain is gone; null means the
// class has no such chunk.
const CChunkType* FindChunk(int32_t tag, const std::string& name) {
  for (const CClassChunks& level : ChainOf(tag)) {
    for (size_t i = 0; i < level.count; ++i) {
      if (name == level.chunks[i].tag) return &level.chunks[i];
    }
  }
  return nullptr;
}

// Packs four characters with the first in the highest byte: "wdgt" gives 0x77646774. The text must
// hold at least four characters, which the callers check first. The casts to uint8_t keep a
// character above 127 from spreading its sign bit over the others.
int32_t TagOf(const std::string& four) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(four[0])) << 24 |
                              static_cast<uint32_t>(static_cast<uint8_t>(four[1])) << 16 |
                              static_cast<uint32_t>(static_cast<uint8_t>(four[2])) << 8 |
                              static_cast<uint32_t>(static_cast<uint8_t>(four[3])));
}

// Takes a whole number from 0 to 0xFFFFFFFF, or text of exactly "0x" and eight hex digits. A short
// form such as "0xFFF" is refused, as it would leave the alpha byte in doubt. On failure the
// output may already hold part of the digits.
bool GetColour(const Json& value, uint32_t& out) {
  if (value.is_number_unsigned() && value.get<uint64_t>() <= UINT32_MAX) {
    out = static_cast<uint32_t>(value.get<uint64_t>());
    return true;
  }
  if (!value.is_string()) return false;
  const std::string text = value.get<std::string>();
  if (text.size() != 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
  out = 0;
  for (size_t i = 2; i < text.size(); ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return false;
    out = out << 4 | static_cast<uint32_t>(digit);
  }
  return true;
}

// A chunk string: the text, one unit the reader drops, and the terminator.
bool AppendChunkString(Bytes& payload, const Json& value, std::string& error) {
  // The type is tested first because get would throw on a value that is not a string.
  if (!value.is_string() || !IsValidUtf8(value.get<std::string>())) {
    error = "must be a UTF-8 string";
    return false;
  }
  const gCString text = ToWide(value.get<std::string>());
  for (int32_t i = 0; i < text.GetLength(); ++i) {
    // A zero unit would end the string early for a reader, and the rest would then be taken for
    // the next value.
    if (text.GetText()[i] == 0) {
      error = "must not hold a zero character";
      return false;
    }
    const uint16_t unit = text.GetText()[i];
    payload.push_back(static_cast<uint8_t>(unit));
    payload.push_back(static_cast<uint8_t>(unit >> 8));
  }
  // These bytes are two 16-bit units, a line feed and the zero terminator. "Hi" becomes 48 00 69
  // 00 0A 00 00 00, and an empty text still takes four bytes.
  const uint8_t end[] = {'\n', 0, 0, 0};
  payload.insert(payload.end(), std::begin(end), std::end(end));
  return true;
}

// Declared ahead because the functions call one another: AppendValue hands blocks and points on,
// and AppendEffect comes back to AppendValue for each field.
bool AppendEffect(const CChunkType& type, const Json& value, Bytes& payload, std::string& error);
bool AppendPoints(const Json& value, Bytes& payload, std::string& error);

// Checks one JSON value and appends its bytes. The error is the end of a sentence, such as "must
// be a colour", which the caller puts a chunk or field name in front of. A failure can leave part
// of the value in the payload, so the caller has to discard it.
bool AppendValue(const CChunkType& type, const Json& value, Bytes& payload, std::string& error) {
  switch (type.value) {
    case CValue::kTextId: {
      // A string id of the string tables (ids pass 2^31) and the variant of its text.
      const bool pair = value.is_array() && value.size() == 2 && value[0].is_number_unsigned() &&
                        value[0].get<uint64_t>() <= UINT32_MAX && value[1].is_number_integer() &&
                        value[1].get<int64_t>() >= 0 && value[1].get<int64_t>() <= INT32_MAX;
      if (!pair) {
        error = "is [string id, variant]";
        return false;
      }
      AppendInt32(payload, static_cast<uint32_t>(value[0].get<uint64_t>()));
      AppendInt32(payload, static_cast<uint32_t>(value[1].get<int64_t>()));
      return true;
    }
    case CValue::kEffect:
      return AppendEffect(type, value, payload, error);
    case CValue::kPoints:
      return AppendPoints(value, payload, error);
    case CValue::kFlag:
      // Both true and 1 are accepted and write the same word, 1.
      if (!(value.is_boolean() || (value.is_number_integer() && (value.get<int64_t>() == 0 || value.get<int64_t>() == 1)))) {
        error = "is a flag: 0 or 1";
        return false;
      }
      AppendInt32(payload, value.is_boolean() ? (value.get<bool>() ? 1u : 0u) : static_cast<uint32_t>(value.get<int64_t>()));
      return true;
    case CValue::kInt:
      // A JSON number written as 2.0 counts as a float and is refused here, although its value is
      // whole.
      if (!value.is_number_integer() || value.get<int64_t>() < INT32_MIN || value.get<int64_t>() > INT32_MAX) {
        error = "must be a whole number that fits 32 bits";
        return false;
      }
      AppendInt32(payload, static_cast<uint32_t>(static_cast<int32_t>(value.get<int64_t>())));
      return true;
    case CValue::kFloat:
      // Beyond the float range a value would be stored as an infinity, which no manifest writes.
      if (!value.is_number() || !std::isfinite(value.get<float>())) {
        error = "must be a number within the float range";
        return false;
      }
      // The float's bit pattern is stored as a word, so 1.0 is written as 0x3F800000. Whole JSON
      // numbers are accepted and converted.
      AppendInt32(payload, std::bit_cast<uint32_t>(value.get<float>()));
      return true;
    case CValue::kColour: {
      uint32_t colour = 0;
      if (!GetColour(value, colour)) {
        error = "must be a colour, a number or \"0xAARRGGBB\"";
        return false;
      }
      AppendInt32(payload, colour);
      return true;
    }
    case CValue::kString:
      return AppendChunkString(payload, value, error);
    case CValue::kHierarchy: {
      if (!value.is_array()) {
        error = "lists children as [name, type] pairs";
        return false;
      }
      // The count goes first, then for each child its name as a chunk string and its type as a
      // tag, in list order.
      AppendInt32(payload, static_cast<uint32_t>(value.size()));
      for (const Json& child : value) {
        if (!child.is_array() || child.size() != 2 || !child[1].is_string() || child[1].get<std::string>().size() != 4) {
          error = "lists children as [name, type] pairs";
          return false;
        }
        const int32_t child_tag = TagOf(child[1].get<std::string>());
        // The length test above must come first, since TagOf reads four characters without looking
        // at the size.
        if (!IsWidgetRecordType(child_tag)) {
          error = "names a child type '" + child[1].get<std::string>() + "' that no record builds";
          return false;
        }
        if (!child[0].is_string() || child[0].get<std::string>().empty()) {
          error = "needs a name for every child";
          return false;
        }
        if (!AppendChunkString(payload, child[0], error)) return false;
        AppendInt32(payload, static_cast<uint32_t>(child_tag));
      }
      return true;
    }
  }
  // Every case returns, so this is reached only with a value outside the enumeration.
  return false;
}

// An effect block: an object giving every field by name, written in the reader's order.
bool AppendEffect(const CChunkType& type, const Json& value, Bytes& payload, std::string& error) {
  if (!value.is_object()) {
    error = "is an effect block: an object of its fields";
    return false;
  }
  // Unknown names are looked for before missing ones, so a misspelt "color" is reported under that
  // name and not as a missing "colour".
  for (const auto& [name, field_value] : value.items()) {
    bool known = false;
    for (size_t i = 0; i < type.field_count; ++i) known = known || name == type.fields[i].name;
    if (!known) {
      error = "has no field \"" + name + "\"";
      return false;
    }
  }
  for (size_t i = 0; i < type.field_count; ++i) {
    const CEffectField& field = type.fields[i];
    const std::string name = field.name;
    // No field has a default. The block holds bare values without names, so leaving one out would
    // shift all that follow.
    if (!value.contains(name)) {
      error = "needs the field \"" + name + "\"";
      return false;
    }
    const Json& field_value = value[name];
    // A value that is not an integer passes this test and is refused by AppendValue below, with a
    // message about its type.
    if (field.value == CValue::kInt && field_value.is_number_integer() &&
        (field_value.get<int64_t>() < field.low || field_value.get<int64_t>() > field.high)) {
      error = "field \"" + name + "\" must lie in " + std::to_string(field.low) + " to " + std::to_string(field.high);
      return false;
    }
    std::string problem;
    if (!AppendValue(CChunkType{field.name, field.value}, field_value, payload, problem)) {
      // The caller adds its own part in front, giving for example: chunk 2 'shad' field "radius"
      // must be a number within the float range.
      error = "field \"" + name + "\" " + problem;
      return false;
    }
  }
  return true;
}

// A gradient fill's points: the count, then each colour and position (0 to 1).
bool AppendPoints(const Json& value, Bytes& payload, std::string& error) {
  if (!value.is_array()) {
    error = "lists [colour, position] pairs";
    return false;
  }
  // An empty list is accepted and writes just a count of 0.
  AppendInt32(payload, static_cast<uint32_t>(value.size()));
  for (size_t i = 0; i < value.size(); ++i) {
    const Json& point = value[i];
    uint32_t colour = 0;
    if (!point.is_array() || point.size() != 2 || !GetColour(point[0], colour) || !point[1].is_number()) {
      error = "point " + std::to_string(i) + ": a point is [colour, position]";
      return false;
    }
    const float position = point[1].get<float>();
    // The test is a negated range so that NaN, which fails every comparison, is refused as well.
    if (!(position >= 0.0f && position <= 1.0f)) {
      error = "point " + std::to_string(i) + ": the position must lie in 0 to 1";
      return false;
    }
    AppendInt32(payload, colour);
    AppendInt32(payload, std::bit_cast<uint32_t>(position));
  }
  return true;
}

// Reads little-endian words and chunk strings out of a payload, refusing to run past its end.
class CReader {
 public:
  // The start must not lie past the end: the methods subtract at_ from end_ without a sign, and
  // the difference would wrap. The end is cut to the size of the bytes, which are held by
  // reference and must outlive the reader.
  explicit CReader(const Bytes& bytes, size_t from = 0, size_t to = SIZE_MAX)
      : bytes_(bytes), at_(from), end_(std::min(to, bytes.size())) {}
  // A failed read leaves the position where it was.
  bool Word(uint32_t& value) {
    if (end_ - at_ < 4) return false;
    value = static_cast<uint32_t>(bytes_[at_]) | static_cast<uint32_t>(bytes_[at_ + 1]) << 8 |
            static_cast<uint32_t>(bytes_[at_ + 2]) << 16 | static_cast<uint32_t>(bytes_[at_ + 3]) << 24;
    at_ += 4;
    return true;
  }
  // The counterpart of AppendChunkString. It reads units up to the zero terminator, and reports
  // false if the bytes run out before one is found.
  bool String(std::string& out) {
    gCString text;
    for (;;) {
      if (end_ - at_ < 2) return false;
      const char16_t unit = static_cast<char16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
      at_ += 2;
      if (unit == 0) break;
      text.AppendChar(unit);
    }
    // Drops the extra unit written before the terminator, whatever it is. A bare terminator gives
    // an empty text with nothing to drop.
    if (text.GetLength() > 0) text.Erase(text.GetLength() - 1, 1);
    out = ToUtf8(text);
    return true;
  }
  bool AtEnd() const { return at_ >= end_; }

 private:
  const Bytes& bytes_;
  size_t at_;
  size_t end_;
};

// Undoes TagOf, highest byte first. Words are little-endian, so the bytes 76 74 63 61 in a payload
// read as "actv".
std::string TagName(uint32_t tag) {
  std::string name;
  for (int shift = 24; shift >= 0; shift -= 8) name += static_cast<char>((tag >> shift) & 0xFF);
  return name;
}

std::string ColourText(uint32_t colour) {
  // Room for "0x", eight digits and the terminator: 11 characters.
  char text[11];
  std::snprintf(text, sizeof text, "0x%08X", colour);
  return text;
}

std::string FloatText(uint32_t bits) {
  char text[32];
  // Nine significant digits are enough to get the same float back, at the price of texts such as
  // 0.100000001 for 0.1.
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(std::bit_cast<float>(bits)));
  std::string out = text;
  // A plain "12" becomes "12.0", so it still reads as a float. The 'n' in the set keeps the suffix
  // off "inf" and "nan".
  if (out.find_first_of(".eEn") == std::string::npos) out += ".0";
  return out;
}

// Reads one value and appends its JSON text, taking words in the order in which AppendValue writes
// them. It returns false when the data runs out; the text may then end in the middle of a value.
bool DescribeValue(const CChunkType& type, CReader& reader, std::string& out) {
  uint32_t word = 0;
  std::string text;
  switch (type.value) {
    case CValue::kTextId: {
      uint32_t variant = 0;
      if (!reader.Word(word) || !reader.Word(variant)) return false;
      out += "[" + std::to_string(word) + ", " + std::to_string(static_cast<int32_t>(variant)) + "]";
      return true;
    }
    case CValue::kEffect:
      out += "{";
      for (size_t i = 0; i < type.field_count; ++i) {
        out += std::string(i ? ", \"" : "\"") + type.fields[i].name + "\": ";
        // Each field goes through this function again, in table order, and moves the shared reader
        // on to the next one.
        if (!DescribeValue(CChunkType{type.fields[i].name, type.fields[i].value}, reader, out)) return false;
      }
      out += "}";
      return true;
    case CValue::kPoints: {
      if (!reader.Word(word)) return false;
      out += "[";
      // The count comes from the data. If it is too large, the loop stops at the first read that
      // finds no more bytes.
      for (uint32_t i = 0; i < word; ++i) {
        uint32_t colour = 0, position = 0;
        if (!reader.Word(colour) || !reader.Word(position)) return false;
        out += (i ? ", [\"" : "[\"") + ColourText(colour) + "\", " + FloatText(position) + "]";
      }
      out += "]";
      return true;
    }
    case CValue::kFlag:
    case CValue::kInt:
      if (!reader.Word(word)) return false;
      // Words are shown as signed, so 0xFFFFFFFF prints as -1. Flags print as numbers, not as true
      // or false.
      out += std::to_string(static_cast<int32_t>(word));
      return true;
    case CValue::kFloat:
      if (!reader.Word(word)) return false;
      out += FloatText(word);
      return true;
    case CValue::kColour:
      if (!reader.Word(word)) return false;
      out += "\"" + ColourText(word) + "\"";
      return true;
    case CValue::kString:
      if (!reader.String(text)) return false;
      // Dumping through JSON adds the quotes and escapes what needs it, such as a quote inside the
      // text.
      out += Json(text).dump();
      return true;
    case CValue::kHierarchy: {
      if (!reader.Word(word)) return false;
      out += "[";
      for (uint32_t i = 0; i < word; ++i) {
        uint32_t child = 0;
        if (!reader.String(text) || !reader.Word(child)) return false;
        out += (i ? ", [" : "[") + Json(text).dump() + ", \"" + TagName(child) + "\"]";
      }
      out += "]";
      return true;
    }
  }
  return false;
}

}  // namespace

// Lists a record's chunks as a JSON array of [tag, value] pairs. The text receives the listing on
// success and the reason on failure, replacing what it held.
bool DescribeWidgetChunks(int32_t tag, const Bytes& payload, std::string& text) {
  CReader head(payload);
  uint32_t size = 0;
  // The first read succeeds only with four bytes or more, so the subtraction cannot wrap. A
  // payload of 20 bytes allows a size of up to 16; bytes beyond the stated size are not read.
  if (!head.Word(size) || size > payload.size() - 4) {
    text = "the data block's size does not fit the record";
    return false;
  }
  CReader reader(payload, 4, 4 + static_cast<size_t>(size));
  std::string out = "[";
  for (int32_t i = 0; !reader.AtEnd(); ++i) {
    uint32_t chunk = 0;
    if (!reader.Word(chunk)) {
      text = "chunk " + std::to_string(i) + " is cut short";
      return false;
    }
    // An unknown tag ends the listing. Without its layout there is no telling where the next chunk
    // starts.
    const CChunkType* type = FindChunk(tag, TagName(chunk));
    if (!type) {
      text = "chunk " + std::to_string(i) + " '" + TagName(chunk) + "' is no chunk of this class";
      return false;
    }
    out += (i ? ", [\"" : "[\"") + TagName(chunk) + "\", ";
    if (!DescribeValue(*type, reader, out)) {
      text = "chunk " + std::to_string(i) + " '" + TagName(chunk) + "' is cut short";
      return false;
    }
    out += "]";
  }
  text = out + "]";
  return true;
}

bool DescribeGradientPoints(const Bytes& payload, std::string& text) {
  CReader reader(payload);
  // The tag given here is not used; only the kind matters. The listing is appended to the caller's
  // text, while a failure replaces that text.
  if (!DescribeValue(CChunkType{"grad", CValue::kPoints}, reader, text)) {
    text = "the points are cut short";
    return false;
  }
  return true;
}

// A type is known exactly when ChainOf has tables for it, so there is no second list to keep in
// step.
bool IsWidgetRecordType(int32_t tag) { return !ChainOf(tag).empty(); }

// "index|real|value" or "index|int|value" with an index of 0 to 7.
bool CheckUserData(const Json& value, std::string& problem) {
  // A value that is not a string becomes an empty text, which then fails for want of a bar.
  const std::string text = value.is_string() ? value.get<std::string>() : std::string();
  const size_t bar = text.find('|');
  // In "3|real|0.5" the bars stand at 1 and 6, so the type is the 4 characters from position 2.
  // Without a first bar there is no second search, as npos + 1 would wrap to 0. The value after
  // the second bar is not checked.
  const size_t second = bar == std::string::npos ? bar : text.find('|', bar + 1);
  if (second == std::string::npos) {
    problem = "must be \"index|type|value\"";
    return false;
  }
  const std::string index = text.substr(0, bar);
  const std::string type = text.substr(bar + 1, second - bar - 1);
  if (index.size() != 1 || index[0] < '0' || index[0] > '7') {
    problem = "needs a slot index of 0 to 7";
    return false;
  }
  if (type != "real" && type != "int") {
    problem = "has the type \"real\" or \"int\"";
    return false;
  }
  return true;
}

namespace {

// These are the classes whose chain holds the picture chunks; a class that gains them in ChainOf
// belongs here too.
bool IsPictureClass(int32_t tag) {
  return tag == ResourceTag("imwg") || tag == ResourceTag("mkwg") || tag == ResourceTag("txwg") ||
         tag == ResourceTag("tewg");
}

// Mask widgets, and the text widget built on them, take 8-bit lists.
bool TakesGreyPictures(int32_t tag) { return tag == ResourceTag("mkwg") || tag == ResourceTag("txwg"); }

// What the layout does to the frame's size, axis by axis, as the chunks leave it.
struct CSizeState {
  // Index 0 is the width and index 1 the height in each of these arrays.
  float size[2] = {0.0f, 0.0f};
  bool relative[2] = {false, false};
  bool parent_minus[2] = {false, false};
  bool sized_to_image = false;

  // Called for each chunk in list order, so a later chunk overrides an earlier one. The value must
  // have passed AppendValue first, since get throws on a wrong type.
  void Take(const std::string& name, const Json& value) {
    const int axis = name[0] == 'x' ? 0 : 1;
    if (name == "xsiz" || name == "ysiz") size[axis] = value.get<float>();
    if (name == "stim") sized_to_image = value.is_boolean() ? value.get<bool>() : value.get<int64_t>() == 1;
    if (name != "xszr" && name != "yszr") return;
    // Modes 0 and 1 set only the relative flag and mode 2 only the other one; any other number
    // clears both.
    switch (value.get<int64_t>()) {
      case 0: relative[axis] = false; break;
      case 1: relative[axis] = true; break;
      case 2: parent_minus[axis] = true; break;
      default: relative[axis] = parent_minus[axis] = false; break;
    }
  }
  // The frame's size in pixels when neither axis follows the parent, else -1.
  float Absolute(int axis) const { return relative[axis] || parent_minus[axis] ? -1.0f : size[axis]; }
};

}  // namespace

// Checks and encodes the chunks in list order, then settles what depends on the whole list: the
// default cursor and the frame size for pictures. The payload is extended only on success, but
// references and warnings may already have grown when an error is found. Either of those may be
// null when the caller does not want it.
bool EncodeWidgetChunks(int32_t tag, const Json& chunks, Bytes& payload, std::string& error,
                        std::vector<CRecordReference>* references, const std::string& record,
                        std::vector<std::string>* warnings) {
  if (!chunks.is_array()) {
    error = "\"chunks\" must list the widget's chunks as [tag, value] pairs";
    return false;
  }
  // Chunks are collected apart from the payload because their total size has to be written in
  // front of them.
  Bytes block;
  std::vector<std::string> cursors, default_cursors;
  std::vector<CRecordReference> pictures;
  CSizeState size;
  for (size_t i = 0; i < chunks.size(); ++i) {
    const Json& chunk = chunks[i];
    const std::string where = "chunk " + std::to_string(i);
    if (!chunk.is_array() || chunk.size() != 2 || !chunk[0].is_string() || chunk[0].get<std::string>().size() != 4) {
      error = where + ": a chunk is a [tag, value] pair with a four-character tag";
      return false;
    }
    const std::string name = chunk[0].get<std::string>();
    const CChunkType* type = FindChunk(tag, name);
    if (!type) {
      error = where + " '" + name + "': no chunk of that tag in this class or its bases";
      return false;
    }
    AppendInt32(block, static_cast<uint32_t>(TagOf(name)));
    std::string problem;
    if (name == "usrd" && !CheckUserData(chunk[1], problem)) {
      error = where + " '" + name + "' " + problem;
      return false;
    }
    if (!AppendValue(*type, chunk[1], block, problem)) {
      error = where + " '" + name + "' " + problem;
      return false;
    }
    // This has to follow AppendValue, which has by now made sure of the value's type.
    size.Take(name, chunk[1]);
    // The fields can be read without a test for their presence, because AppendEffect has refused
    // any block that lacks one. Style 0 with width 1.0 gives no warning; style 2 or width 3.0
    // does.
    if (name == "brde" && warnings &&
        ((chunk[1]["style"].get<int64_t>() >= 1 && chunk[1]["style"].get<int64_t>() <= 4) ||
         chunk[1]["width"].get<float>() != 1.0f)) {
      warnings->push_back("record '" + record + "': " + where +
                          " 'brde': the edge style and width are kept but not drawn: all four edges are drawn "
                          "solid, one pixel wide");
    }
    const bool backdrop = tag == ResourceTag("bkdp");
    // The cursor's name is the part before the first bar, or the whole text if there is none.
    if (backdrop && name == "curs") cursors.push_back(chunk[1].get<std::string>().substr(0, chunk[1].get<std::string>().find('|')));
    if (backdrop && name == "dcur") default_cursors.push_back(chunk[1].get<std::string>());
    // The cursor lists above are filled even without references, because the check of 'dcur' needs
    // them; only the lines below are optional.
    if (!references) continue;
    auto refer = [&](int32_t wanted, const std::string& target) {
      references->push_back({record, name, wanted, target});
    };
    if (name == "hier") {
      for (const Json& child : chunk[1]) refer(TagOf(child[1].get<std::string>()), child[0].get<std::string>());
    } else if (backdrop && name == "curs") {
      refer(0, cursors.back());
    } else if (backdrop && name == "grad") {
      refer(ResourceTag("grad"), chunk[1].get<std::string>());
    } else if (name == "imag") {
      // Pictures wait until the loop is over, since chunks that change the frame's size may come
      // after 'imag'.
      if (IsPictureClass(tag)) pictures.push_back({record, name, ResourceTag("imag"), chunk[1].get<std::string>()});
      else refer(ResourceTag("imag"), chunk[1].get<std::string>());
    } else if (name == "imls") {
      refer(TakesGreyPictures(tag) ? ResourceTag("iml8") : ResourceTag("imlt"), chunk[1].get<std::string>());
    } else if (name == "txls") {
      refer(ResourceTag("txlt"), chunk[1].get<std::string>());
    }
  }
  // The default cursor is one of the backdrop's own.
  for (const std::string& name : default_cursors) {
    // Checked after the loop, so 'dcur' may stand before the 'curs' chunk it names. The comparison
    // uses the name without its bar part.
    if (std::find(cursors.begin(), cursors.end(), name) == cursors.end()) {
      error = "chunk 'dcur' names '" + name + "', which no 'curs' chunk of the record gives";
      return false;
    }
  }
  if (references) {
    // A picture stays only while the frame keeps the picture's size.
    const bool keeps_size = tag == ResourceTag("imwg") || tag == ResourceTag("mkwg");
    for (CRecordReference& picture : pictures) {
      // With 'stim' set the frame follows the picture, so there is no size to hold the picture to.
      // Otherwise an axis that depends on the parent is passed on as -1.
      if (keeps_size && !size.sized_to_image) {
        picture.frame_width = size.Absolute(0);
        picture.frame_height = size.Absolute(1);
        picture.fits_frame = true;
      }
      references->push_back(picture);
    }
  }
  // The size counts the chunks alone, not its own four bytes, which is how DescribeWidgetChunks
  // reads it.
  AppendInt32(payload, static_cast<uint32_t>(block.size()));
  AppendBytes(payload, block);
  return true;
}

// Writes the point count and the points with no byte size in front, the form
// DescribeGradientPoints reads. It appends straight to the payload, so after a failure the count
// and earlier points may be left there.
bool EncodeGradientPoints(const Json& points, Bytes& payload, std::string& error) {
  if (!points.is_array()) {
    error = "\"points\" must list [colour, position] pairs";
    return false;
  }
  return AppendPoints(points, payload, error);
}

}  // namespace devtools
