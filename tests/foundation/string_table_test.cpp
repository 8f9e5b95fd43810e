/*
 * Tests string tables on small hand-built files and on the packed ones: splitting a text into
 * variants, repeated ids and keys, lookups by key, and damaged or missing input. The fixture
 * writes the bytes to a temporary file and loads them into a table that lasts for the whole test,
 * so a second load merges into what the first one left. A lookup that finds nothing answers with
 * the error text, not with a result code, which is why many checks compare against that text.
 */
#include "foundation/resources/string_table.h"

#include <gtest/gtest.h>

#include "support/resource_test_files.h"
#include "support/test_host.h"

namespace {

using lmtest::AppendStringRecord;
using lmtest::Bytes;
using lmtest::Std;
using lmtest::Wide;

// Held as a string object so that comparisons go by content and not by pointer.
const std::u16string kError = kStringTableError;

class StringTableTest : public lmtest::HeadlessTest {
 protected:
  // Loads the bytes as a string-table file into the table.
  gResult Load(const Bytes& bytes, int32_t replace) {
    gCFile file;
    // EXPECT and not ASSERT, since ASSERT can only be used in functions that return void. The file
    // object ends with this call, so later lookups are answered by the table alone.
    EXPECT_EQ(lmtest::OpenForReading(file, folder_.Write("table.vsf", bytes)), kResultSuccess);
    return table_.Load(&file, replace);
  }
  std::u16string Text(uint32_t id, int32_t variant) { return Std(table_.GetText(id, variant)); }

  lmtest::TempFolder folder_;
  gCStringTable table_;
};

TEST_F(StringTableTest, VariantsAreThePartsBetweenBars) {
  // An empty part counts as a variant only if a bar follows it: "A||B" has an empty variant 1,
  // while "A|" has no variant 1 and "" has no variant 0.
  struct Case {
    const char16_t* text;
    int32_t variant;
    std::u16string expected;
  } const kCases[] = {
      {u"Open|Open...|Ouvrir", 0, u"Open"}, {u"Open|Open...|Ouvrir", 1, u"Open..."},
      {u"Open|Open...|Ouvrir", 2, u"Ouvrir"}, {u"Open|Open...|Ouvrir", 3, kError},
      {u"Open|Open...|Ouvrir", -1, kError},  {u"A|", 0, u"A"},
      {u"A|", 1, kError},                    {u"", 0, kError},
      {u"A||B", 1, u""},                     {u"A||B", 2, u"B"},
      {u"|B", 0, u""},
  };
  Bytes bytes;
  uint32_t id = 1;
  for (const Case& c : kCases) AppendStringRecord(bytes, id++, u"", c.text);
  ASSERT_EQ(Load(bytes, 1), kResultSuccess);
  // Ids were given out from 1 in the order of the cases, so counting again from 1 pairs each case
  // with its record.
  id = 1;
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(Wide(c.text).GetAscii()) + " variant " + std::to_string(c.variant));
    EXPECT_EQ(Text(id++, c.variant), c.expected);
  }
  EXPECT_EQ(Text(999, 0), kError);
}

TEST_F(StringTableTest, LaterRecordOfAnIdReplacesAndMovesToTheEndOrIsDropped) {
  Bytes first;
  AppendStringRecord(first, 1, u"", u"one");
  AppendStringRecord(first, 2, u"", u"two");
  Bytes second;
  AppendStringRecord(second, 1, u"", u"uno");

  ASSERT_EQ(Load(first, 1), kResultSuccess);
  // With replace 0 the record for the known id 1 is dropped, and the old entry keeps both its text
  // and its place.
  ASSERT_EQ(Load(second, 0), kResultSuccess);
  EXPECT_EQ(Text(1, 0), u"one");
  EXPECT_EQ(table_.GetIdAt(0), 1u);

  // With replace 1 the old entry is removed and the new one appended, so the order of ids changes
  // from 1, 2 to 2, 1.
  ASSERT_EQ(Load(second, 1), kResultSuccess);
  EXPECT_EQ(Text(1, 0), u"uno");
  ASSERT_EQ(table_.GetCount(), 2);
  EXPECT_EQ(table_.GetIdAt(0), 2u);
  EXPECT_EQ(table_.GetIdAt(1), 1u);
}

TEST_F(StringTableTest, TablesThatKeepKeysMatchAndAnswerByKey) {
  // Set before loading, because it decides whether records are also matched by key as they come
  // in.
  table_.SetKeepKeys(1);
  Bytes bytes;
  AppendStringRecord(bytes, 1, u"greeting", u"Hello|Hi");
  AppendStringRecord(bytes, 2, u"nothing", u"");
  AppendStringRecord(bytes, 3, u"greeting", u"Bonjour");  // same key, other id: replaces
  ASSERT_EQ(Load(bytes, 1), kResultSuccess);
  ASSERT_EQ(table_.GetCount(), 2);
  EXPECT_EQ(Std(table_.GetTextByKey(Wide(u"greeting"), 0)), u"Bonjour");
  EXPECT_EQ(Std(table_.GetWholeTextByKey(Wide(u"greeting"))), u"Bonjour");
  // Keys are compared with case, so a capital letter is enough to miss.
  EXPECT_EQ(Std(table_.GetTextByKey(Wide(u"Greeting"), 0)), kError);
  // An empty text has no variant 0, so the variant lookup gives the error text, while the
  // whole-text lookup below finds the entry and returns its empty text.
  EXPECT_EQ(Text(2, 0), kError);
  EXPECT_EQ(Std(table_.GetWholeTextByKey(Wide(u"nothing"))), u"");

  // Cleared and loaded again, keys and texts still line up.
  Bytes other;
  AppendStringRecord(other, 7, u"k7", u"seven");
  AppendStringRecord(other, 8, u"k8", u"eight");
  // Clear removes the entries but leaves key keeping switched on, as the key lookup below relies
  // on.
  ASSERT_EQ(table_.Clear(), kResultSuccess);
  ASSERT_EQ(Load(other, 1), kResultSuccess);
  ASSERT_EQ(table_.GetCount(), 2);
  EXPECT_EQ(Std(table_.GetKeyAt(1)), u"k8");
  EXPECT_EQ(Std(table_.GetTextAt(1)), u"eight");
}

