/*
 * Runs the real menu bar inside a pane harness and checks both directions of its traffic: the
 * state it asks for when a title is pressed, and the commands it sends when a row is run. Answers
 * are scripted on core() and target() before the bar acts, through values, handlers and results;
 * what the bar sent is read back from the recorded messages, the log and the pop-up manager's
 * calls. StartBar() comes first in each test, and Run() or Advance() follows a click or key before
 * its effect is read. Records are cleared just before the step under test, because opening a menu
 * sends queries too.
 */
#include "panes/menu_bar.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "app/backbone.h"
#include "foundation/command_messages.h"
#include "foundation/resources/resource_lists.h"
#include "imaging/image.h"
#include "paint/layers/layer_base.h"
#include "paint/layers/layer_messages.h"
#include "menu_bar_fixture.h"
#include "panes/button.h"
#include "panes/layer_transform_panel.h"
#include "panes/popup_menu.h"
#include "widgets/text_widget.h"

namespace lmtest {
namespace {

TEST_F(MenuBarTest, HangsCentredFromTheTopWithItsTitlesInOrder) {
  StartBar();
  CWidget* widget = bar_->GetWidget();
  EXPECT_EQ(widget->GetFrame().top, -6);
  // The two halves are truncated separately, which matters when a width is odd: a backdrop of 1024
  // and a bar of 301 give 512 - 150 = 362, while halving the difference of 723 would give 361.
  EXPECT_EQ(widget->GetFrame().left, backdrop()->GetWidth() / 2 - widget->GetWidth() / 2);
  const int32_t ids[] = {CLM2MenuBar::kFileList, CLM2MenuBar::kEditList, CLM2MenuBar::kPaintingList,
                         CLM2MenuBar::kHelpList};
  // x is the left edge expected of the next title. After the loop it is the margin plus four
  // widths and four gaps, so it includes the gap after the last title, and the width check below
  // counts on that.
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
  // A point on no title gives -1, which cannot be mistaken for a list id.
  EXPECT_EQ(bar_->TitleAt(0, 700), -1);
}

TEST_F(MenuBarTest, ATitlePressOpensItsListUnderItWithTheCoresState) {
  StartBar();
  // The state is set before the press because the bar works out its greyed and ticked rows as the
  // menu opens. Undo at 0 greys Row(100), redo at 1 greys nothing, and the tool id 4903 comes back
  // unchanged as the ticked row of the Painting menu.
  core().values[MsgCanUndo] = 0;
  core().values[MsgCanRedo] = 1;
  core().values[MsgGetToolId] = 4903;
  struct Case {
    int32_t index;
    int32_t list;
    std::vector<int32_t> disabled;
    std::vector<int32_t> checked;
  };
  // One switch is on and the other off, so the Edit menu has to tell them apart: Row(105) for the
  // sounds is ticked, Row(106) for the fades is not.
  backdrop()->SetSoundsOn(1);
  backdrop()->SetPaneFadesOn(0);
  // No recent files: the clear row is greyed. The tablet cursor mode 0 ticks its row. On the bottom
  // of one layer the layer rows are greyed; without a tracing image its rows; without stencils theirs.
  const std::vector<int32_t> painting_disabled = {Row(0xC2), Row(0xC5), Row(0xC4), Row(0xC6), Row(0x8C),
                                                  Row(0x8D), Row(0xFF), Row(0x155), Row(0x156), Row(0x15A)};
  // The row lists are compared as whole vectors, so the order in which the bar adds rows counts as
  // well as their presence.
  const Case cases[] = {
      {0, CLM2MenuBar::kFileList, {Row(0x13A)}, {}},
      {1, CLM2MenuBar::kEditList, {Row(100)}, {Row(105), Row(0x134)}},
      {2, CLM2MenuBar::kPaintingList, painting_disabled, {4903}},
      {3, CLM2MenuBar::kHelpList, {}, {Row(0x192)}},
  };
  for (const Case& c : cases) {
    popups()->calls.clear();
    Click(TitleCentre(c.index));
    Run();
    // This has to be an ASSERT: the next line takes a reference to calls[0], which does not exist
    // if the press opened nothing.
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
    // Escape puts the menu away so that the next title is pressed with no menu open.
    Key(27);
    Run();
  }
}

// The Painting menu's rules over a scripted stack, tracing image and stencils.
TEST_F(MenuBarTest, ThePaintingMenuFollowsTheLayersTracingAndStencils) {
  StartBar();
  struct Stack {
    // Layers count from 0 at the bottom, so current 2 of 3 is the top one. below_kind is the kind
    // reported for the layer right under the current one, 0 for a paint layer and 1 for a group;
    // the remaining fields after it are the tracing and stencil answers.
    int32_t count, current, can_delete, below_kind, tracing, visible, setting, stencils;
    std::vector<int32_t> disabled;
    std::vector<int32_t> checked;
  };
  // Between them the stacks separate the reasons for greying. Row(0xC4) is greyed over a group and
  // at the bottom, Row(0xC6) only at the bottom. Row(0xC2) is greyed when the layer cannot be
  // deleted, but also in the last stack, where can_delete is 1 and the current layer is the bottom
  // one.
  const Stack stacks[] = {
      // Three layers on the top one, a paint layer below, a tracing image shown, a stencil.
      {3, 2, 1, 0, 1, 1, 1, 1, {}, {4900, Row(0x8D), Row(0x8E), Row(0xCD), Row(0x16D)}},
      // A group below and a layer that cannot go; no tracing image, no stencil.
      {3, 2, 0, 1, 0, 0, 0, 0,
       {Row(0xC2), Row(0xC4), Row(0x8C), Row(0x8D), Row(0xFF), Row(0x155), Row(0x156), Row(0x15A)},
       {4900, Row(0xCD), Row(0x16D)}},
      // The bottom of two: nothing below to merge into or move under.
      {2, 0, 1, 0, 1, 0, 0, 1, {Row(0xC2), Row(0xC4), Row(0xC6)}, {4900, Row(0xCD), Row(0x16D)}},
  };
  // Any image will do: only its presence is asked.
  CImage image(4, 4);
  CImage* tracing = &image;
  for (const Stack& st : stacks) {
    core().values[MsgGetToolId] = 4900;
    core().values[MsgTracingVisible] = st.visible;
    core().values[MsgTracingSetting] = st.setting;
    // Each handler refers to the array element behind st and is replaced on the next pass, so a
    // pass is answered from its own stack. The answer is written into the caller's record; the
    // return value only tells that the query succeeded.
    core().handlers[MsgGetLayerCount] = [&st](uint32_t, gCCmdTarget*, int64_t data, int32_t) {
      MessageDataToPointer<CLayerIndexRecord>(data)->index = st.count;
      return kResultSuccess;
    };
    core().handlers[MsgCurrentLayer] = [&st](uint32_t, gCCmdTarget*, int64_t data, int32_t) {
      MessageDataToPointer<CLayerIndexRecord>(data)->index = st.current;
      return kResultSuccess;
    };
    core().handlers[MsgCanDeleteLayer] = [&st](uint32_t, gCCmdTarget*, int64_t data, int32_t) {
      MessageDataToPointer<CLayerIndexRecord>(data)->value = st.can_delete;
      return kResultSuccess;
    };
    core().handlers[MsgGetLayerInfo] = [&st](uint32_t, gCCmdTarget*, int64_t data, int32_t) {
      auto* info = MessageDataToPointer<CLayerGroupRecord>(data);
      // The record comes in with the layer asked about in word. With current 2, asking for layer 1
      // gives below_kind and any other layer gives 0; with current 0 no real layer matches -1, so
      // below_kind plays no part.
      info->kind = info->word == st.current - 1 ? st.below_kind : 0;
      return kResultSuccess;
    };
    for (uint32_t mode : {MsgLayerBlendModeName, MsgLayerHeightModeName}) {
      // mode is captured by value because the handler runs long after this loop variable is gone.
      core().handlers[mode] = [mode](uint32_t, gCCmdTarget*, int64_t data, int32_t) {
        MessageDataToPointer<CLayerIndexRecord>(data)->value = mode == MsgLayerBlendModeName ? Row(0xCD) : Row(0x16D);
        return kResultSuccess;
      };
    }
    core().handlers[MsgGetTracingImage] = [&st, tracing](uint32_t, gCCmdTarget*, int64_t data, int32_t) {
      *MessageDataToPointer<CImage*>(data) = st.tracing ? tracing : nullptr;
      return kResultSuccess;
    };
    // The stencil count is asked of the command target and not of the core, so its handler has to
    // be installed there.
    target().handlers[MsgGetStencilCount] = [&st](uint32_t, gCCmdTarget*, int64_t data, int32_t) {
      *MessageDataToPointer<int32_t>(data) = st.stencils;
      return kResultSuccess;
    };
    popups()->calls.clear();
    Click(TitleCentre(2));
    Run();
    ASSERT_EQ(popups()->calls.size(), 1u);
    EXPECT_EQ(popups()->calls[0].disabled, st.disabled) << st.count << st.current;
    EXPECT_EQ(popups()->calls[0].checked, st.checked) << st.count << st.current;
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
  // The click below goes to row 0 by position, so this makes sure that undo is the row there.
  ASSERT_EQ(rows[0].value, Row(100));
  EXPECT_TRUE(Capture("menu_bar_edit"));
  // Drops the queries made while the menu opened, leaving only what the choice itself sends.
  core().messages.clear();
  const CRect undo = RowFrame(0, 0);
  Click({(undo.left + undo.right) / 2, (undo.top + undo.bottom) / 2});
  Run();
  EXPECT_EQ(CoreMessages(MsgUndo).size(), 1u);
  // No Escape was sent: choosing a row closes the menu by itself.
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
  // A command is found by its list and value together. For list 8043 the value is the tool id and
  // travels on as the message's data, so 4905 arrives as 4905.
  const Case cases[] = {
      {CLM2MenuBar::kEditList, Row(100), MsgUndo, 0},
      {CLM2MenuBar::kEditList, Row(101), MsgRedo, 0},
      {CLM2MenuBar::kFileList, Row(97), MsgPrint, 0},
      {9034, Row(314), MsgClearRecentFiles, 0},
      {8043, 4905, MsgSelectTool, 4905},
      {CLM2MenuBar::kHelpList, Row(116), MsgOpenLinkedFile, 0},
      {CLM2MenuBar::kPaintingList, Row(0x70), MsgResetTool, 0},
      {CLM2MenuBar::kTracingList, Row(0x8C), MsgRemoveTracingImage, 0},
      {CLM2MenuBar::kTracingList, Row(0x8D), MsgTracingVisible, 2},
      {CLM2MenuBar::kTracingList, Row(0x101), MsgTracingToLayer, 0},
  };
  for (const Case& c : cases) {
    core().messages.clear();
    bar_->RunCommand(c.list, c.value);
    const std::vector<RecordedMessage> sent = CoreMessages(c.message);
    // Exactly one message is required, which also catches a row that sends its command twice.
    ASSERT_EQ(sent.size(), 1u) << c.value;
    EXPECT_EQ(sent[0].data, c.data);
  }
  // An answer row returns the core's failure; an unknown pair does nothing.
  core().results[MsgUndo] = 17;
  EXPECT_EQ(bar_->RunCommand(CLM2MenuBar::kEditList, Row(100)), 17);
  core().messages.clear();
  // Row(100) is undo in the Edit list but means nothing in the Help list, so the value alone must
  // not pick the command. An unknown pair still returns success, and the empty message list below
  // shows that not even a query went out.
  EXPECT_EQ(bar_->RunCommand(CLM2MenuBar::kHelpList, Row(100)), kResultSuccess);
  EXPECT_EQ(bar_->RunCommand(8043, -1), kResultSuccess);
  EXPECT_EQ(bar_->RunCommand(8043, 4899), kResultSuccess);
  EXPECT_TRUE(core().messages.empty());
  // The Painting menu's layer rows act on the current layer.
  core().handlers[MsgCurrentLayer] = [](uint32_t, gCCmdTarget*, int64_t data, int32_t) {
    MessageDataToPointer<CLayerIndexRecord>(data)->index = 2;
    return kResultSuccess;
  };
  // Row(201) stands in two lists and must clear the layer from either. Row(194) is the Row(0xC2)
  // that the Painting menu greys when the layer cannot go.
  const std::tuple<int32_t, int32_t, uint32_t> layer_rows[] = {
      {9035, Row(194), MsgDeleteLayer}, {9035, Row(201), MsgClearLayer}, {CLM2MenuBar::kEditList, Row(201), MsgClearLayer}};
  for (const auto& [list, row, message] : layer_rows) {
    core().messages.clear();
    bar_->RunCommand(list, row);
    const std::vector<RecordedMessage> sent = CoreMessages(message);
    ASSERT_EQ(sent.size(), 1u) << row;
    // The 2 is the index the handler above gave, so the row must have asked for the current layer
    // before sending.
    EXPECT_EQ(sent[0].data, 2);
  }
  // Deleting every stencil is recorded for undo first.
  core().messages.clear();
  // The clearing is looked for in the harness log, not among the core's messages. That log still
  // holds earlier entries, so the check is on the increase by one.
  const int cleared = CountInLog(MsgClearStencils);
  bar_->RunCommand(CLM2MenuBar::kStencilList, Row(0x15A));
  EXPECT_EQ(CoreMessages(MsgUndoRecordStencil).size(), 1u);
  EXPECT_EQ(CountInLog(MsgClearStencils), cleared + 1);
  // The options toggle the backdrop's switches.
  backdrop()->SetSoundsOn(1);
  // The sounds go from 1 to 0 and the fades from 0 to 1, so the two rows together show a toggle
  // working in both directions.
  bar_->RunCommand(8091, Row(105));
  EXPECT_EQ(backdrop()->GetSoundsOn(), 0);
  backdrop()->SetPaneFadesOn(0);
  bar_->RunCommand(8091, Row(106));
  EXPECT_EQ(backdrop()->GetPaneFadesOn(), 1);
  EXPECT_TRUE(Capture("menu_bar"));
}

// The bar with the layer transform panel to open.
class MenuBarTransformTest : public MenuBarTest {
 protected:
  // The panes are put in place before the test calls StartBar(). No creator is passed for
  // kViewTransform, and the test relies on getting a real CLM3LayerTransformPanel from that slot.
  void SetUp() override {
    MenuBarTest::SetUp();
    Install(CStartPane::kToolbox);
    InstallLater(CLaterPane::kViewTransform);
  }
};

TEST_F(MenuBarTransformTest, TheEditMenusTransformRowsOpenThePanelOnTheCurrentLayerOrOnEveryLayer) {
  StartBar();
  backdrop()->SetPaneFadesOn(0);
  core().handlers[MsgCurrentLayer] = [](uint32_t, gCCmdTarget*, int64_t data, int32_t) {
    MessageDataToPointer<CLayerIndexRecord>(data)->index = 2;
    return kResultSuccess;
  };
  Click(TitleCentre(1));
  Run();
  std::vector<int32_t> values;
  // The rows are run directly further down, so their values are collected from the open menu first
  // to prove that the user is offered them.
  for (const MenuRowView& row : OpenMenuRows(0)) values.push_back(row.value);
  Key(27);
  Run();
  const struct {
    int32_t row;
    // The layer the panel must report: the current one, 2, for Row(312), and -1 for Row(313),
    // which stands for every layer.
    int32_t layer;
  } cases[] = {{Row(312), 2}, {Row(313), -1}};
  for (const auto& c : cases) {
    EXPECT_NE(std::find(values.begin(), values.end(), c.row), values.end()) << c.row;
    bar_->RunCommand(CLM2MenuBar::kEditList, c.row);
    Advance(30);
    auto* panel = dynamic_cast<CLM3LayerTransformPanel*>(backdrop()->GetLaterPane(CLaterPane::kViewTransform));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->GetWidget()->IsVisible()) << c.row;
    EXPECT_EQ(panel->GetLayer(), c.layer);
    // Both cases use the same pane, so it has to be closed and seen hidden before the next row;
    // otherwise a panel left open would pass the visibility check.
    Key(27);
    Advance(600);
    EXPECT_FALSE(panel->GetWidget()->IsVisible()) << c.row;
  }
}

// The rows that carry a value through a pointer: switches flipped from their query, the view's
// rotation, zoom and centre between the view-changing notices, modes for the current layer.
TEST_F(MenuBarTest, PointerRowsFlipSwitchesAndChangeTheView) {
  StartBar();
  std::map<uint32_t, int32_t> state = {{MsgTabletCursorMode, 0}, {MsgTracingSetting, 1}};
  for (auto& [id, value] : state) {
    // One handler body serves query and change: set at 0 writes the stored value to the caller,
    // anything else stores the caller's value. A flip therefore reads 0 and sends 1, and the
    // stored state shows the result.
    core().handlers[id] = [&state](uint32_t id, gCCmdTarget*, int64_t data, int32_t set) {
      int32_t* value = MessageDataToPointer<int32_t>(data);
      if (set) {
        state[id] = *value;
      } else {
        *value = state[id];
      }
      return kResultSuccess;
    };
  }
  bar_->RunCommand(CLM2MenuBar::kOptionsList, Row(0x134));
  EXPECT_EQ(state[MsgTabletCursorMode], 1);
  bar_->RunCommand(CLM2MenuBar::kTracingList, Row(0x8E));
  EXPECT_EQ(state[MsgTracingSetting], 0);
  // The same row value in another list reaches the same switch. It goes 1 to 0 above and back to 1
  // here, so the row must read the state each time and not send a fixed value.
  bar_->RunCommand(CLM2MenuBar::kColourModes, Row(0x8E));
  EXPECT_EQ(state[MsgTracingSetting], 1);

  std::vector<std::string> view;
  // The data of these messages points at a value that may be gone once the send returns, so it is
  // turned into text while the message is being delivered. Queries are left out by testing set.
  core().on_message = [&view](const RecordedMessage& m) {
    if (m.id == MsgViewChanging) view.push_back("changing " + std::to_string(m.data));
    if (m.id == MsgCanvasZoom && m.set) view.push_back("zoom " + std::to_string(*MessageDataToPointer<float>(m.data)));
    if (m.id == MsgCanvasRotation && m.set) view.push_back("rotation " + std::to_string(*MessageDataToPointer<float>(m.data)));
    if (m.id == MsgCanvasOffset && m.set) {
      const CPoint* p = MessageDataToPointer<CPoint>(m.data);
      view.push_back("offset " + std::to_string(p->x) + " " + std::to_string(p->y));
    }
  };
  // A new zoom is accepted but not kept, so the query still answers 0.5 after the zoom row has
  // sent 1.0. The centring row below is therefore worked out at 0.5.
  core().handlers[MsgCanvasZoom] = [](uint32_t, gCCmdTarget*, int64_t data, int32_t set) {
    if (!set) *MessageDataToPointer<float>(data) = 0.5f;
    return kResultSuccess;
  };
  core().project.width = 801;
  core().project.height = 600;
  bar_->RunCommand(CLM2MenuBar::kPaintingList, Row(0x96));
  bar_->RunCommand(CLM2MenuBar::kPaintingList, Row(0x97));
  bar_->RunCommand(CLM2MenuBar::kPaintingList, Row(0x98));
  // The odd width makes the rounding visible. With a backdrop 1024 wide, 1024 - 400.5 = 623.5
  // rounds to 624 and halves to 312; halving first and cutting off the fraction would give 311.
  const int32_t x = static_cast<int32_t>(std::lround(backdrop()->GetWidth() - 801 * 0.5f)) / 2;
  const int32_t y = static_cast<int32_t>(std::lround(backdrop()->GetHeight() - 600 * 0.5f)) / 2;
  EXPECT_EQ(view, (std::vector<std::string>{"changing 0", "rotation 0.000000", "changing 1", "changing 0",
                                            "zoom 1.000000", "changing 1", "changing 0",
                                            "offset " + std::to_string(x) + " " + std::to_string(y), "changing 1"}));

  // A blend or relief mode for the current layer; none on the bottom layer.
  int32_t current = 2;
  core().handlers[MsgCurrentLayer] = [&current](uint32_t, gCCmdTarget*, int64_t data, int32_t) {
    MessageDataToPointer<CLayerIndexRecord>(data)->index = current;
    return kResultSuccess;
  };
  std::vector<std::pair<int32_t, int32_t>> modes;
  for (uint32_t mode : {MsgLayerBlendModeName, MsgLayerHeightModeName}) {
    // Only changes are noted, as layer index and mode, so a query cannot pass for a mode being
    // set.
    core().handlers[mode] = [&modes](uint32_t, gCCmdTarget*, int64_t data, int32_t set) {
      const auto* record = MessageDataToPointer<CLayerIndexRecord>(data);
      if (set) modes.push_back({record->index, record->value});
      return kResultSuccess;
    };
  }
  bar_->RunCommand(CLM2MenuBar::kBlendModes, Row(0xCE));
  bar_->RunCommand(CLM2MenuBar::kReliefModes, Row(0x16E));
  current = 0;
  // With the current layer at 0 this must add nothing, which is why the list below still has just
  // the two pairs for layer 2.
  bar_->RunCommand(CLM2MenuBar::kBlendList, Row(0xCE));
  EXPECT_EQ(modes, (std::vector<std::pair<int32_t, int32_t>>{{2, Row(0xCE)}, {2, Row(0x16E)}}));
}

// The recent-file list: a row per file name (blank names skipped, their places still counted),
// names that would read as sub-menus, shortcuts or no row shown safely; opening one.
TEST_F(MenuBarTest, TheRecentListShowsFileNamesSafelyAndOpensThem) {
  StartBar();
  const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "recent_menu";
  std::filesystem::create_directories(folder);
  const std::string kept = (folder / "Harbour.ptg").string();
  { std::ofstream(kept) << "x"; }
  std::vector<std::u16string> paths = {
      std::u16string(kept.begin(), kept.end()), u"/nowhere/  \t", u"/p/Sea>Sky~CN.ptg", u"/p/%20 done.ptg", u"/p/-"};
  core().values[MsgGetRecentCount] = static_cast<int32_t>(paths.size());
  // An index outside the five paths gets an empty name, as a place with no file would.
  core().handlers[MsgGetRecentFile] = [&paths](uint32_t, gCCmdTarget*, int64_t data, int32_t) {
    auto* record = MessageDataToPointer<CRecentFileRecord>(data);
    record->text = gCString(record->index >= 0 && record->index < static_cast<int32_t>(paths.size())
                                ? paths[record->index].c_str()
                                : u"");
    return kResultSuccess;
  };
  // The result counts places, not rows: the blank second path is included in the 5 although it
  // gets no row.
  EXPECT_EQ(bar_->FillRecentList(), 5);
  CTextList* list = GetTextListById(CLM2MenuBar::kRecentList, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  gCString separator;
  // The separator's string id is also its row value. It is too large for int32_t, so the cast in
  // the table below turns 3000000077 into -1294967219.
  CAppBase::GetApp()->GetString(separator, 3000000077u, 0);
  // Values follow the places: the first path is Row(0x11B), the blank one would be Row(0x11C), so
  // the next row is Row(0x11D). The characters > and ~ are swapped for look-alikes, and a name
  // starting with % or equal to the separator gets a no-break space in front so that it is shown
  // as plain text.
  const std::vector<std::pair<std::u16string, int32_t>> expected = {
      {u"Harbour.ptg", Row(0x11B)},
      {u"Sea\u203ASky\u223CCN.ptg", Row(0x11D)},
      {u"\u00A0%20 done.ptg", Row(0x11E)},
      {std::u16string(u"\u00A0") + Text(separator), Row(0x11F)},
      {Text(separator), static_cast<int32_t>(3000000077u)},
  };
  // The extra row is the clear row, which comes after the separator and is checked on its own
  // below.
  ASSERT_EQ(list->GetRowCount(), static_cast<int32_t>(expected.size()) + 1);
  for (int32_t i = 0; i < static_cast<int32_t>(expected.size()); ++i) {
    EXPECT_EQ(Text(list->GetRowText(i)), expected[i].first) << i;
    EXPECT_EQ(list->GetRowValue(i), expected[i].second) << i;
  }
  EXPECT_EQ(list->GetRowValue(list->GetRowCount() - 1), Row(0x13A));

  // A missing file is told (16) and dropped; index 10 is no row.
  core().messages.clear();
  // Row(0x11C) is the place of the blank path. The list does not show it, yet the command still
  // resolves it, finds no file, and returns success after telling the user.
  EXPECT_EQ(bar_->RunCommand(CLM2MenuBar::kRecentList, Row(0x11C)), kResultSuccess);
  ASSERT_EQ(CoreMessages(MsgRemoveRecentFile).size(), 1u);
  EXPECT_EQ(MessageBoxTexts().back(), u"The file could not be found.");
  const size_t boxes = MessageBoxTexts().size();
  core().messages.clear();
  EXPECT_EQ(bar_->RunCommand(CLM2MenuBar::kRecentList, Row(0x11B) + 10), kResultSuccess);
  EXPECT_TRUE(core().messages.empty());
  EXPECT_EQ(MessageBoxTexts().size(), boxes);
  // No recent files: only the separator and the clear row, which is greyed.
  core().values[MsgGetRecentCount] = 0;
  popups()->calls.clear();
  Click(TitleCentre(0));
  Run();
  ASSERT_EQ(popups()->calls.size(), 1u);
  EXPECT_EQ(popups()->calls[0].disabled, std::vector<int32_t>{Row(0x13A)});
  // The list fetched earlier is read again without a new lookup: pressing the title refilled it in
  // place, and the old file rows are gone.
  EXPECT_EQ(list->GetRowCount(), 2);
}

}  // namespace

// The parameter is the language number handed to the harness, so each language runs as a test of
// its own with a freshly started bar.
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
        // The label must end at least 8 before the row does: in a row 200 wide its right edge may
        // be at 192 at most.
        EXPECT_LE(label.right + kGap, row->GetWidth()) << where;
        for (int32_t id : {CLM2PopupMenu::kArrowId, CLM2PopupMenu::kShortcutId}) {
          CWidget* after = row->FindChildById(id);
          // The arrow may carry no text, so the text starts as x and a visible child without text
          // is still measured. A shortcut overwrites it with its own text, and a blank one is
          // skipped because there is nothing to touch.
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
