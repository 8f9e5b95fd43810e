#pragma once
// The user's language as the program's language code: 0 English, 1 French, 2 German, 3 Italian,
// 4 Spanish, 5 Dutch, 6 Russian, 7 Chinese, 8 Chinese in traditional script, 9 Japanese, -1 any
// other. The C and POSIX locales count as English.

#include <cstdint>
#include <string_view>

// The code of one locale name ("fr_FR.UTF-8", "zh_TW", "zh-Hant", "ja"). Traditional script shows
// in the script ("Hant") or in the regions that write it (Taiwan, Hong Kong, Macau).
int32_t LanguageCodeFromLocaleName(std::string_view name);
// The first set of LANGUAGE (its first entry), LC_ALL, LC_MESSAGES and LANG decides; English
// when none is set.
int32_t GetUserLanguageCode();
