#pragma once
// What the text records of a manifest need beyond the resource file itself: the faces their
// texts draw with ('font', 'fbld' and 'fita' chunks, "Helvetica" by default) as font records of
// the file, and the string ids they show ('tex+' chunks, rows of version-3 text lists) in the
// English string table with as many '|' variants as they ask for.

#include <string>
#include <vector>

#include "devtools/string_source.h"

namespace devtools {

// The face each text record draws with is a 'font' record's name; problems go to `errors`.
void CheckTextRecordFonts(const std::string& manifest_text, const std::string& manifest_path,
                          std::vector<std::string>& errors);
// Every string id the records show is in the table, with the variant they take.
void CheckTextRecordStrings(const std::string& manifest_text, const std::string& manifest_path,
                            const std::vector<CStringEntry>& english, std::vector<std::string>& errors);

// The menu lists (version-3 text lists) as the pop-up menus read them: a row whose English text
// names a sub-menu ("Label>List name", the ">" after the first character) must name a text list of
// the manifest, and no list may reach itself through its sub-menus.
void CheckMenuLists(const std::string& manifest_text, const std::string& manifest_path,
                    const std::vector<CStringEntry>& english, std::vector<std::string>& errors);

}  // namespace devtools
