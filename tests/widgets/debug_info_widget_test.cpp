// The widget inspector and its search over a tree built here: the gesture that opens it, its
// hierarchy rows, field texts and warnings, its scroll bar and drags, and its closing.

#include "widgets/debug_info_widget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/alloc_hooks.h"
#include "foundation/resources/resource_file.h"
#include "platform/app_base.h"
#include "support/test_host.h"
#include "widgets/backdrop.h"
#include "widgets/colour_widget.h"
#include "widgets/table_widget.h"
#include "widgets/text_edit_widget.h"
#include "widgets/text_fixture.h"
#include "widgets/text_widget.h"
#include "widgets/widget_probes.h"

namespace {

using lmtest::Panel;

// Keys, mouse and button as the test scripts them: while the button is "held", each look at it
// takes the next mouse position and moves the clock on.
class InspectorApp : public CAppBase {
 public:
  int32_t IsControlDown() override { return control; }
  int32_t IsShiftDown() override { return shift; }
  int32_t IsAltDown() override { return alt; }
  CPoint GetMousePosition() override { return mouse; }
  int32_t IsPrimaryButtonHeld() override {
    // Records the colour first, then moves the clock, then decides. With n positions queued there
    // are n + 1 looks: the first n report the button as down, and the last one reports the
    // release. Alt takes its release value at that last look, so a test can hold it during the
    // press and let go before the end.
    if (flash_colours && backdrop && backdrop->GetChildCount() > 0) {
      uint32_t colour = 0;
      if (auto* flash = dynamic_cast<CCoWidget*>(backdrop->GetChild(0))) flash->GetColour(&colour);
      flash_colours->push_back(colour);
    }
    lmtest::TestClock().AdvanceMs(step_ms);
    if (held.empty()) {
      alt = alt_at_release;
      return 0;
    }
    mouse = held.front();
    held.erase(held.begin());
    return 1;
  }
  // With the default of 1, Alt still reads as down when the button comes up, which is what opens
  // the inspector.
  int32_t control = 0, shift = 0, alt = 0, alt_at_release = 1;
  uint32_t step_ms = 100;
  CPoint mouse;
  std::vector<CPoint> held;
  CBackdrop* backdrop = nullptr;
  // Nothing is recorded while this is null.
  std::vector<uint32_t>* flash_colours = nullptr;
};

// In the backdrop's coordinates "Pane Root" covers (20, 20) to (420, 320), "first pane" (40, 40)
// to (140, 100), "deep" (50, 50) to (100, 80), "leaf" (55, 55) to (70, 70) and "Second" (40, 170)
// to (140, 220). Three of the widgets share id 7, for the search tests.
class InspectorTest : public lmtest::TextFixture<InspectorApp> {
 protected:
  void SetUp() override {
    TextFixture<InspectorApp>::SetUp();
    ASSERT_EQ(backdrop.SetSize(800, 600, 0), 0);
    backdrop.SetName(gCString(u"Main"));
    backdrop.EnableRefresh();
    backdrop.SetRolloverEnabled(1);
    app_.Activate();
    app_.backdrop = &backdrop;
    // Added back to front: "Pane Root" holds "first pane" (front) and "Second".
    other = AddNamed(&backdrop, u"PANE two", -5, {500, 300, 700, 500});
    pane = new CWidget;
    pane->SetName(gCString(u"Pane Root"));
    pane->SetId(7);
    pane->SetPosition(20, 20, 0);
    pane->SetSize(400, 300, 0);
    pane->SetVisible(1, 0);
    pane->EnableEvents(eAllEvents, 0);
    backdrop.AddChild(pane, 0);
    second = AddNamed(pane, u"Second", 7, {20, 150, 120, 200});
    first = AddNamed(pane, u"first pane", 7, {20, 20, 120, 80});
    deep = AddNamed(first, u"deep", 31, {10, 10, 60, 40});
    leaf = AddNamed(deep, u"leaf", 255, {5, 5, 20, 20});
    backdrop.Refresh();
  }
  void TearDown() override {
    // The widgets go before the base fixture is torn down, so none of them outlives what that
    // fixture provides.
    backdrop.DeleteAllChildren(0);
    TextFixture<InspectorApp>::TearDown();
  }
  Panel* AddNamed(CWidget* parent, const char16_t* name, int32_t id, const CRect& frame) {
    Panel* panel = lmtest::AddPanel(parent, frame);
    panel->SetName(gCString(name));
    panel->SetId(id);
    return panel;
  }
  // The gesture over the widget: Control, Shift and Alt, a press held for `looks` looks.
  gResult Gesture(CWidget* target, int32_t looks = 3) {
    CRect frame(0, 0, target->GetWidth(), target->GetHeight());
    target->LocalToRootRect(frame);
    // One pixel in from the target's corner. On "deep" this misses "leaf", which begins at (5, 5),
    // so the press lands on the target and not on its child.
    app_.mouse = CPoint(frame.left + 1, frame.top + 1);
    // The gesture acts on the rollover widget, so this must follow the mouse move and come before
    // the press.
    backdrop.UpdateRollover();
    app_.control = app_.shift = app_.alt = 1;
    // The same position over and over: the button is held without dragging.
    app_.held.assign(static_cast<size_t>(looks), app_.mouse);
    intptr_t taken = 0;
    CPoint point = app_.mouse;
    const gResult result = backdrop.DispatchLButtonDown(&taken, &point);
    // Clears the keys, including an Alt left over from the release, so that later presses are
    // plain ones.
    app_.control = app_.shift = app_.alt = 0;
    return result;
  }
  // Looks the inspector up by id each time instead of keeping a pointer, and gives null once it
  // has closed.
  CDebugInfoWidget* Inspector() {
    return dynamic_cast<CDebugInfoWidget*>(backdrop.FindChildById(CDebugInfoWidget::kId));
  }
  // Returns null if nothing opened, so callers assert on the result before using it.
  CDebugInfoWidget* Open(CWidget* target) {
    EXPECT_EQ(Gesture(target), 0);
    return Inspector();
  }
  std::u16string Field(CDebugInfoWidget* inspector, int32_t tag) {
    auto* field = dynamic_cast<CTxWidget*>(inspector->FindChildById(tag));
    // A missing field gives a text of its own, so it is not mistaken for an empty one.
    if (!field) return u"(none)";
    gCString text;
    field->GetTextString(text);
    return std::u16string(text.GetText());
  }
  std::vector<std::u16string> Rows(CDebugInfoWidget* inspector) {
    std::vector<std::u16string> rows;
    CTableWidget* table = inspector->GetTable();
    // The texts are copied, so a list taken earlier can be compared after the table has been
    // rebuilt.
    for (int32_t r = 0; r < table->GetRowCount(); ++r) rows.emplace_back(table->GetCellText(r, 0));
    return rows;
  }
  // A click on a hierarchy row.
  void ClickRow(CDebugInfoWidget* inspector, int32_t row) {
    CTableWidget* table = inspector->GetTable();
    intptr_t taken = 0;
    // Two pixels below the row's top edge. The table's handler is called directly, so the
    // backdrop's routing and modal stack play no part.
    CPoint point(5, table->RowToY(row) + 2);
    ASSERT_EQ(table->OnLButtonDown(&taken, &point), 0);
  }
  gResult Find(CDebugInfoWidget* inspector, const char (&button)[5], const char16_t* text) {
    // The button's tag is a reference to five characters, so a tag that is not four letters long
    // fails to compile. The search text is put into the edit field first, because the handler
    // reads it from there.
    auto* field = dynamic_cast<CTxEdWidget*>(inspector->FindChildById(ResourceTag("txed")));
    EXPECT_NE(field, nullptr);
    field->SetTextString(gCString(text), 0, 0);
    intptr_t taken = 0;
    const gResult result =
        CDebugInfoWidget::OnFindButton(inspector, inspector->FindChildById(ResourceTag(button)), &taken, nullptr);
    // The handler must claim the press, whether or not it finds anything.
    EXPECT_NE(taken, 0);
    return result;
  }

