/*
 * Opens menus from the fixture's lists, works them with keys and mouse, and checks what the owner
 * is told. The pop-up manager builds the root and its sub-menus at once and shows them on one
 * modal layer. A choice reaches the owner as MsgMenuItem with the menu as sender and the row's
 * value as data; a cancel has a null sender and -1. Keys and clicks take effect when Run handles
 * them, while opening by hover also needs the clock to advance. Installing the manager has to come
 * before Start, and adding the owner after it.
 */
#include "host/keys.h"
#include "pane_harness.h"
#include "panes/button.h"
#include "panes/menu_bar.h"
#include "panes/popup_menu.h"
#include "widgets/backdrop.h"
#include "widgets/image_widget.h"

namespace lmtest {
namespace {

using namespace fixture;

constexpr int32_t kMenu = 750;
constexpr int32_t kNarrow = 758;
constexpr int32_t kTwice = 753;
// These are row values, not positions: the two rows are at index 6 and 7 of kMenu.
constexpr int32_t kDisabledRow = 7509;
constexpr int32_t kCheckedRow = 7510;

// A menu bar on the fixture pane whose two buttons are its titles 1 (720) and 2 (721): a press on
// one opens the fixture menu below it, as the program's bar does.
class TitleBar : public CLM2MenuBar {
 public:
  TitleBar() {
    // Borrows the fixture pane's record, whose children include the two buttons, and asks for no
    // tab with -1.
    widget_resource_id_ = kPane;
    tab_child_id_ = -1;
  }
  ~TitleBar() override {
    // The bar makes its titles in Build and owns them, so they are deleted here, also when Build
    // stopped half way.
    for (int32_t i = 0; i < controls_.GetCount(); ++i) delete controls_[i];
  }
  gResult Build() override {
    for (int32_t id : {kGlowButton, kOpaqueButton}) {
      auto* title = new CLM2Button();
      // The title's control id, 1 or 2, is what the pop-up manager later reports as GetTitleId.
      const gResult result = title->Attach(widget_->FindChildById(id), this, id == kGlowButton ? 1 : 2, nullptr);
      if (result != kResultSuccess) {
        // Not yet in controls_, so the destructor would miss it; the titles appended before stay
        // for the destructor.
        delete title;
        return result;
      }
      controls_.Append(title);
    }
    return kResultSuccess;
  }
  int32_t TitleAt(int32_t x, int32_t y) override {
    for (int32_t i = 0; i < controls_.GetCount(); ++i) {
      const CRect frame = PaneHarness::FrameInBackdrop(controls_[i]->GetWidget());
      // All four edges count as inside. The result is the control id and not the index, with -1
      // where no title lies.
      if (x >= frame.left && x <= frame.right && y >= frame.top && y <= frame.bottom) return controls_[i]->GetControlId();
    }
    return -1;
  }
  gResult OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t) override {
    if (id == MsgMenuItem) {
      results.push_back(data);
      return kResultSuccess;
    }
    if (id != MsgControlPress) return kResultSuccess;
    auto* title = static_cast<CLM2Control*>(sender);
    const CRect frame = PaneHarness::FrameInBackdrop(title->GetWidget());
    auto* manager = dynamic_cast<CLM2PopupManager*>(CGSBBackdrop::GetMain()->GetPane(CStartPane::kPopupManager));
    // The menu's top left corner goes to the title's left edge, 5 pixels below it. Passing the
    // control id lets a later press be matched with the open title.
    manager->OpenMenu(kNarrow, title->GetControlId(), CLM2PopupManager::kTopLeft, nullptr, nullptr, frame.left,
                      frame.bottom + 5, this);
    return kResultHandled;
  }
  static CBackdropPane* Make(const CPaneRow&) { return new TitleBar(); }

