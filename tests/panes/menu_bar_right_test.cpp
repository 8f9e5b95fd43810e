// The menu bar's right half on the pane harness: where its groups sit, the buttons' commands, the
// undo buttons following the journal, the zoom display and its entry field, the tab's slide and
// sideways drag, and the bar's place across backdrop resizes.

#include <cmath>

#include "app/undo_manager.h"
#include "foundation/command_messages.h"
#include "host/keys.h"
#include "menu_bar_fixture.h"
#include "platform/pen_input.h"
#include "widgets/text_edit_widget.h"
#include "widgets/text_widget.h"

namespace lmtest {
namespace {

class MenuBarRightTest : public MenuBarTest {
 protected:
  void StartBar(const PaneHarnessOptions& options = {}) {
    MenuBarTest::StartBar(options);
    // The core's zoom, a float, set and asked for.
    core().handlers[MsgCanvasZoom] = [this](uint32_t, gCCmdTarget*, int64_t data, int32_t set) {
      auto* value = MessageDataToPointer<float>(data);
      if (set) {
        zoom_sets.push_back(*value);
        zoom = *value;
      } else {
        *value = zoom;
      }
      return kResultSuccess;
    };
    bar_->ShowZoom(0, CLM2MenuBar::kAskCoreZoom);
  }
  // The core can or cannot undo and redo, and tells the bar so.
  void Journal(int32_t can_undo, int32_t can_redo) {
    core().values[MsgCanUndo] = can_undo;
    core().values[MsgCanRedo] = can_redo;
    backdrop()->HandleMessage(MsgUndoChanged, nullptr, 0, 1);
    Advance(300);
  }
  CRect FrameOf(int32_t id) const { return FrameInBackdrop(bar_->GetWidget()->FindChildById(id)); }
  std::u16string Shown() const {
    gCString text;
    bar_->GetZoomDisplay()->GetTextString(text);
    return Text(text);
  }
  // Click on the display, select-all replaced by the typed text, then the key.
  void TypeZoom(const std::u16string& text, uint32_t key) {
    Click(CentreOf(bar_->GetZoomDisplay()->GetParent()));
    Run();
    ASSERT_TRUE(bar_->GetZoomField()->IsVisible());
    Type(text);
    if (key) Key(key);
    Run();
  }

