// The dialogs' filter text, and the open and save dialogs over the headless backend's script.
#include <gtest/gtest.h>

#include <string>

#include "foundation/files/file_dialogs.h"
#include "foundation/files/file_type_list.h"
#include "foundation/files/file_types.h"
#include "host/headless/headless_backend.h"
#include "host/headless/headless_file_dialogs.h"
#include "host/headless/headless_window_system.h"
#include "support/fake_application.h"
#include "support/test_host.h"
#include "temp_folder.h"

namespace {

// The length is passed explicitly because filter texts hold NULs between their parts. Built from
// the pointer alone, "All Files (*.*)\0*.*\0\0" would stop after the name and the pattern would go
// unchecked.
std::u16string Text(const gCString& text) { return std::u16string(text.GetText(), static_cast<size_t>(text.GetLength())); }
gCString G(const std::string& text) { return gCString(host::ToUtf16(text).c_str()); }
// A literal with its NULs, without the terminator the compiler adds.
template <size_t N>
std::u16string L(const char16_t (&text)[N]) {
  // N counts the compiler's terminator, so one unit is taken off. L(u"\0") has N = 2 and gives a
  // string of one NUL, which is not the same as an empty string.
  return std::u16string(text, N - 1);
}

// The ids need only differ from one another, so the first byte is enough to keep the three codecs
// apart.
constexpr gCCodecId Id(uint8_t n) {
  gCCodecId id;
  id.bytes[0] = n;
  return id;
}

// BMP and PNG go both ways; GIF is only read.
const CCodecInfo kCodecs[] = {
    {u"BMP", u"*.BMP;*.DIB;*.RLE", u"image/bmp", true, true, Id(1)},
    {u"GIF", u"*.GIF", u"image/gif", true, false, Id(3)},
    {u"PNG", u"*.PNG", u"image/png", true, true, Id(5)},
};

// Each test runs with the registry built from kCodecs, so the expected texts depend on that table
// and on no real codecs. The table is shared state outside the fixture and has to be withdrawn
// again after each test.
class FileDialogTest : public lmtest::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // The table goes in before the registry is built from it. The count is written by hand and
    // must follow the number of rows in kCodecs.
    SetCodecTable(kCodecs, 3);
    ASSERT_EQ(BuildFileTypeRegistry(), kResultSuccess);
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the registry goes first, while the table it was built
    // from is still set.
    FreeFileTypeRegistry();
    SetCodecTable(nullptr, 0);
    HeadlessTest::TearDown();
  }
  host::HeadlessFileDialogs& dialogs() { return host::GetHeadlessFileDialogs(); }
  // Needs at least one recorded dialog, since back() on an empty list is undefined. Tests that may
  // not have one check the count first.
  const host::FileDialogRequest& LastRequest() { return dialogs().requests().back(); }
};