  std::vector<int64_t> results;
};

class PopupMenuTest : public PaneHarness {
 protected:
  // An ASSERT that fails in here leaves this helper, not the test that called it.
  void StartWith(const PaneHarnessOptions& options = {}) {
    Install(CStartPane::kPopupManager);
    Install(CStartPane::kMenuBar, TitleBar::Make);
    ASSERT_EQ(Start(options), kResultSuccess);
    ASSERT_NE(popups(), nullptr);
    owner_ = AddProbe("owner", kColourPane, -1, CLM2Pane::kKindColour);
    ASSERT_NE(owner_, nullptr);
  }
  gResult Open(int32_t list, int32_t placement = 0, CPoint at = CPoint(300, 300)) {
    // An empty list is passed as null. By default both lists hold one value, which matters only
    // for lists that contain a row of that value.
    return popups()->OpenMenu(list, 0, placement, disabled_.count ? &disabled_ : nullptr,
                              checked_.count ? &checked_ : nullptr, at.x, at.y, owner_);
  }
  // The MsgMenuItem results the owner got: its sender's list id (0 for null) and the value.
  std::vector<std::pair<int32_t, int64_t>> Results() const {
    std::vector<std::pair<int32_t, int64_t>> results;
    for (const HarnessEvent& event : log_) {
      // The log holds messages for other receivers as well, so both checks are needed before the
      // sender is cast to a menu.
      if (event.who != "owner" || event.id != MsgMenuItem) continue;
      results.push_back({event.sender ? static_cast<CLM2PopupMenu*>(event.sender)->GetListId() : 0, event.data});
    }
    return results;
  }
  CImWidget* MenuWidget(int32_t open_index) const { return popups()->GetOpenMenus()[open_index]->GetWidget(); }
  // Given in backdrop coordinates, as the mouse helpers expect. The open index counts from the
  // root at 0, and row counts item rows, so the separator is skipped.
  CPoint RowCentre(int32_t open_index, int32_t row) const {
    const CRect frame = RowFrame(open_index, row);
    return CPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
  }
  // Both conditions matter: a hidden layer left on the modal stack would still block the panes
  // below.
  bool Idle() const { return !popups()->GetLayer()->IsVisible() && backdrop()->GetModalCount() == 0; }

