// The shipped menu lists as the pop-up manager opens them, in every language: each list builds
// with all its sub-menus, shows its rows' values in order with a label on each, and the texts that
// name something (the separator, the colour-mode list's name) read the same in every table.
#include <string>
#include <vector>

#include "foundation/resources/resource_lists.h"
#include "foundation/resources/resource_lists_app.h"
#include "host/keys.h"
#include "pane_harness.h"
#include "panes/popup_menu.h"

namespace lmtest {
namespace {

// The literal is too big for int32_t and wraps to -1294967296. S(77) is then -1294967219, which
// turns back into 3000000077 when it is passed as the uint32_t id that String takes.
constexpr int32_t kBase = 3000000000;
constexpr int32_t S(int32_t n) { return kBase + n; }

// One expected list. A row that opens a sub-menu has its value in the list too: for 8042 the 9
// menus are 8042 itself, 8043, 9035, 9037 with its 9038 and 9039, 50510, 51790 and 50296.
struct ShippedList {
  int32_t id;
  int32_t menus;  // the root and every sub-menu it reaches
  std::vector<int32_t> values;  // the item rows' values, separators left out
};

// Both ends are included, so Range(S(81), S(86)) gives six values; a first above last gives none.
std::vector<int32_t> Range(int32_t first, int32_t last) {
  std::vector<int32_t> values;
  for (int32_t v = first; v <= last; ++v) values.push_back(v);
  return values;
}

// Takes a by value, so the caller's vector stays as it was, and b's values follow in their own
// order.
std::vector<int32_t> Join(std::vector<int32_t> a, const std::vector<int32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Built on the first call and shared by the three language runs. The order inside values counts,
// as it is compared with the rows from top to bottom.
const std::vector<ShippedList>& Lists() {
  static const std::vector<ShippedList> lists = {
      {8040, 2, {S(91), S(92), 9034, S(93), S(94), S(95), S(96), S(97), S(99)}},
      {8041, 2, {S(100), S(101), S(201), S(312), S(313), 8091}},
      {8091, 1, {S(105), S(106), S(107), S(108), S(109), S(308)}},
      {8042, 9, {S(112), 8043, S(150), S(151), S(152), 9035, 9037, 50510, 51790, 50296}},
      {8043, 1, {4900, 4901, 4902, 4903, 4904, 4905, 4906, 4908, 4909, 4910, 4911, 4912, 4913, 4914, 4915}},
      {8045, 2, {S(116), S(117), S(118), S(120), 54200}},
      {54200, 1, {S(402), S(403), S(404)}},
      {9035, 1, {S(200), S(392), S(195), S(196), S(194), S(201), S(199), S(197)}},
      {9037, 3, {S(204), S(211), S(212), S(214), 9038, 9039}},
      {9038, 1, Join(Range(S(204), S(229)), {S(363)})},
      {9039, 1, {S(365), S(366), S(367)}},
      {50296, 1, {S(341), S(342), S(343), S(346)}},
      {50510, 1, Join(Range(S(81), S(86)), {S(142)})},
      {51790, 1, {S(139), S(140), S(141), S(142), S(255), S(257)}},
      {6500, 1, Join(Range(S(81), S(86)), {S(142)})},
      {9054, 1, {S(381), S(382), S(197)}},
      {53252, 1, Range(S(384), S(388))},
      {100321, 2, Join(Range(S(144), S(149)), {100320})},
      {100320, 1, Range(S(139), S(142))},
      {51511, 1, Range(S(372), S(376))},
      {100747, 1, {S(242)}},
      {50295, 1, {S(338), S(341), S(342), S(343), S(346), S(425)}},
      {51200, 1, {S(331), S(332), S(333), S(422), S(423), S(344), S(337), S(330)}},
  };
  return lists;
}

// The copy outlives the local gCString, and passing the length keeps it from depending on a
// terminator.
std::u16string String(uint32_t id) {
  const gCString text = GetAppString(id, 0);
  return std::u16string(text.GetText(), static_cast<size_t>(text.GetLength()));
}

class MenuListsTest : public PaneHarness, public testing::WithParamInterface<int32_t> {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp makes the framework skip the test body, so the tests can use
    // popups() and owner_ without checking them again.
    PaneHarness::SetUp();
    Install(CStartPane::kPopupManager);
    ASSERT_EQ(Start({.language = GetParam()}), kResultSuccess);
    owner_ = AddProbe("owner", fixture::kColourPane, -1, CLM2Pane::kKindColour);
    ASSERT_NE(owner_, nullptr);
  }
  gResult Open(int32_t list) { return popups()->OpenMenu(list, 0, 0, nullptr, nullptr, 300, 100, owner_); }
  void Close() {
    // Escape cancels without choosing a row, and Run handles the key before the next list opens.
    Key(host::kVkEscape);
    Run();
  }
  ProbePane* owner_ = nullptr;
};

TEST_P(MenuListsTest, EveryListOpensWithItsSubMenusAndShowsItsRowsInOrder) {
  for (const ShippedList& list : Lists()) {
    SCOPED_TRACE(list.id);
    ASSERT_EQ(Open(list.id), kResultSuccess);
    // GetMenus holds what was built, not what is on screen, so the sub-menus count although the
    // root alone is open.
    EXPECT_EQ(popups()->GetMenus().GetCount(), list.menus);
    std::vector<int32_t> values;
    for (const MenuRowView& row : OpenMenuRows(0)) {
      values.push_back(row.value);
      EXPECT_FALSE(row.label.empty()) << row.value;
    }
    EXPECT_EQ(values, list.values);
    Capture("menu_list_" + std::to_string(list.id) + "_" + std::to_string(GetParam()));
    Close();
  }
}

TEST_P(MenuListsTest, EveryBarTitleOpensTheListOfItsId) {
  CTextList* titles = GetTextListById(8020, nullptr, nullptr);
  ASSERT_NE(titles, nullptr);
  std::vector<int32_t> values;
  for (int32_t i = 0; i < titles->GetRowCount(); ++i) {
    // A title's row value serves twice: as the id of its text and as the id of the list it opens.
    const int32_t title = titles->GetRowValue(i);
    values.push_back(title);
    EXPECT_FALSE(String(static_cast<uint32_t>(title)).empty());
    EXPECT_EQ(Open(title), kResultSuccess) << title;
    Close();
  }
  EXPECT_EQ(values, (std::vector<int32_t>{8040, 8041, 8042, 8045}));
}

TEST_P(MenuListsTest, NamingTextsReadTheSameInEveryLanguage) {
  EXPECT_EQ(String(S(77)), u"-");
  EXPECT_EQ(String(6500), u"ColourWheelModes");
  // A menu takes its name from the text of its list id, so this text has to stay untranslated for
  // the name to be the same in the three languages.
  ASSERT_EQ(Open(6500), kResultSuccess);
  EXPECT_EQ(popups()->GetOpenMenus()[0]->GetName(), GetAppString(6500, 0));
  Close();
}

INSTANTIATE_TEST_SUITE_P(Languages, MenuListsTest, testing::Values(0, 1, 2));

}  // namespace
}  // namespace lmtest