// Each row fills a fresh list and compares the whole text. An entry is name, NUL, patterns, NUL,
// and one more NUL closes the list. A list with no entries at all is just a single NUL.
TEST_F(FileDialogTest, FilterTextsFollowTheRowsExactly) {
  struct Row {
    const char* what;
    void (*fill)(gCFTypeList&);
    std::u16string expected;
  };
  // All Files is added without being asked for, as the first two rows show; SetAllFilesFlag(0)
  // takes it away. kFileTypeLastIndex ends the types passed to AddTypes and adds no row of its
  // own.
  const Row rows[] = {
      {"Photoshop and All Files", [](gCFTypeList& l) { l.AddTypes({kFileTypePsd, kFileTypeLastIndex}); },
       L(u"Photoshop PSD (*.psd)\0*.psd\0All Files (*.*)\0*.*\0\0")},
      {"empty with All Files", [](gCFTypeList&) {}, L(u"All Files (*.*)\0*.*\0\0")},
      {"empty without All Files", [](gCFTypeList& l) { l.SetAllFilesFlag(0); }, L(u"\0")},
      {"every image both ways",
       [](gCFTypeList& l) {
         // GIF can't be written, so its pattern is missing here, while the reading row below has
         // it. "*.psd" comes last in both although kCodecs has no such row.
         l.AddTypes({kFileTypeAllImages, kFileTypeLastIndex});
         l.SetAllFilesFlag(0);
       },
       L(u"All Image Files. (*.bmp;*.dib;*.rle;*.png;*.psd)\0*.bmp;*.dib;*.rle;*.png;*.psd\0\0")},
      {"every image read",
       [](gCFTypeList& l) {
         l.AddTypes({kFileTypeAllDecoderImages, kFileTypeLastIndex});
         l.SetAllFilesFlag(0);
       },
       L(u"All Image Files. (*.bmp;*.dib;*.rle;*.gif;*.png;*.psd)\0*.bmp;*.dib;*.rle;*.gif;*.png;*.psd\0\0")},
      {"a codec row lower-cases its pattern",
       [](gCFTypeList& l) {
         // The offset counts just the codecs that go both ways: BMP is 0 and PNG is 1, because GIF
         // between them is skipped.
         l.AddTypes({kFileTypeBothWays + 1, kFileTypeLastIndex});
         l.SetAllFilesFlag(0);
       },
       L(u"PNG Image (*.png)\0*.png\0\0")},
      {"text",
       [](gCFTypeList& l) {
         l.AddTypes({kFileTypeText, kFileTypeLastIndex});
         l.SetAllFilesFlag(0);
       },
       L(u"Text File (*.txt)\0*.txt\0\0")},
      {"caller entries expand their extensions and keep their case",
       [](gCFTypeList& l) {
         l.AddCustomType(0x100, gCString(u"Mine (*.A, *.b)"), gCString(u".A,.b"), 0);
         // Empty pieces between commas are dropped: ",.c,,.d," gives "*.c;*.d" and no bare "*".
         // The name is stored as given, without patterns added to it.
         l.AddCustomType(0x101, gCString(u"Gaps"), gCString(u",.c,,.d,"), 0);
         l.SetAllFilesFlag(0);
       },
       L(u"Mine (*.A, *.b)\0*.A;*.b\0Gaps\0*.c;*.d\0\0")},
  };
  for (const Row& row : rows) {
    gCFTypeList list;
    row.fill(list);
    gCString text;
    ASSERT_EQ(list.BuildFilterString(text), kResultSuccess) << row.what;
    EXPECT_EQ(Text(text), row.expected) << row.what;
  }
}

TEST_F(FileDialogTest, AnOpenDialogWithoutAListOffersOnlyAllFilesAndCancelAnswersHandled) {
  gCString path;
  EXPECT_EQ(AskOpenFile(path, nullptr), kResultHandled);  // nothing scripted: cancelled
  // An assertion, not an expectation, because LastRequest below reads the last element of this
  // list.
  ASSERT_EQ(dialogs().requests().size(), 1u);
  const host::FileDialogRequest& request = LastRequest();
  EXPECT_FALSE(request.save);
  EXPECT_FALSE(request.overwrite_prompt);
  ASSERT_EQ(request.filters.size(), 1u);
  EXPECT_EQ(request.filters[0].name, u"All Files (*.*)");
  // The dialog receives names and patterns already separated, not the NUL-separated text that
  // BuildFilterString makes.
  EXPECT_EQ(request.filters[0].patterns, std::vector<std::u16string>{u"*.*"});
  EXPECT_TRUE(request.folder.empty());
  EXPECT_TRUE(request.file_name.empty());
}

TEST_F(FileDialogTest, TheStartingPointIsTheFolderOrTheFileOfTheReference) {
  gCFRef folder(gCString(u"/home/me/Paintings/"));
  // Nothing is scripted, so both dialogs here are cancelled. Their results are ignored, as the
  // test looks at the requests alone.
  AskOpenFileRef(folder, nullptr);
  EXPECT_EQ(LastRequest().folder, "/home/me/Paintings/");
  EXPECT_EQ(LastRequest().file_name, "");
  gCFRef file(gCString(u"/home/me/Paintings/Sea é.ptg"));
  gCFileDlg().AskSave(file, nullptr);
  // The text is split after its last separator. The folder reference above ends with one, so its
  // file name is empty; here "Sea é.ptg" is left over and arrives as UTF-8.
  EXPECT_EQ(LastRequest().folder, "/home/me/Paintings/");
  EXPECT_EQ(LastRequest().file_name, "Sea é.ptg");
  EXPECT_TRUE(LastRequest().save);
  EXPECT_TRUE(LastRequest().overwrite_prompt);
  EXPECT_TRUE(LastRequest().filters.empty());  // a save without a list offers no filter
}

