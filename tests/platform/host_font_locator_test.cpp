#include "host/font_locator.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The one test that reads the system's fonts: fonts-dejavu-core is installed with the build's
// packages (scripts/setup-deps).
TEST(FontconfigLocatorTest, FindsFamiliesWithTheirStylesIgnoringCase) {
  host::FontLocator& locator = host::GetFontconfigLocator();
  struct Case {
    const char* name;
    const char* file;
  } const kCases[] = {
      {"DejaVu Sans", "DejaVuSans.ttf"},
      {"dejavu sans", "DejaVuSans.ttf"},
      {"DejaVu Sans Bold", "DejaVuSans-Bold.ttf"},
      {"DejaVu Sans bold", "DejaVuSans-Bold.ttf"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string path;
    ASSERT_TRUE(locator.Locate(c.name, path));
    EXPECT_EQ(FileName(path), c.file);
  }

  std::string path = "untouched";
  EXPECT_FALSE(locator.Locate("No Such Family Anywhere", path));
  EXPECT_FALSE(locator.Locate(" Bold", path));
  EXPECT_EQ(path, "untouched");
  // Whatever fontconfig substitutes for Arial: some installed face.
  ASSERT_TRUE(locator.LocateFallback(path));
  EXPECT_FALSE(path.empty());
}

}  // namespace
