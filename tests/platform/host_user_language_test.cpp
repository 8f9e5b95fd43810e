/*
 * Checks how a locale name becomes one of the supported languages, and which environment variable
 * supplies that name. The first test passes names straight to the parser, while the second sets
 * the variables row by row and asks for the user's language. A fixture clears the variables first
 * and restores them afterwards, so the machine's own locale has no influence.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "host/user_language.h"

namespace {

using host::UserLanguage;

TEST(UserLanguage, LocaleNamesMapToOurLanguages) {
  struct Case {
    const char* name;
    bool known;
    UserLanguage language;
  };
  // The language part must match as a whole: "fr" ends at an underscore, a dot, an at sign or the
  // end of the name, so "french" is unknown. For unknown names the language column is not checked.
  const Case cases[] = {
      {"fr_FR.UTF-8", true, UserLanguage::kFrench}, {"fr", true, UserLanguage::kFrench},
      {"de_CH@euro", true, UserLanguage::kGerman},  {"de", true, UserLanguage::kGerman},
      {"en_GB.UTF-8", true, UserLanguage::kEnglish}, {"C.UTF-8", true, UserLanguage::kEnglish},
      {"POSIX", true, UserLanguage::kEnglish},      {"it_IT", false, UserLanguage::kEnglish},
      {"french", false, UserLanguage::kEnglish},    {"", false, UserLanguage::kEnglish},
  };
  for (const Case& c : cases) {
    UserLanguage language = UserLanguage::kEnglish;
    EXPECT_EQ(host::LanguageFromLocaleName(c.name, language), c.known) << c.name;
    if (c.known) {
      EXPECT_EQ(language, c.language) << c.name;
    }
  }
}

// Sets the four locale variables for one test and puts the old values back.
class LocaleEnvironment : public testing::Test {
 protected:
  // The order matches the values array in the test below, which pairs names and values by index.
  static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  void SetUp() override {
    for (int i = 0; i < 4; ++i) {
      if (const char* v = std::getenv(kNames[i])) saved_[i] = v;
      unsetenv(kNames[i]);
    }
  }
  void TearDown() override {
    for (int i = 0; i < 4; ++i) {
      if (saved_[i]) setenv(kNames[i], saved_[i]->c_str(), 1);
      else unsetenv(kNames[i]);
    }
  }
  // An empty optional means the variable was not set, which differs from set to an empty text.
  std::optional<std::string> saved_[4];
};

TEST_F(LocaleEnvironment, TheFirstVariableSetDecides) {
  struct Case {
    const char* language;
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    UserLanguage expected;
  };
  // LANGUAGE is a list searched for the first known entry, so "it:de:fr" gives German. The other
  // variables are not searched that way: an LC_ALL of "pt_BR" gives English and the French LANG is
  // not consulted.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, nullptr, UserLanguage::kEnglish},
      {nullptr, nullptr, nullptr, "de_DE.UTF-8", UserLanguage::kGerman},
      {nullptr, nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", UserLanguage::kFrench},
      {nullptr, "C.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8", UserLanguage::kEnglish},
      {nullptr, "", "", "fr_BE", UserLanguage::kFrench},  // empty counts as unset
      {"it:de:fr", "fr_FR.UTF-8", nullptr, nullptr, UserLanguage::kGerman},
      {"it:es", nullptr, nullptr, "fr_FR", UserLanguage::kFrench},  // none of ours in the list
      {nullptr, "pt_BR", nullptr, "fr_FR", UserLanguage::kEnglish},
  };
  for (const Case& c : cases) {
    const char* values[] = {c.language, c.lc_all, c.lc_messages, c.lang};
    for (int i = 0; i < 4; ++i) {
      // A null entry has to unset the variable, or the value from the row before would still
      // count.
      if (values[i]) setenv(kNames[i], values[i], 1);
      else unsetenv(kNames[i]);
    }
    EXPECT_EQ(host::GetUserLanguage(), c.expected) << (c.language ? c.language : "-") << " "
                                                   << (c.lc_all ? c.lc_all : "-") << " " << (c.lang ? c.lang : "-");
  }
}

}  // namespace
