#pragma once
// The strict pieces of HTTP text the session reads and writes: bounded decimal and hexadecimal
// numbers, request targets made safe to send, and the check that a header text holds no line end.

#include <cstdint>

#include "foundation/wide_string.h"

namespace http_text {

// Decimal digits only (blanks around are trimmed), at most 15 of them: values up to 10^15 - 1.
bool ParseDecimal(const gCString& text, uint64_t& value);
// 1 to 8 hexadecimal digits at the start of `text`, then nothing or a chunk extension (';').
bool ParseChunkSize(const char* text, int32_t length, uint64_t& value);
// The target as UTF-8 with every byte that may not stand in a request line (controls, space,
// non-ASCII, '"', '<', '>', '\', '^', '`', '{', '|', '}', and a '%' that starts no escape)
// written as %XX.
gCString EncodeTarget(const gCString& target);
// Whether the text holds a CR or an LF.
bool HasLineEnd(const gCString& text);
// "%llu".
gCString Decimal(uint64_t value);

}  // namespace http_text