TEST_F(FileDialogTest, OpenPreselectsTheDefaultTypeAndRemembersTheChosenOne) {
  gCFTypeList list;
  list.AddTypes({kFileTypeText, kFileTypePsd, kFileTypeLastIndex});
  list.SetDefaultType(kFileTypePsd);
  // Row 0 is text, while the list's default is Photoshop, so the choice has to change the default
  // for the later checks to hold.
  dialogs().QueueChoice("/tmp/notes é.txt", 0);
  gCFRef ref;
  EXPECT_EQ(AskOpenFileRef(ref, &list), kResultSuccess);
  // The index is a zero-based position in the list, not a type value: Photoshop was added second,
  // hence 1. The third filter is the All Files row.
  EXPECT_EQ(LastRequest().filter_index, 1);
  ASSERT_EQ(LastRequest().filters.size(), 3u);
  EXPECT_EQ(LastRequest().filters[1].name, u"Photoshop PSD (*.psd)");
  EXPECT_EQ(Utf8(ref.GetFullPath()), "/tmp/notes é.txt");
  EXPECT_EQ(list.GetDefaultType(), kFileTypeText);
  // The next dialog preselects it.
  AskOpenFileRef(ref, &list);
  // This dialog was cancelled for want of a script, but its request was still recorded with the
  // type chosen before: text, at position 0.
  EXPECT_EQ(LastRequest().filter_index, 0);
}

TEST_F(FileDialogTest, TheSystemPointerShowsWhileADialogIsUp) {
  CFakeApplication app;
  app.HideSystemCursor();
  for (const bool save : {false, true}) {
    // Starts false in each pass, so a callback that does not run fails the test just as a hidden
    // pointer does.
    bool visible = false;
    // The pointer is shown only while the dialog is up, so its state has to be read from inside
    // the call. The closure refers to this pass's local; the next pass installs its own before
    // opening a dialog.
    dialogs().SetDuringDialog([&visible] { visible = host::GetHeadlessWindowSystem().cursor_visible(); });
    gCFRef ref;
    if (save) {
      AskSaveFileRef(ref, nullptr);
    } else {
      AskOpenFileRef(ref, nullptr);
    }
    EXPECT_TRUE(visible) << (save ? "save" : "open");
    EXPECT_FALSE(system_cursor_visible()) << (save ? "save" : "open");  // hidden again afterwards
  }
}

TEST_F(FileDialogTest, OpenResults) {
  gCFRef ref;
  // Each queued answer serves one dialog, in order. The reference is unset throughout, so a result
  // written by any of the three failures would show in the last check.
  dialogs().QueueCancel();
  EXPECT_EQ(AskOpenFileRef(ref, nullptr), kResultHandled);
  dialogs().QueueFailure();
  EXPECT_EQ(AskOpenFileRef(ref, nullptr), kResultCreateObject);
  dialogs().QueueChoice("", 0);
  EXPECT_EQ(AskOpenFileRef(ref, nullptr), kResultBadParameter);  // chosen, but empty
  EXPECT_FALSE(ref.IsSet());
}

TEST_F(FileDialogTest, SavingANameEndingInAPeriodTakesTheChosenRowsExtension) {
  // `chosen` and `filter` are the dialog's answer. The other fields are what the save must leave
  // behind: the path in the reference, its type code, and the list's default type.
  struct Row {
    const char* chosen;
    int32_t filter;
    const char* stored;
    uint32_t code;
    int32_t default_after;
  };
  // Rows: 0 text, 1 Photoshop, 2 All Files; the default is text.
  const Row rows[] = {
      {"/tmp/pic.", 1, "/tmp/pic.psd", FourCharCode("8BPS"), kFileTypePsd},
      {"/tmp/pic.", 2, "/tmp/pic.txt", kTypeCodeUnknown, kFileTypeText},  // All Files: row 0's, default kept
      {"/tmp/pic", 1, "/tmp/pic.psd", FourCharCode("8BPS"), kFileTypePsd},  // no extension at all
      {"/tmp/pic", 2, "/tmp/pic.txt", kTypeCodeUnknown, kFileTypeText},     // the default extension
      {"/tmp/pic.PSD", 0, "/tmp/pic.PSD", FourCharCode("TEXT"), kFileTypeText},  // its own extension stays
      {"/tmp/my.folder/pic", 1, "/tmp/my.folder/pic.psd", FourCharCode("8BPS"), kFileTypePsd},
  };
  // With "/tmp/pic" and filter 1 the Photoshop row supplies ".psd", its type code and the new
  // default. "/tmp/pic.PSD" with filter 0 keeps its name, yet the code still comes from the text
  // row. In "/tmp/my.folder/pic" the dot belongs to the folder, so ".psd" is added.
  for (const Row& row : rows) {
    // A save changes the list's default type, so a list shared between rows would carry one row's
    // choice into the next.
    gCFTypeList list;
    list.AddTypes({kFileTypeText, kFileTypePsd, kFileTypeLastIndex});
    list.SetDefaultType(kFileTypeText);
    dialogs().QueueChoice(row.chosen, row.filter);
    gCFRef ref;
    EXPECT_EQ(AskSaveFileRef(ref, &list), kResultSuccess) << row.chosen;
    EXPECT_EQ(Utf8(ref.GetFullPath()), row.stored) << row.chosen << " filter " << row.filter;
    EXPECT_EQ(ref.GetType(), row.code) << row.chosen << " filter " << row.filter;
    EXPECT_EQ(list.GetDefaultType(), row.default_after) << row.chosen << " filter " << row.filter;
  }
  // An added extension that hits an existing file raises a question, so this also relies on /tmp
  // holding no pic.psd or pic.txt.
  EXPECT_TRUE(host::GetHeadless().message_boxes().empty());
}

