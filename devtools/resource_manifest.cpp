/*
 * Packs a JSON manifest into records ready to be written. ParseManifest hands each record to
 * ParseRecord, which finds its type in the Kinds table and lets that kind's encoder build the
 * payload. Through the pointers in CKindContext the encoders also note the files they read and the
 * records they name. Those names are checked only after all records have parsed, because a record
 * may refer to a later one. Problems are gathered rather than stopping at the first, so one run
 * can report several. MergeManifests joins manifests into one JSON text of the same form.
 */
#include "devtools/resource_manifest.h"

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "devtools/payload_bytes.h"
#include "devtools/wav_payload.h"
#include "devtools/wav_recipe.h"
#include "devtools/widget_chunks.h"
#include "foundation/resources/resource_file.h"

namespace devtools {
namespace {

using Json = nlohmann::json;

// What an encoder needs besides the record itself.
struct CKindContext {
  std::string folder;  // of the manifest; payload files are found from there
  // Selects the row layout in EncodeTextRow.
  int32_t version;
  // Points into the manifest being filled, so paths noted here stay there even when a record
  // fails.
  std::vector<std::string>* inputs;
  // Image names an image list refers to, checked once every record is known.
  std::vector<std::string>* image_references;
  // Records that widget records name.
  std::vector<CRecordReference>* record_references;
  // Collected without the manifest's path, which ParseManifest puts in front at the end.
  std::vector<std::string>* warnings;
};

using Encoder = bool (*)(const CKindContext&, const Json&, Bytes&, std::string&);

// One row of the table that drives ParseRecord. A field missing from the set is refused before the
// encoder runs, so a new field an encoder reads has to be listed here too.
struct CRecordKind {
  const char* type;
  int32_t tag;
  std::set<std::string> fields;  // besides type, id and name
  Encoder encode;
};

// Accepts only JSON integers, so 1.0 and "1" are refused. With allow_unsigned the range reaches
// 4294967295 and the value keeps its 32 bits, as string ids need. On failure the output is left
// untouched.
bool GetInt32(const Json& value, const char* what, int32_t& out, std::string& error, bool allow_unsigned = false) {
  const int64_t low = INT32_MIN;
  const int64_t high = allow_unsigned ? int64_t{UINT32_MAX} : int64_t{INT32_MAX};
  if (value.is_number_integer()) {
    // Converting an unsigned number above INT64_MAX directly could wrap: 18446744073709551615
    // would come out as -1 and pass the range test. Using high + 1 instead makes it fail.
    const int64_t number = value.is_number_unsigned() && value.get<uint64_t>() > uint64_t{INT64_MAX}
                               ? high + 1
                               : value.get<int64_t>();
    if (number >= low && number <= high) {
      // Going through uint32_t keeps the bit pattern: 3000000000 is stored as -1294967296, and the
      // encoder's cast back to uint32_t restores it.
      out = static_cast<int32_t>(static_cast<uint32_t>(number));
      return true;
    }
  }
  error = std::string(what) + " must be a whole number that fits 32 bits";
  return false;
}

// A missing field counts as 0 and is no error. A number is kept as given, so 2 stays 2 and is not
// reduced to 1.
bool GetFlag(const Json& record, const char* field, int32_t& out, std::string& error) {
  out = 0;
  if (!record.contains(field)) return true;
  const Json& value = record[field];
  if (value.is_boolean()) {
    out = value.get<bool>() ? 1 : 0;
    return true;
  }
  return GetInt32(value, field, out, error);
}

// The output is already set when LineProblem refuses the text, so callers have to go by the
// answer.
bool GetLine(const Json& value, const char* what, gCString& out, std::string& error) {
  if (!value.is_string()) {
    error = std::string(what) + " must be a string";
    return false;
  }
  out = ToWide(value.get<std::string>());
  const std::string problem = LineProblem(out);
  if (!problem.empty()) error = std::string(what) + ": " + problem;
  return problem.empty();
}

bool ReadPayloadFile(const CKindContext& context, const Json& record, Bytes& bytes, std::string& error) {
  if (!record.contains("file") || !record["file"].is_string()) {
    error = "\"file\" must name the payload's file";
    return false;
  }
  const std::string path = ResolveAgainst(context.folder, record["file"].get<std::string>());
  // Noted before the read, so a file that cannot be opened is still among the inputs.
  context.inputs->push_back(path);
  return ReadWholeFile(path, bytes, error);
}

// 'imag': the picture file as it is, after its byte count.
bool EncodeImage(const CKindContext& context, const Json& record, Bytes& payload, std::string& error) {
  Bytes picture;
  if (!ReadPayloadFile(context, record, picture, error)) return false;
  if (PictureFormat(picture).empty()) {
    error = "the file is no picture the image reader knows (PNG, JPEG, GIF, BMP, TIFF or PSD)";
    return false;
  }
  // The count has to equal the number of bytes after it; the listing reports a payload as damaged
  // when the two differ.
  AppendInt32(payload, static_cast<uint32_t>(picture.size()));
  AppendBytes(payload, picture);
  return true;
}

// 'audi': the WAV file after its byte count, with only the chunks the sound reader takes. A
// "recipe" (wav_recipe.h) is rendered into the WAV instead of reading one.
bool EncodeSound(const CKindContext& context, const Json& record, Bytes& payload, std::string& error) {
  Bytes wav;
  Bytes clean;
  const bool from_recipe = record.contains("recipe");
  // The two tests are equal when both fields are present or both are absent, so this one
  // comparison refuses either case.
  if (from_recipe == record.contains("file")) {
    error = "a sound gives either \"file\" or \"recipe\"";
    return false;
  }
  if (from_recipe) {
    if (!record["recipe"].is_string()) {
      error = "\"recipe\" must name the recipe's file";
      return false;
    }
    const std::string path = ResolveAgainst(context.folder, record["recipe"].get<std::string>());
    context.inputs->push_back(path);
    std::string recipe;
    if (!ReadTextFile(path, recipe, error)) return false;
    if (!SynthesizeWav(recipe, wav, error)) {
      error = record["recipe"].get<std::string>() + ": " + error;
      return false;
    }
  } else if (!ReadPayloadFile(context, record, wav, error)) {
    return false;
  }
  // A rendered recipe goes through the same cleaning as a file. The count below is therefore taken
  // from the cleaned bytes, whose size can differ from what was read.
  if (!CleanWav(wav, clean, error)) {
    // Whichever field is picked here was already found to be a string, since reading it succeeded
    // above.
    error = record[from_recipe ? "recipe" : "file"].get<std::string>() + ": " + error;
    return false;
  }
  AppendInt32(payload, static_cast<uint32_t>(clean.size()));
  AppendBytes(payload, clean);
  return true;
}

// 'font': the font file as it is, after its byte count. Fonts come from Debian packages, so a
// missing file names the package that installs it ("package").
bool EncodeFont(const CKindContext& context, const Json& record, Bytes& payload, std::string& error) {
  // Checked before the file is read because the failure message below takes the package name as a
  // string.
  if (record.contains("package") && !record["package"].is_string()) {
    error = "\"package\" must name the Debian package of the font file";
    return false;
  }
  Bytes font;
  if (!ReadPayloadFile(context, record, font, error)) {
    if (record.contains("package")) {
      error += " (the font comes from the Debian package " + record["package"].get<std::string>() +
               ": run scripts/setup-deps)";
    }
    return false;
  }
  // Only an empty file is refused; the font's format is not examined here.
  if (font.empty()) {
    error = record["file"].get<std::string>() + ": an empty font file";
    return false;
  }
  AppendInt32(payload, static_cast<uint32_t>(font.size()));
  AppendBytes(payload, font);
  return true;
}

// Kinds whose payload the file gives whole (gradients, widget layouts).
bool EncodeOpaque(const CKindContext& context, const Json& record, Bytes& payload, std::string& error) {
  // Unlike pictures, sounds and fonts, these bytes get no count in front: the file has to hold the
  // complete payload.
  return ReadPayloadFile(context, record, payload, error);
}

// 'imlt' and 'iml8': the exclusive flag, the count and the image names.
bool EncodeImageList(const CKindContext& context, const Json& record, Bytes& payload, std::string& error) {
  int32_t exclusive = 0;
  if (!GetFlag(record, "exclusive", exclusive, error)) return false;
  if (!record.contains("images") || !record["images"].is_array()) {
    error = "\"images\" must list the names of image records";
    return false;
  }
  AppendInt32(payload, static_cast<uint32_t>(exclusive));
  // The count goes out before the names are checked. If one fails, the half-built payload is
  // dropped together with its record in ParseManifest.
  AppendInt32(payload, static_cast<uint32_t>(record["images"].size()));
  for (const Json& name : record["images"]) {
    gCString line;
    if (!GetLine(name, "an image name", line, error)) return false;
    // Kept as UTF-8, the form in which ParseManifest later compares it with the names of image
    // records.
    context.image_references->push_back(name.get<std::string>());
    AppendLine(payload, line);
  }
  return true;
}

bool EncodeTextRow(int32_t version, const Json& row, Bytes& payload, std::string& error) {
  gCString text;
  int32_t value = 0;
  // A version outside 1 to 3 would take the default branch, but ParseManifest has by then recorded
  // an error, so the manifest is refused anyway.
  switch (version) {
    case 1:
      if (!GetLine(row, "a row of a version-1 text list", text, error)) return false;
      AppendLine(payload, text);
      return true;
    case 2:
      if (!row.is_array() || row.size() != 2) {
        error = "a row of a version-2 text list is [text, value]";
        return false;
      }
      if (!GetLine(row[0], "a row's text", text, error) || !GetInt32(row[1], "a row's value", value, error))
        return false;
      AppendLine(payload, text);
      AppendInt32(payload, static_cast<uint32_t>(value));
      return true;
    default: {
      // Version 3: a string id and the variant of its text.
      int32_t id = 0;
      int32_t variant = 0;
      // A bare id is short for variant 0: 1001 and [1001, 0] give the same eight bytes.
      const bool pair = row.is_array() && row.size() == 2;
      if (!pair && !row.is_number_integer()) {
        error = "a row of a version-3 text list is [string id, variant] or a string id";
        return false;
      }
      // Only the id may use the full unsigned range; the variant has to fit a signed 32-bit
      // number.
      if (!GetInt32(pair ? row[0] : row, "a row's string id", id, error, true) ||
          (pair && !GetInt32(row[1], "a row's variant", variant, error)))
        return false;
      AppendInt32(payload, static_cast<uint32_t>(id));
      AppendInt32(payload, static_cast<uint32_t>(variant));
      return true;
    }
  }
}

// 'txlt': the exclusive flag (unused by readers), the count and the rows in the version's layout.
bool EncodeTextList(const CKindContext& context, const Json& record, Bytes& payload, std::string& error) {
  int32_t exclusive = 0;
  if (!GetFlag(record, "exclusive", exclusive, error)) return false;
  if (!record.contains("rows") || !record["rows"].is_array()) {
    error = "\"rows\" must list the text list's rows";
    return false;
  }
  // Written to keep the layout, since DescribeTextList expects a flag and a count before the rows.
  AppendInt32(payload, static_cast<uint32_t>(exclusive));
  AppendInt32(payload, static_cast<uint32_t>(record["rows"].size()));
  for (const Json& row : record["rows"]) {
    if (!EncodeTextRow(context.version, row, payload, error)) return false;
  }
  return true;
}

// 'text': one line.
bool EncodeText(const CKindContext&, const Json& record, Bytes& payload, std::string& error) {
  gCString text;
  // A missing field is passed on as a JSON null, which GetLine refuses with the same message as
  // any other value that is not a string.
  if (!GetLine(record.contains("text") ? record["text"] : Json(), "\"text\"", text, error)) return false;
  AppendLine(payload, text);
  return true;
}

// Widget records: a data block from "chunks", or a ready payload from "file".
template <int32_t kTag>
bool EncodeWidget(const CKindContext& context, const Json& record, Bytes& payload, std::string& error) {
  // As with sounds, equality catches both fields given and neither given.
  if (record.contains("chunks") == record.contains("file")) {
    error = "a widget record gives either \"chunks\" or \"file\"";
    return false;
  }
  if (record.contains("file")) return EncodeOpaque(context, record, payload, error);
  // This name only labels messages and references; a record without a usable name appears as, say,
  // "id 12". Reading "id" is valid here because ParseRecord makes sure it exists before it calls
  // an encoder.
  const std::string name = record.contains("name") && record["name"].is_string() ? record["name"].get<std::string>()
                                                                                  : "id " + record["id"].dump();
  // The Encoder signature has no room for a tag, so it comes in as the template argument and each
  // widget type gets its own plain function for the table.
  return EncodeWidgetChunks(kTag, record["chunks"], payload, error, context.record_references, name,
                            context.warnings);
}

// 'grad': the points, or a ready payload from "file".
bool EncodeGradient(const CKindContext& context, const Json& record, Bytes& payload, std::string& error) {
  // Exactly one source is accepted, by the same comparison as for widgets.
  if (record.contains("points") == record.contains("file")) {
    error = "a gradient record gives either \"points\" or \"file\"";
    return false;
  }
  if (record.contains("file")) return EncodeOpaque(context, record, payload, error);
  return EncodeGradientPoints(record["points"], payload, error);
}

const std::vector<CRecordKind>& Kinds() {
  // Built on first use and kept until the program ends, so the pointers FindKind hands out stay
  // valid.
  static const std::vector<CRecordKind> kinds = {
      {"imag", kResourceTagImage, {"file"}, EncodeImage},
      {"imlt", kResourceTagImageList, {"exclusive", "images"}, EncodeImageList},
      {"iml8", kResourceTagImageList8, {"exclusive", "images"}, EncodeImageList},
      {"txlt", kResourceTagTextList, {"exclusive", "rows"}, EncodeTextList},
      {"text", kResourceTagText, {"text"}, EncodeText},
      {"audi", kResourceTagSound, {"file", "recipe"}, EncodeSound},
      {"font", kResourceTagFont, {"file", "package"}, EncodeFont},
      {"grad", kResourceTagGradient, {"file", "points"}, EncodeGradient},
      {"wdgt", kResourceTagWidget, {"file", "chunks"}, EncodeWidget<ResourceTag("wdgt")>},
      {"cowg", ResourceTag("cowg"), {"file", "chunks"}, EncodeWidget<ResourceTag("cowg")>},
      {"bkdp", ResourceTag("bkdp"), {"file", "chunks"}, EncodeWidget<ResourceTag("bkdp")>},
      {"imwg", ResourceTag("imwg"), {"file", "chunks"}, EncodeWidget<ResourceTag("imwg")>},
      {"mkwg", ResourceTag("mkwg"), {"file", "chunks"}, EncodeWidget<ResourceTag("mkwg")>},
      {"rrwg", ResourceTag("rrwg"), {"file", "chunks"}, EncodeWidget<ResourceTag("rrwg")>},
      {"shwg", ResourceTag("shwg"), {"file", "chunks"}, EncodeWidget<ResourceTag("shwg")>},
      {"fmwg", ResourceTag("fmwg"), {"file", "chunks"}, EncodeWidget<ResourceTag("fmwg")>},
      {"txwg", ResourceTag("txwg"), {"file", "chunks"}, EncodeWidget<ResourceTag("txwg")>},
      {"tewg", ResourceTag("tewg"), {"file", "chunks"}, EncodeWidget<ResourceTag("tewg")>},
  };
  return kinds;
}

// Matches the type text exactly, including case; a null answer means the type is unknown.
const CRecordKind* FindKind(const std::string& type) {
  for (const CRecordKind& kind : Kinds()) {
    if (type == kind.type) return &kind;
  }
  return nullptr;
}

// The record's frame fields and payload; an empty answer means success.
std::string ParseRecord(const Json& record, const CKindContext& context, CPackedRecord& packed) {
  if (!record.is_object()) return "a record must be an object";
  if (!record.contains("type") || !record["type"].is_string()) return "\"type\" must give the record's type";
  const std::string type = record["type"].get<std::string>();
  // This type has no row in the table; testing it first gives a more helpful message than "unknown
  // record type".
  if (type == "vers") return "the version record comes from the manifest's \"version\"";
  const CRecordKind* kind = FindKind(type);
  if (!kind) return "unknown record type '" + type + "' (the packer's kind table lists the known ones)";
  // Refusing unknown fields catches misspellings: "exclusve" would otherwise be ignored and the
  // flag would quietly stay 0.
  for (const auto& [field, value] : record.items()) {
    if (field != "type" && field != "id" && field != "name" && field != "shares_id" && !kind->fields.count(field))
      return "'" + type + "' records have no field \"" + field + "\"";
  }
  std::string error;
  if (!record.contains("id")) return "\"id\" is missing";
  if (!GetInt32(record["id"], "\"id\"", packed.id, error)) return error;
  // Like other flags it is 0 when absent, and CheckDuplicates then insists on a unique id.
  if (!GetFlag(record, "shares_id", packed.shares_id, error)) return error;
  if (record.contains("name") && !GetLine(record["name"], "\"name\"", packed.name, error)) return error;
  packed.tag = kind->tag;
  // The encoder runs last, so it can count on a known type, permitted fields and a valid id.
  if (!kind->encode(context, record, packed.payload, error)) return error;
  return {};
}

// The byte offset and message of the first syntax error.
std::string DescribeSyntaxError(const std::string& json_text) {
  // ParseManifest parses without exceptions, which reports that the text is bad but not why. The
  // text is therefore parsed again with this handler, whose callbacks accept everything and store
  // nothing except the error message.
  struct CErrorCatcher : nlohmann::json_sax<Json> {
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& problem) override {
      message = problem.what();
      // False ends the parse, so the message kept is that of the first error.
      return false;
    }
    std::string message;
  } catcher;
  Json::sax_parse(json_text, &catcher);
  return catcher.message;
}

void CheckDuplicates(const std::vector<CPackedRecord>& records, std::vector<std::string>& errors) {
  // The tag is part of both keys, so an image and a sound may have the same id or name. emplace
  // keeps the first holder, so a third duplicate is also reported against the first record.
  std::map<std::pair<int32_t, int32_t>, size_t> ids;
  std::map<std::pair<int32_t, std::string>, size_t> names;
  for (size_t i = 0; i < records.size(); ++i) {
    // A record with shares_id still claims its id when it comes first, and a later record without
    // the flag is then reported. The sharing record therefore has to follow the one that owns the
    // id.
    const CPackedRecord& record = records[i];
    const std::string where = "record " + std::to_string(i) + ": ";
    // A record that shares its id stands in another pane's tree, found there by name, never by id.
    if (const auto [it, fresh] = ids.emplace(std::make_pair(record.tag, record.id), i); !fresh && !record.shares_id)
      errors.push_back(where + "id " + std::to_string(record.id) + " of its type is taken by record " +
                       std::to_string(it->second));
    const std::string name = ToUtf8(record.name);
    // Several records of a type may go without a name.
    if (name.empty()) continue;
    if (const auto [it, fresh] = names.emplace(std::make_pair(record.tag, name), i); !fresh)
      errors.push_back(where + "name '" + name + "' of its type is taken by record " + std::to_string(it->second));
  }
}

// The width and height a PNG's header gives; false for other formats.
bool PngSize(const Bytes& payload, int32_t& width, int32_t& height) {
  // The payload's byte count, the signature, the IHDR chunk's length and type, then its size.
  constexpr size_t kAt = 4 + 8 + 8;
  // kAt is 20, so 28 bytes are needed for both numbers. The length is tested first, which also
  // keeps the step over the four count bytes inside the payload.
  if (payload.size() < kAt + 8 || PictureFormat(Bytes(payload.begin() + 4, payload.end())) != "PNG") return false;
  // PNG stores numbers with the highest byte first: 00 00 01 2C is 300.
  auto word = [&](size_t at) {
    return static_cast<int32_t>(static_cast<uint32_t>(payload[at]) << 24 | static_cast<uint32_t>(payload[at + 1]) << 16 |
                                static_cast<uint32_t>(payload[at + 2]) << 8 | payload[at + 3]);
  };
  width = word(kAt);
  height = word(kAt + 4);
  return true;
}

// Image and mask widgets keep a loaded picture only while their frame has its size.
void CheckPictureFrames(const CResourceManifest& manifest, const std::vector<CRecordReference>& references,
                        std::vector<std::string>& warnings) {
  // Each reference marked fits_frame is compared with the picture it names, and a mismatch gives a
  // warning, not an error. A name without a record gives nothing here, because ParseManifest
  // reports it separately.
  for (const CRecordReference& reference : references) {
    if (!reference.fits_frame) continue;
    // A negative frame size stands for the parent's size, which is not known at this point.
    const std::string frame = "a frame of " +
                              (reference.frame_width < 0 ? std::string("the parent's width")
                                                         : std::to_string(static_cast<int64_t>(reference.frame_width))) +
                              " by " +
                              (reference.frame_height < 0 ? std::string("the parent's height")
                                                          : std::to_string(static_cast<int64_t>(reference.frame_height)));
    for (const CPackedRecord& record : manifest.records) {
      if (record.tag != reference.tag || ToUtf8(record.name) != reference.name) continue;
      int32_t width = 0, height = 0;
      // Only PNG sizes are read, so a picture of another format gets the warning whatever its
      // frame is. So does a frame that takes a size from its parent, as a negative number cannot
      // equal a picture's.
      const bool known = PngSize(record.payload, width, height);
      if (known && reference.frame_width == static_cast<float>(width) &&
          reference.frame_height == static_cast<float>(height))
        break;
      warnings.push_back("record '" + reference.record + "': chunk 'imag' shows '" + reference.name + "'" +
                         (known ? " (" + std::to_string(width) + " by " + std::to_string(height) + ")" : "") +
                         " in " + frame + ": the layout replaces the picture by its colour; give 'stim' 1 or the "
                         "picture's size");
      // One match is enough, since CheckDuplicates reports a second record with the same type and
      // name.
      break;
    }
  }
}

}  // namespace

