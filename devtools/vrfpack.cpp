// vrfpack: builds a resource file (".vrf") from a JSON manifest and the files it names.
//   vrfpack [--depfile FILE.d] [--strings STRINGS.txt] [--built FOLDER] MANIFEST.json OUTPUT.vrf
// Payload files missing beside the manifest are taken from FOLDER, where the build drew them. The depfile names every payload file, so the build packs again when one changes. With the
// English string table's source the text records are checked as the program will show them: their
// faces must be font records of the file and their string ids in the table.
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

bool WriteDepfile(const std::string& depfile, const std::string& output, const std::string& manifest_path,
                  const std::vector<std::string>& inputs, std::string& error) {
  std::string rule = DepfilePath(output) + ":";
  rule += " " + DepfilePath(manifest_path);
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
    }
  }
  return errors.size() == before;
}

int Pack(const std::string& manifest_path, const std::string& output, const char* depfile, const char* strings,
         const char* built) {
  std::vector<std::string> errors;
  std::string text;
  std::string error;
  if (!devtools::ReadTextFile(manifest_path, text, error)) return Fail({error});
  devtools::CResourceManifest manifest;
  // The text checks run on a manifest the encoders refused too: their messages name the values.
  const bool parsed =
      devtools::ParseManifest(text, manifest_path, manifest, errors, built ? std::string(built) + "/" : std::string());
  if (!CheckTextRecords(text, manifest_path, strings, errors) || !parsed) return Fail(errors);
  for (const std::string& warning : manifest.warnings) std::fprintf(stderr, "vrfpack: warning: %s\n", warning.c_str());
  error = devtools::ResourceFileProblem(manifest);
  if (!error.empty()) return Fail({manifest_path + ": " + error});
  if (!devtools::WriteFileWith(
          output, [&](gCStream& file) { return devtools::WriteResourceFile(file, manifest); }, error))
    return Fail({error});
  if (depfile && !WriteDepfile(depfile, output, manifest_path, manifest.inputs, error)) return Fail({error});
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* depfile = nullptr;
  const char* strings = nullptr;
  const char* built = nullptr;
  int next = 1;
  while (next + 1 < argc && argv[next][0] == '-') {
    if (std::strcmp(argv[next], "--depfile") == 0 && !depfile) {
      depfile = argv[next + 1];
    } else if (std::strcmp(argv[next], "--strings") == 0 && !strings) {
      strings = argv[next + 1];
    } else if (std::strcmp(argv[next], "--built") == 0 && !built) {
      built = argv[next + 1];
    } else {
      break;
    }
    next += 2;
  }
  if (argc - next == 2) return Pack(argv[next], argv[next + 1], depfile, strings, built);
  std::fprintf(stderr,
               "usage: vrfpack [--depfile FILE.d] [--strings STRINGS.txt] [--built FOLDER] MANIFEST.json OUTPUT.vrf\n");
  return 2;
}
