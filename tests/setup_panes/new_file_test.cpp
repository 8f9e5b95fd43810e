// The new-canvas dialog through the pane harness: opening from the painting, the layout, the
// confirm bar, the keys, Create's record and its failure, the size fields and their units.
#include <gtest/gtest.h>

#include <string>

#include "app/root_backdrop.h"
#include "foundation/command_messages.h"
#include "host/keys.h"
#include "new_file_fixture.h"
#include "paint/canvas/canvas_info.h"
#include "setup_panes/paper_panel.h"
#include "widgets/backdrop.h"
#include "widgets/text_edit_widget.h"

namespace lmtest {
namespace {

// Drives the new-canvas dialog with simulated keys, clicks and direct calls, then reads the
// outcome from its fields, its paper record and the messages the core received. StartDialog comes
// first in each test; values placed in core().project before Open are what the dialog loads.
// Simulated input is followed by Run before its effect is checked. Create ends the path by sending
// MsgNewCanvas, whose answer decides whether the dialog closes.
class NewFileTest : public NewFileHarness {};

TEST_F(NewFileTest, OpeningFillsEverythingFromThePaintingAndFocusesTheWidth) {
  StartDialog();
  // Width and height differ so that swapped fields would show up in the checks below.
  core().project.width = 1234;
  core().project.height = 567;
  core().project.resolution = 300.0f;
  core().project.unit = 0;
  // Set before the opening, because the backdrop remembers the flag as it stands then; the check
  // of GetRememberedChanged relies on it.
  core().project.modified = 1;
  Open();
  EXPECT_TRUE(dialog_->IsShown());
  EXPECT_EQ(FieldText(CNewFile::kWidthId), u"1234");
  EXPECT_EQ(FieldText(CNewFile::kHeightId), u"567");
  EXPECT_EQ(FieldText(CNewFile::kResolutionId), u"300");
  EXPECT_EQ(backdrop()->GetFocusedWidget(), dialog_->Field(CNewFile::kWidthId));
  EXPECT_EQ(backdrop()->GetRememberedChanged(), 1);
  // The dialog's widget spans the whole backdrop, while the visible panels are stacked inside it.
  EXPECT_EQ(dialog_->GetWidget()->GetWidth(), backdrop()->GetWidth());
  EXPECT_EQ(dialog_->GetWidget()->GetHeight(), backdrop()->GetHeight());
  EXPECT_EQ(backdrop()->GetModalTop(), dialog_->GetWidget());
  // The paper starts on the default grain at full strength.
  EXPECT_EQ(Text(dialog_->GetPaper()->texturePath), std::u16string(CCanvasInfo::kDefaultTexture));
  EXPECT_EQ(dialog_->GetPaper()->paperOpacity, 255);
}

// The panels from top to bottom, each centred, 10 pixels apart, the whole stack in the middle.
void ExpectStacked(NewFileHarness& h, int32_t height) {
  CWidget* size = h.Widget(CNewFile::kSizePanelId);
  CWidget* presets = h.Widget(CPaperPanel::kPresetPanelId);
  CWidget* bar = h.Widget(CConfirmBar::kBarId);
  // The limit is inclusive: a window of exactly kPresetPanelMinHeight still shows the presets, one
  // pixel less hides them.
  const bool with_presets = height >= CNewFile::kPresetPanelMinHeight;
  EXPECT_EQ(presets->IsVisible() != 0, with_presets);
  std::vector<CWidget*> stack = {size, h.Widget(CNewFile::kPicturePanelId)};
  // A hidden preset panel is left out of the stack altogether, so its neighbours must be a single
  // gap apart with no hole between them.
  if (with_presets) stack.push_back(presets);
  stack.push_back(h.Widget(CPaperPanel::kPaperPanelId));
  stack.push_back(bar);
  // Starts at minus one gap because the loop adds a gap for every panel, and n panels have only n
  // - 1 between them. With heights 100, 200 and 50 and gaps of 10: -10 + 110 + 210 + 60 = 370,
  // which is 350 + 2 * 10.
  int32_t total = -CNewFile::kPanelGap;
  for (CWidget* panel : stack) total += panel->GetHeight() + CNewFile::kPanelGap;
  // The two halves are rounded down separately. For a height of 700 and a total of 501 this gives
  // 350 - 250 = 100, where (700 - 501) / 2 would give 99.
  EXPECT_EQ(size->GetFrame().top, height / 2 - total / 2);
  for (size_t i = 1; i < stack.size(); ++i) {
    EXPECT_EQ(stack[i]->GetFrame().top, stack[i - 1]->GetFrame().bottom + CNewFile::kPanelGap) << i;
  }
  for (CWidget* panel : stack) {
    // The callers set only the window's height, so the width expected here is the harness's own
    // 1024.
    EXPECT_EQ(panel->GetFrame().left, 1024 / 2 - panel->GetWidth() / 2);
  }
  if (with_presets) {
    EXPECT_EQ(presets->GetHeight(), CNewFile::kPresetPanelHeight);
  }
  // A centred stack that is too tall would run over both ends, so both are checked.
  EXPECT_GE(size->GetFrame().top, 0);
  EXPECT_LE(bar->GetFrame().bottom, height);
}

TEST_F(NewFileTest, AllPanelsFitAWindowSevenHundredPixelsHigh) {
  PaneHarnessOptions options;
  // Exactly the least height that keeps the preset panel, the tightest window in which the full
  // stack has to fit.
  options.height = CNewFile::kPresetPanelMinHeight;
  StartDialog(options);
  Open();
  ExpectStacked(*this, CNewFile::kPresetPanelMinHeight);
}

TEST_F(NewFileTest, ALowWindowHidesThePresetPanelAndClosesUp) {
  PaneHarnessOptions options;
  options.height = 699;
  StartDialog(options);
  Open();
  ExpectStacked(*this, 699);
}

TEST_F(NewFileTest, TheConfirmBarCancelsUpToItsMiddleAndCreatesRightOfIt) {
  StartDialog();
  // The press lands dx pixels from the middle of the bar. On a bar 300 wide, dx 0 is column 150
  // and still cancels, while dx 1 is column 151 and creates.
  const struct {
    int32_t dx;  // from the bar's left edge; -1: released outside
    int canvases;
    bool open_after;
  } cases[] = {{-1, 0, true}, {0, 0, false}, {1, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dx);
    // Emptied for each case, so the count below belongs to this press alone.
    core().new_canvases.clear();
    Open();
    const CRect bar = Frame(CConfirmBar::kBarId);
    const CPoint at(bar.left + bar.Width() / 2 + c.dx, bar.top + bar.Height() / 2);
    Press(at);
    // The outside case lets go 40 pixels above the bar, which must neither cancel nor create.
    Release(c.dx < 0 ? CPoint(bar.left + 10, bar.top - 40) : at);
    Run();
    EXPECT_EQ(static_cast<int>(core().new_canvases.size()), c.canvases);
    EXPECT_EQ(dialog_->IsShown() != 0, c.open_after);
    // Only the release outside leaves the dialog open; it is closed here so that the next case
    // starts from a fresh opening.
    if (dialog_->IsShown()) dialog_->Cancel();
  }
}

TEST_F(NewFileTest, ReturnAndEscapeCommitAFocusedFieldFirst) {
  StartDialog();
  core().project.modified = 1;
  Open();
  // The width field holds the focus: the first Return commits it, the second creates.
  Type(u"640");
  Key(host::kVkReturn);
  Run();
  EXPECT_TRUE(dialog_->IsShown());
  EXPECT_EQ(dialog_->GetWidthPixels(), 640.0f);
  // A Return that both committed and created would already have sent a canvas here.
  EXPECT_TRUE(core().new_canvases.empty());
  Key(host::kVkReturn);
  Run();
  ASSERT_EQ(core().new_canvases.size(), 1u);
  EXPECT_EQ(core().new_canvases[0].width, 640);
  EXPECT_FALSE(dialog_->IsShown());
  // Escape the same way; the changed flag comes back as it was at the opening.
  core().project.modified = 1;
  Open();
  // Changed while the dialog is open, so the 1 found after the cancel can only be the value
  // remembered at the opening.
  core().project.modified = 0;
  Key(host::kVkEscape);
  Run();
  EXPECT_TRUE(dialog_->IsShown());
  Key(host::kVkEscape);
  Run();
  EXPECT_FALSE(dialog_->IsShown());
  EXPECT_EQ(core().project.modified, 1);
  // Still the one canvas from the Return half: neither Escape created another.
  EXPECT_EQ(core().new_canvases.size(), 1u);
}

TEST_F(NewFileTest, CreateSendsTheClampedSizeTheTypedResolutionAndThePaper) {
  StartDialog();
  core().project.unit = 0;
  Open();
  // No field is committed by a call before Create, so Create has to take in the typed texts
  // itself. The width 10 is raised to 50 and the height 40000 lowered to 32000.
  SetField(CNewFile::kWidthId, u"10");
  SetField(CNewFile::kHeightId, u"40000");
  SetField(CNewFile::kResolutionId, u"72.5");
  // Set to 1 so that the 0 expected in the sent record shows Create clearing it.
  dialog_->GetPaper()->applyQuietly = 1;
  dialog_->GetPaper()->paperColour = 0xFF336699;
  CProjectInfo sent;
  uint32_t paper_colour = 0;
  // Starts at -1 so that a missing paper, or a handler that never ran, cannot pass for the
  // expected 0.
  int32_t quietly = -1;
  core().handlers[MsgNewCanvas] = [&](uint32_t, gCCmdTarget*, int64_t data, int32_t) {
    const auto* info = MessageDataToPointer<CProjectInfo>(data);
    // The record is copied while the message is being handled. Its paper is reached through a
    // pointer, so the two values needed from it are taken out here and not read through the copy
    // later.
    sent = *info;
    paper_colour = info->paper ? info->paper->paperColour : 0;
    quietly = info->paper ? info->paper->applyQuietly : -1;
    return kResultSuccess;
  };
  // Drops the messages of the opening, so the positions found below concern Create only.
  log().clear();
  ASSERT_EQ(dialog_->Create(), kResultSuccess);
  EXPECT_EQ(sent.width, 50);
  EXPECT_EQ(sent.height, 32000);
  EXPECT_FLOAT_EQ(sent.resolution, 72.5f);
  EXPECT_EQ(sent.unit, 0);
  EXPECT_EQ(Text(sent.name), u"Untitled");
  EXPECT_TRUE(sent.tracing_path.IsEmpty());
  EXPECT_EQ(paper_colour, 0xFF336699u);
  EXPECT_EQ(quietly, 0);
  // The stencils go before the new painting comes.
  int clear_at = -1;
  int create_at = -1;
  for (size_t i = 0; i < log().size(); ++i) {
    // Keeps the first position of each message; -1 stays if it never came.
    if (log()[i].id == MsgClearStencils && clear_at < 0) clear_at = static_cast<int>(i);
    if (log()[i].id == MsgNewCanvas && create_at < 0) create_at = static_cast<int>(i);
  }
  // Needed beside the order check, since a missing clear would leave -1, which is less than any
  // real position.
  EXPECT_GE(clear_at, 0);
  EXPECT_LT(clear_at, create_at);
  EXPECT_FALSE(dialog_->IsShown());
}

TEST_F(NewFileTest, AFailedCreateIsShownAndKeepsTheDialogOpen) {
  StartDialog();
  Open();
  core().results[MsgNewCanvas] = kResultReadWrite;
  // Counted beforehand so that the check after Create proves one single attempt, with no second
  // try after the failure.
  const int before = core().Count(MsgNewCanvas);
  dialog_->Create();
  EXPECT_TRUE(dialog_->IsShown());
  // Asserted, not just expected, because back() on an empty list is undefined.
  ASSERT_FALSE(MessageBoxTexts().empty());
  EXPECT_EQ(MessageBoxTexts().back(), u"The new canvas could not be created.");
  EXPECT_EQ(core().Count(MsgNewCanvas), before + 1);
}

TEST_F(NewFileTest, ALayerWithoutPaperLeavesTheDefaultPaper) {
  StartDialog();
  core().results[MsgLayerPaperSettings] = kResultBadParameter;
  // An odd colour is planted before the opening, so the default found afterwards shows that Open
  // resets the paper even when the layer gives none.
  dialog_->GetPaper()->paperColour = 0xFF010203;
  Open();
  EXPECT_TRUE(dialog_->IsShown());
  EXPECT_EQ(dialog_->GetPaper()->paperColour, CCanvasInfo().paperColour);
}

TEST_F(NewFileTest, FieldsConvertBetweenUnitsAndClampTheirValues) {
  StartDialog();
  Open();
  struct Case {
    const char* what;
    int32_t unit;
    const char16_t* resolution;
    int32_t field;
    const char16_t* typed;
    float pixels;             // the width or height after the commit
    const char16_t* shown;    // the field afterwards
    const char16_t* unit_label;
  };
  // Typed sizes become whole pixels and are shown converted back. 210 mm at 300 dpi is 210 / 25.4
  // * 300 = 2480.3, kept as 2480, which reads 209.97 mm. 1.01 inches at 72 dpi is 72.72, kept as
  // 73, and 73 / 72 reads 1.01 again.
  const Case cases[] = {
      // The short name where the whole one does not fit beside the field.
      {"210 mm at 300 dpi", 2, u"300", CNewFile::kWidthId, u"210", 2480.0f, u"209.97", u"mm"},
      {"72 px in inches", 1, u"72", CNewFile::kWidthId, u"1", 72.0f, u"1.00", u"inch"},
      {"73 px in inches", 1, u"72", CNewFile::kWidthId, u"1.01", 73.0f, u"1.01", u"inches"},
      {"forty digits", 0, u"72", CNewFile::kHeightId, u"1234567890123456789012345678901234567890", 32000.0f,
       u"32000", u"pixels"},
      {"below the least", 0, u"72", CNewFile::kWidthId, u"10", 50.0f, u"50", u"pixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Resolution and unit come before the typing: the text is interpreted in both, and a change of
    // unit rewrites the size fields.
    SetField(CNewFile::kResolutionId, c.resolution);
    dialog_->CommitResolutionField();
    dialog_->SetUnit(c.unit);
    SetField(c.field, c.typed);
    dialog_->CommitSizeField(c.field);
    EXPECT_EQ(c.field == CNewFile::kWidthId ? dialog_->GetWidthPixels() : dialog_->GetHeightPixels(), c.pixels);
    EXPECT_EQ(FieldText(c.field), c.shown);
    EXPECT_EQ(LabelText(c.field == CNewFile::kWidthId ? 51521 : 51522), c.unit_label);
  }
}

TEST_F(NewFileTest, TheResolutionIsClampedAndAPhysicalSizeFollowsIt) {
  StartDialog();
  Open();
  dialog_->SetUnit(0);
  // Values outside 10 to 6000 are pulled to the nearer end and the field is rewritten. For 72.5
  // GetResolution gives 72, yet the field keeps the typed fraction.
  const struct {
    const char16_t* typed;
    float resolution;
    const char16_t* shown;
  } cases[] = {{u"5", 10, u"10"}, {u"7000", 6000, u"6000"}, {u"-300", 10, u"10"}, {u"72.5", 72, u"72.5"},
               {u"99999999999999999999999999999999999999999", 6000, u"6000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resolution);
    SetField(CNewFile::kResolutionId, c.typed);
    dialog_->CommitResolutionField();
    EXPECT_EQ(dialog_->GetResolution(), c.resolution);
    EXPECT_EQ(FieldText(CNewFile::kResolutionId), c.shown);
  }
  // 2.00 in stays 2.00 in from 72 to 144 dpi; the pixels double.
  SetField(CNewFile::kResolutionId, u"72");
  dialog_->CommitResolutionField();
  dialog_->SetUnit(1);
  SetField(CNewFile::kWidthId, u"2");
  dialog_->CommitSizeField(CNewFile::kWidthId);
  EXPECT_EQ(dialog_->GetWidthPixels(), 144.0f);
  SetField(CNewFile::kResolutionId, u"144");
  dialog_->CommitResolutionField();
  EXPECT_EQ(dialog_->GetWidthPixels(), 288.0f);
  EXPECT_EQ(FieldText(CNewFile::kWidthId), u"2.00");
  // A unit change keeps the pixels.
  dialog_->SetUnit(0);
  EXPECT_EQ(FieldText(CNewFile::kWidthId), u"288");
  // SetUnit also stores the choice on the backdrop, not only in the dialog.
  EXPECT_EQ(backdrop()->GetNewCanvasUnit(), 0);
}

TEST_F(NewFileTest, TabWalksTheFieldsAndAClickSelectsAFieldsText) {
  StartDialog();
  Open();
  // Listed in Tab order; the opening leaves the focus on the first.
  CTxEdWidget* fields[3] = {dialog_->Field(CNewFile::kWidthId), dialog_->Field(CNewFile::kHeightId),
                            dialog_->Field(CNewFile::kResolutionId)};
  Key(host::kVkTab);
  Run();
  EXPECT_EQ(backdrop()->GetFocusedWidget(), fields[1]);
  Key(host::kVkTab);
  Run();
  EXPECT_EQ(backdrop()->GetFocusedWidget(), fields[2]);
  // From the last field Tab wraps round to the width.
  Key(host::kVkTab);
  Run();
  EXPECT_EQ(backdrop()->GetFocusedWidget(), fields[0]);
  // Shift+Tab (the script releases Shift before the key is handled, so the step is asked for).
  dialog_->FocusNextField(CNewFile::kWidthId, true);
  // Going backwards from the width wraps to the last field, which therefore receives the letters
  // typed next.
  EXPECT_EQ(backdrop()->GetFocusedWidget(), fields[2]);
  // Letters do not go into a field; a click selects the whole text of a field not focused.
  Type(u"ab");
  Run();
  EXPECT_EQ(FieldText(CNewFile::kResolutionId), u"72");
  Click(CentreOf(fields[1]));
  Run();
  EXPECT_EQ(backdrop()->GetFocusedWidget(), fields[1]);
  gCString selected;
  fields[1]->GetSelectedText(selected, 0);
  EXPECT_EQ(Text(selected), FieldText(CNewFile::kHeightId));
}

TEST_F(NewFileTest, TheUnitMenuListsTheFourUnitsWithTheCurrentOneChecked) {
  StartDialog();
  Open();
  // The unit's number is also its row in the menu, so unit 2 must tick the third row.
  dialog_->SetUnit(2);
  Click(Centre(CNewFile::kUnitButtonId));
  Run();
  ASSERT_FALSE(popups()->calls.empty());
  EXPECT_EQ(popups()->calls.back().list_id, CNewFile::kUnitListId);
  const std::vector<MenuRowView> rows = OpenMenuRows(0);
  // The rows are indexed below, so a wrong count has to end the test here.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].label, u"pixels");
  EXPECT_TRUE(rows[2].checked);
  EXPECT_EQ(rows[2].label, u"millimetres");
  // Picks the second row, which must set unit 1 in the dialog and on the backdrop alike.
  Click(RowFrame(0, 1).Centre());
  Run();
  EXPECT_EQ(dialog_->GetUnit(), 1);
  EXPECT_EQ(backdrop()->GetNewCanvasUnit(), 1);
}

}  // namespace
}  // namespace lmtest
