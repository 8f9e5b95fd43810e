#include "foundation/resources/resource_text.h"

#include <utility>

#include "foundation/error_report.h"
#include "foundation/resources/resource_lists_payload.h"

namespace {

// Stores a line that was read; a failed read is reported and the text keeps what it held.
gResult TakeLine(gResult read, gCString& line, gCString& text) {
  if (read != kResultSuccess) {
    ReportError(kResultResourceRead, "Error reading CText string.");
    return read;
  }
  text = std::move(line);
  return kResultSuccess;
}

// The record's line once its payload is found; a failed search is answered unreported.
gResult ReadRecordLine(CResourcePayload& payload, gResult located, gCString& text) {
  if (located != kResultSuccess) return located;
  gCString line;
  return TakeLine(payload.ReadLine(line), line, text);
}

}  // namespace

gResult CText::ReadText(gCStream* stream) {
  gCString line;
  return TakeLine(stream ? stream->ReadWideLine(line) : kResultInvalidFile, line, text_);
}

gResult CText::LoadByName(const gCString& name, gCStream* stream, CResourceIndex* index) {
  CResourcePayload payload;
  return ReadRecordLine(payload, payload.LocateByName(*this, name, stream, index), text_);
}

gResult CText::LoadById(int32_t id, gCStream* stream, CResourceIndex* index) {
  CResourcePayload payload;
  return ReadRecordLine(payload, payload.LocateById(*this, id, stream, index), text_);
}
