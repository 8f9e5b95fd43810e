// The paper panel and the paper presets of the new-canvas dialog and of the paper controls, through
// the pane harness: pages, dials, inversion, the grain swatch, saving and deleting presets in the
// user's folder (the program's shipped presets beside the test binary are only read), damaged
// files, and the paper controls' rows, keys and apply.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

#include "foundation/command_messages.h"
#include "foundation/files/file_ref.h"
#include "foundation/files/user_data_folder.h"
#include "host/headless/headless_file_dialogs.h"
#include "host/keys.h"
#include "imaging/codecs/codecs.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "foundation/files/file.h"
#include "new_file_fixture.h"
#include "paint/canvas/canvas_info.h"
#include "panes/button.h"
#include "setup_panes/paper_controls.h"
#include "setup_panes/paper_panel.h"
#include "widgets/colour_widget.h"
#include "widgets/image_widget.h"
#include "widgets/widget_effect.h"

namespace lmtest {
namespace {

namespace fs = std::filesystem;

// Exercises the paper panel in its two hosts. PaperPanelTest opens it in the new-canvas dialog,
// where clicks, dials and picker messages change the dialog's paper record and presets are real
// files on disk; the counts there rest on seven shipped presets plus whatever a test writes or
// saves. PaperControlsTest opens it for a single layer, with a handler in the core that hands out
// the layer's paper and records what is applied. Preset files must be written after the start and
// before the opening, which is what the callback of OpenWithPresets is for.
std::string UserPapers() {
  gCFolderRef folder;
  // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
  // function that returns a string.
  EXPECT_EQ(GetUserDataFolder(folder), kResultSuccess);
  std::string path(folder.GetPath().GetAscii());
  // The trailing slash is part of the result: callers append file names directly, and the test of
  // the blocked folder cuts it off.
  return path + "Papers/";
}

// The file's name and the name stored in it are given separately, so a test can make them
// disagree. A failed ASSERT in here ends only this helper, not the test that called it.
void WritePreset(const std::string& path, const char16_t* name, uint32_t colour) {
  CCanvasInfo info;
  info.name = gCString(name);
  info.paperColour = colour;
  gCFRef file;
  // Widens the path one char at a time, which is right for ASCII paths only.
  file.SetFullPath(gCString(std::u16string(path.begin(), path.end()).c_str()));
  ASSERT_EQ(CCanvasInfo::SaveToFile(&info, &file), kResultSuccess);
}

// Reads one 32-bit pixel without checking x and y against the image. An image that cannot be
// locked gives 0, which none of the colours expected in these tests equals.
uint32_t PixelAt(CImage* image, int32_t x, int32_t y) {
  CImNav nav(image);
  return nav.IsLocked() ? reinterpret_cast<const uint32_t*>(nav.Row(y))[x] : 0;
}

class PaperPanelTest : public NewFileHarness {
 protected:
  // The user's preset files are written once the string tables are in, before the opening.
  void OpenWithPresets(const std::function<void()>& before = {}) {
    StartDialog();
    // The default argument is an empty function, which tests as false and is skipped.
    if (before) before();
    Open();
    panel_ = dialog_->GetPaperPanel();
  }
  // The panel keeps a full page of cells and hides the buttons of the unused ones, so presets on
  // the current page are counted by visibility, not by cells.
  int VisibleButtons() const {
    int shown = 0;
    for (int32_t i = 0; i < panel_->GetCellCount(); ++i)
      shown += panel_->GetCell(i)->FindChildById(CPaperPanel::kCellButtonId)->IsVisible() ? 1 : 0;
    return shown;
  }
  // FindControl's result is used unchecked, so the id must belong to a control of the panel.
  bool Enabled(int32_t id) const { return panel_->FindControl(id)->IsEnabled() != 0; }
  // Counts the files on disk and not the panel's list, so a shipped preset that was really deleted
  // would be noticed. The directory iterator throws if the folder is missing.
  int ProgramPresets() const {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(PaneHarnessProgramFolder()) / "Papers"))
      count += entry.path().extension() == ".lmpaper" ? 1 : 0;
    return count;
  }
  // Resolves the Linux link to the running binary, so the folder is found whatever the working
  // directory is.
  static std::string PaneHarnessProgramFolder() { return fs::read_symlink("/proc/self/exe").parent_path().string(); }

  CPaperPanel* panel_ = nullptr;
};

