#pragma once
// The text form of a string table: UTF-8, one string a line as "id<TAB>text" or
// "id<TAB>key<TAB>text"; '|' separates a text's variants. Escapes: \t a tab, \\ a backslash,
// \| a '|' (which the table reads as a separator all the same, so only texts read whole can carry
// one), \n a line break, which is refused because a text is one line. Blank lines and lines
// starting with '#' are skipped. Ids are decimal or 0x-hexadecimal.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/wide_string.h"

namespace devtools {

struct CStringEntry {
  uint32_t id = 0;
  gCString key;
  gCString text;
  int32_t line = 0;  // in the source, for messages
};

// Parses the source; every problem goes to `errors` as "name:line: what".
bool ParseStringSource(const std::string& source, const std::string& name, std::vector<CStringEntry>& entries,
                       std::vector<std::string>& errors);
// The source line that gives back the entry.
std::string FormatStringEntry(const CStringEntry& entry);
// Problems when the two sources do not hold the same ids (one table per language must).
void CompareStringIds(const std::vector<CStringEntry>& entries, const std::vector<CStringEntry>& reference,
                      const std::string& reference_name, std::vector<std::string>& errors);

// A translation keeps what the pop-up menus read from a text: the shortcut code (after the first
// "~" standing after the first character), the sub-menu's list name (after such a ">"), and the
// separator row's text `separator_id` whole. Texts that only one side has are CompareStringIds's.
void CompareMenuParts(const std::vector<CStringEntry>& entries, const std::vector<CStringEntry>& reference,
                      const std::string& reference_name, uint32_t separator_id, std::vector<std::string>& errors);

}  // namespace devtools
