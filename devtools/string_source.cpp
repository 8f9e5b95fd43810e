/*
 * Turns the text form of a string table into entries and back, and compares two tables for ids and
 * menu marks. Parsing cuts the source into lines, splits a line at its tabs, and only then undoes
 * the escapes and checks that key and text can be stored as lines. A bad line is reported and
 * skipped, so one run shows the problems of the whole source. Parser and comparisons append to the
 * caller's `errors`; the parser's result tells whether it added some itself.
 */
#include "devtools/string_source.h"

#include <charconv>
#include <map>
#include <set>

#include "devtools/tool_support.h"

namespace devtools {
namespace {

// The prefix is skipped by hand because from_chars does not accept it: "0x1F" gives 31. Signs,
// blanks, trailing characters and values above 4294967295 are refused; a bare "0x" is tried as
// decimal and fails at the 'x'.
bool ParseId(const std::string& field, uint32_t& id) {
  const bool hex = field.size() > 2 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X');
  const char* begin = field.data() + (hex ? 2 : 0);
  const char* end = field.data() + field.size();
  const auto [stop, error] = std::from_chars(begin, end, id, hex ? 16 : 10);
  return begin != end && error == std::errc() && stop == end;
}

// Undoes the escapes; an empty answer means success, anything else says what is wrong.
std::string Unescape(const std::string& field, std::string& out) {
  out.clear();
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      out += field[i];
      continue;
    }
    // Stepping onto the escaped character here keeps it from being read again, so two backslashes
    // followed by 't' give a backslash and a 't', not a tab.
    if (++i == field.size()) return "a lone backslash ends the line (write \\\\ for one)";
    switch (field[i]) {
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      case '|': out += '|'; break;
      case 'n': return "a text is one line: the string table cannot hold a line break (\\n)";
      default: return std::string("unknown escape \\") + field[i];
    }
  }
  return {};
}

// A '|' is left bare, since Unescape gives the same character for both spellings. Going byte by
// byte is enough: the bytes of a multi-byte UTF-8 character never equal a tab or backslash.
std::string Escape(const gCString& text) {
  std::string out;
  for (const char c : ToUtf8(text)) {
    if (c == '\t') out += "\\t";
    else if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}

// Empty fields are kept and there is at least one field, so a line with two tabs in a row after
// the id has three fields, the middle one empty.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields(1);
  for (const char c : line) {
    if (c == '\t') fields.emplace_back();
    else fields.back() += c;
  }
  return fields;
}

// One source line into an entry; an empty answer means success.
std::string ParseLine(const std::string& line, CStringEntry& entry) {
  // The split must come before Unescape: an escaped tab is still two characters here and does not
  // separate fields.
  const std::vector<std::string> fields = SplitTabs(line);
  if (fields.size() != 2 && fields.size() != 3) return "expected id<TAB>text or id<TAB>key<TAB>text";
  if (!ParseId(fields[0], entry.id)) return "the id '" + fields[0] + "' is not a 32-bit unsigned number";
  std::string key;
  std::string text;
  std::string problem = fields.size() == 3 ? Unescape(fields[1], key) : std::string();
  // The text is the last field in both forms; with two fields the key stays empty.
  if (problem.empty()) problem = Unescape(fields.back(), text);
  if (!problem.empty()) return problem;
  entry.key = ToWide(key);
  entry.text = ToWide(text);
  problem = LineProblem(entry.key);
  return problem.empty() ? LineProblem(entry.text) : problem;
}

}  // namespace

bool ParseStringSource(const std::string& source, const std::string& name, std::vector<CStringEntry>& entries,
                       std::vector<std::string>& errors) {
  // The caller's list may already hold problems, so success means that none were added here. Good
  // entries are appended even when the result is false.
  const size_t errors_before = errors.size();
  std::map<uint32_t, int32_t> id_lines;
  std::map<std::string, int32_t> key_lines;
  // A byte-order mark some editors put first is no text.
  size_t start = source.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  // `start` may equal the size for one last, empty line, which is skipped; after a final line
  // without a line feed it becomes size + 1 and ends the loop.
  for (int32_t number = 1; start <= source.size(); ++number) {
    size_t end = source.find('\n', start);
    if (end == std::string::npos) end = source.size();
    std::string line = source.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A line of blanks alone is not empty and is refused for its field count; a '#' counts only as
    // the first character.
    if (line.empty() || line[0] == '#') continue;
    const std::string where = name + ":" + std::to_string(number) + ": ";
    CStringEntry entry;
    entry.line = number;
    // The check must precede the conversion, which would turn malformed bytes into U+FFFD without
    // a message.
    const std::string problem = IsValidUtf8(line) ? ParseLine(line, entry) : "the line is not valid UTF-8";
    if (!problem.empty()) {
      errors.push_back(where + problem);
      continue;
    }
    // emplace keeps the line stored first, so a third use of an id also names the first one. An id
    // stays taken even if its line is then refused for its key.
    if (const auto [it, fresh] = id_lines.emplace(entry.id, number); !fresh) {
      errors.push_back(where + "id " + std::to_string(entry.id) + " was given on line " + std::to_string(it->second));
      continue;
    }
    const std::string key = ToUtf8(entry.key);
    // Any number of entries may have an empty key; other keys must be unique once their escapes
    // are undone.
    if (const auto [it, fresh] = key_lines.emplace(key, number); !key.empty() && !fresh) {
      errors.push_back(where + "key '" + key + "' was given on line " + std::to_string(it->second));
      continue;
    }
    entries.push_back(std::move(entry));
  }
  return errors.size() == errors_before;
}