TEST_F(PaperPanelTest, SevenPresetsMakeTwoPagesOfSix) {
  OpenWithPresets();
  // The premise of the preset counts in these tests; it is asserted first so that a wrong set of
  // files is reported as such.
  ASSERT_EQ(ProgramPresets(), 7) << "the shipped presets beside the test binary";
  ASSERT_EQ(panel_->GetPresetCount(), 7);
  ASSERT_EQ(panel_->GetCellCount(), 6);
  EXPECT_EQ(VisibleButtons(), 6);
  EXPECT_FALSE(Enabled(CPaperPanel::kPreviousPageId));
  EXPECT_TRUE(Enabled(CPaperPanel::kNextPageId));
  Click(CentreOf(panel_->FindControl(CPaperPanel::kNextPageId)->GetWidget()));
  Run();
  EXPECT_EQ(panel_->GetPage(), 1);
  // Seven presets at six to a page leave 7 - 6 = 1 for the second page.
  EXPECT_EQ(VisibleButtons(), 1);
  EXPECT_FALSE(Enabled(CPaperPanel::kNextPageId));
  EXPECT_TRUE(Enabled(CPaperPanel::kPreviousPageId));
  // The page is kept to the next opening.
  dialog_->Cancel();
  Open();
  EXPECT_EQ(panel_->GetPage(), 1);
}

TEST_F(PaperPanelTest, AThumbnailClickAppliesItsPreset) {
  OpenWithPresets();
  // Index 2 lies on the first page, where a cell and its preset share the same index.
  const CCanvasInfo* third = panel_->GetPreset(2);
  ASSERT_NE(third, nullptr);
  CWidget* button = panel_->GetCell(2)->FindChildById(CPaperPanel::kCellButtonId);
  Click(CentreOf(button));
  Run();
  EXPECT_EQ(dialog_->GetPaper()->paperColour, third->paperColour);
  EXPECT_EQ(Text(dialog_->GetPaper()->name), Text(third->name));
}

TEST_F(PaperPanelTest, DialsStoreTheirValuesAndInversionFlipsTheDepth) {
  OpenWithPresets();
  CCanvasInfo* paper = dialog_->GetPaper();
  panel_->OnDialChanged(CPaperPanel::kOpacityDialId, 0.5f);
  // Opacity is stored in 0 to 255 and rounded: 0.5 * 255 = 127.5 becomes 128. The three dials
  // after it store their fraction unchanged.
  EXPECT_EQ(paper->paperOpacity, 128);
  panel_->OnDialChanged(CPaperPanel::kScaleDialId, 0.25f);
  EXPECT_FLOAT_EQ(paper->grainScale, 0.25f);
  panel_->OnDialChanged(CPaperPanel::kShineDialId, 0.75f);
  EXPECT_FLOAT_EQ(paper->paperGloss, 0.75f);
  panel_->OnDialChanged(CPaperPanel::kDepthDialId, 0.4f);
  EXPECT_FLOAT_EQ(paper->grainDepth, 0.4f);
  Click(CentreOf(panel_->FindControl(CPaperPanel::kInvertButtonId)->GetWidget()));
  Run();
  // Inversion is held as the sign of the depth, with no flag of its own.
  EXPECT_FLOAT_EQ(paper->grainDepth, -0.4f);
  // While inverted, the dial changes only the size of the depth: 0.3 is stored as -0.3. A second
  // inversion then brings back +0.3.
  panel_->OnDialChanged(CPaperPanel::kDepthDialId, 0.3f);
  EXPECT_FLOAT_EQ(paper->grainDepth, -0.3f);
  panel_->InvertGrain();
  EXPECT_FLOAT_EQ(paper->grainDepth, 0.3f);
}

