#pragma once
// The string-table file (".vsf"): per entry its id, a reserved 0, the key line and the text line
// (UTF-16LE, each ended by CR LF), with no header.

#include <string>
#include <vector>

#include "devtools/string_source.h"
#include "foundation/stream.h"

namespace devtools {

gResult WriteStringTable(gCStream& stream, const std::vector<CStringEntry>& entries);
// Every record of an open file as it stands, in file order; the read's code when one fails.
gResult ReadStringTableRecords(gCStream& stream, std::vector<CStringEntry>& entries);

}  // namespace devtools
