#pragma once
// What the packers share: whole-file reads and writes through the framework's files, UTF-8 and
// UTF-16 conversion, and the check that a text fits on one line of a resource or string file.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/stream.h"
#include "foundation/wide_string.h"

namespace devtools {

using Bytes = std::vector<uint8_t>;

gCString ToWide(const std::string& utf8);
std::string ToUtf8(const gCString& text);
// Whether the bytes are well-formed UTF-8.
bool IsValidUtf8(const std::string& utf8);

// Reads the whole file; false with `error` set when it cannot be read.
bool ReadWholeFile(const std::string& path, Bytes& bytes, std::string& error);
bool ReadTextFile(const std::string& path, std::string& text, std::string& error);
// Opens the file for reading and hands it to `read`; false when it does not open or `read` fails.
bool ReadFileWith(const std::string& path, const std::function<bool(gCStream&)>& read, std::string& error);
// Writes the file through `write`, whole or not at all: when a write fails, nothing is left under
// the name.
bool WriteFileWith(const std::string& path, const std::function<gResult(gCStream&)>& write, std::string& error);

// Why `text` cannot be stored as one line that the line readers give back unchanged (a line end,
// a 0 unit, or a byte-order mark, which they act on); empty when it can.
std::string LineProblem(const gCString& text);
// The text as a C-style quoted string, with tabs, line ends, backslashes and quotes escaped.
std::string Quoted(const gCString& text);

// The folder part of a path with its trailing '/' ("" for a bare name); a path taken relative to
// a folder unless it is absolute.
std::string FolderOf(const std::string& path);
std::string ResolveAgainst(const std::string& folder, const std::string& path);

}  // namespace devtools