TEST_F(PaperPanelTest, ThePickersAnswersSetTheColourAndTheGrain) {
  OpenWithPresets();
  // A picker answers by message, with the colour itself as the data, so no picker has to be open
  // for this test.
  ASSERT_EQ(dialog_->HandleMessage(MsgColourPicked, nullptr, 0xFF8090A0, 1), kResultSuccess);
  EXPECT_EQ(dialog_->GetPaper()->paperColour, 0xFF8090A0u);
  // The swatch is the button's first child; the cast gives null if a widget of another type sits
  // there.
  auto* swatch = dynamic_cast<CCoWidget*>(panel_->FindControl(CPaperPanel::kColourButtonId)->GetWidget()->GetChild(0));
  ASSERT_NE(swatch, nullptr);
  uint32_t shown = 0;
  swatch->GetColour(&shown);
  EXPECT_EQ(shown, 0xFF8090A0u);
  // The message carries the address of this string, so it has to live until HandleMessage returns.
  gCString grain(u"PP_Rough");
  ASSERT_EQ(dialog_->HandleMessage(MsgGrainPicked, nullptr, PointerToMessageData(&grain), 1), kResultSuccess);
  EXPECT_EQ(Text(dialog_->GetPaper()->texturePath), u"PP_Rough");
  // No grain named: none.
  ASSERT_EQ(dialog_->HandleMessage(MsgGrainPicked, nullptr, 0, 1), kResultSuccess);
  EXPECT_TRUE(dialog_->GetPaper()->texturePath.IsEmpty());
  // Without a floating colour pane the colour button does nothing more.
  Click(CentreOf(panel_->FindControl(CPaperPanel::kColourButtonId)->GetWidget()));
  Run();
  EXPECT_TRUE(dialog_->IsShown());
  EXPECT_EQ(dialog_->GetPaper()->paperColour, 0xFF8090A0u);
}

TEST_F(PaperPanelTest, TheGrainSwatchIsTheTextureInGrey) {
  OpenWithPresets();
  const std::string path = testing::TempDir() + "grain_swatch.bmp";
  {
    // The inner block destroys the file object and the image before the panel opens the same path.
    CImage texture(4, 4);
    CImNav nav(&texture);
    ASSERT_TRUE(nav.IsLocked());
    // Three different channels show how the grey is made: their mean is (30 + 60 + 90) / 3 = 60,
    // or 0x3C, which a weighted luminance would not give.
    nav.Fill(0xFF1E3C5Au);  // (30, 60, 90)
    gCFile file;
    gCFRef ref;
    ref.SetFullPath(gCString(std::u16string(path.begin(), path.end()).c_str()));
    ASSERT_EQ(file.OpenOrCreate(&ref, gCFile::kAccessWrite), kResultSuccess);
    ASSERT_EQ(SaveImageByTypeName(&file, &texture, gCString(u"BMP")), kResultSuccess);
  }
  ASSERT_EQ(panel_->SetPaperGrain(gCString(std::u16string(path.begin(), path.end()).c_str())), kResultSuccess);
  auto* swatch = dynamic_cast<CImWidget*>(panel_->FindControl(CPaperPanel::kGrainButtonId)->GetWidget()->GetChild(0));
  ASSERT_NE(swatch, nullptr);
  // The pixel at (5, 5) lies beyond the 4 by 4 texture, so the swatch must be filled past the
  // texture's own size.
  EXPECT_EQ(PixelAt(swatch->GetImage(), 5, 5), 0xFF3C3C3Cu);
  // No texture by that name: white.
  panel_->SetPaperGrain(gCString(u"no such grain"));
  // Alpha is masked off; only the colour has to be white.
  EXPECT_EQ(PixelAt(swatch->GetImage(), 5, 5) & 0x00FFFFFFu, 0x00FFFFFFu);
}

TEST_F(PaperPanelTest, SavingNamesThePaperAfterItsFileAndListsIt) {
  OpenWithPresets();
  fs::create_directories(UserPapers());
  const std::string path = UserPapers() + "Watercolour Block.lmpaper";
  // The headless dialog takes its answers from a queue, so the choice must be queued before the
  // save asks for it.
  host::GetHeadlessFileDialogs().QueueChoice(path, 0);
  dialog_->GetPaper()->paperColour = 0xFFEEDDCC;
  ASSERT_EQ(panel_->SavePaperPreset(), kResultSuccess);
  EXPECT_TRUE(fs::exists(path));
  // The name is the chosen file's without its extension, and it is set on the paper being edited,
  // not just in the file.
  EXPECT_EQ(Text(dialog_->GetPaper()->name), u"Watercolour Block");
  ASSERT_EQ(panel_->GetPresetCount(), 8);
  bool listed = false;
  // Searches the whole list, so the test does not depend on where the new preset is placed.
  for (int32_t i = 0; i < 8; ++i) listed = listed || Text(panel_->GetPreset(i)->name) == u"Watercolour Block";
  EXPECT_TRUE(listed);
  // A cancelled dialog writes nothing.
  host::GetHeadlessFileDialogs().QueueCancel();
  // A cancel counts as success, not as an error, and leaves the list at 8.
  EXPECT_EQ(panel_->SavePaperPreset(), kResultSuccess);
  EXPECT_EQ(panel_->GetPresetCount(), 8);
}

