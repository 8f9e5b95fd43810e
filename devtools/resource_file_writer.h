#pragma once
// Writes a packed manifest as a resource file: the version record first, then every record's
// frame (tag, length, id, name line) and payload in manifest order.

#include <string>

#include "devtools/resource_manifest.h"
#include "foundation/stream.h"

namespace devtools {

// Why the records cannot make one resource file (record offsets and lengths are 32-bit); empty
// when they can.
std::string ResourceFileProblem(const CResourceManifest& manifest);
gResult WriteResourceFile(gCStream& stream, const CResourceManifest& manifest);

}  // namespace devtools
