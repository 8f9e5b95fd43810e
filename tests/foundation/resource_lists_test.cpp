// Text lists and texts from packed and hand-built resource files, and the text lists shared through
// the application's pool (a fake of the application services).
#include "foundation/resources/resource_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "failing_alloc_hooks.h"
#include "foundation/resource_lists_test_support.h"
#include "foundation/resources/resource_text.h"
#include "support/fake_application.h"

namespace {

using lmtest::AppendInt32;
using lmtest::AppendLine;
using lmtest::AppendResourceRecord;
using lmtest::AppendVersionRecord;
using lmtest::Bytes;
using lmtest::Std;
using lmtest::Wide;
using resourcetest::BoxText;

using Rows = std::vector<std::pair<std::u16string, int32_t>>;

// Copies text and value of each row into pairs, so that a test can compare a whole list at once
// and a row whose value has slipped is noticed.
Rows RowsOf(const CTextList& list) {
  Rows rows;
  for (int32_t i = 0; i < list.GetRowCount(); ++i) rows.emplace_back(Std(list.GetRowText(i)), list.GetRowValue(i));
  return rows;
}

class ResourceListsTest : public resourcetest::ResourceLoadTest {
 protected:
  CResourcePool& Pool(int32_t pool) { return app_.GetResourcePool(pool); }
  // The interface texts that version-3 rows name.
  void LoadStrings() {
    Bytes table;
    // The bar separates variants of one string, so this id gives two rows in a version 3 list. Row
    // values are int32, so 3000000100 comes back as 3000000100 - 4294967296 = -1294967196.
    lmtest::AppendStringRecord(table, 3000000100u, u"", u"Open|Open...");
    lmtest::AppendStringRecord(table, 3000000101u, u"", u"Close");
    gCFile file;
    ASSERT_EQ(lmtest::OpenForReading(file, folder_.Write("strings.vsf", table)), kResultSuccess);
    ASSERT_EQ(app_.GetStringTable().Load(&file, 1), kResultSuccess);
  }