TEST_F(PaperPanelTest, OnlyTheUsersOwnPresetFilesCanBeDeleted) {
  OpenWithPresets([] {
    fs::create_directories(UserPapers());
    WritePreset(UserPapers() + "Mine.lmpaper", u"Mine", 0xFF112233);
    // A stored name that climbs out of the folder deletes its own file and nothing else.
    WritePreset(UserPapers() + "Odd.lmpaper", u"../Canvas", 0xFF445566);
  });
  // Seven shipped presets and the two written above.
  ASSERT_EQ(panel_->GetPresetCount(), 9);
  // Finds a preset by its colour, which is unique here. It is called anew before each deletion
  // because indexes shift as the list shrinks; -1 means not found.
  auto index_of = [&](uint32_t colour) {
    for (int32_t i = 0; i < panel_->GetPresetCount(); ++i)
      if (panel_->GetPreset(i)->paperColour == colour) return i;
    return -1;
  };
  panel_->DeletePaperPreset(index_of(0xFF445566));
  EXPECT_FALSE(fs::exists(UserPapers() + "Odd.lmpaper"));
  // Checked straight after the first deletion, to show that only the chosen preset's own file
  // went.
  EXPECT_TRUE(fs::exists(UserPapers() + "Mine.lmpaper"));
  EXPECT_EQ(ProgramPresets(), 7);
  EXPECT_EQ(panel_->GetPresetCount(), 8);
  panel_->DeletePaperPreset(index_of(0xFF112233));
  EXPECT_FALSE(fs::exists(UserPapers() + "Mine.lmpaper"));
  EXPECT_EQ(panel_->GetPresetCount(), 7);
  // A shipped preset is refused with its path, and stays.
  const size_t boxes = MessageBoxTexts().size();
  // With both user presets gone only shipped ones remain, so index 0 is sure to be one of them.
  panel_->DeletePaperPreset(0);
  ASSERT_EQ(MessageBoxTexts().size(), boxes + 1);
  // Looks just for the folder part of the path, since the rest depends on where the binary lies.
  EXPECT_NE(MessageBoxTexts().back().find(u"Papers/"), std::u16string::npos);
  EXPECT_EQ(ProgramPresets(), 7);
  EXPECT_EQ(panel_->GetPresetCount(), 7);
}

TEST_F(PaperPanelTest, DamagedFilesAndFoldersNamedLikePresetsAreSkipped) {
  OpenWithPresets([] {
    // Creates the Papers folder as well, which the files written below need.
    fs::create_directories(UserPapers() + "Folder.lmpaper");
    {
      // A temporary stream, closed at the end of the statement, leaves a file of zero bytes. The
      // named one below is closed by its block, so its text is on disk before the panel reads the
      // folder.
      std::ofstream(UserPapers() + "Empty.lmpaper");
      std::ofstream damaged(UserPapers() + "Damaged.lmpaper", std::ios::binary);
      damaged << "not a paper preset at all";
    }
    WritePreset(UserPapers() + "Whole.lmpaper", u"Whole", 0xFF778899);
    {
      // The same record cut short.
      std::ifstream whole(UserPapers() + "Whole.lmpaper", std::ios::binary);
      // The extra parentheses round the first iterator keep the line from being parsed as a
      // function declaration.
      std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
      std::ofstream cut(UserPapers() + "Cut.lmpaper", std::ios::binary);
      // Drops the last three bytes, so the start of the file is valid and only the end is missing.
      cut << bytes.substr(0, bytes.size() - 3);
    }
  });
  // Of the five entries only Whole is listed: 7 + 1 = 8.
  EXPECT_EQ(panel_->GetPresetCount(), 8);
  EXPECT_TRUE(dialog_->IsShown());
}

