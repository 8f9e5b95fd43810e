#include "devtools/widget_chunks.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "devtools/payload_bytes.h"
#include "foundation/resource_file.h"
#include "foundation/wide_string.h"

namespace devtools {
namespace {

using Json = nlohmann::json;

enum class CValue { kInt, kFlag, kFloat, kColour, kString, kHierarchy };

struct CChunkType {
  const char* tag;
  CValue value;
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
const CChunkType kColourChunks[] = {{"colr", CValue::kColour}};
const CChunkType kBackdropChunks[] = {
    {"colr", CValue::kColour}, {"curs", CValue::kString}, {"dcur", CValue::kString}, {"fscr", CValue::kFlag},
    {"grac", CValue::kFlag},   {"grad", CValue::kString}, {"gran", CValue::kFloat},  {"grcx", CValue::kFloat},
    {"grcy", CValue::kFloat},  {"grop", CValue::kInt},    {"imag", CValue::kString}, {"whsb", CValue::kFlag},
};

struct CClassChunks {
  const CChunkType* chunks;
  size_t count;
};

// A class's own chunks, then its bases' in order.
std::vector<CClassChunks> ChainOf(int32_t tag) {
  const CClassChunks widget{kWidgetChunks, std::size(kWidgetChunks)};
  if (tag == ResourceTag("wdgt")) return {widget};
  if (tag == ResourceTag("cowg")) return {{kColourChunks, std::size(kColourChunks)}, widget};
  if (tag == ResourceTag("bkdp")) return {{kBackdropChunks, std::size(kBackdropChunks)}, widget};
  return {};
}

const CChunkType* FindChunk(int32_t tag, const std::string& name) {
  for (const CClassChunks& level : ChainOf(tag)) {
    for (size_t i = 0; i < level.count; ++i) {
      if (name == level.chunks[i].tag) return &level.chunks[i];
    }
  }
  return nullptr;
}

int32_t TagOf(const std::string& four) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(four[0])) << 24 |
                              static_cast<uint32_t>(static_cast<uint8_t>(four[1])) << 16 |
                              static_cast<uint32_t>(static_cast<uint8_t>(four[2])) << 8 |
                              static_cast<uint32_t>(static_cast<uint8_t>(four[3])));
}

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
  if (!value.is_string() || !IsValidUtf8(value.get<std::string>())) {
    error = "must be a UTF-8 string";
    return false;
  }
  const gCString text = ToWide(value.get<std::string>());
  for (int32_t i = 0; i < text.GetLength(); ++i) {
    if (text.GetText()[i] == 0) {
      error = "must not hold a zero character";
      return false;
    }
    const uint16_t unit = text.GetText()[i];
    payload.push_back(static_cast<uint8_t>(unit));
    payload.push_back(static_cast<uint8_t>(unit >> 8));
  }
  const uint8_t end[] = {'\n', 0, 0, 0};
  payload.insert(payload.end(), std::begin(end), std::end(end));
  return true;
}

