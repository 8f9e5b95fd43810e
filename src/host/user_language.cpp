/*
 * Chooses the interface language by cutting each locale name down to its language part and
 * matching that against the few names known here, trying the environment variables in order of
 * precedence.
 */
#include "host/user_language.h"

#include <cstdlib>

namespace host {

bool LanguageFromLocaleName(std::string_view name, UserLanguage& out) {
  // Without a separator the search gives npos and the whole name is kept; "fr_FR.UTF-8" is cut to
  // "fr".
  const std::string_view primary = name.substr(0, name.find_first_of("_.@-"));
  if (primary == "fr") out = UserLanguage::kFrench;
  else if (primary == "de") out = UserLanguage::kGerman;
  else if (primary == "en" || primary == "C" || primary == "POSIX") out = UserLanguage::kEnglish;
  else return false;
  return true;
}

UserLanguage GetUserLanguage() {
  UserLanguage language = UserLanguage::kEnglish;
  // LANGUAGE is a list of preferences: the first one we have wins.
  if (const char* list = std::getenv("LANGUAGE")) {
    std::string_view rest(list);
    while (!rest.empty()) {
      const size_t colon = rest.find(':');
      if (LanguageFromLocaleName(rest.substr(0, colon), language)) return language;
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (!value || !*value) continue;
    // A variable that is set ends the search even when its language is unknown: LC_ALL=es with
    // LANG=fr gives English.
    return LanguageFromLocaleName(value, language) ? language : UserLanguage::kEnglish;
  }
  return UserLanguage::kEnglish;
}

}  // namespace host
