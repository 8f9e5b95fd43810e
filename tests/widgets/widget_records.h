#pragma once
// Widget records written as the resource packer writes them, for the tests of the widget kinds:
// chunks of a data block, and a resource file in memory holding records of any type.

#include <bit>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/files/mem_file.h"
#include "foundation/resources/resource_file.h"

namespace lmtest {

class RecordChunks {
 public:
  RecordChunks& Tag(const char (&tag)[5]) { return Word(ResourceTag(tag)); }
  RecordChunks& Int(const char (&tag)[5], int32_t value) { return Tag(tag).Word(value); }
  RecordChunks& Float(const char (&tag)[5], float value) { return Tag(tag).Word(std::bit_cast<int32_t>(value)); }
  // A chunk string: the text, one unit the reader drops, then the terminator.
  RecordChunks& Text(const std::u16string& text) {
    for (char16_t c : text) Unit(c);
    Unit(u'\n');
    return Unit(0);
  }
  RecordChunks& String(const char (&tag)[5], const std::u16string& text) { return Tag(tag).Text(text); }
  RecordChunks& Hier(const std::vector<std::pair<std::u16string, int32_t>>& children) {
    Tag("hier").Word(static_cast<int32_t>(children.size()));
    for (const auto& [name, type] : children) Text(name).Word(type);
    return *this;
  }
  RecordChunks& Word(int32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
    return *this;
  }
  RecordChunks& Unit(char16_t unit) {
    bytes.push_back(static_cast<uint8_t>(unit));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
    return *this;
  }
  // A line of a record payload: UTF-16 and CR LF.
  RecordChunks& Line(const std::u16string& text) {
    for (char16_t c : text) Unit(c);
    return Unit(u'\r').Unit(u'\n');
  }
  // The data block: the byte count, then the chunks. The byte count written may lie.
  static constexpr int32_t kTrueSize = INT32_MIN;
  std::vector<uint8_t> Block(int32_t size = kTrueSize) const {
    RecordChunks block;
    block.Word(size == kTrueSize ? static_cast<int32_t>(bytes.size()) : size);
    block.bytes.insert(block.bytes.end(), bytes.begin(), bytes.end());
    return block.bytes;
  }
  std::vector<uint8_t> bytes;
};

// A resource file in memory: records of tag, length, id, name with CR LF, payload.
class MemoryResourceFile {
 public:
  MemoryResourceFile& Record(int32_t tag, int32_t id, const std::u16string& name, const std::vector<uint8_t>& payload) {
    RecordChunks body;
    body.Word(id).Line(name);
    body.bytes.insert(body.bytes.end(), payload.begin(), payload.end());
    RecordChunks frame;
    frame.Word(tag).Word(static_cast<int32_t>(body.bytes.size()));
    bytes_.insert(bytes_.end(), frame.bytes.begin(), frame.bytes.end());
    bytes_.insert(bytes_.end(), body.bytes.begin(), body.bytes.end());
    return *this;
  }
  // A text list of one line per row (the layout of a file without a version record). Memory files
  // end their lines with a 0 unit, and a row's last unit before it is its line end.
  MemoryResourceFile& TextList(const std::u16string& name, const std::vector<std::u16string>& rows) {
    RecordChunks payload;
    payload.Word(0).Word(static_cast<int32_t>(rows.size()));
    for (const std::u16string& row : rows) {
      for (char16_t c : row) payload.Unit(c);
      payload.Unit(u'\n').Unit(0);
    }
    return Record(ResourceTag("txlt"), 0, name, payload.bytes);
  }
  gCStream* Open() {
    stream_.WriteData(bytes_.data(), static_cast<int64_t>(bytes_.size()));
    stream_.Rewind();
    return &stream_;
  }

 private:
  std::vector<uint8_t> bytes_;
  gCMemFile stream_;
};

}  // namespace lmtest
