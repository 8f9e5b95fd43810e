#pragma once
// Test helper: WAV files built field by field, so a test can break any one of them.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/files/mem_file.h"

namespace lmtest {

using WavBytes = std::vector<uint8_t>;

inline void Put16(WavBytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(WavBytes& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
inline void PutTag(WavBytes& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

struct WavSpec {
  uint16_t format_tag = 1;
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
  int32_t align = -1;          // -1: bits x channels / 8
  uint32_t fmt_size = 16;      // the chunk's size field; its body holds max(16, fmt_size) bytes
  std::string before_data;     // "fact" or "LIST": a 4-byte chunk between "fmt " and "data"
  WavBytes samples;
  int64_t data_size = -1;      // -1: the samples' size
  int64_t riff_size = -1;      // -1: the file's size less 8
};

inline WavBytes MakeWav(const WavSpec& spec) {
  WavBytes out;
  PutTag(out, "RIFF");
  Put32(out, 0);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, spec.fmt_size);
  Put16(out, spec.format_tag);
  Put16(out, spec.channels);
  Put32(out, spec.rate);
  const uint32_t align = spec.align >= 0 ? static_cast<uint32_t>(spec.align) : spec.bits * spec.channels / 8u;
  Put32(out, spec.rate * align);
  Put16(out, align);
  Put16(out, spec.bits);
  for (uint32_t i = 16; i < spec.fmt_size; ++i) out.push_back(0);
  if (!spec.before_data.empty()) {
    PutTag(out, spec.before_data.c_str());
    Put32(out, 4);
    Put32(out, 0x01020304);
  }
  PutTag(out, "data");
  Put32(out, spec.data_size >= 0 ? static_cast<uint32_t>(spec.data_size) : static_cast<uint32_t>(spec.samples.size()));
  out.insert(out.end(), spec.samples.begin(), spec.samples.end());
  const uint32_t riff = spec.riff_size >= 0 ? static_cast<uint32_t>(spec.riff_size) : static_cast<uint32_t>(out.size() - 8);
  out[4] = static_cast<uint8_t>(riff);
  out[5] = static_cast<uint8_t>(riff >> 8);
  out[6] = static_cast<uint8_t>(riff >> 16);
  out[7] = static_cast<uint8_t>(riff >> 24);
  return out;
}

// 16-bit mono samples.
inline WavBytes Samples16(const std::vector<int16_t>& values) {
  WavBytes out;
  for (const int16_t v : values) Put16(out, static_cast<uint16_t>(v));
  return out;
}

// A memory file holding the bytes, positioned at its start.
inline void FillMemFile(gCMemFile& file, const WavBytes& bytes) {
  file.WriteData(bytes.data(), static_cast<int64_t>(bytes.size()));
  file.Rewind();
}

}  // namespace lmtest
