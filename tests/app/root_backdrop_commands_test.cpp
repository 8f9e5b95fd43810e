// The root backdrop's document commands with a scripted message box and scripted dialogs: save
// and save as, open with its result codes, new, import, export, the title, the save prompt's
// follow-up actions, and the document keys.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "app/app_test_support.h"
#include "host/host.h"
#include "host/keys.h"
#include "imaging/psd_builder.h"

namespace lmtest {
namespace {

// Drives the backdrop's save, open, import, export, title and key handling while the core, the
// message boxes and the file dialogs record what reaches them. A test queues the dialog choice or
// prompt answer, runs a command, then reads the records: saves, opens and messages at the core,
// requests at the dialogs, boxes at the host. Answers must be queued first, as the results are
// read as soon as the command returns. SetUp starts the program with a recording save prompt;
// tests that loop clear the records they count between rounds.
class CommandsTest : public AppStartTest {
 protected:
  // The factory is set before Start so that the pane fetched below is the recording one, as the
  // static_cast needs. The records are cleared last, so nothing shown during the start is counted
  // by a test.
  void SetUp() override {
    AppStartTest::SetUp();
    SetPaneFactory(CStartPane::kSavePrompt, NewRecordingSavePrompt);
    ASSERT_EQ(Start(), kResultSuccess);
    root_ = backdrop();
    prompt_ = static_cast<RecordingSavePrompt*>(root_->GetPane(CStartPane::kSavePrompt));
    headless().Clear();
    dialogs().Clear();
  }
  // A painting saved before in `name` under the test's folder.
  void GiveFile(const std::string& name) {
    // Fills in the core's record and writes no file. The name is "Harbour" whatever the file is
    // called, and the modified mark is left for the test to set.
    core().project.file_ref.SetFullPath(gCString(host::ToUtf16(config_.path() + name).c_str()));
    core().project.name = gCString(u"Harbour");
  }
  // Nothing is put between the two parts, so the folder path has to end in its separator.
  std::string Path(const std::string& name) const { return config_.path() + name; }
  CGSBBackdrop* root_ = nullptr;
  RecordingSavePrompt* prompt_ = nullptr;
};

TEST_F(CommandsTest, SavingAnUnchangedPaintingThatHasAFileWritesNothing) {
  GiveFile("Harbour.ptg");
  core().project.modified = 0;
  EXPECT_EQ(root_->SaveDocument(0), kResultSuccess);
  EXPECT_TRUE(core().saves.empty());
  EXPECT_TRUE(dialogs().requests().empty());
  core().project.modified = 1;
  EXPECT_EQ(root_->SaveDocument(0), kResultSuccess);
  ASSERT_EQ(core().saves.size(), 1u);
  EXPECT_EQ(host::ToUtf8(Text(core().saves[0].file_ref.GetPath())), Path("Harbour.ptg"));
}

// Argument 1 asks for a place even when 0 would not. The dialog is offered the project's name plus
// the extension; the saved project is named after the chosen path without it, so "Sunset.ptg"
// becomes "Sunset".
TEST_F(CommandsTest, SaveAsProposesTheNameWithTheProjectExtensionAndOnlyThatType) {
  dialogs().QueueChoice(Path("Sunset.ptg"), 0);
  EXPECT_EQ(root_->SaveDocument(1), kResultSuccess);
  ASSERT_EQ(dialogs().requests().size(), 1u);
  const host::FileDialogRequest& request = dialogs().requests()[0];
  EXPECT_TRUE(request.save);
  EXPECT_EQ(request.file_name, "Untitled.ptg");
  ASSERT_EQ(request.filters.size(), 1u);
  EXPECT_THAT(request.filters[0].patterns, testing::ElementsAre(u"*.ptg"));
  ASSERT_EQ(core().saves.size(), 1u);
  EXPECT_EQ(Text(core().saves[0].name), u"Sunset");
}

// A cancelled dialog returns kResultHandled, which a caller can tell from success. When the core
// fails, its own code is returned and shown in one box.
TEST_F(CommandsTest, ACancelledSaveDialogIsSilentAndAFailedSaveReported) {
  dialogs().QueueCancel();
  EXPECT_EQ(root_->SaveDocument(1), kResultHandled);
  EXPECT_TRUE(core().saves.empty());
  EXPECT_TRUE(headless().message_boxes().empty());
  core().save_answer = kResultReadWrite;
  dialogs().QueueChoice(Path("Sunset.ptg"), 0);
  EXPECT_EQ(root_->SaveDocument(1), kResultReadWrite);
  ASSERT_EQ(headless().message_boxes().size(), 1u);
  EXPECT_EQ(headless().message_boxes()[0].caption, u"Error.");
  EXPECT_NE(headless().message_boxes()[0].text.find(u"The painting could not be saved."), std::u16string::npos);
}

// OpenDocument returns success even when the core refuses the file: the failure shows in the
// message box, not in the result. kResultSuccess and kResultHandled from the core show no box.
TEST_F(CommandsTest, OpeningShowsWhatEachFailureMeans) {
  struct Case {
    gResult answer;
    const char16_t* title;
    const char16_t* text;
  };
  for (const Case& c : {Case{kResultBadParameter, u"The file could not be read or written", u"The picture could not be read."},
                        Case{kResultNotWritten, u"Not available yet", u"The file could not be found."},
                        Case{kResultInvalidFile, u"Invalid file", u"This file is not a Lumivor painting."},
                        Case{kResultOutOfMemory, u"Not enough memory", u"The painting could not be opened."}}) {
    headless().Clear();
    core().open_answer = c.answer;
    dialogs().QueueChoice(Path("a.ptg"), 0);
    EXPECT_EQ(root_->OpenDocument(nullptr, 0), kResultSuccess);
    ASSERT_EQ(headless().message_boxes().size(), 1u) << c.answer;
    EXPECT_EQ(headless().message_boxes()[0].caption, c.title);
    EXPECT_EQ(headless().message_boxes()[0].text, c.text);
  }
  headless().Clear();
  for (gResult quiet : {kResultSuccess, kResultHandled}) {
    core().open_answer = quiet;
    dialogs().QueueChoice(Path("a.ptg"), 0);
    EXPECT_EQ(root_->OpenDocument(nullptr, 0), kResultSuccess);
  }
  EXPECT_TRUE(headless().message_boxes().empty());
  // The open dialog offers the project type alone.
  ASSERT_FALSE(dialogs().requests().empty());
  EXPECT_FALSE(dialogs().requests()[0].save);
  EXPECT_EQ(dialogs().requests()[0].filters.size(), 1u);
}

TEST_F(CommandsTest, OpeningOverAChangedPaintingAsksAndNoOpensTheSameFileWithoutADialog) {
  core().project.modified = 1;
  gCFRef file(gCString(host::ToUtf16(Path("Recent.ptg")).c_str()));
  prompt_->answers.push_back(MsgSavePromptNo);
  // A given file takes the place of the dialog, and the queued No lets the open go on. Afterwards
  // the backdrop's current document has an empty path, although the core received the full one.
  EXPECT_EQ(root_->OpenDocument(&file, 0), kResultSuccess);
  EXPECT_TRUE(dialogs().requests().empty());
  ASSERT_EQ(core().opens.size(), 1u);
  EXPECT_EQ(host::ToUtf8(Text(core().opens[0].file_ref.GetPath())), Path("Recent.ptg"));
  EXPECT_EQ(Text(core().opens[0].name), u"Recent");
  EXPECT_TRUE(root_->GetCurrentDocument().GetPath().IsEmpty());
}

// A picture that cannot be read: the title names the reason, and a PSD whose merged image is not
// real says so in the text.
TEST_F(CommandsTest, ImportingAPictureThatCannotBeReadSaysWhy) {
  psdtest::Document grouped;
  psdtest::Layer folder;
  folder.blocks = psdtest::Block("lsct", psdtest::BE32(1));
  grouped.layers = {folder};
  psdtest::Document opaque;
  opaque.merged = psdtest::Merged::kReal;
  opaque.merged_alpha = false;
  const std::string flat = psdtest::BuildDocument(opaque);
  // Header numbers are big-endian, so byte 25 is the low half of the colour mode at 24, and byte 5
  // that of the version at 4. Mode 4 is CMYK; the rest of the flat file stays as it was.
  std::string cmyk = flat, large = flat;
  cmyk[25] = 4;   // colour mode
  large[5] = 2;   // version: a large-document file
  struct Case {
    std::string bytes;
    const char16_t* title;
    const char16_t* text;
  };
  for (const Case& c : {Case{psdtest::BuildDocument(grouped), u"Not available yet", u"This file holds no merged picture that can be read."},
                        Case{cmyk, u"Not available yet", u"The picture could not be read."},
                        Case{large, u"Invalid file", u"The picture could not be read."},
                        Case{"plain text", u"The file could not be read or written", u"The picture could not be read."}}) {
    // The stream is a temporary destroyed at the end of this statement, so the file is closed and
    // complete before the import reads it.
    std::ofstream(Path("picture.psd"), std::ios::binary) << c.bytes;
    headless().Clear();
    core().messages.clear();
    dialogs().QueueChoice(Path("picture.psd"), 0);
    EXPECT_EQ(root_->ImportImage(1), kResultSuccess);
    ASSERT_EQ(headless().message_boxes().size(), 1u) << host::ToUtf8(c.text);
    EXPECT_EQ(headless().message_boxes()[0].caption, c.title);
    EXPECT_EQ(headless().message_boxes()[0].text, c.text);
    EXPECT_EQ(core().Count(MsgNewCanvas), 0);
  }
}

// The save prompt's three answers for each follow-up action.
TEST_F(CommandsTest, EachAnswerOfTheSavePromptRunsItsFollowUp) {
  constexpr uint32_t kYes = MsgSavePromptYes, kNo = MsgSavePromptNo, kCancel = MsgSavePromptCancel;
  struct Case {
    int32_t action;
    uint32_t answer;
    int saves;
    int new_canvases;  // the new command, made here without the dialog
    int open_dialogs;
    bool quitting;
  };
  // Actions 0 and 4 quit, 1 and 3 go on to a file dialog, 2 makes a new canvas. Cancel does
  // nothing, No runs the action alone, and Yes adds one save, so a Yes row is its No row with
  // saves at 1.
  const Case cases[] = {
      {0, kCancel, 0, 0, 0, false}, {0, kNo, 0, 0, 0, true},   {0, kYes, 1, 0, 0, true},
      {1, kCancel, 0, 0, 0, false}, {1, kNo, 0, 0, 1, false}, {1, kYes, 1, 0, 1, false},
      {2, kCancel, 0, 0, 0, false}, {2, kNo, 0, 1, 0, false}, {2, kYes, 1, 1, 0, false},
      {3, kCancel, 0, 0, 0, false}, {3, kNo, 0, 0, 1, false}, {3, kYes, 1, 0, 1, false},
      {4, kCancel, 0, 0, 0, false}, {4, kNo, 0, 0, 0, true},   {4, kYes, 1, 0, 0, true},
  };
  app_.pass_quit = false;
  for (const Case& c : cases) {
    app_.quit_requests = 0;
    // With a path known, Yes saves without a dialog, so the requests counted below come from the
    // follow-up action alone.
    GiveFile("Harbour.ptg");
    core().project.modified = 1;
    core().saves.clear();
    core().new_canvases.clear();
    dialogs().Clear();
    headless().Clear();
    prompt_->answers.push_back(c.answer);
    // Open and import ask for their file; the test cancels those dialogs.
    EXPECT_EQ(root_->HandleMessage(MsgAskSave, nullptr, c.action, 1), kResultSuccess);
    const std::string where = "action " + std::to_string(c.action) + " answer " + std::to_string(c.answer);
    EXPECT_EQ(static_cast<int>(core().saves.size()), c.saves) << where;
    EXPECT_EQ(static_cast<int>(core().new_canvases.size()), c.new_canvases) << where;
    EXPECT_EQ(static_cast<int>(dialogs().requests().size()), c.open_dialogs) << where;
    EXPECT_EQ(app_.quit_requests > 0, c.quitting) << where;
    // No before a quit also clears the modified mark, though nothing was saved; for actions 1 to 3
    // the mark is not checked.
    if (c.answer == kNo && (c.action == 0 || c.action == 4)) {
      EXPECT_EQ(core().project.modified, 0) << where;
    }
  }
}

// Yes on an untitled painting asks where; cancelling that dialog keeps the painting and drops
// the action for every follow-up, without asking again.
TEST_F(CommandsTest, CancellingTheSaveDialogAfterYesRunsNoFollowUp) {
  app_.pass_quit = false;
  for (int32_t action = 0; action <= 4; ++action) {
    app_.quit_requests = 0;
    // The empty path makes the painting untitled, which is what turns Yes into a save dialog.
    core().project.file_ref.SetFullPath(gCString(u""));
    core().project.modified = 1;
    core().saves.clear();
    core().new_canvases.clear();
    dialogs().Clear();
    dialogs().QueueCancel();
    prompt_->follow_ups.clear();
    prompt_->answers.push_back(MsgSavePromptYes);
    EXPECT_EQ(root_->HandleMessage(MsgAskSave, nullptr, action, 1), kResultSuccess);
    const std::string where = "action " + std::to_string(action);
    // The one request is the save dialog; for actions 1 and 3 a second would mean that the action
    // ran despite the cancel.
    EXPECT_EQ(dialogs().requests().size(), 1u) << where;
    EXPECT_TRUE(core().saves.empty()) << where;
    EXPECT_TRUE(core().new_canvases.empty()) << where;
    EXPECT_EQ(app_.quit_requests, 0) << where;
    EXPECT_EQ(prompt_->follow_ups.size(), 1u) << where;
    EXPECT_EQ(core().project.modified, 1) << where;
  }
}

TEST_F(CommandsTest, ExportOffersThePictureTypesWithJpegFirst) {
  dialogs().QueueChoice(Path("out.jpg"), 0);
  EXPECT_EQ(root_->ExportImage(), kResultSuccess);
  ASSERT_EQ(dialogs().requests().size(), 1u);
  const host::FileDialogRequest& request = dialogs().requests()[0];
  ASSERT_LT(static_cast<size_t>(request.filter_index), request.filters.size());
  EXPECT_NE(request.filters[request.filter_index].name.find(u"JPEG"), std::u16string::npos);
  EXPECT_EQ(core().Count(MsgExportPicture), 1);
}

TEST_F(CommandsTest, TheTitleNamesThePaintingAndTheProgram) {
  core().project.name = gCString(u"Harbour");
  root_->HandleMessage(MsgUpdateTitle, nullptr, 0, 1);
  EXPECT_EQ(window_record()->title, u"Harbour - Lumivor Studio");
  // The core still holds the name "Harbour", but when asking it for the project fails, the title
  // falls back to the program's name.
  core().project_answer = kResultBadParameter;
  root_->SetWindowTitle();
  EXPECT_EQ(window_record()->title, u"Lumivor Studio");
}

TEST_F(CommandsTest, TheAuxiliaryDocumentCountIsZero) {
  // Starts at 5, so the 0 read back must have been written through the pointer.
  int32_t count = 5;
  EXPECT_EQ(root_->HandleMessage(MsgGetDocumentCount, nullptr, PointerToMessageData(&count), 0), kResultSuccess);
  EXPECT_EQ(count, 0);
}

TEST_F(CommandsTest, TheDocumentKeysRunTheirCommands) {
  // Keys arrive as control codes, the letter's place in the alphabet: Ctrl+S is 19, Ctrl+O 15,
  // Ctrl+N 14. A message of 0 leaves the core unchecked for that row.
  struct Case {
    int32_t key;
    uint32_t message;  // what reaches the core
    bool dialog;
  };
  GiveFile("Harbour.ptg");
  core().project.modified = 1;
  for (const Case& c : {Case{19, MsgSaveProject, false}, Case{15, 0, true}, Case{14, MsgNewCanvas, false},
                        Case{5, 0, true}, Case{9, 0, false}, Case{16, MsgPrint, false}}) {
    core().messages.clear();
    // Set again each round, as code 19 would save nothing if an earlier command had cleared the
    // mark.
    core().project.modified = 1;
    dialogs().Clear();
    headless().Clear();
    prompt_->answers.push_back(MsgSavePromptNo);
    intptr_t taken = 0;
    root_->OnKeyDown(&taken, c.key);
    EXPECT_EQ(taken, reinterpret_cast<intptr_t>(root_)) << c.key;
    if (c.message) {
      EXPECT_EQ(core().Count(c.message), 1) << c.key;
    }
    EXPECT_EQ(!dialogs().requests().empty(), c.dialog) << c.key;
  }
}

// Ctrl+U (code 21) asks for the update pane; without Ctrl the letter does nothing.
TEST_F(CommandsTest, CtrlUAsksForTheUpdatePane) {
  intptr_t taken = 0;
  root_->OnKeyDown(&taken, 21);
  EXPECT_EQ(taken, reinterpret_cast<intptr_t>(root_));
  // Reset so that the second comparison cannot pass on the first key's result. The plain letter,
  // too, is expected to be taken by the backdrop, and neither key opens a file dialog.
  taken = 0;
  root_->OnKeyDown(&taken, 'u');
  EXPECT_EQ(taken, reinterpret_cast<intptr_t>(root_));
  EXPECT_TRUE(dialogs().requests().empty());
}

}  // namespace
}  // namespace lmtest
