// vrfpack: builds a resource file (".vrf") from a JSON manifest and the files it names.
//   vrfpack [--depfile FILE.d] MANIFEST.json OUTPUT.vrf
// The depfile names every payload file, so the build packs again when one changes.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

int Pack(const std::string& manifest_path, const std::string& output, const char* depfile) {
  std::vector<std::string> errors;
  std::string text;
  std::string error;
  if (!devtools::ReadTextFile(manifest_path, text, error)) return Fail({error});
  devtools::CResourceManifest manifest;
  if (!devtools::ParseManifest(text, manifest_path, manifest, errors)) return Fail(errors);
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
  if (argc == 3) return Pack(argv[1], argv[2], nullptr);
  if (argc == 5 && std::strcmp(argv[1], "--depfile") == 0) return Pack(argv[3], argv[4], argv[2]);
  std::fprintf(stderr, "usage: vrfpack [--depfile FILE.d] MANIFEST.json OUTPUT.vrf\n");
  return 2;
}
