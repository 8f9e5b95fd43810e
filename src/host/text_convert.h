#pragma once
// UTF-8 <-> UTF-16 conversion at the host boundary. Invalid input never fails: a malformed UTF-8
// sequence or a lone surrogate becomes U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

// Number of UTF-16 units `utf8` converts to.
size_t Utf16Length(std::string_view utf8);
// Converts into `out` (room for `capacity` units); answers the units written, never more than capacity.
size_t Utf8ToUtf16(std::string_view utf8, char16_t* out, size_t capacity);
// Number of UTF-8 bytes `utf16` converts to.
size_t Utf8Length(std::u16string_view utf16);
// Converts into `out` (room for `capacity` bytes); never splits a character: stops before one
// that does not fit. Answers the bytes written.
size_t Utf16ToUtf8(std::u16string_view utf16, char* out, size_t capacity);

std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);

}  // namespace host