  CBackdrop backdrop;
  CWidget* pane = nullptr;
  Panel *other = nullptr, *first = nullptr, *second = nullptr, *deep = nullptr, *leaf = nullptr;
};

TEST_F(InspectorTest, TheGestureFlashesTheWidgetAndOpensTheInspectorAtTheRelease) {
  std::vector<uint32_t> colours;
  app_.flash_colours = &colours;
  const int32_t children = backdrop.GetChildCount();
  ASSERT_EQ(Gesture(deep, 6), 0);
  app_.flash_colours = nullptr;
  // Looks 100 ms apart: the flash turns light at the first look 250 ms on, dark at the next.
  const std::vector<uint32_t> dark_light = {0xFF404030u, 0xFF404030u, 0xFF404030u, 0xFFA0A0B8u,
                                            0xFFA0A0B8u, 0xFFA0A0B8u, 0xFF404030u};
  EXPECT_EQ(colours, dark_light);
  CDebugInfoWidget* inspector = Inspector();
  ASSERT_NE(inspector, nullptr);
  EXPECT_EQ(backdrop.GetChildCount(), children + 1);  // the flash has gone
  EXPECT_EQ(backdrop.GetChild(0), inspector);
  EXPECT_EQ(backdrop.GetModalTop(), inspector);
  // The panel is 600 by 450 and centred: (800 - 600) / 2 = 100 and (600 - 450) / 2 = 75.
  EXPECT_EQ(inspector->GetFrame(), CRect(100, 75, 700, 525));
  EXPECT_EQ(inspector->GetShownWidget(), deep);
  // A second gesture while it is open is the inspector's press.
  backdrop.Refresh();
  EXPECT_EQ(backdrop.ShowDebugInfo(), 0);
  EXPECT_EQ(backdrop.GetChildCount(), children + 1);
}

TEST_F(InspectorTest, NothingOpensWithoutAltAtTheReleaseNorWithoutAltAtThePress) {
  // The flash runs as usual, but Alt is up by the time the button is, so no inspector is made and
  // nothing is pushed as modal.
  app_.alt_at_release = 0;
  ASSERT_EQ(Gesture(deep), 0);
  EXPECT_EQ(Inspector(), nullptr);
  EXPECT_EQ(backdrop.GetModalCount(), 0);
  // Control and Shift alone: the press reaches the widget as ever.
  app_.alt_at_release = 1;
  deep->takes = true;
  app_.mouse = CPoint(52, 52);  // on "deep", beside "leaf"
  backdrop.UpdateRollover();
  app_.control = app_.shift = 1;
  intptr_t taken = 0;
  CPoint point = app_.mouse;
  ASSERT_EQ(backdrop.DispatchLButtonDown(&taken, &point), 0);
  // The dispatch hands back the address of the widget that took the press.
  EXPECT_EQ(taken, reinterpret_cast<intptr_t>(deep));
  EXPECT_EQ(Inspector(), nullptr);
}

// At namespace scope because the allocation hook is a plain function pointer: a lambda converts to
// one only if it captures nothing.
size_t refused_size = 0;

// Each case refuses allocations of one exact size, which picks the stage that fails: the inspector
// object, its 600 by 450 picture at 4 bytes a pixel (1,080,000 bytes), or the table inside it.
// Other allocations go through. Any other request of the same size would be refused too, so the
// sizes need to stay distinctive.
TEST_F(InspectorTest, EveryFailureToOpenIsToldAndLeavesTheTreeAsItWas) {
  struct CCase {
    size_t size;
    const char16_t* message;
  };
  const CCase cases[] = {
      {sizeof(CDebugInfoWidget), u"Couldn't create pInfoBack widget"},
      {600u * 450u * 4u, u"Couldn't add pInfoBack widget"},  // the panel's picture
      {sizeof(CTableWidget), u"Couldn't setup information about widget"},
  };
  const int32_t children = backdrop.GetChildCount();
  for (const CCase& c : cases) {
    headless().Clear();
    refused_size = c.size;
    const gMallocFn saved = gMallocHook;
    gMallocHook = [](size_t size) { return size == refused_size ? nullptr : DefaultMalloc(size); };
    const gResult result = Gesture(deep);
    // The hook is restored before the checks, so an assertion that returns early does not leave it
    // in place.
    gMallocHook = saved;
    // The gesture reports success even when opening fails; the message box is the sign of the
    // failure.
    EXPECT_EQ(result, 0);
    ASSERT_EQ(headless().message_boxes().size(), 1u);
    EXPECT_EQ(headless().message_boxes()[0].text, c.message);
    EXPECT_EQ(headless().message_boxes()[0].caption, u"Message");
    EXPECT_EQ(Inspector(), nullptr);
    EXPECT_EQ(backdrop.GetModalCount(), 0);
    EXPECT_EQ(backdrop.GetChildCount(), children);
  }
}

TEST_F(InspectorTest, TheHierarchyShowsAncestorsTheWidgetAndItsSubtree) {
  CDebugInfoWidget* inspector = Open(deep);
  ASSERT_NE(inspector, nullptr);
  // Ancestors are listed from the backdrop down, indented by three spaces a level, and their other
  // children are left out. Rows below the chosen widget carry a colon. The id appears in decimal
  // and then in hexadecimal with a leading 0, so 31 reads 0x01F.
  const std::vector<std::u16string> expected = {
      u"\"Main\"  - ID =  0,  (0x00)",
      u"   \"Pane Root\"  - ID =  7,  (0x07)",
      u"      \"first pane\"  - ID =  7,  (0x07)",
      u"         \"deep\"  - ID =  31,  (0x01F)",
      u"          : \"leaf\"  - ID =  255,  (0x0FF)",
  };
  EXPECT_EQ(Rows(inspector), expected);
  // Rows count from 0, so "deep" with its three ancestors above it is row 3.
  EXPECT_EQ(inspector->GetTable()->NextSelectedRow(0), 3);
  EXPECT_EQ(inspector->GetTable()->CountSelectedRows(), 1);
  EXPECT_EQ(inspector->RowWidget(1), pane);
  EXPECT_EQ(inspector->RowWidget(4), leaf);

  // The backdrop's own rows leave the inspector out; a tree deeper than 100 is cut.
  std::vector<CWidget*> chain{new CWidget};
  backdrop.AddChild(chain[0], 0);
  // Builds a single line of 105 widgets, long enough to pass the depth limit in either direction.
  for (int32_t i = 1; i < 105; ++i) {
    chain.push_back(new CWidget);
    chain[i - 1]->AddChild(chain[i], 0);
  }
  CTableWidget* table = inspector->GetTable();
  ASSERT_EQ(inspector->ShowHierarchy(table, chain[0]), 0);
  const std::vector<std::u16string> rows = Rows(inspector);
  ASSERT_EQ(rows.size(), 103u);  // the backdrop, the widget, 100 levels, the cut
  EXPECT_EQ(rows.back(), u"*** Possible recursion error: Depth greater than 100 ***");
  // The row that reports the cut stands for no widget.
  EXPECT_EQ(inspector->RowWidget(102), nullptr);
  ASSERT_EQ(inspector->ShowHierarchy(table, chain[104]), 0);
  // Starting from the deepest widget, the climb to the root passes the limit, so the cut is
  // reported at the top of the list.
  EXPECT_EQ(Rows(inspector).front(), u"*** Possible recursion error: Depth greater than 100 ***");
  ASSERT_EQ(inspector->ShowHierarchy(table, &backdrop), 0);
  for (const std::u16string& row : Rows(inspector)) EXPECT_EQ(row.find(u"CBackdrop Info"), std::u16string::npos);
}

TEST_F(InspectorTest, TheFieldsDescribeTheWidget) {
  leaf->SetLButtonDownCallback([](void*, CWidget*, intptr_t*, CPoint*) -> gResult { return kResultSuccess; }, nullptr);
  leaf->SetOpacity(30, 0);
  CDebugInfoWidget* inspector = Open(deep);
  ASSERT_NE(inspector, nullptr);
  // Called directly, so the inspector can describe a widget other than the one it was opened on.
  ASSERT_EQ(inspector->ShowWidgetInfo(leaf), 0);
  struct CCase {
    int32_t field;
    const char16_t* text;
  };
  const CCase cases[] = {
      {ResourceTag("name"), u" leaf"},
      {ResourceTag("rsid"), u" 255,  (0x0FF)"},
      {ResourceTag("wgty"), u" pnel"},
      {ResourceTag("evky"), u" True oo"},
      {ResourceTag("evtm"), u" True o"},
      {ResourceTag("evbl"), u" True +o"},
      {ResourceTag("evms"), u" True o"},
      {ResourceTag("rend"), u"   o"},
      {ResourceTag("flvs"), u" True"},
      {ResourceTag("flip"), u" False"},
      {ResourceTag("flob"), u" False"},
      {ResourceTag("inop"), u" 30"},
      {ResourceTag("inot"), u" 0"},
      {ResourceTag("fldb"), u" False"},
      {ResourceTag("crpr"), u" ( 5, 5 ),  ( 20, 20)"},
      {ResourceTag("crbk"), u" ( 55, 55 ),  ( 70, 70)"},
  };
  for (const CCase& c : cases) EXPECT_EQ(Field(inspector, c.field), c.text) << c.field;
  // Partly outside its parent, and partly outside the backdrop.
  Panel* out = AddNamed(deep, u"out", 1, {40, 20, 70, 35});
  ASSERT_EQ(inspector->ShowWidgetInfo(out), 0);
  EXPECT_EQ(Field(inspector, ResourceTag("crpr")), u" ( 40, 20 ),  ( 70, 35)   ***");
  EXPECT_EQ(Field(inspector, ResourceTag("crbk")), u" ( 90, 70 ),  ( 120, 85)");
  // The right edge at 830 is beyond the backdrop's 800. The parent is the backdrop itself, so both
  // fields show the same frame and both are marked.
  Panel* edge = AddNamed(&backdrop, u"edge", 2, {780, 10, 830, 40});
  ASSERT_EQ(inspector->ShowWidgetInfo(edge), 0);
  EXPECT_EQ(Field(inspector, ResourceTag("crpr")), u" ( 780, 10 ),  ( 830, 40)   ***");
  EXPECT_EQ(Field(inspector, ResourceTag("crbk")), u" ( 780, 10 ),  ( 830, 40)   ***");
  EXPECT_EQ(Field(inspector, ResourceTag("wgty")), u" pnel");
}

TEST_F(InspectorTest, WarningsExplainWhyAWidgetMightNotShowOrHearEvents) {
  CDebugInfoWidget* inspector = Open(deep);
  ASSERT_NE(inspector, nullptr);
  auto notes = [&] { return Field(inspector, ResourceTag("note")); };
  // A plain widget with threshold 0 is never hit.
  auto* plain = new CWidget;
  plain->SetVisible(1, 0);
  backdrop.AddChild(plain, 0);
  ASSERT_EQ(inspector->ShowWidgetInfo(plain), 0);
  EXPECT_EQ(notes(), u"Warning: CWidget may need OpaqueThreshold > 0   ");
  // "Pane Root" does not pass presses on: the press its child wants stops there.
  pane->DisableEvents(eLButtonEvent);
  Panel* child = AddNamed(pane, u"child", 3, {200, 20, 260, 60});
  child->DisableEvents(eAllEvents);
  child->EnableEvents(eLButtonEvent | eMessageEvent, 0);
  child->SetOpaqueThreshold(1);
  ASSERT_EQ(inspector->ShowWidgetInfo(child), 0);
  EXPECT_EQ(notes(), u"Warning: \"Pane Root\"  - ID =  7,  (0x07) : eLButtonEvent False.      ");
  // Its own state comes first.
  child->SetVisible(0, 0);
  child->SetOpacity(10, 0);
  ASSERT_EQ(inspector->ShowWidgetInfo(child), 0);
  // A result of 0 means that the note begins with this text: the widget's own warnings, then those
  // about its ancestors.
  EXPECT_EQ(notes().find(u"Warning: Not visible.   Warning: Opacity < 40   Warning: \"Pane Root\""), 0u);
}

// A second click 500 ms after the first is too slow and one 300 ms later is quick enough, so the
// limit lies between. The slow click still counts as the first of the next pair.
TEST_F(InspectorTest, TwoQuickClicksOnARowReRootTheHierarchyAndSlowOnesOnlyShowIt) {
  CDebugInfoWidget* inspector = Open(deep);
  ASSERT_NE(inspector, nullptr);
  const std::vector<std::u16string> rows = Rows(inspector);
  ClickRow(inspector, 1);  // "Pane Root"
  EXPECT_EQ(inspector->GetShownWidget(), pane);
  EXPECT_EQ(Field(inspector, ResourceTag("name")), u" Pane Root");
  EXPECT_EQ(Rows(inspector), rows);
  clock().AdvanceMs(500);
  ClickRow(inspector, 1);
  EXPECT_EQ(Rows(inspector), rows);
  clock().AdvanceMs(300);
  ClickRow(inspector, 1);
  const std::vector<std::u16string> rerooted = Rows(inspector);
  ASSERT_GE(rerooted.size(), 3u);
  // The backdrop keeps row 0, so "Pane Root" stays at row 1. Its children now follow with a colon,
  // where before the rows led straight down to "deep".
  EXPECT_EQ(rerooted[1], u"   \"Pane Root\"  - ID =  7,  (0x07)");
  EXPECT_EQ(inspector->GetTable()->NextSelectedRow(0), 1);
  EXPECT_EQ(rerooted[2], u"    : \"first pane\"  - ID =  7,  (0x07)");
}

TEST_F(InspectorTest, TheScrollThumbFollowsTheTable) {
  CDebugInfoWidget* inspector = Open(leaf);
  ASSERT_NE(inspector, nullptr);
  CWidget* track = inspector->FindChildById(ResourceTag("scrl"));
  CWidget* thumb = track->FindChildById(ResourceTag("grip"));
  // Five rows fit: the thumb fills the track, which is faint.
  EXPECT_EQ(thumb->GetHeight(), track->GetHeight());
  EXPECT_EQ(track->GetOpacity(), 80);
  std::vector<CWidget*> many;
  // With these the list grows from 5 rows to 35. The hierarchy is built again below to take them
  // in.
  for (int32_t i = 0; i < 30; ++i) many.push_back(AddNamed(leaf, u"row", 100 + i, {0, 0, 2, 2}));
  CTableWidget* table = inspector->GetTable();
  ASSERT_EQ(inspector->ShowHierarchy(table, leaf), 0);
  EXPECT_EQ(track->GetOpacity(), 255);
  EXPECT_EQ(thumb->GetHeight(), table->GetThumbLength(track->GetHeight()));
  EXPECT_LT(thumb->GetHeight(), track->GetHeight());

  // Dragging the thumb down scrolls the table; the thumb follows the scroll.
  backdrop.Refresh();
  CRect at(0, 0, thumb->GetWidth(), thumb->GetHeight());
  thumb->LocalToRootRect(at);
  app_.mouse = CPoint(at.left + 2, at.top + 2);
  // The first position is 20 pixels below the press and the second 40. The whole drag happens
  // inside the one dispatch call, which returns when the queue is empty and the button reads as
  // up.
  app_.held = {CPoint(at.left + 2, at.top + 22), CPoint(at.left + 2, at.top + 42)};
  intptr_t taken = 0;
  CPoint point = app_.mouse;
  ASSERT_EQ(backdrop.DispatchLButtonDown(&taken, &point), 0);
  EXPECT_GT(table->GetScrollY(), 0);
  // The thumb's place is worked out back from the table's scroll offset, not from the mouse.
  // Rounding on the way explains the tolerance of 1 around 40 below.
  EXPECT_EQ(thumb->GetPosition().y, table->GetThumbPosition(track->GetHeight(), thumb->GetHeight()));
  EXPECT_NEAR(thumb->GetPosition().y, 40, 1);
  EXPECT_EQ(Inspector(), inspector);
}

TEST_F(InspectorTest, ThePanelMovesWithADragAndClosesWithEscapeOrAClickOutside) {
  CDebugInfoWidget* inspector = Open(deep);
  ASSERT_NE(inspector, nullptr);
  const CRect frame = inspector->GetFrame();
  app_.mouse = CPoint(frame.left + 5, frame.bottom - 5);
  // The press is at (left + 5, bottom - 5), so the last position is 30 to the right and 20 down.
  // The panel moves by the total offset from the press, not by the sum of the steps' offsets.
  app_.held = {CPoint(frame.left + 15, frame.bottom), CPoint(frame.left + 35, frame.bottom + 15)};
  intptr_t taken = 0;
  CPoint point = app_.mouse;
  ASSERT_EQ(backdrop.DispatchLButtonDown(&taken, &point), 0);
  EXPECT_NE(taken, 0);
  EXPECT_EQ(inspector->GetFrame(), frame.AddPoint(CPoint(30, 20)));

  taken = 0;
  // Key 27 is Escape. The inspector is deleted by it, so the old pointer must not be used after
  // this.
  ASSERT_EQ(backdrop.DispatchKeyDown(&taken, 27), 0);
  EXPECT_EQ(Inspector(), nullptr);
  EXPECT_EQ(backdrop.GetModalCount(), 0);

  ASSERT_NE(Open(deep), nullptr);
  taken = 0;
  // Well outside the panel, which begins at (100, 75).
  point = CPoint(5, 5);
  ASSERT_EQ(backdrop.DispatchLButtonDown(&taken, &point), 0);
  EXPECT_EQ(Inspector(), nullptr);
  EXPECT_EQ(backdrop.GetModalCount(), 0);
  // The tree works on as before.
  first->takes = true;
  // On "first pane" but above and to the left of "deep", which begins at (50, 50).
  point = CPoint(45, 45);
  taken = 0;
  ASSERT_EQ(backdrop.DispatchLButtonDown(&taken, &point), 0);
  EXPECT_EQ(taken, reinterpret_cast<intptr_t>(first));
}

TEST_F(InspectorTest, AShownWidgetDeletedMeanwhileRebuildsTheHierarchyFromTheBackdrop) {
  CDebugInfoWidget* inspector = Open(deep);
  ASSERT_NE(inspector, nullptr);
  // The table still lists the three deleted widgets. Clicking such a row must not follow its
  // stored pointer; the inspector notices that the widget has gone and starts over from the
  // backdrop.
  pane->DeleteChild(first, 0);  // "first pane" with "deep" and "leaf"
  ClickRow(inspector, 3);       // the row of "deep"
  EXPECT_EQ(inspector->GetShownWidget(), &backdrop);
  EXPECT_EQ(Rows(inspector).front(), u"\"Main\"  - ID =  0,  (0x00)");
  EXPECT_EQ(inspector->GetTable()->NextSelectedRow(0), 0);
  EXPECT_EQ(Field(inspector, ResourceTag("name")), u" Main");
}

// ---- The search.

TEST_F(InspectorTest, SearchingByIdStepsThroughTheMatchesAndWrapsRound) {
  CDebugInfoWidget* inspector = Open(leaf);
  ASSERT_NE(inspector, nullptr);
  // Depth first, front to back.
  const std::vector<CWidget*> order = {pane, first, second, pane};
  for (CWidget* expected : order) {
    ASSERT_EQ(Find(inspector, "byID", u"7"), 0);
    EXPECT_EQ(inspector->GetShownWidget(), expected);
    EXPECT_EQ(inspector->GetFoundWidget(), expected);
  }
  // A lone match is found again.
  for (int32_t press = 0; press < 2; ++press) {
    // Hexadecimal is accepted: 0x1F is 31, the id of "deep". The second press wraps round to the
    // same widget instead of reporting a miss.
    ASSERT_EQ(Find(inspector, "byID", u"0x1F"), 0);
    EXPECT_EQ(inspector->GetShownWidget(), deep);
  }
  ASSERT_EQ(Find(inspector, "byID", u"31"), 0);
  EXPECT_EQ(inspector->GetShownWidget(), deep);
  // The minus sign may stand before or after the digits; both are read as -5.
  for (const char16_t* text : {u"-5", u"5-"}) {
    ASSERT_EQ(Find(inspector, "byID", text), 0);
    EXPECT_EQ(inspector->GetShownWidget(), other);
  }
  EXPECT_TRUE(headless().message_boxes().empty());
}

TEST_F(InspectorTest, SearchingByNameIgnoresCase) {
  CDebugInfoWidget* inspector = Open(leaf);
  ASSERT_NE(inspector, nullptr);
  std::vector<CWidget*> found;
  for (int32_t press = 0; press < 4; ++press) {
    ASSERT_EQ(Find(inspector, "byNM", u"pane"), 0);
    found.push_back(inspector->GetShownWidget());
  }
  // The text may stand anywhere in the name, so "first pane" matches as well. "PANE two" lies
  // behind "Pane Root" and is reached after that whole subtree.
  EXPECT_EQ(found, (std::vector<CWidget*>{pane, first, other, pane}));
}

TEST_F(InspectorTest, AMissIsToldAndAssertChangesNothing) {
  CDebugInfoWidget* inspector = Open(leaf);
  ASSERT_NE(inspector, nullptr);
  const std::vector<std::u16string> rows = Rows(inspector);
  ASSERT_EQ(Find(inspector, "byID", u"999999"), 0);
  ASSERT_EQ(headless().message_boxes().size(), 1u);
  EXPECT_EQ(headless().message_boxes()[0].text, u"999999 : Cant find that widget in the hierarchy.");
  EXPECT_EQ(headless().message_boxes()[0].caption, u"Message");
  ASSERT_EQ(Find(inspector, "byNM", u"nowhere"), 0);
  // The text comes back in capitals in the message for a search by name.
  EXPECT_EQ(headless().message_boxes()[1].text, u"NOWHERE : Cant find that widget in the hierarchy.");
  EXPECT_EQ(inspector->GetShownWidget(), leaf);
  EXPECT_EQ(Rows(inspector), rows);
  // This button goes through the same handler but starts no search: no message is added, the shown
  // widget and the rows stay, and there is no found widget.
  ASSERT_EQ(Find(inspector, "Asst", u"7"), 0);
  EXPECT_EQ(inspector->GetShownWidget(), leaf);
  EXPECT_EQ(inspector->GetFoundWidget(), nullptr);
  EXPECT_EQ(Rows(inspector), rows);
  EXPECT_EQ(headless().message_boxes().size(), 2u);
}

}  // namespace