TEST_F(FileDialogTest, AnAddedExtensionThatNamesAnExistingFileAsksBeforeReplacingIt) {
  TempFolder folder;
  folder.WriteFile("pic.psd", "old");
  gCFTypeList list;
  list.AddTypes({kFileTypePsd, kFileTypeLastIndex});
  // The dialog's own overwrite prompt concerns "pic", which does not exist. The clash with pic.psd
  // arises only after the extension is added, so it takes a second question.
  dialogs().QueueChoice(folder.Native("pic"), 0);
  host::GetHeadless().QueueMessageBoxAnswer(host::kIdNo);
  // Set beforehand so that answering No can be seen to leave the reference alone.
  gCFRef ref(G("/tmp/before.psd"));
  EXPECT_EQ(AskSaveFileRef(ref, &list), kResultHandled);
  EXPECT_EQ(Utf8(ref.GetFullPath()), "/tmp/before.psd");  // kept
  ASSERT_EQ(host::GetHeadless().message_boxes().size(), 1u);
  EXPECT_EQ(host::GetHeadless().message_boxes()[0].text, u"pic.psd already exists.\nDo you want to replace it?");

  dialogs().QueueChoice(folder.Native("pic"), 0);
  host::GetHeadless().QueueMessageBoxAnswer(host::kIdYes);
  EXPECT_EQ(AskSaveFileRef(ref, &list), kResultSuccess);
  EXPECT_EQ(Utf8(ref.GetFullPath()), folder.Native("pic.psd"));
}

TEST_F(FileDialogTest, OpeningWithADialogAsksOnlyWhenTheReferenceIsNotSet) {
  TempFolder folder;
  folder.WriteFile("a.txt", "x");
  gCFile file;
  gCFRef set(G(folder.Native("a.txt")));
  // The reference already names a file, so it is opened directly and no dialog is recorded, even
  // though this is the save variant.
  EXPECT_EQ(OpenFileWithSaveDialog(file, set, nullptr, gCFile::kAccessRead), kResultSuccess);
  EXPECT_TRUE(dialogs().requests().empty());
  file.Close();

  gCFRef unset;
  // Cancelling leaves `unset` unset, which is why the next call with the same reference asks
  // again.
  EXPECT_EQ(OpenFileWithOpenDialog(file, unset, nullptr, gCFile::kAccessRead), kResultHandled);  // cancelled
  dialogs().QueueChoice(folder.Native("a.txt"), 0);
  EXPECT_EQ(OpenFileWithOpenDialog(file, unset, nullptr, gCFile::kAccessRead), kResultSuccess);
  file.Close();
  dialogs().QueueChoice(folder.Native("new.txt"), 0);
  gCFRef target;
  EXPECT_EQ(OpenFileWithSaveDialog(file, target, nullptr, gCFile::kAccessWrite), kResultSuccess);
  file.Close();
  // The cancelled open, the chosen open and the save make three; the first call added none.
  EXPECT_EQ(dialogs().requests().size(), 3u);
}

}  // namespace