bool AppendValue(const CChunkType& type, const Json& value, Bytes& payload, std::string& error) {
  switch (type.value) {
    case CValue::kFlag:
      if (!(value.is_boolean() || (value.is_number_integer() && (value.get<int64_t>() == 0 || value.get<int64_t>() == 1)))) {
        error = "is a flag: 0 or 1";
        return false;
      }
      AppendInt32(payload, value.is_boolean() ? (value.get<bool>() ? 1u : 0u) : static_cast<uint32_t>(value.get<int64_t>()));
      return true;
    case CValue::kInt:
      if (!value.is_number_integer() || value.get<int64_t>() < INT32_MIN || value.get<int64_t>() > INT32_MAX) {
        error = "must be a whole number that fits 32 bits";
        return false;
      }
      AppendInt32(payload, static_cast<uint32_t>(static_cast<int32_t>(value.get<int64_t>())));
      return true;
    case CValue::kFloat:
      if (!value.is_number()) {
        error = "must be a number";
        return false;
      }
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
      AppendInt32(payload, static_cast<uint32_t>(value.size()));
      for (const Json& child : value) {
        if (!child.is_array() || child.size() != 2 || !child[1].is_string() || child[1].get<std::string>().size() != 4) {
          error = "lists children as [name, type] pairs";
          return false;
        }
        const int32_t child_tag = TagOf(child[1].get<std::string>());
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
  return false;
}

// Reads little-endian words and chunk strings out of a payload, refusing to run past its end.
class CReader {
 public:
  explicit CReader(const Bytes& bytes, size_t from = 0, size_t to = SIZE_MAX)
      : bytes_(bytes), at_(from), end_(std::min(to, bytes.size())) {}
  bool Word(uint32_t& value) {
    if (end_ - at_ < 4) return false;
    value = static_cast<uint32_t>(bytes_[at_]) | static_cast<uint32_t>(bytes_[at_ + 1]) << 8 |
            static_cast<uint32_t>(bytes_[at_ + 2]) << 16 | static_cast<uint32_t>(bytes_[at_ + 3]) << 24;
    at_ += 4;
    return true;
  }
  bool String(std::string& out) {
    gCString text;
    for (;;) {
      if (end_ - at_ < 2) return false;
      const char16_t unit = static_cast<char16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
      at_ += 2;
      if (unit == 0) break;
      text.AppendChar(unit);
    }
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

std::string TagName(uint32_t tag) {
  std::string name;
  for (int shift = 24; shift >= 0; shift -= 8) name += static_cast<char>((tag >> shift) & 0xFF);
  return name;
}

std::string ColourText(uint32_t colour) {
  char text[11];
  std::snprintf(text, sizeof text, "0x%08X", colour);
  return text;
}

std::string FloatText(uint32_t bits) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(std::bit_cast<float>(bits)));
  std::string out = text;
  if (out.find_first_of(".eEn") == std::string::npos) out += ".0";
  return out;
}

bool DescribeValue(const CChunkType& type, CReader& reader, std::string& out) {
  uint32_t word = 0;
  std::string text;
  switch (type.value) {
    case CValue::kFlag:
    case CValue::kInt:
      if (!reader.Word(word)) return false;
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

bool DescribeWidgetChunks(int32_t tag, const Bytes& payload, std::string& text) {
  CReader head(payload);
  uint32_t size = 0;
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
  uint32_t count = 0;
  if (!reader.Word(count)) {
    text = "the point count is missing";
    return false;
  }
  std::string out = "[";
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t colour = 0, position = 0;
    if (!reader.Word(colour) || !reader.Word(position)) {
      text = "point " + std::to_string(i) + " is cut short";
      return false;
    }
    out += (i ? ", [\"" : "[\"") + ColourText(colour) + "\", " + FloatText(position) + "]";
  }
  text = out + "]";
  return true;
}

bool IsWidgetRecordType(int32_t tag) { return !ChainOf(tag).empty(); }

// "index|real|value" or "index|int|value" with an index of 0 to 7.
bool CheckUserData(const Json& value, std::string& problem) {
  const std::string text = value.is_string() ? value.get<std::string>() : std::string();
  const size_t bar = text.find('|');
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

bool EncodeWidgetChunks(int32_t tag, const Json& chunks, Bytes& payload, std::string& error,
                        std::vector<CRecordReference>* references, const std::string& record) {
  if (!chunks.is_array()) {
    error = "\"chunks\" must list the widget's chunks as [tag, value] pairs";
    return false;
  }
  Bytes block;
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
    if (!references) continue;
    const bool backdrop = tag == ResourceTag("bkdp");
    auto refer = [&](int32_t wanted, const std::string& target) {
      references->push_back({record, name, wanted, target});
    };
    if (name == "hier") {
      for (const Json& child : chunk[1]) refer(TagOf(child[1].get<std::string>()), child[0].get<std::string>());
    } else if (backdrop && name == "curs") {
      refer(0, chunk[1].get<std::string>().substr(0, chunk[1].get<std::string>().find('|')));
    } else if (backdrop && name == "dcur") {
      refer(0, chunk[1].get<std::string>());
    } else if (backdrop && name == "grad") {
      refer(ResourceTag("grad"), chunk[1].get<std::string>());
    } else if (backdrop && name == "imag") {
      refer(ResourceTag("imag"), chunk[1].get<std::string>());
    }
  }
  AppendInt32(payload, static_cast<uint32_t>(block.size()));
  AppendBytes(payload, block);
  return true;
}

bool EncodeGradientPoints(const Json& points, Bytes& payload, std::string& error) {
  if (!points.is_array()) {
    error = "\"points\" must list [colour, position] pairs";
    return false;
  }
  AppendInt32(payload, static_cast<uint32_t>(points.size()));
  for (size_t i = 0; i < points.size(); ++i) {
    const Json& point = points[i];
    uint32_t colour = 0;
    if (!point.is_array() || point.size() != 2 || !GetColour(point[0], colour) || !point[1].is_number()) {
      error = "point " + std::to_string(i) + ": a point is [colour, position]";
      return false;
    }
    const float position = point[1].get<float>();
    if (!(position >= 0.0f && position <= 1.0f)) {
      error = "point " + std::to_string(i) + ": the position must lie in 0 to 1";
      return false;
    }
    AppendInt32(payload, colour);
    AppendInt32(payload, std::bit_cast<uint32_t>(position));
  }
  return true;
}

}  // namespace devtools
