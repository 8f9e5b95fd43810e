#include "devtools/widget_chunks.h"

#include <bit>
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

}  // namespace

bool IsWidgetRecordType(int32_t tag) { return !ChainOf(tag).empty(); }

bool EncodeWidgetChunks(int32_t tag, const Json& chunks, Bytes& payload, std::string& error) {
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
    if (!AppendValue(*type, chunk[1], block, problem)) {
      error = where + " '" + name + "' " + problem;
      return false;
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