  ProbePane* owner_ = nullptr;
  int32_t disabled_items_[1] = {kDisabledRow};
  int32_t checked_items_[1] = {kCheckedRow};
  CIdList disabled_{disabled_items_, 1};
  CIdList checked_{checked_items_, 1};
};

TEST(MenuRowTextTest, ARowTextSplitsIntoLabelShortcutAndSubMenu) {
  // A mark with nothing before it is plain text, so ">x" and "~x" stay whole. After ">" the rest
  // is the sub-menu's name, so the "~" in "A>B~C" starts no shortcut.
  const struct {
    const char16_t* text;
    const char16_t* label;
    const char16_t* code;
    const char16_t* submenu;
  } cases[] = {
      {u"Save~CS", u"Save", u"CS", u""},   {u">x", u">x", u"", u""},        {u"~x", u"~x", u"", u""},
      {u"More>Sub", u"More", u"", u"Sub"}, {u"A~CS>Sub", u"A", u"CS", u"Sub"}, {u"A>B~C", u"A", u"", u"B~C"},
      {u"Plain", u"Plain", u"", u""},
  };
  for (const auto& c : cases) {
    // Cutting each char16_t down to a char loses nothing here, as the texts are plain ASCII.
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    const CMenuRowText parts = SplitMenuRowText(gCString(c.text));
    EXPECT_EQ(Text(parts.label), c.label);
    EXPECT_EQ(Text(parts.shortcut_code), c.code);
    EXPECT_EQ(Text(parts.submenu), c.submenu);
  }
}

TEST_F(PopupMenuTest, ShortcutsShowTheirModifierWordInTheLanguage) {
  StartWith({.language = 2});
  // The first letter picks the modifier word and the rest is the key: "AF4" gives Alt and F4. A
  // single letter is a key by itself, and the unknown modifier in "ZQ" is dropped.
  const struct {
    const char16_t* code;
    const char16_t* shown;
  } cases[] = {{u"CS", u"Strg + S"}, {u"SO", u"Umschalt + O"}, {u"AF4", u"Alt + F4"}, {u"Q", u"Q"}, {u"ZQ", u"Q"}};
  for (const auto& c : cases) EXPECT_EQ(Text(ShortcutText(gCString(c.code))), c.shown);
}

TEST_F(PopupMenuTest, TheMenuShowsEveryRowFormOfItsList) {
  StartWith();
  ASSERT_EQ(Open(kMenu), kResultSuccess);
  // The columns are label, shortcut, value, enabled, checked and sub-menu arrow. The order is that
  // of the list, and later tests rely on it: index 5 is "More", 6 the disabled row and 7 the
  // checked one.
  EXPECT_EQ(OpenMenuRows(0), (std::vector<MenuRowView>{
                                 {u"Save", u"Ctrl + S", 7501, true, false, false},
                                 {u"Quit", u"Q", 7502, true, false, false},
                                 {u"X", u"Q", 7503, true, false, false},
                                 {u">x", u"", 7504, true, false, false},
                                 {u"~x", u"", 7505, true, false, false},
                                 {u"More", u"", 7508, true, false, true},
                                 {u"Disabled", u"", kDisabledRow, false, false, false},
                                 {u"Checked", u"", kCheckedRow, true, true, false},
                             }));
  // The empty and "%" rows make nothing; the separator is a row without a control.
  EXPECT_EQ(MenuWidget(0)->GetChildCount(), 9);
  // The layer is the modal widget, not the menu, so one entry on the stack covers the root and its
  // sub-menus.
  EXPECT_EQ(backdrop()->GetModalTop(), popups()->GetLayer());
  EXPECT_EQ(popups()->calls.size(), 1u);
  EXPECT_EQ(popups()->calls[0].disabled, std::vector<int32_t>{kDisabledRow});
  // Every sub-menu is built at once: the root, "Fixture submenu" and "Fixture deeper".
  EXPECT_EQ(popups()->GetMenus().GetCount(), 3);
  Capture("menu_rows");
}

TEST_F(PopupMenuTest, AMenuIsAtLeastAHundredWideAndItsRowsPlusTwentyHigh) {
  StartWith();
  ASSERT_EQ(Open(kNarrow), kResultSuccess);
  EXPECT_EQ(MenuWidget(0)->GetWidth(), 100);
  // Two rows of 24 and 20 more make 68. The width comes from the minimum of 100, and the rows are
  // stretched to it.
  EXPECT_EQ(MenuWidget(0)->GetHeight(), 2 * 24 + 20);
  for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(RowFrame(0, i).Width(), 100);

  ASSERT_EQ(Open(kMenu), kResultSuccess);
  int32_t widest = 0;
  int32_t shortcut = 0;
  for (int32_t i = 0; i < popups()->GetOpenMenus()[0]->GetRows().GetCount(); ++i) {
    CWidget* row = popups()->GetOpenMenus()[0]->GetRows()[i]->GetWidget();
    // The width is the widest label plus 30, the widest shortcut and 15. The two maxima may come
    // from different rows, since the shortcuts line up in one column.
    widest = std::max(widest, row->FindChildById(CLM2PopupMenu::kLabelId)->GetWidth() + 30);
    if (!OpenMenuRows(0)[i].shortcut.empty())
      shortcut = std::max(shortcut, row->FindChildById(CLM2PopupMenu::kShortcutId)->GetWidth());
  }
  EXPECT_EQ(MenuWidget(0)->GetWidth(), std::max(widest + shortcut + 15, 100));
  // Eight rows of 24, a separator of 9 and 20 more make 221.
  EXPECT_EQ(MenuWidget(0)->GetHeight(), 8 * 24 + 9 + 20);
}

TEST_F(PopupMenuTest, ThePlacementPutsACornerOfTheRootAtTheAnchor) {
  StartWith();
  const CPoint at(400, 400);
  for (int32_t placement = 0; placement <= 4; ++placement) {
    ASSERT_EQ(Open(kNarrow, placement, at), kResultSuccess) << placement;
    const CRect frame = FrameInBackdrop(MenuWidget(0));
    // 0 puts the top left corner at the anchor, 1 the top right, 2 the bottom left and 3 the
    // bottom right. 4 is placed like 0.
    const bool right = placement == 1 || placement == 3;
    const bool bottom = placement == 2 || placement == 3;
    EXPECT_EQ(right ? frame.right : frame.left, at.x) << placement;
    EXPECT_EQ(bottom ? frame.bottom : frame.top, at.y) << placement;
  }
  // Outside 0-3: no arrows, and no sub-menu opens.
  ASSERT_EQ(Open(kMenu, 4, at), kResultSuccess);
  EXPECT_FALSE(OpenMenuRows(0)[5].arrow);
  EXPECT_EQ(popups()->OpenSubmenu(popups()->GetOpenMenus()[0]->GetRows()[5], gCString(u"Fixture submenu")),
            kResultBadParameter);
}

TEST_F(PopupMenuTest, DownDownReturnChoosesTheSecondRow) {
  StartWith();
  ASSERT_EQ(Open(kMenu), kResultSuccess);
  // The first Down lands on row 0, as no row is marked when the menu opens; the second reaches row
  // 1, whose value is 7502.
  Key(host::kVkDown);
  Key(host::kVkDown);
  Key(host::kVkReturn);
  Run();
  EXPECT_EQ(Results(), (std::vector<std::pair<int32_t, int64_t>>{{kMenu, 7502}}));
  EXPECT_TRUE(Idle());
  EXPECT_EQ(CoreMessages(MsgRefreshCursor).size(), 1u);
}

TEST_F(PopupMenuTest, TheArrowsWrapAndReturnOnADisabledRowDoesNothing) {
  StartWith();
  ASSERT_EQ(Open(kMenu), kResultSuccess);
  CLM2PopupMenu* root = popups()->GetOpenMenus()[0];
  Key(host::kVkUp);
  Run();
  // With no row marked, Up starts at the last of the eight. Down then wraps from 7 to 0.
  EXPECT_EQ(root->GetKeyRow(), root->GetRows()[7]);
  Key(host::kVkDown);
  Run();
  EXPECT_EQ(root->GetKeyRow(), root->GetRows()[0]);
  Key(host::kVkUp);
  Key(host::kVkUp);
  Run();
  // From 0, two Ups go by 7 to 6. The keys do not skip the disabled row; they stop on it, and
  // Return there neither sends a result nor closes the menu.
  EXPECT_EQ(root->GetKeyRow(), root->GetRows()[6]);
  Key(host::kVkReturn);
  Run();
  EXPECT_TRUE(Results().empty());
  EXPECT_FALSE(Idle());
  // The layer's heartbeat is off while the keys drive.
  EXPECT_EQ(popups()->GetLayer()->GetEventMask() & eHeartbeatEvent, 0u);
}

TEST_F(PopupMenuTest, TheIntoAndBackKeysOpenAndCloseTheSubMenu) {
  StartWith();
  ASSERT_EQ(Open(kMenu), kResultSuccess);
  // Three Ups from the start pass 7 and 6 and stop on 5, "More".
  for (int i = 0; i < 3; ++i) Key(host::kVkUp);
  Key(host::kVkRight);
  Run();
  ASSERT_EQ(popups()->GetOpenMenus().GetCount(), 2);
  EXPECT_EQ(popups()->GetOpenMenus()[1]->GetListId(), 751);
  Key(host::kVkDown);
  Key(host::kVkDown);
  Key(host::kVkReturn);
  Run();
  // The sender is the sub-menu's list, 751, and not the root's. Entering marks no row yet, so two
  // Downs reach its row 1.
  EXPECT_EQ(Results(), (std::vector<std::pair<int32_t, int64_t>>{{751, 7512}}));

  // Placement 1 opens sub-menus to the left: Left goes in, Right comes back.
  ASSERT_EQ(Open(kMenu, 1, CPoint(700, 300)), kResultSuccess);
  for (int i = 0; i < 3; ++i) Key(host::kVkUp);
  Key(host::kVkLeft);
  Run();
  ASSERT_EQ(popups()->GetOpenMenus().GetCount(), 2);
  // The whole sub-menu lies to the left of the root; the anchor at x 700 leaves it room there.
  EXPECT_LT(FrameInBackdrop(MenuWidget(1)).right, FrameInBackdrop(MenuWidget(0)).left);
  Key(host::kVkRight);
  Run();
  EXPECT_EQ(popups()->GetOpenMenus().GetCount(), 1);
  EXPECT_EQ(popups()->GetKeyMenu(), popups()->GetOpenMenus()[0]);
}

TEST_F(PopupMenuTest, AMoveOverAMenuEndsKeyboardMode) {
  StartWith();
  ASSERT_EQ(Open(kMenu), kResultSuccess);
  Key(host::kVkDown);
  Run();
  CLM2PopupMenu* root = popups()->GetOpenMenus()[0];
  ASSERT_NE(root->GetKeyRow(), nullptr);
  // The move alone clears the marked row and switches the layer's heartbeat back on, which
  // hovering needs.
  MoveTo(RowCentre(0, 2));
  Run();
  EXPECT_EQ(root->GetKeyRow(), nullptr);
  EXPECT_NE(popups()->GetLayer()->GetEventMask() & eHeartbeatEvent, 0u);
}

TEST_F(PopupMenuTest, EscapeOrAPressOutsideCancels) {
  StartWith();
  ASSERT_EQ(Open(kMenu), kResultSuccess);
  Key(host::kVkEscape);
  Run();
  EXPECT_EQ(Results(), (std::vector<std::pair<int32_t, int64_t>>{{0, -1}}));
  EXPECT_TRUE(Idle());
  ASSERT_EQ(Open(kMenu), kResultSuccess);
  // The root opened at (300, 300) does not reach this point. The results add up in the log, so a
  // second cancel follows the first.
  Click(CPoint(900, 700));
  Run();
  EXPECT_EQ(Results(), (std::vector<std::pair<int32_t, int64_t>>{{0, -1}, {0, -1}}));
  EXPECT_TRUE(Idle());
  EXPECT_EQ(CoreMessages(MsgRefreshCursor).size(), 2u);
}

TEST_F(PopupMenuTest, ARowChosenByMouseAndASubMenuOpenedByHover) {
  StartWith();
  ASSERT_EQ(Open(kMenu), kResultSuccess);
  MoveTo(RowCentre(0, 5));
  Run();
  // Run delivers the move, but the sub-menu opens on a tick of the layer, so the clock has to
  // advance as well.
  Advance(30);
  ASSERT_EQ(popups()->GetOpenMenus().GetCount(), 2);
  // The open row alone carries the amber bar.
  const auto bars = [this] {
    std::vector<int32_t> shown;
    const CArrayT<CLM2Button*>& rows = popups()->GetOpenMenus()[0]->GetRows();
    for (int32_t i = 0; i < rows.GetCount(); ++i)
      if (rows[i]->GetWidget()->FindChildById(CLM2PopupMenu::kOpenBarId)->IsVisible()) shown.push_back(i);
    return shown;
  };
  EXPECT_EQ(bars(), std::vector<int32_t>{5});
  // Resting on another row of the root closes it again.
  MoveTo(RowCentre(0, 1));
  Run();
  Advance(30);
  EXPECT_EQ(popups()->GetOpenMenus().GetCount(), 1);
  EXPECT_TRUE(bars().empty());
  MoveTo(RowCentre(0, 5));
  Run();
  Advance(30);
  ASSERT_EQ(popups()->GetOpenMenus().GetCount(), 2);
  const CPoint sub_item = RowCentre(1, 1);
  // Goes sideways along row 5 first and then to the item. A straight line could rest on another
  // row of the root, which closes the sub-menu.
  MoveTo(CPoint(sub_item.x, RowCentre(0, 5).y));
  MoveTo(sub_item);
  Click(sub_item);
  Run();
  EXPECT_EQ(Results(), (std::vector<std::pair<int32_t, int64_t>>{{751, 7512}}));
  EXPECT_TRUE(Idle());
}

// Move, press and release between two ticks (as a quick tool or a fast hand clicks): the row under
// the release is chosen though no tick has seen the pointer there yet.
TEST_F(PopupMenuTest, AQuickClickOnASubMenuRowChoosesIt) {
  StartWith();
  ASSERT_EQ(Open(kMenu), kResultSuccess);
  MoveTo(RowCentre(0, 5));
  Run();
  Advance(30);
  ASSERT_EQ(popups()->GetOpenMenus().GetCount(), 2);
  QuickClick(RowCentre(1, 1));
  Run();
  EXPECT_EQ(Results(), (std::vector<std::pair<int32_t, int64_t>>{{751, 7512}}));
  EXPECT_TRUE(Idle());
}

TEST_F(PopupMenuTest, TwoRowsNamingOneListOpenTheFirstMenuOfThatName) {
  StartWith();
  ASSERT_EQ(Open(kTwice), kResultSuccess);
  // The root plus a sub-menu and its deeper one for both rows: 1 + 2 * 2 = 5. The second copy is
  // built although the lookup by name finds the first.
  EXPECT_EQ(popups()->GetMenus().GetCount(), 5);
  CLM2PopupMenu* root = popups()->GetOpenMenus()[0];
  for (int32_t row = 0; row < 2; ++row) {
    popups()->OpenSubmenu(root->GetRows()[row], gCString(u"Fixture submenu"));
    ASSERT_EQ(popups()->GetOpenMenus().GetCount(), 2);
    EXPECT_EQ(popups()->GetOpenMenus()[1], popups()->GetMenus()[1]);
    // Closed again so that the second row really opens the menu and does not find it already
    // there.
    popups()->CloseSubmenusAbove(root, root->GetRows()[row]);
  }
}

TEST_F(PopupMenuTest, APressOnAnotherTitleOpensItsMenu_OnTheOpenTitleOnlyCloses) {
  StartWith();
  auto* bar = dynamic_cast<TitleBar*>(backdrop()->GetPane(CStartPane::kMenuBar));
  ASSERT_NE(bar, nullptr);
  Click(Centre(kGlowButton));
  Run();
  ASSERT_EQ(popups()->calls.size(), 1u);
  EXPECT_EQ(popups()->GetTitleId(), 1);
  Click(Centre(kOpaqueButton));
  Run();
  ASSERT_EQ(popups()->calls.size(), 2u);
  EXPECT_EQ(popups()->GetTitleId(), 2);
  // Pressing the other title first cancels the open menu, which gives the -1, and then opens its
  // own. The same press does both.
  EXPECT_EQ(bar->results, std::vector<int64_t>{-1});
  EXPECT_FALSE(Idle());
  Click(Centre(kOpaqueButton));
  Run();
  // No third OpenMenu call: the press on the open title is used up by closing, so the menu does
  // not open again at once.
  EXPECT_EQ(popups()->calls.size(), 2u);
  EXPECT_EQ(bar->results, (std::vector<int64_t>{-1, -1}));
  EXPECT_TRUE(Idle());
}

TEST_F(PopupMenuTest, AMenuOpenedFromTheHandlerStaysWhenTheOwnerSaysSo) {
  StartWith();
  // The owner opens a menu while the manager is still delivering the result. kResultHandled keeps
  // that new menu; with kResultSuccess the manager closes everything after the call.
  for (const gResult answer : {kResultHandled, kResultSuccess}) {
    owner_->on_message = [this](uint32_t id, int64_t) {
      if (id == MsgMenuItem) popups()->OpenMenu(kNarrow, 0, 0, nullptr, nullptr, 500, 200, owner_);
    };
    owner_->answers["0xff00102f"] = answer;
    ASSERT_EQ(Open(kMenu), kResultSuccess);
    Click(RowCentre(0, 0));
    Run();
    // Removed before the Escape below, because its cancel result would otherwise open yet another
    // menu.
    owner_->on_message = nullptr;
    if (answer != kResultSuccess) {
      ASSERT_EQ(popups()->GetOpenMenus().GetCount(), 1);
      EXPECT_EQ(popups()->GetOpenMenus()[0]->GetListId(), kNarrow);
      EXPECT_TRUE(MenuWidget(0)->IsVisible());
      EXPECT_EQ(backdrop()->GetModalTop(), popups()->GetLayer());
    } else {
      EXPECT_EQ(popups()->GetOpenMenus().GetCount(), 0);
    }
    Key(host::kVkEscape);
    Run();
  }
}

TEST_F(PopupMenuTest, AFailedOpenShowsNothing) {
  StartWith();
  // Without an owner nobody could receive the result, so the open fails before it looks like a
  // list problem: the code is kResultCreateObject, not kResultResourceNotFound.
  EXPECT_EQ(popups()->OpenMenu(kMenu, 0, 0, nullptr, nullptr, 10, 10, nullptr), kResultCreateObject);
  const struct {
    int32_t list;
    gResult expected;
  } cases[] = {{799, kResultResourceNotFound},  // no such list
               {754, kResultResourceNotFound},  // names itself
               {755, kResultResourceNotFound},  // a cycle of two
               {757, kResultResourceNotFound}}; // a sub-menu no list has
  for (const auto& c : cases) {
    EXPECT_EQ(Open(c.list), c.expected) << c.list;
    EXPECT_TRUE(Idle()) << c.list;
    // Sub-menus are built together with the root, so a fault in one fails the whole open, and the
    // menus built up to then are dropped. The owner gets no cancel result either.
    EXPECT_EQ(popups()->GetMenus().GetCount(), 0) << c.list;
  }
  EXPECT_TRUE(Results().empty());
}

// Kept apart from PopupMenuTest because these tests start from other resource files, and one
// expects Start itself to fail.
class PopupMenuBrokenTest : public PaneHarness {};

TEST_F(PopupMenuBrokenTest, WithoutTheMenuLayerTheStartUpFails) {
  Install(CStartPane::kPopupManager);
  EXPECT_EQ(Start({.resource_file = "panes_no_layer.vrf"}), kResultCreateObject);
}

TEST_F(PopupMenuBrokenTest, ARowWithoutItsLabelOrAPaneWithoutItsTabFails) {
  Install(CStartPane::kPopupManager);
  ASSERT_EQ(Start({.resource_file = "panes_broken_rows.vrf"}), kResultSuccess);
  ProbePane* owner = AddProbe("owner", kPane);
  ASSERT_NE(owner, nullptr);
  // The same list opens well from the usual fixture, so the failure comes from the row's record.
  // The layer must not be left visible or modal.
  EXPECT_EQ(popups()->OpenMenu(kMenu, 0, 0, nullptr, nullptr, 10, 10, owner), kResultResourceNotFound);
  EXPECT_FALSE(popups()->GetLayer()->IsVisible());
  EXPECT_EQ(backdrop()->GetModalCount(), 0);
  gResult result = kResultSuccess;
  // kPaneTab exists in the usual fixture but not in this file, and the pane is not made without
  // it.
  EXPECT_EQ(AddProbe("tabbed", kPane, kPaneTab, CLM2Pane::kKindImage, {}, &result), nullptr);
  EXPECT_EQ(result, kResultResourceNotFound);
}

}  // namespace
}  // namespace lmtest