bool ParseManifest(const std::string& json_text, const std::string& manifest_path, CResourceManifest& manifest,
                   std::vector<std::string>& errors) {
  // The caller's list may already hold errors from elsewhere, so success is judged by whether this
  // call adds any.
  const size_t errors_before = errors.size();
  // The false argument turns exceptions off; bad JSON then comes back as a discarded value.
  const Json root = Json::parse(json_text, nullptr, false);
  if (root.is_discarded()) {
    errors.push_back(manifest_path + ": " + DescribeSyntaxError(json_text));
    return false;
  }
  if (!root.is_object() || !root.contains("records") || !root["records"].is_array()) {
    errors.push_back(manifest_path + ": the manifest must be an object with a \"records\" array");
    return false;
  }
  // An unknown field makes the manifest fail, but parsing goes on so that problems in the records
  // are reported in the same run.
  for (const auto& [field, value] : root.items()) {
    if (field != "version" && field != "records") errors.push_back(manifest_path + ": unknown field \"" + field + "\"");
  }
  if (root.contains("version")) {
    std::string error;
    manifest.has_version = true;
    // GetInt32's own message is dropped, as the one below covers both a wrong type and a value out
    // of range.
    if (!GetInt32(root["version"], "\"version\"", manifest.version, error) || manifest.version < 1 ||
        manifest.version > 3)
      errors.push_back(manifest_path + ": \"version\" must be 1, 2 or 3");
  }
  std::vector<std::string> image_references;
  std::vector<CRecordReference> record_references;
  std::vector<std::string> warnings;
  // The version is copied here, so it has to be read before this line. The pointers lead to locals
  // of this call and to the manifest, so the context must not outlive the call.
  const CKindContext context{FolderOf(manifest_path), manifest.version, &manifest.inputs, &image_references,
                             &record_references, &warnings};
  const Json& records = root["records"];
  // A failed record is left out and the loop goes on; the index in the message is its position in
  // the JSON array.
  for (size_t i = 0; i < records.size(); ++i) {
    CPackedRecord packed;
    const std::string problem = ParseRecord(records[i], context, packed);
    if (problem.empty()) manifest.records.push_back(std::move(packed));
    else errors.push_back(manifest_path + ": record " + std::to_string(i) + ": " + problem);
  }
  // The checks below need the complete list. With a record left out, references to it would look
  // broken, and the positions CheckDuplicates prints would no longer match the JSON array.
  if (errors.size() != errors_before) return false;
  CheckDuplicates(manifest.records, errors);
  // Image lists refer to images only, so a record of another type with the same name does not
  // satisfy them.
  std::set<std::string> images;
  for (const CPackedRecord& record : manifest.records) {
    if (record.tag == kResourceTagImage) images.insert(ToUtf8(record.name));
  }
  for (const std::string& name : image_references) {
    if (!images.count(name))
      errors.push_back(manifest_path + ": an image list names '" + name + "', which no image record has");
  }
  // What widget records name must be there: children of their type, cursors as widget records,
  // gradients and images.
  for (const CRecordReference& reference : record_references) {
    bool found = false;
    for (const CPackedRecord& record : manifest.records) {
      // Tag 0 stands for a widget record of whichever type; another tag has to match exactly.
      const bool type_fits = reference.tag ? record.tag == reference.tag : IsWidgetRecordType(record.tag);
      found = found || (type_fits && ToUtf8(record.name) == reference.name);
    }
    if (!found) {
      errors.push_back(manifest_path + ": record '" + reference.record + "': chunk '" + reference.chunk +
                       "' names '" + reference.name + "', which no " +
                       (reference.tag ? "record of that type" : std::string("widget record")) + " has");
    }
  }
  // Warnings are not counted in the answer: a manifest with warnings alone still succeeds.
  CheckPictureFrames(manifest, record_references, warnings);
  for (const std::string& warning : warnings) manifest.warnings.push_back(manifest_path + ": " + warning);
  return errors.size() == errors_before;
}

