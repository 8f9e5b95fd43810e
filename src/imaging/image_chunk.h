#pragma once
// The image chunk of the system's tagged files: the tag, a 64-bit length and one whole picture
// file in the named format. The length is known only once the picture is encoded, so it is
// written as 0 first and back-patched.

#include <cstdint>

#include "foundation/chunk.h"
#include "foundation/result.h"

class gCStream;
class gCString;
class CImageBase;

// Leaves the stream after the picture. kResultBadParameter for a null stream; an encoding failure is answered
// as it comes and leaves the length 0.
gResult WriteChunkImage(gCStream* stream, uint32_t tag, CImageBase* image, const gCString& type_name);
// Decodes the payload of the chunk whose header was just read, never reading past it, and leaves the stream
// after the chunk. kResultBadParameter for a null argument; kResultInvalidFile for a length beyond the data.
gResult ReadChunkImage(gCStream* stream, const CChunkHeader& header, CImageBase* image);
