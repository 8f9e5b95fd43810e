#pragma once
// Text lines of the preset files (paper and size presets): UTF-16 lines ended by CR LF (a lone CR
// or LF, or a 0 unit, also ends one), read within known bounds so that a damaged file can never
// send a reader into the next record or make it allocate what a stored size claims.

#include <cstdint>

#include "foundation/result.h"
#include "foundation/stream.h"
#include "foundation/wide_string.h"

// "%%String Table Error" and any text starting with '%' stand for a missing string id.
inline bool IsMissingText(const gCString& text) { return text.IsEmpty() || text.GetText()[0] == u'%'; }

// One line of at most `max_units` units before its line end, which is consumed (CR LF as one, and
// the terminator a memory stream writes after it). 0 with the text without its line end;
// kResultReadWrite when the data ends first; kResultInvalidFile when no line end
// comes within `max_units`.
gResult ReadPresetLine(gCStream* stream, int64_t max_units, gCString& text);
// The string of a record of `length` bytes at the stream's position: its line must end inside
// the record, else 17.
gResult ReadPresetString(gCStream* stream, int64_t length, gCString& text);
