// The update service's fixed texts: where the check goes and the program's version are the same
// in every language, and the version is the one the version table sends.

#include <gtest/gtest.h>

#include <string>

#include "app/update_strings.h"
#include "app/update_transfers.h"
#include "platform/app_base.h"

namespace {

TEST(UpdateTextsTest, TheCheckAddressAndVersionAreTheSameInEveryLanguage) {
  for (const char16_t* table : {u"system.vsf", u"system_FR.vsf", u"system_DE.vsf"}) {
    CAppBase app;
    app.SetStringTableName(table);
    ASSERT_EQ(app.Init(), kResultSuccess);
    gCString text;
    EXPECT_STREQ(app.GetString(text, kUpdateCheckText, 0).GetAscii(), "updates.lumivor.invalid");
    EXPECT_STREQ(app.GetString(text, kUpdateCheckText, 1).GetAscii(), "/LMU/news_v5.php?");
    CLMUTransferManager manager;
    gCString version, language, name, build, platform;
    ASSERT_EQ(manager.GetVersionStrings(version, language, name, build, platform), kResultSuccess);
    const std::string expected = version.GetAscii();
    EXPECT_EQ(std::string(app.GetString(text, kUpdateVersionText, 0).GetAscii()), expected);
    EXPECT_STREQ(name.GetAscii(), "Lumivor Studio");
    EXPECT_FALSE(build.IsEmpty());
  }
}

}  // namespace
