#pragma once
// The interface language the user asked for through the locale environment. The numbers are the
// program's language codes.

#include <string_view>

namespace host {

enum class UserLanguage { kEnglish = 0, kFrench = 1, kGerman = 2 };

// The language of one locale name ("fr_FR.UTF-8", "de", "C"); false when it names none of ours.
bool LanguageFromLocaleName(std::string_view name, UserLanguage& out);
// LANGUAGE (its first entry that names one of ours), then LC_ALL, LC_MESSAGES and LANG, the first
// one set deciding; English when none names French or German.
UserLanguage GetUserLanguage();

}  // namespace host
