// The shipped records and texts of the two paper dialogs, in each language: every widget, list,
// image and text the dialogs look up is there, and the texts that name folders and files are the
// same in every table.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "foundation/resources/resource_lists.h"
#include "foundation/resources/resource_lists_app.h"
#include "imaging/image_loaders.h"
#include "new_file_fixture.h"
#include "setup_panes/paper_controls.h"

namespace lmtest {
namespace {

// Ids looked up in the new-canvas dialog's tree, and those both dialogs share.
constexpr int32_t kNewCanvasWidgets[] = {2100, 51501, 51502, 51503, 2110, 2111, 51504, 51505, 51506, 51507,
                                         51508, 51520, 51521, 51522, 51523, 2200, 2205, 2206};
// Each of these must be in both trees, because each dialog is built with its own copy of the
// shared widgets.
constexpr int32_t kSharedWidgets[] = {100510, 100720, 100730, 100731, 100732, 100743, 100750, 100751, 100752,
                                      100753, 100754, 100755, 100756, 100757, 100758, 50000, 50003};
// Some texts are filed under the same number as a widget, such as 2205 and 51504, so a number here
// may also stand in the lists above.
constexpr uint32_t kTexts[] = {
    3000000006, 3000000019, 3000000023, 3000000030, 3000000031, 3000000033, 3000000051, 3000000052,
    3000000054, 3000000055, 3000000068, 3000000070, 3000000077, 3000000242, 3000000277, 3000000278,
    3000000293, 3000000294, 3000000295, 3000000300, 3000000304, 3000000305, 3000000372, 3000000373,
    3000000374, 3000000375, 3000000376, 3000000380, 2205, 2110, 2111, 51504, 51505, 51506, 51507, 51508,
    100730, 100731, 100732, 100751, 100752, 100753, 100754, 100756, 100758, 100513, 100514};
// Texts that are part of folder and file names.
constexpr uint32_t kPathTexts[] = {3000000051, 3000000054, 3000000277, 3000000278};

class NewFileResourcesTest : public NewFileHarness, public testing::WithParamInterface<int32_t> {
 protected:
  // Kept in a function static because gtest makes a new fixture for each test, and the texts have
  // to last from one language to the next. A language run on its own has nothing to be compared
  // with.
  static std::map<uint32_t, std::string>& PathTexts() {
    static std::map<uint32_t, std::string> texts;
    return texts;
  }
};

TEST_P(NewFileResourcesTest, EverythingTheDialogsLookUpIsPacked) {
  PaneHarnessOptions options;
  options.language = GetParam();
  // Has to come before StartDialog, which starts the program and builds the installed panes.
  Install(CStartPane::kPaperControls, [](const CPaneRow&) -> CBackdropPane* { return new CLM2PaperControls(); });
  StartDialog(options);
  CWidget* dialog = dialog_->GetWidget();
  // EXPECT rather than ASSERT, so that one run names every missing id.
  for (int32_t id : kNewCanvasWidgets) EXPECT_NE(dialog->FindChildById(id), nullptr) << id;
  CWidget* controls = backdrop()->GetPane(CStartPane::kPaperControls)->GetWidget();
  for (int32_t id : kSharedWidgets) {
    EXPECT_NE(dialog->FindChildById(id), nullptr) << id;
    EXPECT_NE(controls->FindChildById(id), nullptr) << id;
  }
  // The cell is a record of its own, outside both dialogs' trees; it is loaded without a parent,
  // so the test owns it.
  std::unique_ptr<CWidget> cell(CWidget::NewFromResId(100740, nullptr, nullptr));
  ASSERT_NE(cell, nullptr);
  for (int32_t id : {100743, 100744, 100746}) EXPECT_NE(cell->FindChildById(id), nullptr) << id;
  for (int32_t id : {51500, 51511, 51512, 100747}) EXPECT_NE(GetTextListById(id, nullptr, nullptr), nullptr) << id;
  for (int32_t id : {4151, 50001, 50002}) EXPECT_NE(FindOrLoadImageRes(id, nullptr, nullptr), nullptr) << id;
  for (uint32_t id : kTexts) {
    const gCString text = GetAppString(id, 0);
    // A text that begins with a percent sign counts as missing, just as an empty one does.
    EXPECT_FALSE(text.IsEmpty() || text.GetChar(0) == u'%') << id;
  }
  for (uint32_t id : kPathTexts) {
    const std::string text = GetAppString(id, 0).GetAscii();
    // emplace keeps an entry that is already there: the first language stores its text and passes,
    // and each later one gets that first text back in at->second to be compared with its own.
    auto [at, fresh] = PathTexts().emplace(id, text);
    EXPECT_EQ(at->second, text) << id;
  }
}

// Pictures of both dialogs at 1280 x 800 in the language, to look at (LM_PANE_CAPTURES).
TEST_P(NewFileResourcesTest, BothDialogsFitTheWindow) {
  PaneHarnessOptions options;
  options.language = GetParam();
  options.width = 1280;
  options.height = 800;
  Install(CStartPane::kPaperControls, [](const CPaneRow&) -> CBackdropPane* { return new CLM2PaperControls(); });
  StartDialog(options);
  Open();
  const std::string language = std::to_string(GetParam());
  EXPECT_TRUE(Capture("new_canvas_" + language));
  // Only top and bottom are checked, against the window height of 800 set above.
  for (int32_t id : {CNewFile::kSizePanelId, CConfirmBar::kBarId}) {
    const CRect frame = Frame(id);
    EXPECT_GE(frame.top, 0) << id;
    EXPECT_LE(frame.bottom, 800) << id;
  }
  // Closes the first dialog, so that it is not in the second one's picture.
  dialog_->Cancel();
  auto* controls = dynamic_cast<CLM2PaperControls*>(backdrop()->GetPane(CStartPane::kPaperControls));
  ASSERT_EQ(controls->ShowPopup(0, 1, 0, nullptr), kResultSuccess);
  Run();
  EXPECT_TRUE(Capture("paper_controls_" + language));
  // Both dialogs have a bar with this id, so it is looked up in the paper controls' own tree.
  const CRect bar = FrameInBackdrop(controls->GetWidget()->FindChildById(CConfirmBar::kBarId));
  EXPECT_LE(bar.bottom, 800);
}

// The values are language numbers; with two tests for each of the three, six run in all.
INSTANTIATE_TEST_SUITE_P(Languages, NewFileResourcesTest, testing::Values(0, 1, 2));

}  // namespace
}  // namespace lmtest
