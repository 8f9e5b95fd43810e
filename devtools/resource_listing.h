#pragma once
// Lists the records of a resource file as the program's own reader sees them, one line each:
// offset, type, id, name and what the payload holds.

#include <string>

#include "foundation/stream.h"

namespace devtools {

// Appends one line per record to `out`; false with `error` set at a damaged record or payload.
bool ListResourceFile(gCStream& stream, std::string& out, std::string& error);

}  // namespace devtools
