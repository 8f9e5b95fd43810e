#pragma once
// Effect blocks written as the resource packer writes them, the messages a load showed, and small
// image helpers for the effect tests.

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/files/mem_file.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "support/test_host.h"

namespace lmtest {

// Little-endian words of a block payload.
class EffectBlock {
 public:
  EffectBlock& Int(int32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
    return *this;
  }
  EffectBlock& Colour(uint32_t value) { return Int(static_cast<int32_t>(value)); }
  EffectBlock& Float(float value) { return Int(std::bit_cast<int32_t>(value)); }
  // A stream over the first `length` bytes (all of them by default), at its start.
  gCStream* Open(size_t length = SIZE_MAX) {
    stream_ = std::make_shared<gCMemFile>();
    stream_->WriteData(bytes.data(), static_cast<int64_t>(std::min(length, bytes.size())));
    stream_->Rewind();
    return stream_.get();
  }
  std::vector<uint8_t> bytes;

 private:
  std::shared_ptr<gCMemFile> stream_;
};

// A resource file in memory holding widget records: tag, length, id, name with CR LF, then the
// data block (its byte count and chunks).
class WidgetRecords {
 public:
  WidgetRecords& Record(int32_t tag, int32_t id, const std::u16string& name, const std::vector<uint8_t>& chunks) {
    EffectBlock body;
    body.Int(id);
    for (char16_t c : name) Unit(body, c);
    Unit(body, u'\r');
    Unit(body, u'\n');
    body.Int(static_cast<int32_t>(chunks.size()));
    body.bytes.insert(body.bytes.end(), chunks.begin(), chunks.end());
    EffectBlock frame;
    frame.Int(tag).Int(static_cast<int32_t>(body.bytes.size()));
    file.bytes.insert(file.bytes.end(), frame.bytes.begin(), frame.bytes.end());
    file.bytes.insert(file.bytes.end(), body.bytes.begin(), body.bytes.end());
    return *this;
  }
  gCStream* Open() { return file.Open(); }
  // A chunk string: the text, one unit the reader drops, the terminator.
  static void Text(EffectBlock& block, const std::u16string& text) {
    for (char16_t c : text) Unit(block, c);
    Unit(block, u'\n');
    Unit(block, 0);
  }
  static void Unit(EffectBlock& block, char16_t unit) {
    block.bytes.push_back(static_cast<uint8_t>(unit));
    block.bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }

 private:
  EffectBlock file;
};

// The message texts shown, without the code's line.
inline std::vector<std::string> ShownMessages() {
  std::vector<std::string> messages;
  for (const host::RecordedMessageBox& box : host::GetHeadless().message_boxes()) {
    const size_t line = box.text.find(u'\n');
    std::string message;
    for (char16_t c : box.text.substr(line == std::u16string::npos ? box.text.size() : line + 1)) {
      message += static_cast<char>(c);
    }
    messages.push_back(message);
  }
  return messages;
}

inline CPixel PixelAt(CImage& image, int32_t x, int32_t y) {
  CImNav nav(&image);
  return nav.Row(y)[x];
}

// Deterministic varied pixels, so a blend shows in every channel.
inline void FillPattern(CImage& image, uint32_t seed) {
  CImNav nav(&image);
  uint32_t state = seed * 2654435761u + 1u;
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    for (int32_t x = 0; x < nav.GetWidth(); ++x) {
      state = state * 1664525u + 1013904223u;
      nav.Row(y)[x] = state;
    }
  }
}

}  // namespace lmtest