TEST_F(PaperPanelTest, AUserFolderThatCannotBeMadeRefusesTheSaveAndKeepsThePaper) {
  // A file where the folder should be: nobody, root included, can make the folder there.
  OpenWithPresets([] {
    const std::string folder = UserPapers();
    // The path ends in a slash, so the first parent_path removes only that and the second removes
    // Papers. The user's folder is made, but not the one inside it.
    fs::create_directories(fs::path(folder).parent_path().parent_path());
    // Without its slash the path names a plain file called Papers, on the very spot where the
    // folder would go.
    std::ofstream(folder.substr(0, folder.size() - 1)) << "in the way";
  });
  dialog_->GetPaper()->paperColour = 0xFF123456;
  const size_t boxes = MessageBoxTexts().size();
  // The refusal is reported by the message box and not by the result, which is still success.
  EXPECT_EQ(panel_->SavePaperPreset(), kResultSuccess);
  EXPECT_EQ(MessageBoxTexts().size(), boxes + 1);
  EXPECT_EQ(MessageBoxTexts().back(), u"The paper preset could not be saved.");
  // No file dialog was asked for, so the folder is tried before the user has to choose a name.
  EXPECT_TRUE(host::GetHeadlessFileDialogs().requests().empty());
  EXPECT_EQ(dialog_->GetPaper()->paperColour, 0xFF123456u);
  EXPECT_TRUE(dialog_->IsShown());
  EXPECT_EQ(panel_->GetPresetCount(), 7);
}

// --- The paper controls of one layer.

class PaperControlsTest : public PaneHarness {
 protected:
  // Sets up the paper controls, a pane to own them and the core's answers, but opens nothing;
  // OpenFor does that. A failed ASSERT leaves only this helper, so controls_ and owner_ may still
  // be null afterwards.
  void StartControls(int32_t height = 900) {
    Install(CStartPane::kPaperControls, [](const CPaneRow&) -> CBackdropPane* { return new CLM2PaperControls(); });
    Install(CStartPane::kPopupManager);
    PaneHarnessOptions options;
    options.height = height;
    ASSERT_EQ(Start(options), kResultSuccess);
    controls_ = dynamic_cast<CLM2PaperControls*>(backdrop()->GetPane(CStartPane::kPaperControls));
    ASSERT_NE(controls_, nullptr);
    // A probe stands in for the pane that opens the controls; what it receives is logged as
    // "owner", which Changed looks for.
    owner_ = AddProbe("owner", fixture::kPlainPane, -1, CLM2Pane::kKindWidget);
    ASSERT_NE(owner_, nullptr);
    // The layer's paper as the core reads it out.
    core().handlers[MsgLayerPaperSettings] = [this](uint32_t, gCCmdTarget* sender, int64_t data, int32_t set) {
      // One message serves both ways: set is 0 when the controls read the layer's paper and
      // nonzero when they apply it. Only an apply writes applied_colour_, so 0 there means that
      // nothing was applied.
      if (!set) CanvasInfoFromSender(sender)->paperColour = 0xFF204060;
      if (set) applied_colour_ = CanvasInfoFromSender(sender)->paperColour;
      // Noted for reads too, so it holds the layer of the latest message of either kind.
      applied_layer_ = data;
      // apply_answer_ affects applying alone; the opening still succeeds when a test makes the
      // apply fail.
      return set ? apply_answer_ : kResultSuccess;
    };
  }
  void OpenFor(int64_t layer) {
    ASSERT_EQ(controls_->ShowPopup(1, 1, layer, owner_), kResultSuccess);
    Run();
    ASSERT_TRUE(controls_->IsShown());
  }
  // Counts the notices to the owner since the log began, across all openings in a test, not only
  // the latest.
  int Changed() const {
    int count = 0;
    for (const HarnessEvent& event : log_) count += event.who == "owner" && event.id == MsgLayerPaperChanged ? 1 : 0;
    return count;
  }

  CLM2PaperControls* controls_ = nullptr;
  ProbePane* owner_ = nullptr;
  uint32_t applied_colour_ = 0;
  // A layer number that no test here uses, so an untouched value stands out.
  int64_t applied_layer_ = -9;
  gResult apply_answer_ = kResultSuccess;
};