  CFakeApplication app_;
};

// ---- Text lists ----

struct LayoutCase {
  // A file packed for the test, which must hold the list under id 300 as its last record, since
  // the test takes the name from the last index entry.
  const char* file;
  Rows rows;
};

class TextListLayoutTest : public ResourceListsTest, public testing::WithParamInterface<LayoutCase> {};

TEST_P(TextListLayoutTest, RowsFollowTheFilesVersionByIdAndByName) {
  OpenPacked(GetParam().file);
  // Version 3 rows get their texts from the string table, so it has to be filled before the list
  // is loaded. The other versions carry their own texts.
  LoadStrings();
  CTextList by_id;
  ASSERT_EQ(by_id.LoadById(300, &file_, &index_), kResultSuccess);
  EXPECT_EQ(RowsOf(by_id), GetParam().rows);

  const gCString name = index_.GetEntry(index_.GetCount() - 1)->name;
  CTextList* by_name = CTextList::NewFromName(name, &file_, &index_);
  ASSERT_NE(by_name, nullptr);
  EXPECT_EQ(by_name->GetId(), 300);
  EXPECT_EQ(RowsOf(*by_name), GetParam().rows);
  // A list made by NewFromName belongs to the caller and is not pooled.
  delete by_name;
  EXPECT_TRUE(Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(ResourceLists, TextListLayoutTest,
                         testing::Values(LayoutCase{"lists_v1.vrf", {{u"One", -1}, {u"Two", -1}}},
                                         LayoutCase{"lists_v2.vrf", {{u"Seven", 7}, {u"Nine", 9}}},
                                         // String ids with their variants; the value is the id.
                                         LayoutCase{"lists_v3.vrf",
                                                    {{u"Open", -1294967196},
                                                     {u"Open...", -1294967196},
                                                     {u"Close", -1294967195},
                                                     {u"%%String Table Error", -1294966297}}}),
                         [](const testing::TestParamInfo<LayoutCase>& info) {
                           // Cuts "lists_v1.vrf" to "lists_v1", because a test name may hold
                           // letters, digits and underscores but no dot.
                           return std::string(info.param.file).substr(0, 8);
                         });

TEST_F(ResourceListsTest, NullStreamUsesTheSystemFilesIndexForTheVersion) {
  OpenPacked("lists_v2.vrf");
  MakeSystemFile();
  CTextList* list = CTextList::NewFromId(300, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  // The values 7 and 9 show that the version came from the system file's index; rows of a version
  // 1 list have the value -1.
  EXPECT_EQ(RowsOf(*list), (Rows{{u"Seven", 7}, {u"Nine", 9}}));
  delete list;
}

TEST_F(ResourceListsTest, UnknownVersionLoadsNoRows) {
  Bytes payload;
  AppendInt32(payload, 0);
  AppendInt32(payload, 2);
  AppendLine(payload, u"row");
  AppendInt32(payload, 1);
  Bytes bytes;
  // No row layout is known for version 4. The load still succeeds and leaves the list empty,
  // without trying to read the rows.
  AppendVersionRecord(bytes, 4);
  AppendResourceRecord(bytes, CTextList::kTypeTag, 5, u"future", payload);
  OpenBytes(bytes);
  CTextList list;
  EXPECT_EQ(list.LoadById(5, &file_, &index_), kResultSuccess);
  EXPECT_EQ(list.GetRowCount(), 0);
}

TEST_F(ResourceListsTest, RowsOutsideTheListAndRowRemoval) {
  CTextList list;
  ASSERT_EQ(list.AddRow(Wide(u"a"), 1), kResultSuccess);
  ASSERT_EQ(list.AddRow(Wide(u"b"), 2), kResultSuccess);
  ASSERT_EQ(list.AddRow(Wide(u"c"), 3), kResultSuccess);
  // The nearest rows outside a list of three, one on each side. The value given for them, -1, is
  // also what version 1 rows carry, so it does not by itself show that a row is missing.
  for (const int32_t row : {-1, 3}) {
    EXPECT_EQ(Std(list.GetRowText(row)), u"") << row;
    EXPECT_EQ(list.GetRowValue(row), -1) << row;
    EXPECT_EQ(list.RemoveRow(row), kResultBadParameter) << row;
  }
  EXPECT_EQ(list.GetRowCount(), 3);
  ASSERT_EQ(list.RemoveRow(0), kResultSuccess);
  // The rows behind the removed one move up, and each keeps its own value.
  EXPECT_EQ(RowsOf(list), (Rows{{u"b", 2}, {u"c", 3}}));
  EXPECT_EQ(list.RemoveAllRows(), kResultSuccess);
  EXPECT_EQ(list.GetRowCount(), 0);
}

TEST_F(ResourceListsTest, RowAndValueGoInTogetherOrNotAtAll) {
  CTextList list;
  bool failed = false;
  // Each round lets one more allocation succeed, so that the failure falls on a different step of
  // adding a row, including those between storing the text and storing the value.
  for (int allowed = 0; allowed < 8; ++allowed) {
    const int32_t before = list.GetRowCount();
    gResult result;
    {
      // The block ends the hooks before the checks, which may need memory themselves.
      FailingAllocHooks hooks(allowed);
      result = list.AddRow(Wide(u"a row long enough to need its own buffer"), allowed);
    }
    EXPECT_TRUE(result == kResultSuccess || result == kResultOutOfMemory) << allowed;
    failed |= result == kResultOutOfMemory;
    EXPECT_EQ(list.GetRowCount(), before + (result == kResultSuccess ? 1 : 0)) << allowed;
    // After a success the last value is the new one. After a failure it must be the value that was
    // last before; on an empty list both sides ask for row -1 and get -1.
    EXPECT_EQ(list.GetRowValue(list.GetRowCount() - 1),
              result == kResultSuccess ? allowed : list.GetRowValue(before - 1));
  }
  // Makes sure the loop met at least one failed allocation, without which the checks above would
  // show nothing.
  EXPECT_TRUE(failed);
}

struct DamagedTextList {
  const char* what;
  Bytes payload;
  // What LoadById returns. The box is a separate matter: it shows kResultResourceRead even in the
  // cases where the load returns kResultReadWrite.
  gResult result;
  int32_t rows;
  const char* box;  // null: no box
};

// Writes the flag, the row count and the rows' text. The count is unsigned so that 0xFFFFFFFF can
// stand for -1, and leaving out the last line end makes the final row run on into whatever follows
// the record.
Bytes TextListPayload(uint32_t count, const std::u16string& rows_text, bool end_last_line = true) {
  Bytes payload;
  AppendInt32(payload, 0);
  AppendInt32(payload, count);
  if (end_last_line) {
    AppendLine(payload, rows_text);
  } else {
    lmtest::AppendUnits(payload, rows_text);
  }
  return payload;
}

class DamagedTextListTest : public ResourceListsTest, public testing::WithParamInterface<DamagedTextList> {};

TEST_P(DamagedTextListTest, AnswersAnErrorAndKeepsTheRowsRead) {
  Bytes bytes;
  AppendVersionRecord(bytes, 1);
  AppendResourceRecord(bytes, CTextList::kTypeTag, 5, u"bad", GetParam().payload);
  // Lines a reader running past the list would take for rows.
  Bytes after;
  // Fifty lines are more than the largest count tried, 40, so a reader that ignored the record's
  // end would find enough rows and wrongly succeed.
  for (int i = 0; i < 50; ++i) AppendLine(after, u"later");
  AppendResourceRecord(bytes, CTextList::kTypeTag, 6, u"after", after);
  OpenBytes(bytes);

  CTextList list;
  EXPECT_EQ(list.LoadById(5, &file_, &index_), GetParam().result);
  EXPECT_EQ(list.GetRowCount(), GetParam().rows);
  if (GetParam().box) {
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{BoxText(kResultResourceRead, GetParam().box)});
  } else {
    EXPECT_TRUE(Boxes().empty());
  }
}

// A count of 40 needs at least 40 line ends of 4 bytes, 160 in all, but the rows hold 10 bytes, so
// it is refused before a row is read. A count of 2 fits the 16 bytes of the last case, which
// therefore fails at its second row, keeps the first and shows no box.
INSTANTIATE_TEST_SUITE_P(
    ResourceLists, DamagedTextListTest,
    testing::Values(DamagedTextList{"count beyond the record", TextListPayload(40, u"one"), kResultResourceRead, 0,
                                    "Error reading number of entries"},
                    DamagedTextList{"negative count", TextListPayload(0xFFFFFFFF, u"one"), kResultResourceRead, 0,
                                    "Error reading number of entries"},
                    DamagedTextList{"no count", Bytes{0, 0, 0, 0}, kResultReadWrite, 0,
                                    "Error reading number of entries"},
                    DamagedTextList{"no flag", Bytes{0, 0}, kResultReadWrite, 0, "Error reading exclusivity"},
                    // Two rows: the first ends, the second runs on into the next record.
                    DamagedTextList{"row past the record", TextListPayload(2, u"one\r\ntwo", false),
                                    kResultResourceRead, 1, nullptr}),
    [](const testing::TestParamInfo<DamagedTextList>& info) {
      std::string name = info.param.what;
      // Test names may not contain spaces, so they become underscores.
      for (char& c : name) c = c == ' ' ? '_' : c;
      return name;
    });

TEST_F(ResourceListsTest, TextListsArePooledOnceById) {
  OpenPacked("lists_v2.vrf");
  // Another class under the same id is passed over.
  CText* text = new CText;
  text->SetId(300);
  ASSERT_EQ(Pool(CApplicationServices::kPoolTextLists).Add(text), kResultSuccess);

  CTextList* first = GetTextListById(300, &file_, &index_);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->IsPooled(), 1);
  EXPECT_EQ(first->GetRowValue(1), 9);
  file_.Close();  // the second lookup must not need the file
  EXPECT_EQ(GetTextListById(300, &file_, &index_), first);
  // The text and one list: the second call found the pooled list and did not load another.
  EXPECT_EQ(Pool(CApplicationServices::kPoolTextLists).GetCount(), 2);

  EXPECT_EQ(GetTextListById(301, &file_, &index_), nullptr);
  // A list that could not be loaded is not left behind in the pool.
  EXPECT_EQ(Pool(CApplicationServices::kPoolTextLists).GetCount(), 2);
}

// ---- Texts ----

TEST_F(ResourceListsTest, TextKeepsItsLineEnd) {
  OpenPacked("lists_v3.vrf");
  CText by_id;
  ASSERT_EQ(by_id.LoadById(100, &file_, &index_), kResultSuccess);
  EXPECT_EQ(Std(by_id.GetText()), u"Hello\n");
  // Five letters and a line end that counts as one character.
  EXPECT_EQ(by_id.GetText().GetLength(), 6);
  CText by_name;
  ASSERT_EQ(by_name.LoadByName(Wide(u"label"), &file_, &index_), kResultSuccess);
  EXPECT_EQ(by_name.GetId(), 100);
  EXPECT_EQ(Std(by_name.GetText()), u"Hello\n");

  CText missing;
  ASSERT_EQ(missing.SetText(Wide(u"kept")), kResultSuccess);
  // A name that belongs to a record of another type counts as not found. That is an ordinary
  // answer, so no box appears and the text set before stays.
  EXPECT_EQ(missing.LoadByName(Wide(u"colours"), &file_, &index_), kResultResourceNotFound);  // an image's name
  EXPECT_EQ(Std(missing.GetText()), u"kept");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ResourceListsTest, TextThatCannotBeReadIsReportedAndKeepsTheOldText) {
  Bytes unended;
  lmtest::AppendUnits(unended, u"Hel");
  Bytes bytes;
  AppendResourceRecord(bytes, CText::kTypeTag, 1, u"runs on", unended);
  // The line end here is what a reader would reach if it ran past the unended text of record 1, so
  // success there would mean that the record's limit was ignored.
  AppendResourceRecord(bytes, CText::kTypeTag, 2, u"next", Bytes{'x', 0, '\r', 0, '\n', 0});
  AppendResourceRecord(bytes, CText::kTypeTag, 3, u"empty");
  OpenBytes(bytes);
  // Record 1 has text but no line end, and record 3 has no payload at all. The load returns a
  // different error for each, while the box reads the same for both.
  for (const auto& [id, result] : {std::pair{1, kResultResourceRead}, std::pair{3, kResultReadWrite}}) {
    headless().Clear();
    CText text;
    ASSERT_EQ(text.SetText(Wide(u"kept")), kResultSuccess);
    EXPECT_EQ(text.LoadById(id, &file_, &index_), result) << id;
    EXPECT_EQ(Std(text.GetText()), u"kept");
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{BoxText(kResultResourceRead, "Error reading CText string.")});
  }
}

}  // namespace
