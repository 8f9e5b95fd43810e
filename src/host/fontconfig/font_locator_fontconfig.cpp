/*
 * Asks fontconfig for the file behind a face name. Locate splits trailing style words off the name
 * and passes the bare family with weight and slant to Match, which rejects a substitute of another
 * family; LocateFallback skips that check, because a substitute is what it wants. The path is
 * written only on success, and the locator keeps no state of its own between calls.
 */
#include <fontconfig/fontconfig.h>

#include <cctype>
#include <string>

#include "host/font_locator.h"

namespace host {
namespace {

bool EndsWithNoCase(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i) {
    // tolower takes unsigned char values; a UTF-8 byte above 127 could be negative as a plain
    // char.
    const unsigned char a = static_cast<unsigned char>(text[text.size() - end.size() + i]);
    if (std::tolower(a) != std::tolower(static_cast<unsigned char>(end[i]))) return false;
  }
  return true;
}

bool EqualNoCase(const std::string& a, const char* b) {
  return EndsWithNoCase(a, b) && a.size() == std::string(b).size();
}

// Strips the styles a face name ends with.
void SplitStyle(std::string& family, bool& bold, bool& italic) {
  bold = false;
  italic = false;
  for (;;) {
    // Each style comes off at most once, in either order: "Arial Bold Italic" loses " Italic" (7
    // bytes), then " Bold" (5), leaving "Arial".
    if (!italic && EndsWithNoCase(family, " Italic")) {
      italic = true;
      family.resize(family.size() - 7);
    } else if (!bold && EndsWithNoCase(family, " Bold")) {
      bold = true;
      family.resize(family.size() - 5);
    } else {
      return;
    }
  }
}

class FontconfigLocator : public FontLocator {
 public:
  bool Locate(const std::string& name, std::string& path) override {
    std::string family = name;
    bool bold = false;
    bool italic = false;
    SplitStyle(family, bold, italic);
    if (family.empty()) return false;
    return Match(family, bold, italic, true, path);
  }

  bool LocateFallback(std::string& path) override { return Match("Arial", false, false, false, path); }

 private:
  // The best match for the family; with `exact`, only when the match is of that family.
  static bool Match(const std::string& family, bool bold, bool italic, bool exact, std::string& path) {
    if (!FcInit()) return false;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // FcFontMatch expects both substitutions to have been applied to the pattern first.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    bool found = !exact;
    FcChar8* value = nullptr;
    // fontconfig returns its closest font even when the family is absent, and a font can list
    // several family names, so each is compared.
    for (int i = 0; exact && FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
      if (EqualNoCase(family, reinterpret_cast<const char*>(value))) found = true;
    }
    if (found) found = FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch;
    // value points into match, so the copy must come before the destroy.
    if (found) path = reinterpret_cast<const char*>(value);
    FcPatternDestroy(match);
    return found;
  }
};

}  // namespace

FontLocator& GetFontconfigLocator() {
  static FontconfigLocator locator;
  return locator;
}

}  // namespace host
