// The language chosen in the Help menu: the language file's exact bytes per entry, the same bytes
// when chosen twice, the notice per choice, and a failure told without a notice.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app_test_support.h"

namespace lmtest {
namespace {

class LanguageTest : public AppStartTest {
 protected:
  void SetUp() override {
    AppStartTest::SetUp();
    ASSERT_EQ(Start(), kResultSuccess);
    headless().Clear();
  }
  std::string File() const { return config_.ProgramFolder() + "Language.txt"; }
  static std::string Utf16(const std::string& word) {
    std::string bytes("\xFF\xFE", 2);
    for (char c : word + "\r\n") bytes += std::string{c, '\0'};
    return bytes;
  }
};

TEST_F(LanguageTest, EachEntryWritesItsWordAndTellsWhenItTakesEffect) {
  struct Case {
    uint32_t entry;
    const char* word;
    std::u16string notice;
  };
  const Case cases[] = {
      {0xB2D05F93, "FRENCH", u"The interface will be in French from the next start."},
      {0xB2D05F94, "GERMAN", u"The interface will be in German from the next start."},
      {0xB2D05F92, "ENGLISH", u"The interface will be in English from the next start."},
      {12345, "ENGLISH", u"The interface will be in English from the next start."},
      {0xB2D05F94, "GERMAN", u"The interface will be in German from the next start."},
  };
  for (const Case& c : cases) {
    headless().Clear();
    EXPECT_EQ(backdrop()->SetLanguage(c.entry), kResultSuccess);
    EXPECT_EQ(ReadBytes(File()), Utf16(c.word)) << c.word;
    ASSERT_EQ(headless().message_boxes().size(), 1u);
    EXPECT_EQ(headless().message_boxes()[0].text, c.notice);
    EXPECT_EQ(headless().message_boxes()[0].caption, u"Message");
  }
  // Chosen twice: the same bytes again.
  const std::string once = ReadBytes(File());
  backdrop()->SetLanguage(0xB2D05F94);
  EXPECT_EQ(ReadBytes(File()), once);
}

TEST_F(LanguageTest, AFileThatCannotBeWrittenIsToldAndNoNoticeShows) {
  // A folder in the file's place: nothing can replace it.
  std::filesystem::create_directories(File());
  EXPECT_EQ(backdrop()->SetLanguage(0xB2D05F93), kResultSuccess);
  ASSERT_EQ(headless().message_boxes().size(), 1u);
  // The error reporter's box: the code's text, then ours.
  const std::u16string& text = headless().message_boxes()[0].text;
  EXPECT_NE(text.find(u"The language could not be saved."), std::u16string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(File()));
}

}  // namespace
}  // namespace lmtest