TEST_F(StringTableTest, TablesWithoutKeysAnswerNothingByKey) {
  Bytes bytes;
  AppendStringRecord(bytes, 1, u"greeting", u"Hello");
  AppendStringRecord(bytes, 2, u"greeting", u"Hi");  // keys do not match here
  ASSERT_EQ(Load(bytes, 1), kResultSuccess);
  EXPECT_EQ(table_.GetCount(), 2);
  EXPECT_EQ(Std(table_.GetTextByKey(Wide(u"greeting"), 0)), kError);
  EXPECT_EQ(Std(table_.GetWholeTextByKey(Wide(u"greeting"))), kError);
}

TEST_F(StringTableTest, EmptyTruncatedAndMissingFiles) {
  // A file without records is a valid, empty table.
  EXPECT_EQ(Load({}, 1), kResultSuccess);
  EXPECT_EQ(table_.GetCount(), 0);

  Bytes bytes;
  AppendStringRecord(bytes, 1, u"", u"one");
  AppendStringRecord(bytes, 2, u"", u"two");
  // The third record stops after its key line. The load reports the failure, but the two complete
  // records before it stay in the table.
  lmtest::AppendInt32(bytes, 3);
  lmtest::AppendInt32(bytes, 0);
  lmtest::AppendLine(bytes, u"");  // the text line is missing
  EXPECT_EQ(Load(bytes, 1), kResultReadWrite);
  EXPECT_EQ(table_.GetCount(), 2);
  EXPECT_EQ(Text(2, 0), u"two");

  // A stream that is not open and a null stream are both bad parameters, whereas a path that leads
  // to no file gives the file-open code.
  gCFile closed;
  EXPECT_EQ(table_.Load(&closed, 1), kResultBadParameter);
  EXPECT_EQ(table_.Load(nullptr, 1), kResultBadParameter);
  EXPECT_EQ(table_.LoadFile(Wide(u"Resources:no_such_table.vsf"), 1), kResultFileOpen);
}

TEST_F(StringTableTest, FileLookupsReadStraightFromTheFile) {
  Bytes bytes;
  AppendStringRecord(bytes, 5, u"five", u"cinq|five");
  AppendStringRecord(bytes, 6, u"six", u"six");
  gCFile file;
  ASSERT_EQ(lmtest::OpenForReading(file, folder_.Write("table.vsf", bytes)), kResultSuccess);
  // These functions need no table: they search the file's records directly and then pick the
  // variant, here part 1 of "cinq|five".
  EXPECT_EQ(Std(ReadStringFromTableFile(&file, 5, 1)), u"five");
  EXPECT_EQ(Std(ReadStringFromTableFile(&file, 6, 0)), u"six");  // the file is read again from its start
  EXPECT_EQ(Std(ReadStringFromTableFile(&file, 7, 0)), kError);
  EXPECT_EQ(Std(ReadStringFromTableFileByKey(&file, Wide(u"five"), 0)), u"cinq");
  EXPECT_EQ(Std(ReadStringFromTableFileByKey(&file, Wide(u"Five"), 0)), kError);
  gCFile closed;
  // With a closed file the caller gets the error text too, so it can't be told apart from an id
  // that is not found.
  EXPECT_EQ(Std(ReadStringFromTableFile(&closed, 5, 0)), kError);
}

// The tables the build packs into Resources/ beside the test program.
TEST_F(StringTableTest, BuiltTablesHoldEveryMessageTitleInEachLanguage) {
  struct Case {
    const char16_t* file;
    std::u16string not_found;  // the title of result 22
  } const kCases[] = {
      {u"Resources:system.vsf", u"Resource not found"},
      {u"Resources:system_FR.vsf", u"Ressource introuvable"},
      {u"Resources:system_DE.vsf", u"Ressource nicht gefunden"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(Wide(c.file).GetAscii());
    // The languages are merged into one table in turn, and each must replace the titles of the one
    // before it for the next check to hold.
    ASSERT_EQ(table_.MergeFile(Wide(c.file)), kResultSuccess);
    // Message titles have the id 110000 plus the result code, so code 22 is found under 110022.
    EXPECT_EQ(Text(110000 + kResultResourceNotFound, 0), c.not_found);
    for (gResult code = 0; code < kResultCodeCount; ++code) EXPECT_NE(Text(110000 + code, 0), kError) << code;
    // This id is above 2,147,483,647, so it only works while ids are handled as unsigned 32-bit
    // values.
    EXPECT_EQ(Text(3000000039, 0), u"FRENCH");
  }
  // Loaded over the German texts with replace 1, the English ones win.
  ASSERT_EQ(table_.LoadFile(Wide(u"Resources:system.vsf"), 1), kResultSuccess);
  EXPECT_EQ(Text(110000 + kResultResourceNotFound, 0), u"Resource not found");
}

}  // namespace
