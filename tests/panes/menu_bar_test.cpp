#include "panes/menu_bar.h"

#include "foundation/command_messages.h"
#include "menu_bar_fixture.h"
#include "panes/button.h"
#include "panes/popup_menu.h"
#include "widgets/text_widget.h"

namespace lmtest {
namespace {

TEST_F(MenuBarTest, HangsCentredFromTheTopWithItsTitlesInOrder) {
  StartBar();
  CWidget* widget = bar_->GetWidget();
  EXPECT_EQ(widget->GetFrame().top, -6);
  EXPECT_EQ(widget->GetFrame().left, backdrop()->GetWidth() / 2 - widget->GetWidth() / 2);
  const int32_t ids[] = {CLM2MenuBar::kFileList, CLM2MenuBar::kEditList, CLM2MenuBar::kPaintingList,
                         CLM2MenuBar::kHelpList};
  int32_t x = CLM2MenuBar::kTitleMargin;
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(bar_->GetTitleControls()[i]->GetControlId(), ids[i]);
    EXPECT_EQ(TitleWidget(i)->GetFrame().left, x);
    EXPECT_EQ(TitleWidget(i)->GetWidth(), bar_->GetTitleWidth());
    const CPoint centre = TitleCentre(i);
    EXPECT_EQ(bar_->TitleAt(centre.x, centre.y), ids[i]);
    x += bar_->GetTitleWidth() + CLM2MenuBar::kTitleGap;
  }
  EXPECT_GE(bar_->GetTitleWidth(), CLM2MenuBar::kMinimumTitleWidth);
  // Symmetric around the centre piece: the right half is as wide as the titles take.
  EXPECT_EQ(widget->GetWidth() - 2 * x, 64);
  EXPECT_EQ(bar_->TitleAt(0, 700), -1);
}

TEST_F(MenuBarTest, ATitlePressOpensItsListUnderItWithTheCoresState) {
  StartBar();
  core().values[MsgCanUndo] = 0;
  core().values[MsgCanRedo] = 1;
  core().values[MsgGetToolId] = 4903;
  struct Case {
    int32_t index;
    int32_t list;
    std::vector<int32_t> disabled;
    std::vector<int32_t> checked;
  };
  backdrop()->SetSoundsOn(1);
  backdrop()->SetPaneFadesOn(0);
  const Case cases[] = {
      {0, CLM2MenuBar::kFileList, {}, {}},
      {1, CLM2MenuBar::kEditList, {Row(100)}, {Row(105)}},
      {2, CLM2MenuBar::kPaintingList, {}, {4903}},
      {3, CLM2MenuBar::kHelpList, {}, {}},
  };
  for (const Case& c : cases) {
    popups()->calls.clear();
    Click(TitleCentre(c.index));
    Run();
    ASSERT_EQ(popups()->calls.size(), 1u) << c.list;
    const OpenMenuCall& call = popups()->calls[0];
    EXPECT_EQ(call.list_id, c.list);
    EXPECT_EQ(call.title_id, c.list);
    EXPECT_EQ(call.placement, CLM2PopupManager::kTopLeft);
    EXPECT_EQ(call.disabled, c.disabled) << c.list;
    EXPECT_EQ(call.checked, c.checked) << c.list;
    const CRect frame = FrameInBackdrop(TitleWidget(c.index));
    EXPECT_EQ(call.point.x, frame.left);
    EXPECT_EQ(call.point.y, frame.bottom + 5);
    EXPECT_EQ(call.owner, bar_);
    EXPECT_EQ(call.result, kResultSuccess) << c.list;
    ASSERT_FALSE(OpenMenuRows(0).empty());
    Key(27);
    Run();
  }
}

TEST_F(MenuBarTest, AChosenRowSendsItsCommand) {
  StartBar();
  core().values[MsgCanUndo] = 1;
  Click(TitleCentre(1));
  Run();
  const std::vector<MenuRowView> rows = OpenMenuRows(0);
  ASSERT_FALSE(rows.empty());
  ASSERT_EQ(rows[0].value, Row(100));
  EXPECT_TRUE(Capture("menu_bar_edit"));
  core().messages.clear();
  const CRect undo = RowFrame(0, 0);
  Click({(undo.left + undo.right) / 2, (undo.top + undo.bottom) / 2});
  Run();
  EXPECT_EQ(CoreMessages(MsgUndo).size(), 1u);
  EXPECT_TRUE(popups()->GetOpenMenus().GetCount() == 0);
}

TEST_F(MenuBarTest, RunCommandTable) {
  StartBar();
  struct Case {
    int32_t list;
    int32_t value;
    uint32_t message;
    int64_t data;
  };
  const Case cases[] = {
      {CLM2MenuBar::kEditList, Row(100), MsgUndo, 0},
      {CLM2MenuBar::kEditList, Row(101), MsgRedo, 0},
      {CLM2MenuBar::kFileList, Row(97), MsgPrint, 0},
      {9034, Row(314), MsgClearRecentFiles, 0},
      {8043, 4905, MsgSelectTool, 4905},
      {CLM2MenuBar::kHelpList, Row(116), MsgOpenLinkedFile, 0},
  };
  for (const Case& c : cases) {
    core().messages.clear();
    bar_->RunCommand(c.list, c.value);
    const std::vector<RecordedMessage> sent = CoreMessages(c.message);
    ASSERT_EQ(sent.size(), 1u) << c.value;
    EXPECT_EQ(sent[0].data, c.data);
  }
  // An answer row returns the core's failure; an unknown pair does nothing.
  core().results[MsgUndo] = 17;
  EXPECT_EQ(bar_->RunCommand(CLM2MenuBar::kEditList, Row(100)), 17);
  core().messages.clear();
  EXPECT_EQ(bar_->RunCommand(CLM2MenuBar::kHelpList, Row(100)), kResultSuccess);
  EXPECT_EQ(bar_->RunCommand(8043, -1), kResultSuccess);
  EXPECT_EQ(bar_->RunCommand(8043, 4899), kResultSuccess);
  EXPECT_TRUE(core().messages.empty());
  // The options toggle the backdrop's switches.
  backdrop()->SetSoundsOn(1);
  bar_->RunCommand(8091, Row(105));
  EXPECT_EQ(backdrop()->GetSoundsOn(), 0);
  backdrop()->SetPaneFadesOn(0);
  bar_->RunCommand(8091, Row(106));
  EXPECT_EQ(backdrop()->GetPaneFadesOn(), 1);
  EXPECT_TRUE(Capture("menu_bar"));
}

}  // namespace

