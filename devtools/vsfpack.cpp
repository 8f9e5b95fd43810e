// vsfpack: builds a string-table file (".vsf") from its UTF-8 text form, or lists one in that form.
//   vsfpack [--match REFERENCE.txt] SOURCE.txt [MORE.txt ...] OUTPUT.vsf
// Several sources pack as one table, in order; the reference is matched by the first alone: the
// same ids, and the parts of a text the pop-up menus read ("~" shortcut, ">" sub-menu, the
// separator row) unchanged.
//   vsfpack --list FILE.vsf
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "devtools/string_file.h"
#include "devtools/string_source.h"
#include "devtools/tool_support.h"

namespace {

using devtools::CStringEntry;

int Usage() {
  std::fprintf(stderr,
               "usage: vsfpack [--match REFERENCE.txt] SOURCE.txt [MORE.txt ...] OUTPUT.vsf\n"
               "       vsfpack --list FILE.vsf\n");
  return 2;
}

// The menu separator row's text.
constexpr uint32_t kMenuSeparatorId = 3000000077u;

int Fail(const std::vector<std::string>& errors) {
  for (const std::string& error : errors) std::fprintf(stderr, "vsfpack: %s\n", error.c_str());
  return 1;
}

bool LoadSource(const std::string& path, std::vector<CStringEntry>& entries, std::vector<std::string>& errors) {
  std::string text;
  std::string error;
  if (!devtools::ReadTextFile(path, text, error)) {
    errors.push_back(error);
    return false;
  }
  return devtools::ParseStringSource(text, path, entries, errors);
}

int List(const std::string& path) {
  std::vector<CStringEntry> entries;
  std::string error;
  gResult result = kResultSuccess;
  auto read = [&](gCStream& file) {
    result = devtools::ReadStringTableRecords(file, entries);
    return result == kResultSuccess;
  };
  if (!devtools::ReadFileWith(path, read, error)) {
    if (error.empty()) error = path + ": damaged string table (" + GetResultText(result) + ")";
    return Fail({error});
  }
  for (const CStringEntry& entry : entries) std::printf("%s\n", devtools::FormatStringEntry(entry).c_str());
  return 0;
}

int Pack(const std::vector<std::string>& sources, const std::string& output, const char* reference) {
  std::vector<std::string> errors;
  std::vector<CStringEntry> entries;
  if (!LoadSource(sources.front(), entries, errors)) return Fail(errors);
  if (reference) {
    std::vector<CStringEntry> reference_entries;
    if (!LoadSource(reference, reference_entries, errors)) return Fail(errors);
    devtools::CompareStringIds(entries, reference_entries, reference, errors);
    devtools::CompareMenuParts(entries, reference_entries, reference, kMenuSeparatorId, errors);
    if (!errors.empty()) return Fail(errors);
  }
  for (size_t i = 1; i < sources.size(); ++i) {
    std::vector<CStringEntry> more;
    if (!LoadSource(sources[i], more, errors)) return Fail(errors);
    entries.insert(entries.end(), more.begin(), more.end());
  }
  std::string error;
  auto write = [&](gCStream& file) { return devtools::WriteStringTable(file, entries); };
  if (!devtools::WriteFileWith(output, write, error)) return Fail({error});
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--list") == 0) return List(argv[2]);
  const bool match = argc >= 5 && std::strcmp(argv[1], "--match") == 0;
  const int first = match ? 3 : 1;
  if (argc - first < 2 || (!match && argv[1][0] == '-')) return Usage();
  const std::vector<std::string> sources(argv + first, argv + argc - 1);
  return Pack(sources, argv[argc - 1], match ? argv[2] : nullptr);
}
