/*
 * Maps a locale name to a language code by looking up the part before its first separator in a
 * table. Only a Chinese name has its later parts read, to tell the traditional script.
 */
#include "platform/user_language_code.h"

#include <cstdlib>

namespace {

struct LanguageEntry {
  std::string_view primary;
  int32_t code;
};

constexpr LanguageEntry kLanguages[] = {
    {"en", 0}, {"C", 0},  {"POSIX", 0}, {"fr", 1}, {"de", 2}, {"it", 3},
    {"es", 4}, {"nl", 5}, {"ru", 6},    {"zh", 7}, {"ja", 9},
};

constexpr int32_t kChinese = 7;
constexpr int32_t kChineseTraditional = 8;

bool IsTraditionalChinese(std::string_view rest) {
  // The region and script parts ("_TW", "-Hant-HK"); the codeset and modifier name neither.
  while (!rest.empty() && (rest[0] == '_' || rest[0] == '-')) {
    rest.remove_prefix(1);
    const size_t end = rest.find_first_of("_-.@");
    const std::string_view part = rest.substr(0, end);
    if (part == "Hant" || part == "TW" || part == "HK" || part == "MO") return true;
    if (end == std::string_view::npos) return false;
    // The next separator stays in front, so a '.' or '@' ends the loop: in "_CN.UTF-8", "CN"
    // matches nothing and ".UTF-8" stops the search.
    rest.remove_prefix(end);
  }
  return false;
}

}  // namespace

int32_t LanguageCodeFromLocaleName(std::string_view name) {
  const size_t end = name.find_first_of("_-.@");
  const std::string_view primary = name.substr(0, end);
  for (const LanguageEntry& entry : kLanguages) {
    // The comparison is exact, case included: "fr" is found, "FR" ends at -1.
    if (entry.primary != primary) continue;
    if (entry.code == kChinese && end != std::string_view::npos && IsTraditionalChinese(name.substr(end)))
      return kChineseTraditional;
    return entry.code;
  }
  return -1;
}

int32_t GetUserLanguageCode() {
  if (const char* list = std::getenv("LANGUAGE"); list && *list) {
    const std::string_view entries(list);
    // Without a colon, find gives npos and substr takes the whole list; "de:en" gives "de".
    return LanguageCodeFromLocaleName(entries.substr(0, entries.find(':')));
  }
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return LanguageCodeFromLocaleName(value);
  }
  return 0;
}