bool MergeManifests(const std::vector<std::string>& paths, std::string& merged, std::vector<std::string>& errors) {
  Json result = Json::object();
  Json records = Json::array();
  const size_t errors_before = errors.size();
  for (const std::string& path : paths) {
    std::string text;
    std::string error;
    if (!ReadTextFile(path, text, error)) {
      errors.push_back(error);
      // A manifest that cannot be read is passed over, so the remaining ones are still checked in
      // this run.
      continue;
    }
    Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object() || !root.contains("records") || !root["records"].is_array()) {
      errors.push_back(path + ": not a manifest with a \"records\" array");
      continue;
    }
    if (root.contains("version")) {
      // Only versions that are given get compared. A manifest without one is accepted, and its
      // text lists are then packed with the version the others give.
      if (result.contains("version") && result["version"] != root["version"]) {
        errors.push_back(path + ": its \"version\" differs from the manifests before it");
      }
      result["version"] = root["version"];
    }
    // Payload files stay named beside their own manifest.
    for (Json& record : root["records"]) {
      // The merged text is parsed with a single manifest path, so names relative to different
      // folders would be lost. Each is resolved against the folder of its own manifest while that
      // is still known.
      for (const char* field : {"file", "recipe"}) {
        // Malformed records pass through unchanged; ParseRecord reports them when the merged text
        // is parsed.
        if (record.is_object() && record.contains(field) && record[field].is_string())
          record[field] = ResolveAgainst(FolderOf(path), record[field].get<std::string>());
      }
      records.push_back(std::move(record));
    }
  }
  result["records"] = std::move(records);
  // Filled even after errors, with the records of the manifests that could be read, so the caller
  // has to check the answer before using it.
  merged = result.dump();
  return errors.size() == errors_before;
}

}  // namespace devtools
