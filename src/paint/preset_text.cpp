/*
 * Reads UTF-16 text unit by unit into a local string, handing it over only once an end is found,
 * so a failed read leaves the caller's text alone. Both readers share one test for that end. The
 * line reader also consumes what belongs to the end, while the record reader stops right after the
 * end unit.
 */
#include "paint/preset_text.h"

namespace {

bool IsLineEnd(uint16_t unit) { return unit == u'\r' || unit == u'\n' || unit == 0; }

// Consumes the next unit when it is `wanted`; a unit that is not is left for the next read.
void SkipUnit(gCStream* stream, uint16_t wanted) {
  const int64_t at = stream->GetPosition();
  uint16_t unit = 0;
  if (stream->ReadUShort(unit) != kResultSuccess) return;
  if (unit != wanted) stream->Seek(at);
}

}  // namespace

gResult ReadPresetLine(gCStream* stream, int64_t max_units, gCString& text) {
  gCString line;
  for (int64_t n = 0;; ++n) {
    uint16_t unit = 0;
    const gResult result = stream->ReadUShort(unit);
    if (result != kResultSuccess) return result;
    if (IsLineEnd(unit)) {
      if (unit == u'\r') SkipUnit(stream, u'\n');
      if (unit != 0 && stream->WritesTextTerminator()) SkipUnit(stream, 0);
      break;
    }
    // Tested after the line end, so a line of exactly max_units units still passes.
    if (n >= max_units) return kResultInvalidFile;
    if (line.AppendChar(static_cast<char16_t>(unit)) != kResultSuccess) return kResultOutOfMemory;
  }
  return text.Set(line);
}

gResult ReadPresetString(gCStream* stream, int64_t length, gCString& text) {
  // An odd last byte is not counted: 5 bytes hold 2 units.
  const int64_t units = length / 2;
  if (units < 1) return kResultInvalidFile;
  gCString line;
  for (int64_t n = 0; n < units; ++n) {
    uint16_t unit = 0;
    const gResult result = stream->ReadUShort(unit);
    if (result != kResultSuccess) return result;
    if (IsLineEnd(unit)) return text.Set(line);
    if (line.AppendChar(static_cast<char16_t>(unit)) != kResultSuccess) return kResultOutOfMemory;
  }
  return kResultInvalidFile;
}
