// Texts that are part of a file format are the same in every language: a project file or swatch
// file saved under one interface language opens under another.

#include <gtest/gtest.h>

#include <string>

#include "app/core_texts.h"
#include "app/project_file.h"
#include "app/swatches.h"
#include "platform/app_base.h"

namespace {

TEST(CoreTextsTest, FileFormatTextsAreTheSameInEveryLanguage) {
  const uint32_t kFormatTexts[] = {kAppNameString, kSwatchFileHeaderString, kSwatchNameMarkerString};
  std::string english[3];
  for (const char16_t* table : {u"system.vsf", u"system_FR.vsf", u"system_DE.vsf"}) {
    CAppBase app;
    app.SetStringTableName(table);
    ASSERT_EQ(app.Init(), kResultSuccess);
    for (int32_t i = 0; i < 3; ++i) {
      const std::string text = CoreText(kFormatTexts[i]).GetAscii();
      EXPECT_FALSE(IsMissingText(CoreText(kFormatTexts[i]))) << kFormatTexts[i];
      if (english[i].empty()) english[i] = text;
      EXPECT_EQ(text, english[i]) << kFormatTexts[i];
    }
  }
  EXPECT_EQ(english[0], "Lumivor Studio");
}

}  // namespace