// Ids come out in decimal, so a source id 0x1F returns as 31, and an empty key gives the two-field
// form.
std::string FormatStringEntry(const CStringEntry& entry) {
  std::string line = std::to_string(entry.id) + "\t";
  if (!entry.key.IsEmpty()) line += Escape(entry.key) + "\t";
  return line + Escape(entry.text);
}

// The sets put the messages in ascending id order, missing ids before surplus ones, and report a
// repeated id once.
void CompareStringIds(const std::vector<CStringEntry>& entries, const std::vector<CStringEntry>& reference,
                      const std::string& reference_name, std::vector<std::string>& errors) {
  std::set<uint32_t> ours;
  std::set<uint32_t> theirs;
  for (const CStringEntry& entry : entries) ours.insert(entry.id);
  for (const CStringEntry& entry : reference) theirs.insert(entry.id);
  for (const uint32_t id : theirs) {
    if (!ours.count(id)) errors.push_back("id " + std::to_string(id) + " of " + reference_name + " has no text here");
  }
  for (const uint32_t id : ours) {
    if (!theirs.count(id)) errors.push_back("id " + std::to_string(id) + " is not in " + reference_name);
  }
}

namespace {

struct CMenuParts {
  gCString shortcut;
  gCString submenu;
};

// The part after the first `mark` when it stands at index 1 or later; `rest` keeps what precedes.
bool SplitMenuPart(gCString& rest, char16_t mark, gCString& part) {
  const int32_t at = rest.FindChar(mark);
  // A mark at index 0 belongs to the text itself, and `rest` and `part` then stay as they were.
  if (at < 1) return false;
  part = rest.Mid(at + 1, rest.GetLength() - at - 1);
  rest = rest.Left(at);
  return true;
}

// The '>' is cut first so that the shortcut does not swallow the sub-menu: "Open~O>Recent" splits
// at index 6 into "Open~O" and "Recent", then at index 4 into "Open" and "O".
CMenuParts MenuPartsOf(const gCString& text) {
  CMenuParts parts;
  gCString rest = text;
  SplitMenuPart(rest, u'>', parts.submenu);
  SplitMenuPart(rest, u'~', parts.shortcut);
  return parts;
}

}  // namespace

void CompareMenuParts(const std::vector<CStringEntry>& entries, const std::vector<CStringEntry>& reference,
                      const std::string& reference_name, uint32_t separator_id, std::vector<std::string>& errors) {
  std::map<uint32_t, const CStringEntry*> theirs;
  // The pointers refer into `reference`; if an id repeats there, its last entry counts.
  for (const CStringEntry& entry : reference) theirs[entry.id] = &entry;
  for (const CStringEntry& entry : entries) {
    const auto found = theirs.find(entry.id);
    if (found == theirs.end()) continue;
    const std::string at = "id " + std::to_string(entry.id);
    if (entry.id == separator_id) {
      if (!entry.text.IsEqual(found->second->text))
        errors.push_back(at + " is the menu separator and must read as in " + reference_name);
      continue;
    }
    const CMenuParts ours = MenuPartsOf(entry.text);
    const CMenuParts wanted = MenuPartsOf(found->second->text);
    // A part that only one side has differs from the empty one and counts as a change, so one
    // entry can give two messages.
    if (!ours.shortcut.IsEqual(wanted.shortcut))
      errors.push_back(at + " changes the menu shortcut after \"~\" of " + reference_name);
    if (!ours.submenu.IsEqual(wanted.submenu))
      errors.push_back(at + " changes the sub-menu name after \">\" of " + reference_name);
  }
}

}  // namespace devtools
