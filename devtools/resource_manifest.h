#pragma once
// The manifest a resource file is packed from: JSON naming the file's format version and its
// records by type, id and name, each with its payload given inline or by a file beside the
// manifest:
//   {"version": 3, "records": [
//     {"type": "imag", "id": 1000, "name": "knob", "file": "art/knob.png"},
//     {"type": "imlt", "id": 1001, "name": "knobs", "exclusive": false, "images": ["knob"]},
//     {"type": "txlt", "id": 1002, "rows": [[3000000100, 0], [3000000101, 1]]},
//     {"type": "text", "id": 1003, "text": "one line"},
//     {"type": "audi", "id": 90000, "file": "sounds/click.wav"},
//     {"type": "font", "id": 4050, "file": "fonts/sans.ttf"}]}
// Text-list rows follow the version: plain texts (1), [text, value] (2), [string id, variant] or a
// bare string id (3). Every record kind is one row of the kind table in the source.

#include <cstdint>
#include <string>
#include <vector>

#include "devtools/tool_support.h"

namespace devtools {

struct CPackedRecord {
  int32_t tag = 0;
  int32_t id = 0;
  // 1: the id is another record's of the same type too (the manifest's "shares_id"), which is
  // allowed for a child that its parent's tree finds by name.
  int32_t shares_id = 0;
  gCString name;
  Bytes payload;
};

struct CResourceManifest {
  // Absent: no version record, which readers take as version 1.
  bool has_version = false;
  int32_t version = 1;
  std::vector<CPackedRecord> records;
  // Every file the payloads came from, for the build's dependencies.
  std::vector<std::string> inputs;
  // What packs but will not show as written.
  std::vector<std::string> warnings;
};

// Parses the manifest and reads the payload files; every problem goes to `errors`.
bool ParseManifest(const std::string& json_text, const std::string& manifest_path, CResourceManifest& manifest,
                   std::vector<std::string>& errors);

// Several manifests as one, their records in order, each payload file named beside its own
// manifest; false (problems in `errors`) when one cannot be read or the versions differ. A type
// and id twice is refused when the merged text is parsed.
bool MergeManifests(const std::vector<std::string>& paths, std::string& merged, std::vector<std::string>& errors);

}  // namespace devtools
