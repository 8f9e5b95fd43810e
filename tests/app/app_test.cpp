// The application object: the command line, the first painting and the restart file, the
// language file, message boxes, dropped files, quitting with the save prompt and the emergency save.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app_strings.h"
#include "app/app_test_support.h"
#include "foundation/resources/resource_lists_app.h"
#include "host/host.h"

namespace lmtest {
namespace {

// The three passes run once each and in that order. For a tab, two quotes, a blank, -rm, a blank,
// two quotes and a line end, the first pass leaves the quoted text, the second leaves -rm between
// blanks, and the third leaves -rm. A blank inside a path, as in "/home/a b/x.ptg", stays.
TEST(CommandLine, IsTrimmedOfBlanksThenQuotesThenBlanks) {
  struct Case {
    const char16_t* line;
    const char16_t* trimmed;
  };
  for (const Case& c : {Case{u"  \"-rm\"  ", u"-rm"}, Case{u"\t\"\" -rm \"\"\r\n", u"-rm"},
                        Case{u"\"/home/a b/x.ptg\"", u"/home/a b/x.ptg"}, Case{u"", u""}}) {
    // On a failure the length of the untrimmed line is printed, which tells cases apart whose
    // blanks would not be visible.
    EXPECT_EQ(Text(TrimCommandLine(gCString(c.line))), c.trimmed) << Text(gCString(c.line)).size();
  }
}

// The blanks and quotes around the path go first. The painting's name, and with it the window
// title, is the file name without folder and extension.
TEST_F(AppStartTest, OpensTheProjectOnTheCommandLine) {
  ASSERT_EQ(Start(u" \"/paintings/Harbour.ptg\" "), kResultSuccess);
  ASSERT_EQ(core().opens.size(), 1u);
  EXPECT_EQ(Text(core().opens[0].file_ref.GetPath()), u"/paintings/Harbour.ptg");
  EXPECT_EQ(Text(core().opens[0].name), u"Harbour");
  EXPECT_TRUE(core().new_canvases.empty());
  EXPECT_EQ(window_record()->title, u"Harbour - Lumivor Studio");
}

// A path ending in .PTG is not taken for a project, so the core gets no open request and the start
// goes on to a new painting.
TEST_F(AppStartTest, TheProjectExtensionCountsOnlyInSmallLetters) {
  ASSERT_EQ(Start(u"/paintings/Harbour.PTG"), kResultSuccess);
  EXPECT_TRUE(core().opens.empty());
  EXPECT_EQ(core().new_canvases.size(), 1u);
}

TEST_F(AppStartTest, AFirstPaintingThatDoesNotOpenIsReportedAndANewOneMade) {
  // This has to be set before Start, because NewBackbone copies it into the core at the moment the
  // core is made.
  app_.open_answer = kResultInvalidFile;
  ASSERT_EQ(Start(u"/paintings/Broken.ptg"), kResultSuccess);
  EXPECT_EQ(core().opens.size(), 1u);
  EXPECT_EQ(core().new_canvases.size(), 1u);
  ASSERT_EQ(headless().message_boxes().size(), 1u);
  EXPECT_EQ(headless().message_boxes()[0].caption, u"Error.");
}

TEST_F(AppStartTest, TheRestartFileOpensAsAModifiedPaintingWithoutAFile) {
  config_.MakeProgramFolder();
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // start looks for it. The content does not matter, as the recording core gives open_answer
  // instead of reading it.
  std::ofstream(config_.ProgramFolder() + "LMRestart.ptg") << "painting";
  ASSERT_EQ(Start(u"-rm"), kResultSuccess);
  ASSERT_EQ(core().opens.size(), 1u);
  EXPECT_EQ(host::ToUtf8(Text(core().opens[0].file_ref.GetPath())), config_.ProgramFolder() + "LMRestart.ptg");
  EXPECT_TRUE(core().new_canvases.empty());
  // The open was asked for with the restart path, but the project must not keep that path. With no
  // path and the changed flag set, quitting asks about the painting and a save asks for a place.
  EXPECT_TRUE(core().project.file_ref.GetPath().IsEmpty());
  EXPECT_EQ(core().project.modified, 1);
  EXPECT_EQ(window_record()->title, u"Untitled - Lumivor Studio");
  EXPECT_TRUE(headless().message_boxes().empty());
}

// The file is moved with its bytes intact, so the next start with -rm does not meet it again and
// the user can still get at it. The start itself succeeds with a new painting.
TEST_F(AppStartTest, AnUnreadableRestartFileIsReportedAndKeptAside) {
  config_.MakeProgramFolder();
  std::ofstream(config_.ProgramFolder() + "LMRestart.ptg") << "damaged";
  app_.open_answer = kResultInvalidFile;
  ASSERT_EQ(Start(u"-rm"), kResultSuccess);
  EXPECT_EQ(core().new_canvases.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(config_.ProgramFolder() + "LMRestart.ptg"));
  EXPECT_EQ(ReadBytes(config_.ProgramFolder() + "LMRestart.damaged.ptg"), "damaged");
  EXPECT_EQ(headless().message_boxes().size(), 1u);
}

TEST_F(AppStartTest, ARestartFileThatOpensStaysOutOfTheRecentFiles) {
  config_.MakeProgramFolder();
  std::ofstream(config_.ProgramFolder() + "LMRestart.ptg") << "painting";
  // A full list: the restart file put first would have pushed the last one out.
  app_.recent_files = {u"/p/a.ptg", u"/p/b.ptg", u"/p/c.ptg", u"/p/d.ptg", u"/p/e.ptg"};
  // NewBackbone adds the five paths from last to first, since each addition goes to the front of
  // the list. That is why the list has to be filled before this call.
  ASSERT_EQ(Start(u"-rm"), kResultSuccess);
  ASSERT_EQ(core().opens.size(), 1u);
  std::vector<std::u16string> recent;
  const CArrayT<gCString>& files = core().GetRecentFiles();
  for (int32_t i = 0; i < files.GetCount(); ++i) recent.push_back(Text(files[i]));
  // The comparison covers the order as well as the entries, so a restart file added and then
  // removed again would show if it had cost the list its last path.
  EXPECT_EQ(recent, app_.recent_files);
}

// The plain damaged name is taken here, so the second file gets the suffix -2; the numbering has
// no -1. The message has to name the file actually written, or the user would look into the older
// one.
TEST_F(AppStartTest, DamagedRestartFilesAreKeptUnderNamesOfTheirOwn) {
  config_.MakeProgramFolder();
  const std::string folder = config_.ProgramFolder();
  app_.open_answer = kResultInvalidFile;
  // An earlier damaged file is never replaced: each goes to the next free name.
  std::ofstream(folder + "LMRestart.damaged.ptg") << "first";
  std::ofstream(folder + "LMRestart.ptg") << "second";
  ASSERT_EQ(Start(u"-rm"), kResultSuccess);
  EXPECT_EQ(ReadBytes(folder + "LMRestart.damaged.ptg"), "first");
  EXPECT_EQ(ReadBytes(folder + "LMRestart.damaged-2.ptg"), "second");
  EXPECT_FALSE(std::filesystem::exists(folder + "LMRestart.ptg"));
  ASSERT_EQ(headless().message_boxes().size(), 1u);
  EXPECT_NE(headless().message_boxes()[0].text.find(u"LMRestart.damaged-2.ptg"), std::u16string::npos);
}

TEST_F(AppStartTest, ARestartFileWithNoFreeNameStaysWhereItIs) {
  config_.MakeProgramFolder();
  const std::string folder = config_.ProgramFolder();
  app_.open_answer = kResultInvalidFile;
  std::ofstream(folder + "LMRestart.damaged.ptg") << "1";
  // Together with the plain name this fills 100 names, the plain one and -2 to -100. The search
  // ends there, so -101 must not appear.
  for (int n = 2; n <= 100; ++n) std::ofstream(folder + "LMRestart.damaged-" + std::to_string(n) + ".ptg") << n;
  std::ofstream(folder + "LMRestart.ptg") << "damaged";
  ASSERT_EQ(Start(u"-rm"), kResultSuccess);
  EXPECT_EQ(core().new_canvases.size(), 1u);
  // Nothing lost and nothing replaced; the report says where the file is.
  EXPECT_EQ(ReadBytes(folder + "LMRestart.ptg"), "damaged");
  EXPECT_EQ(ReadBytes(folder + "LMRestart.damaged.ptg"), "1");
  EXPECT_EQ(ReadBytes(folder + "LMRestart.damaged-100.ptg"), "100");
  EXPECT_FALSE(std::filesystem::exists(folder + "LMRestart.damaged-101.ptg"));
  ASSERT_EQ(headless().message_boxes().size(), 1u);
  const std::u16string text = headless().message_boxes()[0].text;
  // The text LMRestart.ptg is not part of any damaged name, so finding it shows that the message
  // gives the place where the file really stayed.
  EXPECT_NE(text.find(u"LMRestart.ptg"), std::u16string::npos) << host::ToUtf8(text);
}

TEST_F(AppStartTest, WithoutARestartFileTheStartIsANewPaintingAndSilent) {
  // Should an open be tried, it fails like that of a file that is not there; even then the start
  // has to end in a new painting without a box.
  app_.open_answer = kResultFileOpen;
  ASSERT_EQ(Start(u"-rm"), kResultSuccess);
  EXPECT_EQ(core().new_canvases.size(), 1u);
  EXPECT_TRUE(headless().message_boxes().empty());
}

TEST_F(AppStartTest, TheSplashShowsUntilItsTimeIsUpOnTheClock) {
  const uint32_t start = clock().Milliseconds();
  ASSERT_EQ(Start(), kResultSuccess);
  EXPECT_TRUE(app_.IsSplashShown());
  // Moving the clock hides nothing by itself; the splash is taken down in the tick that finds its
  // time used up. At 1999 ms it still shows and at 2000 ms it goes, while the backdrop stays.
  clock().SetMs(start + 1999);
  app_.OnTickHook();
  EXPECT_TRUE(app_.IsSplashShown());
  clock().SetMs(start + 2000);
  app_.OnTickHook();
  EXPECT_FALSE(app_.IsSplashShown());
  EXPECT_NE(CGSBBackdrop::GetMain(), nullptr);
}

TEST_F(AppStartTest, AStartWithoutTheSplashFileFailsWithResourceNotFound) {
  // The name is replaced before Start so that the failure comes early: neither the backdrop nor
  // its message target may be left set after it.
  app_.SetSplashResourceName(gCString(u"no-such-splash.vrf"));
  EXPECT_EQ(Start(), kResultResourceNotFound);
  EXPECT_EQ(CGSBBackdrop::GetMain(), nullptr);
  EXPECT_EQ(gCCmdTarget::GetBackdropTarget(), nullptr);
}

// ---- The language file.

class LanguageFileTest : public HeadlessTest {
 protected:
  std::string LanguageFile() const { return config_.ProgramFolder() + "Language.txt"; }
  // Each call makes a new application and runs Init alone, which is enough to choose the table.
  // The check is an EXPECT because ASSERT cannot be used in a function that returns a value.
  gCString ChosenTable(int32_t user_language) {
    TestApplication app;
    app.user_language = user_language;
    EXPECT_EQ(app.Init(), kResultSuccess);
    return app.GetStringTableName();
  }
  // The folder outlives the applications made in one test, so what one Init writes can be read
  // afterwards. The program folder inside it exists only once a test makes it.
  ConfigFolder config_;
};

TEST_F(LanguageFileTest, IsWrittenFromTheSystemLanguageWhenMissing) {
  config_.MakeProgramFolder();
  EXPECT_EQ(Text(ChosenTable(1)), u"system_FR.vsf");
  // The file is UTF-16 with the low byte first: 2 bytes of byte order mark and 8 units of 2 bytes
  // make 18. The length is given because the text holds zero bytes, and the literal is split so
  // that the F is not read as another digit of \xFE.
  const std::string expected("\xFF\xFE" "F\0R\0E\0N\0C\0H\0\r\0\n\0", 18);
  EXPECT_EQ(ReadBytes(LanguageFile()), expected);
}

TEST_F(LanguageFileTest, IsNotWrittenForALanguageWithoutATable) {
  config_.MakeProgramFolder();
  EXPECT_EQ(Text(ChosenTable(4)), u"system.vsf");
  EXPECT_FALSE(std::filesystem::exists(LanguageFile()));
}

// A missing program folder is not created for the sake of the language file; the default table is
// used instead.
TEST_F(LanguageFileTest, IsNeitherReadNorWrittenWithoutTheProgramFolder) {
  EXPECT_EQ(Text(ChosenTable(2)), u"system.vsf");
  EXPECT_FALSE(std::filesystem::exists(config_.ProgramFolder()));
}

TEST_F(LanguageFileTest, ItsWordChoosesTheTableAndAnUnknownWordTheDefault) {
  config_.MakeProgramFolder();
  struct Case {
    std::string word;
    const char16_t* table;
  };
  // Blanks around the word are dropped, but its case counts: GERMAN chooses a table and german
  // falls back on the default.
  for (const Case& c : {Case{"GERMAN", u"system_DE.vsf"}, Case{"  FRENCH\t", u"system_FR.vsf"},
                        Case{"ENGLISH", u"system.vsf"}, Case{"KLINGON", u"system.vsf"}, Case{"german", u"system.vsf"}}) {
    std::string bytes("\xFF\xFE", 2);
    // The braces build a string of two characters, the letter and a zero byte, which is how UTF-16
    // stores an ASCII letter with the low byte first.
    for (char ch : c.word + "\r\n") bytes += std::string{ch, '\0'};
    std::ofstream(LanguageFile(), std::ios::binary) << bytes;
    EXPECT_EQ(Text(ChosenTable(0)), c.table) << c.word;
  }
}

TEST_F(LanguageFileTest, TheFrenchTableSetsTheLanguageId) {
  config_.MakeProgramFolder();
  // These 14 bytes are the mark and six letters with no line end, so the word must also be read
  // when the file stops right after it.
  std::ofstream(LanguageFile(), std::ios::binary) << std::string("\xFF\xFE" "F\0R\0E\0N\0C\0H\0", 14);
  TestApplication app;
  ASSERT_EQ(app.Init(), kResultSuccess);
  ASSERT_EQ(app.Start(gCString(u"")), kResultSuccess);
  EXPECT_EQ(app.GetLanguageId(), kFrenchLanguageText);
  EXPECT_EQ(host::GetHeadlessWindowSystem().Record(MainNativeWindow())->title, u"Sans titre - Lumivor Studio");
  // This test does not use AppStartTest, so it ends the application itself in the same order as
  // that fixture: exit, destroy the window, clear the backdrop target.
  app.Exit();
  if (CWindowBase* window = app.GetMainWindow()) window->Destroy();
  gCCmdTarget::SetBackdropTarget(nullptr);
}

// ---- Boxes, files, quitting.

TEST_F(AppStartTest, AMessageBoxIsTitledByItsCodeAndNotShownWithoutATitle) {
  ASSERT_EQ(Start(), kResultSuccess);
  app_.ShowMessage(kResultInvalidFile, gCString(u"Not a painting."));
  // Code 99 has no title, so this call leaves no record and the single box below is the one from
  // the call before.
  app_.ShowMessage(99, gCString(u"No title for this one."));
  ASSERT_EQ(headless().message_boxes().size(), 1u);
  EXPECT_EQ(headless().message_boxes()[0].caption, u"Invalid file");
  EXPECT_EQ(headless().message_boxes()[0].text, u"Not a painting.");
}

TEST_F(AppStartTest, DroppedFilesOfWhichNoneExistsOpenNothing) {
  ASSERT_EQ(Start(), kResultSuccess);
  CArrayT<gCString> files;
  files.Append(gCString(u"/no/such/a.ptg"));
  files.Append(gCString(u"/no/such/b.ptg"));
  // The two missing files give one box between them, and the core is never asked to open either.
  app_.OpenFiles(std::move(files));
  EXPECT_TRUE(core().opens.empty());
  ASSERT_EQ(headless().message_boxes().size(), 1u);
  EXPECT_EQ(headless().message_boxes()[0].text, u"The file could not be found.");
}

TEST_F(AppStartTest, TheFirstDroppedFileThatExistsOpens) {
  ASSERT_EQ(Start(), kResultSuccess);
  // A real file is needed because the search tests for existence before anything is sent to the
  // core.
  std::ofstream(config_.path() + "there.ptg") << "x";
  CArrayT<gCString> files;
  files.Append(gCString(u"/no/such/a.ptg"));
  files.Append(gCString(host::ToUtf16(config_.path() + "there.ptg").c_str()));
  app_.OpenFiles(std::move(files));
  ASSERT_EQ(core().opens.size(), 1u);
  EXPECT_EQ(Text(core().opens[0].name), u"there");
}

TEST_F(AppStartTest, QuittingAnUnchangedPaintingAsksNothing) {
  ASSERT_EQ(Start(), kResultSuccess);
  app_.Quit();
  EXPECT_TRUE(app_.IsQuitting());
  EXPECT_TRUE(headless().message_boxes().empty());
}

TEST_F(AppStartTest, QuittingAChangedPaintingAsksAndCancelKeepsItOpen) {
  ASSERT_EQ(Start(), kResultSuccess);
  core().project.modified = 1;
  // The answer is queued before Quit, since the headless box takes it at once instead of waiting
  // for a user.
  headless().QueueMessageBoxAnswer(host::kIdCancel);
  app_.Quit();
  EXPECT_FALSE(app_.IsQuitting());
  ASSERT_EQ(headless().message_boxes().size(), 1u);
  EXPECT_EQ(headless().message_boxes()[0].buttons, host::kMbYesNoCancel);
  EXPECT_EQ(core().project.modified, 1);
  // The close box asks the same; the window stays.
  headless().QueueMessageBoxAnswer(host::kIdCancel);
  EXPECT_EQ(app_.CanClose(), kResultSuccess);
}

TEST_F(AppStartTest, NoClearsTheChangedFlagSoTheCloseDoesNotAskAgain) {
  ASSERT_EQ(Start(), kResultSuccess);
  core().project.modified = 1;
  headless().QueueMessageBoxAnswer(host::kIdNo);
  app_.Quit();
  EXPECT_TRUE(app_.IsQuitting());
  EXPECT_EQ(core().project.modified, 0);
  EXPECT_TRUE(core().saves.empty());
  // Here kResultHandled lets the window close, whereas the cancelled close gave kResultSuccess.
  // The flag cleared by No keeps this second check from asking, so the box count stays at one.
  EXPECT_EQ(app_.CanClose(), kResultHandled);
  EXPECT_EQ(headless().message_boxes().size(), 1u);
}

TEST_F(AppStartTest, YesSavesWhereTheUserChoosesThenQuits) {
  ASSERT_EQ(Start(), kResultSuccess);
  core().project.modified = 1;
  headless().QueueMessageBoxAnswer(host::kIdYes);
  // The new painting has no path, so Yes leads to the file dialog, whose answer must be queued
  // beforehand.
  dialogs().QueueChoice(config_.path() + "Evening.ptg", 0);
  app_.Quit();
  ASSERT_EQ(core().saves.size(), 1u);
  EXPECT_EQ(host::ToUtf8(Text(core().saves[0].file_ref.GetPath())), config_.path() + "Evening.ptg");
  EXPECT_EQ(Text(core().saves[0].name), u"Evening");
  EXPECT_TRUE(app_.IsQuitting());
}

TEST_F(AppStartTest, AFailedSaveUnderYesDoesNotQuit) {
  ASSERT_EQ(Start(), kResultSuccess);
  core().project.modified = 1;
  core().save_answer = kResultReadWrite;
  headless().QueueMessageBoxAnswer(host::kIdYes);
  dialogs().QueueChoice(config_.path() + "Evening.ptg", 0);
  app_.Quit();
  EXPECT_FALSE(app_.IsQuitting());
  // The prompt, then the save's error.
  ASSERT_EQ(headless().message_boxes().size(), 2u);
  EXPECT_EQ(headless().message_boxes()[1].caption, u"Error.");
}

TEST_F(AppStartTest, TheEmergencySaveWritesTheRestartFileAndQuits) {
  ASSERT_EQ(Start(), kResultSuccess);
  EXPECT_EQ(app_.EmergencySave(1), kResultSuccess);
  ASSERT_EQ(core().saves.size(), 1u);
  EXPECT_EQ(host::ToUtf8(Text(core().saves[0].file_ref.GetPath())), config_.ProgramFolder() + "LMRestart.ptg");
  EXPECT_EQ(Text(core().saves[0].name), u"LMRestart");
  EXPECT_TRUE(app_.IsQuitting());
  EXPECT_TRUE(headless().message_boxes().empty());
}

TEST_F(AppStartTest, AFailedEmergencySaveStillEndsTheSessionAndSaysWhere) {
  ASSERT_EQ(Start(), kResultSuccess);
  // With the changed flag set, an ordinary quit would ask. The emergency path must not, because
  // there may be nobody to answer.
  core().project.modified = 1;
  core().save_answer = kResultReadWrite;  // a full disk or a folder that cannot be written
  // The capture starts before the save because the failure is told on the error stream only, and
  // that text has to name the full path.
  testing::internal::CaptureStderr();
  EXPECT_EQ(app_.EmergencySave(1), kResultSuccess);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(app_.IsQuitting());
  // No save prompt: the window closed, asking nothing.
  EXPECT_TRUE(headless().message_boxes().empty());
  EXPECT_EQ(app_.GetMainWindow(), nullptr);
  EXPECT_NE(said.find("could not be saved to the restart file " + config_.ProgramFolder() + "LMRestart.ptg"),
            std::string::npos)
      << said;
}

}  // namespace
}  // namespace lmtest
