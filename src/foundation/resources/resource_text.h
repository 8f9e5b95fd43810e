#pragma once
// CText: one text loaded from a 'text' record of the resource file; the text widgets keep one.

#include <cstdint>

#include "foundation/resources/resource_object.h"
#include "foundation/stream.h"
#include "foundation/wide_string.h"

class CResourceIndex;

class CText : public gCResourceObject {
 public:
  static constexpr int32_t kTypeTag = 0x74657874;  // 'text'

  CText() : gCResourceObject(kTypeTag) {}
  ~CText() override = default;

  // The record's line into the text, its line-end character kept (as ReadText does). A null stream
  // means the system resource file. 0; kResultInvalidFile, kResultResourceNotFound or the stream's
  // code from the seek, without a report; the line's failure as ReadText answers it, also
  // kResultResourceRead for a line that runs past its record. The text is left as it was on
  // failure.
  virtual gResult LoadByName(const gCString& name, gCStream* stream, CResourceIndex* index);
  virtual gResult LoadById(int32_t id, gCStream* stream, CResourceIndex* index);

  // One line from the stream's position, line-end character kept, into the text. A read error is
  // reported (23, "Error reading CText string.") and answered; the text is then unchanged.
  gResult ReadText(gCStream* stream);

  const gCString& GetText() const { return text_; }
  gResult SetText(const gCString& text) { return text_.Set(text); }

 private:
  gCString text_;
};
