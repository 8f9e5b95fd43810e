// vrfpack: builds a resource file (".vrf") from JSON manifests and the files they name.
//   vrfpack [--depfile FILE.d] [--strings STRINGS.txt] MANIFEST.json [MORE.json ...] OUTPUT.vrf
// Several manifests pack as one, their records in order (a type and id twice is refused).
// The depfile names every payload file, so the build packs again when one changes. With the
// English string table's source the text records are checked as the program will show them: their
// faces must be font records of the file and their string ids in the table, and the menu lists'
// sub-menus must name lists of the file without a list reaching itself.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "devtools/record_texts.h"
#include "devtools/resource_file_writer.h"
#include "devtools/resource_manifest.h"
#include "devtools/tool_support.h"

namespace {

int Fail(const std::vector<std::string>& errors) {
  for (const std::string& error : errors) std::fprintf(stderr, "vrfpack: %s\n", error.c_str());
  return 1;
}

// Make's form: spaces escaped, one rule.
std::string DepfilePath(const std::string& path) {
  std::string out;
  for (const char c : path) {
    if (c == ' ' || c == '#' || c == '\\') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

bool WriteDepfile(const std::string& depfile, const std::string& output, const std::vector<std::string>& manifests,
                  const std::vector<std::string>& inputs, std::string& error) {
  std::string rule = DepfilePath(output) + ":";
  for (const std::string& manifest : manifests) rule += " " + DepfilePath(manifest);
  for (const std::string& input : inputs) rule += " " + DepfilePath(input);
  rule += "\n";
  return devtools::WriteFileWith(
      depfile, [&](gCStream& file) { return file.WriteData(rule.data(), static_cast<int64_t>(rule.size())); }, error);
}

// The faces and string ids the text records name; problems go to `errors`.
bool CheckTextRecords(const std::string& manifest_text, const std::string& manifest_path, const char* strings,
                      std::vector<std::string>& errors) {
  const size_t before = errors.size();
  if (strings) {
    devtools::CheckTextRecordFonts(manifest_text, manifest_path, errors);
    std::string source;
    std::string error;
    std::vector<devtools::CStringEntry> english;
    if (!devtools::ReadTextFile(strings, source, error)) {
      errors.push_back(error);
    } else if (devtools::ParseStringSource(source, strings, english, errors)) {
      devtools::CheckTextRecordStrings(manifest_text, manifest_path, english, errors);
      devtools::CheckMenuLists(manifest_text, manifest_path, english, errors);
    }
  }
  return errors.size() == before;
}

int Pack(const std::vector<std::string>& manifests, const std::string& output, const char* depfile,
         const char* strings) {
  std::vector<std::string> errors;
  std::string text;
  std::string error;
  const std::string& manifest_path = manifests.front();
  if (manifests.size() == 1) {
    if (!devtools::ReadTextFile(manifest_path, text, error)) return Fail({error});
  } else if (!devtools::MergeManifests(manifests, text, errors)) {
    return Fail(errors);
  }
  devtools::CResourceManifest manifest;
  // The text checks run on a manifest the encoders refused too: their messages name the values.
  const bool parsed = devtools::ParseManifest(text, manifest_path, manifest, errors);
  if (!CheckTextRecords(text, manifest_path, strings, errors) || !parsed) return Fail(errors);
  for (const std::string& warning : manifest.warnings) std::fprintf(stderr, "vrfpack: warning: %s\n", warning.c_str());
  error = devtools::ResourceFileProblem(manifest);
  if (!error.empty()) return Fail({manifest_path + ": " + error});
  if (!devtools::WriteFileWith(
          output, [&](gCStream& file) { return devtools::WriteResourceFile(file, manifest); }, error))
    return Fail({error});
  if (depfile && !WriteDepfile(depfile, output, manifests, manifest.inputs, error)) return Fail({error});
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* depfile = nullptr;
  const char* strings = nullptr;
  int next = 1;
  while (next + 1 < argc && argv[next][0] == '-') {
    if (std::strcmp(argv[next], "--depfile") == 0 && !depfile) {
      depfile = argv[next + 1];
    } else if (std::strcmp(argv[next], "--strings") == 0 && !strings) {
      strings = argv[next + 1];
    } else {
      break;
    }
    next += 2;
  }
  if (argc - next >= 2) {
    const std::vector<std::string> manifests(argv + next, argv + argc - 1);
    return Pack(manifests, argv[argc - 1], depfile, strings);
  }
  std::fprintf(stderr, "usage: vrfpack [--depfile FILE.d] [--strings STRINGS.txt] MANIFEST.json [MORE.json ...] OUTPUT.vrf\n");
  return 2;
}
