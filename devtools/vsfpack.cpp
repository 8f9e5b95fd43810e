// vsfpack: builds a string-table file (".vsf") from its UTF-8 text form, or lists one in that form.
//   vsfpack [--match REFERENCE.txt] SOURCE.txt OUTPUT.vsf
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
               "usage: vsfpack [--match REFERENCE.txt] SOURCE.txt OUTPUT.vsf\n"
               "       vsfpack --list FILE.vsf\n");
  return 2;
}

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

int Pack(const std::string& source, const std::string& output, const char* reference) {
  std::vector<std::string> errors;
  std::vector<CStringEntry> entries;
  if (!LoadSource(source, entries, errors)) return Fail(errors);
  if (reference) {
    std::vector<CStringEntry> reference_entries;
    if (!LoadSource(reference, reference_entries, errors)) return Fail(errors);
    devtools::CompareStringIds(entries, reference_entries, reference, errors);
    if (!errors.empty()) return Fail(errors);
  }
  std::string error;
  auto write = [&](gCStream& file) { return devtools::WriteStringTable(file, entries); };
  if (!devtools::WriteFileWith(output, write, error)) return Fail({error});
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--list") == 0) return List(argv[2]);
  if (argc == 3) return Pack(argv[1], argv[2], nullptr);
  if (argc == 5 && std::strcmp(argv[1], "--match") == 0) return Pack(argv[3], argv[4], argv[2]);
  return Usage();
}
