/*
 * Checks a JSON manifest for references that lead nowhere: faces without a font record, strings or
 * variants missing from the English table, and sub-menus that no text list provides. Each check
 * parses the manifest text for itself and appends its messages to the caller's errors, so the
 * checks can run alone and in any order. Parts with an unexpected shape are passed over in
 * silence, and a manifest that doesn't parse adds no message.
 */
#include "devtools/record_texts.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "devtools/tool_support.h"

namespace devtools {

namespace {

using Json = nlohmann::json;

// Gives an empty string for anything without a text type, non-objects included. A match with a
// real type therefore also proves that the record is an object, which the callers rely on before
// they look up further keys.
std::string TypeOf(const Json& record) {
  return record.is_object() && record.contains("type") && record["type"].is_string() ? record["type"].get<std::string>()
                                                                                       : std::string();
}

// The records that draw texts: text widgets, text-image widgets and text fields.
bool IsTextRecord(const Json& record) {
  const std::string type = TypeOf(record);
  return type == "txwg" || type == "tiwg" || type == "tewg";
}

// The "?" stands in for a missing name in messages, and CheckMenuLists also uses the result as the
// key of a list.
std::string RecordName(const Json& record) {
  return record.contains("name") && record["name"].is_string() ? record["name"].get<std::string>() : std::string("?");
}

// The chunks as [tag, value] pairs; anything else the widget encoder has refused already.
template <class Visit>
void ForEachChunk(const Json& record, Visit visit) {
  if (!record.contains("chunks") || !record["chunks"].is_array()) return;
  for (const Json& chunk : record["chunks"]) {
    if (chunk.is_array() && chunk.size() == 2 && chunk[0].is_string()) visit(chunk[0].get<std::string>(), chunk[1]);
  }
}

// The pointer leads into root, so root must stay alive while the records are in use.
const Json* RecordsOf(const Json& root) {
  return root.is_object() && root.contains("records") && root["records"].is_array() ? &root["records"] : nullptr;
}

// The variants a table text offers: its '|'-separated parts.
int32_t VariantCount(const gCString& text) {
  // One more than the number of bars: "On|Off" has 2 variants, and an empty text still has 1.
  int32_t count = 1;
  for (int32_t i = 0; i < text.GetLength(); ++i) count += text.GetChar(i) == u'|';
  return count;
}

}  // namespace

void CheckTextRecordFonts(const std::string& manifest_text, const std::string& manifest_path,
                          std::vector<std::string>& errors) {
  // With exceptions turned off, bad JSON gives a discarded value. That isn't an object, so
  // RecordsOf returns null and the check ends.
  const Json root = Json::parse(manifest_text, nullptr, false);
  const Json* records = RecordsOf(root);
  if (!records) return;
  // The faces are collected in a pass of their own because a font record may come after the text
  // records that use it.
  std::set<std::string> faces;
  for (const Json& record : *records) {
    if (TypeOf(record) == "font" && record.contains("name") && record["name"].is_string())
      faces.insert(record["name"].get<std::string>());
  }
  for (const Json& record : *records) {
    if (!IsTextRecord(record)) continue;
    // The renderer asks for the face with " Bold" and " Italic" as the style flags say.
    std::string face = "Helvetica";
    // Both flags start anew for each record. Only the integer 1 sets them, and if a chunk is
    // repeated the last one counts.
    bool bold = false;
    bool italic = false;
    ForEachChunk(record, [&](const std::string& tag, const Json& value) {
      if (tag == "font" && value.is_string()) face = value.get<std::string>();
      if (tag == "fbld" && value.is_number_integer()) bold = value.get<int64_t>() == 1;
      if (tag == "fita" && value.is_number_integer()) italic = value.get<int64_t>() == 1;
    });
    // Bold always comes before Italic, as in "Helvetica Bold Italic", and the font record's name
    // must match that exactly.
    const std::string styled = face + (bold ? " Bold" : "") + (italic ? " Italic" : "");
    if (!faces.count(styled)) {
      errors.push_back(manifest_path + ": record '" + RecordName(record) + "' draws with the face '" + styled +
                       "', which no font record has");
    }
  }
}

void CheckTextRecordStrings(const std::string& manifest_text, const std::string& manifest_path,
                            const std::vector<CStringEntry>& english, std::vector<std::string>& errors) {
  const Json root = Json::parse(manifest_text, nullptr, false);
  const Json* records = RecordsOf(root);
  if (!records) return;
  // The first entry of an id is the one the program reads.
  std::map<uint32_t, int32_t> variants;
  // emplace leaves an existing id alone, so a later duplicate can't replace the first entry's
  // variant count.
  for (const CStringEntry& entry : english) variants.emplace(entry.id, VariantCount(entry.text));
  auto check = [&](const Json& record, const std::string& where, const Json& id, const Json& variant) {
    if (!id.is_number_integer() || !variant.is_number_integer()) return;
    // Ids are 32-bit words (a negative one stands for its bits, as the encoders take it); a
    // larger one would wrap onto another id.
    const bool fits = id.is_number_unsigned() ? id.get<uint64_t>() <= UINT32_MAX : id.get<int64_t>() >= INT32_MIN;
    // Without this test 4294967297 would be cut down to 1 and checked against the wrong string. A
    // negative id down to INT32_MIN passes, and -1 is then looked up as 4294967295.
    if (!fits) {
      errors.push_back(manifest_path + ": record '" + RecordName(record) + "': " + where + " shows string " + id.dump() +
                       ", which does not fit 32 bits");
      return;
    }
    const auto value = static_cast<uint32_t>(id.get<int64_t>());
    // Kept at 64 bits so that a huge variant number can't wrap into the valid range. Variants
    // count from 0: a text with two parts accepts 0 and 1.
    const int64_t wanted = variant.get<int64_t>();
    const auto found = variants.find(value);
    if (found == variants.end()) {
      errors.push_back(manifest_path + ": record '" + RecordName(record) + "': " + where + " shows string " +
                       std::to_string(value) + ", which the English string table does not have");
    } else if (wanted < 0 || wanted >= found->second) {
      errors.push_back(manifest_path + ": record '" + RecordName(record) + "': " + where + " shows variant " +
                       std::to_string(wanted) + " of string " + std::to_string(value) + ", which has " +
                       std::to_string(found->second));
    }
  };
  // A manifest without an integer version counts as version 1, whose text list rows aren't checked
  // below.
  const int32_t version = root.contains("version") && root["version"].is_number_integer() ? root["version"].get<int32_t>() : 1;
  for (const Json& record : *records) {
    if (IsTextRecord(record)) {
      ForEachChunk(record, [&](const std::string& tag, const Json& value) {
        if (tag == "tex+" && value.is_array() && value.size() == 2) check(record, "chunk 'tex+'", value[0], value[1]);
      });
    }
    if (version == 3 && TypeOf(record) == "txlt" && record.contains("rows") &&
        record["rows"].is_array()) {
      for (const Json& row : record["rows"]) {
        if (row.is_array() && row.size() == 2) check(record, "a row", row[0], row[1]);
        // A bare number is an id with no variant given and is checked as variant 0. A row can't be
        // both an array and a number, so at most one of these two tests applies.
        if (row.is_number_integer()) check(record, "a row", row, Json(0));
      }
    }
  }
}

// Works in three passes: gather the lists and the sub-menus their rows name, report names that no
// list has, then search for lists that lead back to themselves. The first pass must be complete
// before the others, since a row may name a list that comes later in the manifest.
void CheckMenuLists(const std::string& manifest_text, const std::string& manifest_path,
                    const std::vector<CStringEntry>& english, std::vector<std::string>& errors) {
  const Json root = Json::parse(manifest_text, nullptr, false);
  const Json* records = RecordsOf(root);
  if (!records) return;
  const int32_t version = root.contains("version") && root["version"].is_number_integer() ? root["version"].get<int32_t>() : 1;
  if (version != 3) return;
  std::map<uint32_t, std::string> texts;
  for (const CStringEntry& entry : english) texts[entry.id] = ToUtf8(entry.text);
  // Each list by name, with the sub-menu names of its rows.
  std::map<std::string, std::vector<std::string>> lists;
  // The map sorts by name, so this keeps the lists in manifest order for the messages. A name that
  // occurs again is entered once, and its rows join the earlier ones.
  std::vector<std::string> order;
  for (const Json& record : *records) {
    if (TypeOf(record) != "txlt" || !record.contains("rows") || !record["rows"].is_array()) continue;
    const std::string name = RecordName(record);
    if (!lists.count(name)) order.push_back(name);
    // Makes the entry even if no row opens a sub-menu; otherwise such a list would later be
    // reported as missing.
    std::vector<std::string>& names = lists[name];
    for (const Json& row : record["rows"]) {
      const Json& id = row.is_array() && !row.empty() ? row[0] : row;
      if (!id.is_number_integer()) continue;
      const auto text = texts.find(static_cast<uint32_t>(id.get<int64_t>()));
      if (text == texts.end()) continue;  // CheckTextRecordStrings names it
      // The first ">" only, and only after the first character, as the menus read it.
      const size_t arrow = text->second.find('>');
      if (arrow == std::string::npos || arrow == 0) continue;
      // "Blur>Filters" has its arrow at 4 and yields "Filters". A text that ends at the arrow
      // names nothing and is skipped below.
      const std::string submenu = text->second.substr(arrow + 1);
      if (submenu.empty()) continue;
      names.push_back(submenu);
    }
  }
  for (const std::string& name : order) {
    for (const std::string& submenu : lists[name]) {
      // Asks with count because the [] operator would add the missing name to the map and make it
      // look like a real list.
      if (!lists.count(submenu))
        errors.push_back(manifest_path + ": text list '" + name + "': a row opens the sub-menu '" + submenu +
                         "', which no text list is named");
    }
  }
  // A list reaching itself: a walk over the sub-menu names, grey while on the path.
  std::map<std::string, int> state;  // 0 unseen, 1 on the path, 2 done
  std::vector<std::string> path;
  std::set<std::string> reported;
  // Held in a std::function because the walk calls itself. It goes depth first, and a list that is
  // still on the path when it is met again closes a cycle.
  std::function<void(const std::string&)> walk = [&](const std::string& name) {
    state[name] = 1;
    path.push_back(name);
    for (const std::string& submenu : lists[name]) {
      // Unknown names were reported above. Walking into one would also insert it into lists.
      if (!lists.count(submenu)) continue;
      if (state[submenu] == 1) {
        std::string cycle;
        // Takes the path from the point where the list was first opened. If A opens B, B opens C
        // and C opens B, the path is A, B, C and the message shows 'B' > 'C' > 'B', without A.
        for (auto at = std::find(path.begin(), path.end(), submenu); at != path.end(); ++at) cycle += "'" + *at + "' > ";
        cycle += "'" + submenu + "'";
        // Each list is reported at most once as the start of a cycle, even if several rows lead
        // back to it.
        if (reported.insert(submenu).second)
          errors.push_back(manifest_path + ": text list '" + submenu + "' opens itself as a sub-menu: " + cycle);
      } else if (state[submenu] == 0) {
        walk(submenu);
      }
    }
    path.pop_back();
    // A finished list isn't walked again, so lists shared by several menus cost one visit and
    // aren't mistaken for cycles.
    state[name] = 2;
  };
  // Starts from every list not yet seen, because a cycle may be out of reach from the first one.
  for (const std::string& name : order) {
    if (state[name] == 0) walk(name);
  }
}

}  // namespace devtools