class MenuBarLanguageTest : public MenuBarTest, public ::testing::WithParamInterface<int32_t> {};

// Every menu the titles open, with its sub-menus, in each language: no label reaches its
// shortcut or sub-menu arrow, nothing runs past the row's end.
TEST_P(MenuBarLanguageTest, NoMenuRowClipsOrTouchesItsArrow) {
  PaneHarnessOptions options;
  options.language = GetParam();
  StartBar(options);
  constexpr int32_t kGap = 8;
  for (int32_t title = 0; title < 4; ++title) {
    Click(TitleCentre(title));
    Run();
    ASSERT_GT(popups()->GetMenus().GetCount(), 0);
    for (int32_t m = 0; m < popups()->GetMenus().GetCount(); ++m) {
      const CLM2PopupMenu* menu = popups()->GetMenus()[m];
      for (int32_t r = 0; r < menu->GetRows().GetCount(); ++r) {
        CWidget* row = menu->GetRows()[r]->GetWidget();
        const CRect label = row->FindChildById(CLM2PopupMenu::kLabelId)->GetFrame();
        const std::string where = std::to_string(menu->GetListId()) + " row " + std::to_string(r);
        EXPECT_LE(label.right + kGap, row->GetWidth()) << where;
        for (int32_t id : {CLM2PopupMenu::kArrowId, CLM2PopupMenu::kShortcutId}) {
          CWidget* after = row->FindChildById(id);
          gCString text(u"x");
          if (auto* shortcut = dynamic_cast<CTxWidget*>(after)) shortcut->GetTextString(text);
          if (!after->IsVisible() || text.Trimmed(gCString(u" ")).IsEmpty()) continue;
          EXPECT_LE(label.right + kGap, after->GetFrame().left) << where << " child " << id;
          EXPECT_LE(after->GetFrame().right, row->GetWidth()) << where << " child " << id;
        }
      }
    }
    Key(27);
    Run();
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, MenuBarLanguageTest, ::testing::Values(0, 1, 2));

}  // namespace lmtest
