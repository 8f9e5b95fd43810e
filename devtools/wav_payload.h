#pragma once
// The WAV files of sound records: the sound reader takes only "fmt ", an optional "fact" and
// "data", in that order, of uncompressed PCM (8 or 16 bits, one or two channels), so the packer
// keeps those chunks, drops the ones editors add (LIST, cue, ...) and refuses other sample formats.

#include <string>

#include "devtools/tool_support.h"

namespace devtools {

// The WAV as the sound reader takes it; false with `error` set when it cannot be made so.
bool CleanWav(const Bytes& wav, Bytes& clean, std::string& error);

}  // namespace devtools