  float zoom = 1.0f;
  std::vector<float> zoom_sets;
};

TEST_F(MenuBarRightTest, TheGroupsSitRightOfTheCentreWithTheWindowButtonsAtTheEnd) {
  StartBar();
  const CRect bar = FrameInBackdrop(bar_->GetWidget());
  const int32_t centre_right = bar.left + (bar.Width() + 64) / 2;
  EXPECT_EQ(FrameOf(CLM2MenuBar::kZoomGroup).left, centre_right);
  // Close at the right end, 12 in, then maximise and minimise 2 apart.
  int32_t right = bar.right - 12;
  for (int32_t holder : {int32_t{CLM2MenuBar::kCloseHolder}, int32_t{CLM2MenuBar::kMaximiseHolder}, int32_t{CLM2MenuBar::kMinimiseHolder}}) {
    EXPECT_EQ(FrameOf(holder).right, right) << holder;
    right = FrameOf(holder).left - 2;
  }
  // The undo group halfway between the zoom group and the window buttons.
  const int32_t x1 = FrameOf(CLM2MenuBar::kZoomGroup).right + 2;
  const int32_t x2 = FrameOf(CLM2MenuBar::kMinimiseHolder).left;
  const CRect undo = FrameOf(CLM2MenuBar::kUndoGroup);
  EXPECT_EQ(undo.left, x1 + (x2 - x1) / 2 - undo.Width() / 2);
  EXPECT_GE(undo.left, x1);
  EXPECT_LE(undo.right, x2 - 2);
  // The groups fit the narrowest bar: 244 beside the centre piece (titles of 56).
  const int32_t packed = FrameOf(CLM2MenuBar::kZoomGroup).Width() + 2 + undo.Width() + 2 + (bar.right - x2);
  EXPECT_LE(packed, 244);
  for (int32_t id : std::initializer_list<int32_t>{CLM2MenuBar::kCloseButton, CLM2MenuBar::kMaximiseButton, CLM2MenuBar::kMinimiseButton,
                     CLM2MenuBar::kZoomOut, CLM2MenuBar::kZoomIn, CLM2MenuBar::kZoomDisplay,
                     CLM2MenuBar::kUndoButton, CLM2MenuBar::kRedoButton}) {
    EXPECT_NE(BarControl(id), nullptr) << id;
  }
  EXPECT_EQ(BarControl(CLM2MenuBar::kZoomOut)->GetHoverAlpha(), 64.0f);
  EXPECT_FALSE(bar_->GetZoomField()->IsVisible());
  EXPECT_TRUE(Capture("menu_bar_right"));
}

TEST_F(MenuBarRightTest, TheButtonsSendTheirCommands) {
  StartBar();
  Journal(1, 1);
  const struct {
    int32_t id;
    uint32_t message;
  } cases[] = {
      {CLM2MenuBar::kZoomOut, MsgZoomOut},
      {CLM2MenuBar::kZoomIn, MsgZoomIn},
      {CLM2MenuBar::kUndoButton, MsgUndo},
      {CLM2MenuBar::kRedoButton, MsgRedo},
  };
  for (const auto& c : cases) {
    core().messages.clear();
    Click(CentreOf(BarControl(c.id)->GetWidget()));
    Run();
    EXPECT_EQ(CoreMessages(c.message).size(), 1u) << c.id;
  }
  // The core's failure is the click's answer.
  core().results[MsgZoomIn] = 17;
  EXPECT_EQ(bar_->OnButtonClick(BarControl(CLM2MenuBar::kZoomIn)), 17);
  // Close asks the application to quit.
  Click(CentreOf(BarControl(CLM2MenuBar::kCloseButton)->GetWidget()));
  Run();
  EXPECT_TRUE(CAppBase::GetApp()->IsQuitting());
}

TEST_F(MenuBarRightTest, TheUndoButtonsFollowTheJournal) {
  StartBar();
  CLM2Button* undo = BarControl(CLM2MenuBar::kUndoButton);
  CLM2Button* redo = BarControl(CLM2MenuBar::kRedoButton);
  EXPECT_FALSE(undo->IsEnabled());
  EXPECT_EQ(undo->GetWidget()->GetOpacity(), CLM2MenuBar::kDisabledOpacity);
  EXPECT_EQ(redo->GetWidget()->GetOpacity(), CLM2MenuBar::kDisabledOpacity);
  // A disabled button takes no click.
  Click(CentreOf(undo->GetWidget()));
  MoveTo(CPoint(500, 500));
  Run();
  EXPECT_TRUE(CoreMessages(MsgUndo).empty());

  Journal(1, 0);
  EXPECT_TRUE(undo->IsEnabled());
  EXPECT_EQ(undo->GetWidget()->GetOpacity(), static_cast<int32_t>(undo->GetNormalAlpha()));
  EXPECT_FALSE(redo->IsEnabled());
  EXPECT_EQ(redo->GetWidget()->GetOpacity(), CLM2MenuBar::kDisabledOpacity);

  Journal(0, 1);
  EXPECT_FALSE(undo->IsEnabled());
  EXPECT_EQ(undo->GetWidget()->GetOpacity(), CLM2MenuBar::kDisabledOpacity);
  EXPECT_TRUE(redo->IsEnabled());
}

TEST_F(MenuBarRightTest, TheDisplayShowsTheCoresZoom) {
  zoom = 1.5f;
  StartBar();
  EXPECT_EQ(Shown(), u"150%");
  float told = 0.333f;
  backdrop()->HandleMessage(MsgCanvasZoom, nullptr, PointerToMessageData(&told), 1);
  EXPECT_EQ(Shown(), u"33%");
  // A new canvas shows the core's zoom again.
  zoom = 8.0f;
  backdrop()->HandleMessage(MsgNewCanvas, nullptr, 0, 1);
  EXPECT_EQ(Shown(), u"800%");
}

TEST_F(MenuBarRightTest, TheZoomEntryAcceptsNumbersClampedAndCancelsOtherwise) {
  StartBar();
  struct Case {
    std::u16string typed;
    uint32_t key;
    std::vector<float> sets;
  };
  const Case cases[] = {
      {u"250", host::kVkReturn, {2.5f}},
      {u"1", host::kVkReturn, {0.05f}},
      {u"900", host::kVkReturn, {8.0f}},
      {u"75", host::kVkTab, {0.75f}},
      {u"abc", host::kVkReturn, {}},
      {u"250", host::kVkEscape, {}},
  };
  for (const Case& c : cases) {
    zoom_sets.clear();
    core().messages.clear();
    TypeZoom(c.typed, c.key);
    EXPECT_EQ(zoom_sets, c.sets) << std::string(c.typed.begin(), c.typed.end());
    EXPECT_FALSE(bar_->GetZoomField()->IsVisible());
    EXPECT_EQ(backdrop()->GetModalCount(), 0);
    // A change is wrapped in the view's changing notices.
    EXPECT_EQ(CoreMessages(MsgViewChanging).size(), c.sets.empty() ? 0u : 2u);
  }
  // The field opens with the zoom, all selected: typing replaces it.
  zoom = 1.25f;
  Click(CentreOf(bar_->GetZoomDisplay()->GetParent()));
  Run();
  gCString text;
  bar_->GetZoomField()->GetTextString(text);
  EXPECT_EQ(Text(text), u"125");
  // A click outside cancels.
  zoom_sets.clear();
  Type(u"300");
  Click(CPoint(500, 500));
  Run();
  EXPECT_TRUE(zoom_sets.empty());
  EXPECT_FALSE(bar_->GetZoomField()->IsVisible());
  EXPECT_EQ(backdrop()->GetModalCount(), 0);
}

// The pen reaches the zoom entry as the mouse does: a tap on the display opens it, the pen asks
// for numbers while it is focused, the typed zoom is taken, a tap outside cancels.
TEST_F(MenuBarRightTest, APenTapOpensTheZoomEntryWhoseScopeAsksForNumbers) {
  StartBar();
  const CPoint display = CentreOf(bar_->GetZoomDisplay()->GetParent());
  Tap(display);
  Run();
  ASSERT_NE(GetPenInput(), nullptr);
  ASSERT_TRUE(bar_->GetZoomField()->IsVisible());
  EXPECT_EQ(GetPenInput()->GetInputScope(), 1);
  Type(u"250");
  Key(host::kVkReturn);
  Run();
  EXPECT_EQ(zoom_sets, std::vector<float>{2.5f});
  EXPECT_FALSE(bar_->GetZoomField()->IsVisible());
  EXPECT_EQ(GetPenInput()->GetInputScope(), 0);

  zoom_sets.clear();
  Tap(display);
  Run();
  ASSERT_TRUE(bar_->GetZoomField()->IsVisible());
  Type(u"300");
  Tap(CPoint(500, 500));
  Run();
  EXPECT_TRUE(zoom_sets.empty());
  EXPECT_FALSE(bar_->GetZoomField()->IsVisible());
  EXPECT_EQ(backdrop()->GetModalCount(), 0);
  EXPECT_EQ(GetPenInput()->GetInputScope(), 0);
}

TEST_F(MenuBarRightTest, TheTabSlidesOnAClickAndDragsSideways) {
  StartBar();
  CWidget* tab = bar_->GetTabWidget();
  const CPoint press = CentreOf(tab);
  const int32_t left = bar_->GetWidget()->GetFrame().left;
  // Released 4 below the tab's frame: still a click, the bar opens.
  const CRect frame = FrameInBackdrop(tab);
  Drag(press, CPoint(press.x, frame.bottom + 4), 1);
  Run();
  Advance(400);
  EXPECT_EQ(bar_->IsOpen(), 1);
  EXPECT_EQ(bar_->GetWidget()->GetFrame().left, left);
  Click(CentreOf(tab));
  Run();
  Advance(400);
  EXPECT_EQ(bar_->IsOpen(), 0);
  // 5 sideways drags the bar by as much and never toggles.
  Drag(CentreOf(tab), CPoint(CentreOf(tab).x + 5, CentreOf(tab).y), 1);
  Run();
  Advance(400);
  EXPECT_EQ(bar_->GetWidget()->GetFrame().left, left + 5);
  EXPECT_EQ(bar_->IsOpen(), 0);
  EXPECT_EQ(bar_->GetClosedPosition().x, left + 5);
  // Far left stops at 0, far right at the backdrop's width less the bar's.
  Drag(CentreOf(tab), CPoint(0, CentreOf(tab).y), 4);
  Run();
  EXPECT_EQ(bar_->GetWidget()->GetFrame().left, 0);
  Drag(CentreOf(tab), CPoint(backdrop()->GetWidth() - 1, CentreOf(tab).y), 8);
  Run();
  EXPECT_EQ(bar_->GetWidget()->GetFrame().left, backdrop()->GetWidth() - bar_->GetWidget()->GetWidth());
  EXPECT_EQ(backdrop()->GetModalCount(), 0);
}

TEST_F(MenuBarRightTest, AResizeKeepsTheBarsCentreInProportion) {
  PaneHarnessOptions options;
  options.width = 1000;
  StartBar(options);
  const int32_t width = bar_->GetWidget()->GetWidth();
  EXPECT_EQ(bar_->GetWidget()->GetFrame().left, 500 - width / 2);
  ASSERT_EQ(backdrop()->SetSize(2000, backdrop()->GetHeight(), 0), kResultSuccess);
  EXPECT_EQ(bar_->GetWidget()->GetFrame().left, 1000 - width / 2);
  EXPECT_EQ(bar_->GetOpenPosition().x, 1000 - width / 2);
  // Narrower than the bar: it stays at 0.
  ASSERT_EQ(backdrop()->SetSize(width - 100, backdrop()->GetHeight(), 0), kResultSuccess);
  EXPECT_EQ(bar_->GetWidget()->GetFrame().left, 0);
}

}  // namespace
}  // namespace lmtest