TEST_F(PaperControlsTest, TheWindowsHeightGivesTheRowsOfThumbnails) {
  StartControls(900);
  OpenFor(0);
  // (900 - the paper panel - the confirm bar - 283) / 108 rows of three, and the stack fits.
  CPaperPanel* panel = controls_->GetPaperPanel();
  const int32_t fixed = panel->GetPaperPanel()->GetHeight() + Widget(CConfirmBar::kBarId)->GetHeight();
  // Integer division drops a partly fitting row. Four rows mean that 900 - fixed - 283 lies
  // between 432 and 539.
  const int32_t rows = (900 - fixed - 283) / 108;
  EXPECT_EQ(rows, 4);
  EXPECT_EQ(controls_->RowsFor(900), rows);
  // At 200 pixels the formula falls below zero, but one row is always kept.
  EXPECT_EQ(controls_->RowsFor(200), 1);
  EXPECT_EQ(panel->GetCellCount(), 3 * rows);
  // Four rows give 4 * 108 + 153 = 585 pixels.
  EXPECT_EQ(panel->GetPresetPanel()->GetHeight(), rows * 108 + 153);
  EXPECT_GE(panel->GetPresetPanel()->GetFrame().top, 0);
  EXPECT_LE(Widget(CConfirmBar::kBarId)->GetFrame().bottom, 900);
  EXPECT_EQ(controls_->GetPaper()->paperColour, 0xFF204060u);
}

TEST_F(PaperControlsTest, EscapeLeavesTheLayerAndReturnAppliesAndTellsTheOwner) {
  StartControls();
  OpenFor(2);
  // Alters the panel's working copy only; the layer hears of it on Return and not before.
  controls_->GetPaperPanel()->SetPaperColour(0xFFABCDEF);
  Key(host::kVkEscape);
  Run();
  // Whether the controls are hidden is checked only after this time has passed, so the closing has
  // room to finish.
  Advance(400);
  EXPECT_FALSE(controls_->IsShown());
  EXPECT_EQ(applied_colour_, 0u);
  EXPECT_EQ(Changed(), 0);
  OpenFor(2);
  // Set again because every opening reads the layer's paper afresh from the handler, which
  // replaces the colour chosen before Escape.
  controls_->GetPaperPanel()->SetPaperColour(0xFFABCDEF);
  Key(host::kVkReturn);
  Run();
  Advance(400);
  EXPECT_FALSE(controls_->IsShown());
  EXPECT_EQ(applied_colour_, 0xFFABCDEFu);
  EXPECT_EQ(applied_layer_, 2);
  EXPECT_EQ(Changed(), 1);
  // One for both openings together, so Escape did not mark the painting as modified.
  EXPECT_EQ(core().Count(MsgSetModified), 1);
}

TEST_F(PaperControlsTest, AFailedApplyIsShownAndKeepsTheDialogOpen) {
  StartControls();
  OpenFor(1);
  // Set after the opening, just before Return; it makes the handler refuse the apply.
  apply_answer_ = kResultReadWrite;
  Key(host::kVkReturn);
  Run();
  EXPECT_TRUE(controls_->IsShown());
  ASSERT_FALSE(MessageBoxTexts().empty());
  EXPECT_EQ(MessageBoxTexts().back(), u"The paper settings could not be shown or applied.");
  // After a failure neither the owner is told nor the painting marked as modified, for the layer
  // has not changed.
  EXPECT_EQ(Changed(), 0);
  EXPECT_EQ(core().Count(MsgSetModified), 0);
}

TEST_F(PaperControlsTest, TheConfirmBarAppliesOnItsRightHalfOnly) {
  StartControls();
  const struct {
    int32_t dx;  // from the bar's middle; 0 is still the left half; -1000: released outside
    bool applied;
    bool open_after;
  } cases[] = {{-1000, false, true}, {0, false, false}, {1, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dx);
    // Reset for each case, or the colour applied by an earlier one could pass for this one's.
    applied_colour_ = 0;
    OpenFor(0);
    // Differs from the colour the handler gives out, so finding it applied proves that the panel's
    // paper was sent.
    controls_->GetPaperPanel()->SetPaperColour(0xFF00FF00);
    const CRect bar = FrameInBackdrop(controls_->GetWidget()->FindChildById(CConfirmBar::kBarId));
    const CPoint at(bar.left + bar.Width() / 2 + c.dx, bar.top + bar.Height() / 2);
    // The value -1000 is a mark and not a distance: that case presses 4 pixels inside the left
    // edge and lets go 30 pixels above the bar.
    Press(c.dx < -100 ? CPoint(bar.left + 4, at.y) : at);
    Release(c.dx < -100 ? CPoint(bar.left + 4, bar.top - 30) : at);
    Run();
    Advance(400);
    EXPECT_EQ(applied_colour_ == 0xFF00FF00u, c.applied);
    EXPECT_EQ(controls_->IsShown() != 0, c.open_after);
    // Needed after the release outside, which leaves the controls open; the next case has to open
    // them itself.
    if (controls_->IsShown()) controls_->HidePopup(0, 1, 0);
  }
}

