/*
 * Rebuilds a WAV so that it holds just the chunks the sound reader takes. CleanWav walks the chunk
 * list once, noting the first format, fact and data chunk by offset and size, then checks the
 * format and copies what it found in a fixed order behind a new RIFF header. The output is not
 * touched until every check has passed, so a refused file leaves it as it was.
 */
#include "devtools/wav_payload.h"

#include <cstring>

#include "devtools/payload_bytes.h"

namespace devtools {
namespace {

uint32_t Le32(const Bytes& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

uint16_t Le16(const Bytes& bytes, size_t at) { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); }

bool IsId(const Bytes& bytes, size_t at, const char* id) { return std::memcmp(bytes.data() + at, id, 4) == 0; }

struct CChunk {
  size_t header = 0;  // offset of the chunk's id
  uint32_t size = 0;
};

// Why the PCM format chunk cannot be played; empty when it can.
std::string FormatProblem(const Bytes& wav, const CChunk& fmt) {
  if (fmt.size < 16) return "its fmt chunk is too short";
  // The fields start 8 bytes on, past the chunk's id and size. The length test above keeps these
  // reads, up to at + 15, inside the chunk.
  const size_t at = fmt.header + 8;
  const uint16_t tag = Le16(wav, at);
  const uint16_t channels = Le16(wav, at + 2);
  const uint16_t align = Le16(wav, at + 12);
  const uint16_t bits = Le16(wav, at + 14);
  if (tag != 1) return "only uncompressed PCM is played (format tag " + std::to_string(tag) + ")";
  if (channels != 1 && channels != 2) return "only mono and stereo are played";
  if (bits != 8 && bits != 16) return "only 8 and 16 bits per sample are played";
  // For 16-bit stereo this asks for 2 * 16 / 8 = 4 bytes.
  if (align != channels * bits / 8) return "its block align does not match channels and bits";
  return {};
}

// The reader steps from chunk to chunk by the sizes alone, so no pad byte goes between them.
void AppendChunk(Bytes& out, const Bytes& wav, const CChunk& chunk) {
  out.insert(out.end(), wav.begin() + static_cast<std::ptrdiff_t>(chunk.header),
             wav.begin() + static_cast<std::ptrdiff_t>(chunk.header + 8 + chunk.size));
}

}  // namespace

bool CleanWav(const Bytes& wav, Bytes& clean, std::string& error) {
  if (wav.size() < 12 || !IsId(wav, 0, "RIFF") || !IsId(wav, 8, "WAVE")) {
    error = "not a RIFF WAVE file";
    return false;
  }
  CChunk fmt;
  CChunk fact;
  CChunk data;
  for (size_t at = 12; at + 8 <= wav.size();) {
    const CChunk chunk{at, Le32(wav, at + 4)};
    if (chunk.size > wav.size() - at - 8) {
      error = "a chunk runs past the end of the file";
      return false;
    }
    // An offset of 0 means not found yet, as the first chunk starts at 12. Later chunks of the
    // same id are ignored.
    if (IsId(wav, at, "fmt ") && !fmt.header) fmt = chunk;
    else if (IsId(wav, at, "fact") && !fact.header) fact = chunk;
    else if (IsId(wav, at, "data") && !data.header) data = chunk;
    // An odd chunk has a pad byte after it in the source: 5 bytes of content advance by 8 + 5 + 1
    // = 14.
    at += 8 + chunk.size + chunk.size % 2;
  }
  if (!fmt.header || !data.header) {
    error = "a WAV needs a fmt and a data chunk";
    return false;
  }
  error = data.size == 0 ? "the data chunk holds no samples" : FormatProblem(wav, fmt);
  if (!error.empty()) return false;
  Bytes body;
  body.insert(body.end(), {'W', 'A', 'V', 'E'});
  AppendChunk(body, wav, fmt);
  if (fact.header) AppendChunk(body, wav, fact);
  AppendChunk(body, wav, data);
  clean.clear();
  clean.insert(clean.end(), {'R', 'I', 'F', 'F'});
  AppendInt32(clean, static_cast<uint32_t>(body.size()));
  AppendBytes(clean, body);
  return true;
}

}  // namespace devtools