TEST_F(PaperControlsTest, HoveringOneHalfOfTheBarDimsTheOther) {
  StartControls();
  OpenFor(0);
  CWidget* bar = controls_->GetWidget()->FindChildById(CConfirmBar::kBarId);
  const CRect frame = FrameInBackdrop(bar);
  MoveTo(CPoint(frame.right - 20, frame.top + frame.Height() / 2));
  Run();
  Advance(400);
  // With the pointer on the right half, front effect 1 rises to 80 and effect 2 stays at 0; on the
  // left half they change places. The opacities are read after Advance, once they have settled.
  EXPECT_EQ(bar->GetFrontEffect(1)->GetOpacity(), 80);
  EXPECT_EQ(bar->GetFrontEffect(2)->GetOpacity(), 0);
  MoveTo(CPoint(frame.left + 20, frame.top + frame.Height() / 2));
  Run();
  Advance(400);
  EXPECT_EQ(bar->GetFrontEffect(1)->GetOpacity(), 0);
  EXPECT_EQ(bar->GetFrontEffect(2)->GetOpacity(), 80);
  MoveTo(CPoint(frame.left + 20, frame.top - 60));
  Run();
  Advance(400);
  // Off the bar nothing is dimmed. Effect 1 was already at 0, so effect 2 is the one that has to
  // fall back.
  EXPECT_EQ(bar->GetFrontEffect(2)->GetOpacity(), 0);
}

TEST_F(PaperControlsTest, TheGrainSwatchFallsBackOnTheLayersOwnTexture) {
  StartControls();
  CImage8 grain(8, 8);
  {
    // The block releases the pixels before the panel reads the image.
    CImNav8 nav(&grain);
    ASSERT_TRUE(nav.IsLocked());
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x) nav.Row(y)[x] = 77;
  }
  // The handler captures this pointer by reference, so the test can withdraw the texture later
  // without installing another handler. The image itself stays the test's own, on its stack.
  CImage8* lent = &grain;
  // For this message the sender argument is no command target but the address of a CImage8
  // pointer, which the handler fills in.
  core().handlers[MsgGetLayerPaper] = [&lent](uint32_t, gCCmdTarget* sender, int64_t, int32_t) {
    *reinterpret_cast<CImage8**>(sender) = lent;
    return kResultSuccess;
  };
  OpenFor(0);
  CPaperPanel* panel = controls_->GetPaperPanel();
  // A name that matches no texture is what makes the panel ask for the layer's own.
  panel->SetPaperGrain(gCString(u"no such grain"));
  auto* swatch = dynamic_cast<CImWidget*>(panel->FindControl(CPaperPanel::kGrainButtonId)->GetWidget()->GetChild(0));
  ASSERT_NE(swatch, nullptr);
  // The 8-bit value 77 is 0x4D, repeated in all three channels with full alpha.
  EXPECT_EQ(PixelAt(swatch->GetImage(), 3, 3), 0xFF4D4D4Du);
  // Without the layer's texture either, white.
  lent = nullptr;
  // The grain is set again so that the swatch is rebuilt, now that the layer lends nothing.
  panel->SetPaperGrain(gCString(u"no such grain"));
  EXPECT_EQ(PixelAt(swatch->GetImage(), 3, 3) & 0x00FFFFFFu, 0x00FFFFFFu);
}

TEST_F(PaperControlsTest, ALayerWithoutPaperIsNotOpened) {
  StartControls();
  // The handler from StartControls answers every read with success, so it is removed to let the
  // fixed answer below take effect.
  core().handlers.erase(MsgLayerPaperSettings);
  core().results[MsgLayerPaperSettings] = kResultBadParameter;
  // Calls ShowPopup directly because OpenFor asserts success. The failure of the read comes back
  // as the result, and nothing is shown.
  EXPECT_EQ(controls_->ShowPopup(1, 1, 5, owner_), kResultBadParameter);
  EXPECT_FALSE(controls_->IsShown());
}

}  // namespace
}  // namespace lmtest
