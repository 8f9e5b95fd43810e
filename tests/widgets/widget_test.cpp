/*
 * Checks how a widget tree passes on messages and heartbeats, finds widgets, converts coordinates
 * and keeps its children. LoggingWidget adds a letter to a shared log per call, so the order of a
 * walk can be read as a string. The order of children underlies most tests: index 0 is in front,
 * and a new child goes there. The later tests use plain panels, and a CBackdrop where focus, dirty
 * regions or draw counts matter; that backdrop is registered as a global target and must be taken
 * out again before it is destroyed.
 */
#include "widgets/widget.h"

#include <gtest/gtest.h>

#include <string>

#include "widgets/backdrop.h"

namespace {

// A widget that writes its name into a shared log when it hears a message or a heartbeat.
class LoggingWidget : public CWidget {
 public:
  // Visible from the start, since hidden widgets are left out of the walks, and with the heartbeat
  // bit set in its mask. The log is not owned and must outlive the widget.
  LoggingWidget(std::string* log, char name, int32_t width = 10, int32_t height = 10) : log_(log), name_(name) {
    SetSize(width, height, 0);
    SetVisible(1, 0);
    event_mask_ |= eHeartbeatEvent;
  }
  // The answer is what steers the walk: 0 lets it go on, another value ends it.
  gResult HandleNotification(uint32_t, gCCmdTarget*, int64_t) override {
    *log_ += name_;
    return answer;
  }
  // Logs the capital of its name before the base class goes on to the children, so a parent stands
  // before them in the log. The sum works for names from 'a' to 'z'.
  gResult DispatchHeartbeat() override {
    *log_ += static_cast<char>(name_ - 'a' + 'A');
    return CWidget::DispatchHeartbeat();
  }
  // Ignores the point, so the tests decide by `hit` alone whether a widget may be found.
  int32_t HitTest(CPoint) override { return hit; }

  gResult answer = kResultSuccess;
  int32_t hit = 0;

 private:
  std::string* log_;
  char name_;
};

class WidgetTreeTest : public testing::Test {
 protected:
  LoggingWidget* Add(CWidget* parent, char name) {
    auto* child = new LoggingWidget(&log, name);
    // EXPECT and not ASSERT, because a fatal check cannot be used in a function that returns a
    // value.
    EXPECT_EQ(parent->AddChild(child, 0), 0);
    return child;
  }

  // Declared before the root, which holds its address, and so destroyed after it.
  std::string log;
  LoggingWidget root{&log, 'r', 100, 100};
};

TEST_F(WidgetTreeTest, ANewChildGoesInFront) {
  LoggingWidget* first = Add(&root, 'a');
  LoggingWidget* second = Add(&root, 'b');
  ASSERT_EQ(root.GetChildCount(), 2);
  EXPECT_EQ(root.GetChild(0), second);
  EXPECT_EQ(root.GetChild(1), first);
  EXPECT_EQ(first->GetParent(), &root);
  EXPECT_EQ(root.GetType(), CWidget::kTypeWidget);
  EXPECT_EQ(root.GetTypeTag(), CWidget::kTypeWidget);
}

TEST_F(WidgetTreeTest, AMessageReachesTheWidgetBeforeItsChildrenFrontFirst) {
  LoggingWidget* a = Add(&root, 'a');
  Add(a, 'c');
  Add(&root, 'b');
  EXPECT_EQ(root.DispatchMessageEvent(1, nullptr, 0), 0);
  // b was added last and is in front, so it hears the message before a; c follows its parent a at
  // once, as the walk finishes one subtree before the next.
  EXPECT_EQ(log, "rbac");

  // A hidden widget and its subtree hear nothing.
  log.clear();
  a->SetVisible(0, 0);
  root.DispatchMessageEvent(1, nullptr, 0);
  EXPECT_EQ(log, "rb");

  // The first non-zero answer ends the walk.
  log.clear();
  a->SetVisible(1, 0);
  // Child 0 is b. Its 4 comes back as the result of the whole walk, and a and c are not asked.
  static_cast<LoggingWidget*>(root.GetChild(0))->answer = 4;
  EXPECT_EQ(root.DispatchMessageEvent(1, nullptr, 0), 4);
  EXPECT_EQ(log, "rb");
}

TEST_F(WidgetTreeTest, TheHeartbeatStopsOnceThereIsNoMainWindow) {
  Add(&root, 'a');
  Add(&root, 'b');
  // The back child beats first; without an application there is no main window, so the walk
  // ends after it.
  EXPECT_EQ(root.DispatchHeartbeat(), 0);
  EXPECT_EQ(log, "RA");
}

TEST_F(WidgetTreeTest, TheDeepestWidgetUnderThePointIsFound) {
  LoggingWidget* child = Add(&root, 'a');
  CBackdrop backdrop;
  CWidget* found = nullptr;
  root.FindWidgetAt(&found, CPoint(5, 5));
  EXPECT_EQ(found, nullptr);  // plain widgets hold others and are never hit themselves

  child->hit = 1;
  // The child is 10 by 10 at the root's corner, so (10, 10) lies exactly on its far edges.
  for (const CPoint& p : {CPoint(5, 5), CPoint(10, 10), CPoint(0, 0)}) {
    found = nullptr;
    root.FindWidgetAt(&found, p);
    EXPECT_EQ(found, child) << p.x << "," << p.y;  // right and bottom edges count
  }
  root.hit = 1;
  found = nullptr;
  // x = 11 is past the child but inside the root, which is 100 wide, so the root is the answer; x
  // = 101 is past both.
  root.FindWidgetAt(&found, CPoint(11, 5));
  EXPECT_EQ(found, &root);
  found = nullptr;
  root.FindWidgetAt(&found, CPoint(101, 5));
  EXPECT_EQ(found, nullptr);

  // A hidden child is passed over although its `hit` is still 1.
  child->SetVisible(0, 0);
  found = nullptr;
  root.FindWidgetAt(&found, CPoint(5, 5));
  EXPECT_EQ(found, &root);
}

TEST_F(WidgetTreeTest, SetSizeDropsTheRelativeModes) {
  LoggingWidget* child = Add(&root, 'a');
  CWidgetLayout* layout = child->GetLayout();
  layout->relative_width = 1;
  layout->parent_minus_height = 1;
  layout->xcnt = 1;
  // The layout keeps -4 as given, while the height in use stops at 0. The modes tied to the size
  // are switched off; xcnt is not one of them and stays.
  ASSERT_EQ(child->SetSize(30, -4, 0), 0);
  EXPECT_EQ(layout->xsiz, 30.0f);
  EXPECT_EQ(layout->ysiz, -4.0f);
  EXPECT_EQ(layout->relative_width, 0);
  EXPECT_EQ(layout->parent_minus_height, 0);
  EXPECT_EQ(layout->xcnt, 1);
  EXPECT_EQ(child->GetWidth(), 30);
  EXPECT_EQ(child->GetHeight(), 0);
}

}  // namespace

#include "widgets/widget_probes.h"

namespace {

using lmtest::AddPanel;
using lmtest::Panel;

// Notes its own deletion.
struct WatchedStep : gCResourceObject {
  explicit WatchedStep(int32_t* deletions) : deletions_(deletions) {}
  ~WatchedStep() override { ++*deletions_; }
  int32_t* deletions_;
};

gCString Name(const char16_t* text) {
  gCString name;
  name.SetText(text);
  return name;
}

TEST(WidgetLookupTest, SearchesArePreOrderFrontFirstAndNewChildrenGoInFront) {
  CWidget root;
  root.SetId(1);
  Panel* back = AddPanel(&root, {0, 0, 10, 10});
  Panel* front = AddPanel(&root, {0, 0, 10, 10});
  Panel* inner = AddPanel(back, {0, 0, 5, 5});
  EXPECT_EQ(root.GetChild(0), front);
  EXPECT_EQ(root.GetChild(1), back);
  EXPECT_EQ(root.GetChild(2), nullptr);
  EXPECT_EQ(root.GetChild(-1), nullptr);
  EXPECT_EQ(root.IndexOfChild(inner), -1);
  // The count takes in the root itself and the grandchild, while IndexOfChild looks at direct
  // children only.
  EXPECT_EQ(root.CountWidgets(), 4);

  // The widget itself first, then front children before the ones behind.
  EXPECT_EQ(root.FindChildById(1), &root);
  inner->SetId(7);
  // Two widgets now share id 7. The search goes through the front child before it enters the back
  // one, so inner is found only after front gives up the id.
  front->SetId(7);
  EXPECT_EQ(root.FindChildById(7), front);
  front->SetId(0);
  EXPECT_EQ(root.FindChildById(7), inner);
  EXPECT_EQ(root.FindChildById(99), nullptr);

  inner->SetName(Name(u"Knob"));
  back->SetName(Name(u"Knob"));
  // Both back and its child inner bear the name; the parent is met first.
  EXPECT_EQ(root.FindChildByName(Name(u"Knob")), back);
  EXPECT_EQ(root.FindChildByName(Name(u"knob")), nullptr);  // case counts
  EXPECT_EQ(root.FindChildByName(gCString()), nullptr);     // no name never matches

  EXPECT_EQ(inner->GetRoot(), &root);
  EXPECT_EQ(inner->IsDescendantOf(&root), 1);
  EXPECT_EQ(root.IsDescendantOf(inner), 0);
  EXPECT_EQ(inner->HasAncestorId(1), 1);
  EXPECT_EQ(inner->FindAncestorByName(Name(u"Knob")), back);
  // An ancestor search starts at the parent, so a widget's own name does not count.
  EXPECT_EQ(back->FindAncestorByName(Name(u"Knob")), nullptr);

  root.MoveChildToFront(1, 0);
  EXPECT_EQ(root.GetChild(0), back);
  front->BringToFront(0);
  EXPECT_EQ(root.GetChild(0), front);
  // Sending front back leaves the other child at index 0.
  front->SendToBack(0);
  EXPECT_EQ(root.GetChild(1), front);
  root.MoveChildToBack(5, 0);  // outside: nothing
  EXPECT_EQ(root.GetChild(1), front);
}

TEST(WidgetLookupTest, LocalToRootLeavesOutTheRootsOwnPosition) {
  CBackdrop backdrop;
  backdrop.SetPosition(5, 5, 0);
  backdrop.SetSize(400, 300, 0);
  Panel* panel = AddPanel(&backdrop, {100, 50, 300, 250});
  Panel* child = AddPanel(panel, {10, 20, 40, 60});
  CPoint point;
  child->LocalToRoot(point);
  // The corners add up along the way, 100 + 10 and 50 + 20; the backdrop's own (5, 5) is not
  // added.
  EXPECT_EQ(point, CPoint(110, 70));
  child->RootToLocal(point);
  EXPECT_EQ(point, CPoint());
  CRect rect(0, 0, 3, 4);
  child->LocalToRootRect(rect);
  EXPECT_EQ(rect, CRect(110, 70, 113, 74));
  // Without a window the screen is the backdrop.
  EXPECT_EQ(child->LocalToScreen(CPoint(1, 1)), CPoint(111, 71));
  CRect on_screen(111, 71, 112, 72);
  child->ScreenToLocalRect(on_screen);
  EXPECT_EQ(on_screen, CRect(1, 1, 2, 2));
}

TEST(WidgetSlotsTest, UserDataAndTimeStepsRefuseIndicesOutsideTheSlots) {
  int32_t deletions = 0;
  {
    // The inner scope makes the widget and the refused step go before the last count is checked.
    CWidget widget;
    EXPECT_EQ(widget.SetUserData(7, 42), 1);
    EXPECT_EQ(widget.GetUserData(7), 42);
    EXPECT_EQ(widget.SetUserData(8, 1), 0);
    EXPECT_EQ(widget.SetUserData(-1, 1), 0);  // a large unsigned index
    EXPECT_EQ(widget.GetUserData(8), 0);
    EXPECT_EQ(widget.GetUserData(-1), 0);

    auto* first = new WatchedStep(&deletions);
    EXPECT_EQ(widget.SetTimeStep(2, first), 1);
    EXPECT_EQ(widget.SetTimeStep(2, first), 1);  // the same object stays
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(widget.SetTimeStep(2, new WatchedStep(&deletions)), 1);
    EXPECT_EQ(deletions, 1);  // the replaced one is deleted, not leaked
    // On the stack, so the widget must leave a refused step to its owner and not delete it.
    WatchedStep refused(&deletions);
    EXPECT_EQ(widget.SetTimeStep(8, &refused), 0);
    EXPECT_EQ(widget.GetTimeStep(8), nullptr);
    EXPECT_NE(widget.GetTimeStep(2), nullptr);
  }
  EXPECT_EQ(deletions, 3);  // the widget's own, then the refused one on the stack
}

class WidgetChildListTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(backdrop.SetSize(200, 200, 0), 0);
    backdrop.EnableRefresh();
    // Refreshing once in advance keeps the setup's own changes out of the dirty regions and draw
    // counts under test.
    backdrop.Refresh();
    gCCmdTarget::SetBackdropTarget(&backdrop);
  }
  // The backdrop is a member and is destroyed after TearDown, so the global pointer would
  // otherwise be left dangling.
  void TearDown() override { gCCmdTarget::SetBackdropTarget(nullptr); }
  CBackdrop backdrop;
};

TEST_F(WidgetChildListTest, DeletingTheFocusedWidgetClearsEveryPointerToIt) {
  Panel* panel = AddPanel(&backdrop, {10, 10, 100, 100});
  Panel* field = AddPanel(panel, {5, 5, 50, 20});
  field->TakeFocus(1);
  backdrop.SetFocusedWidget(field);
  ASSERT_EQ(panel->GetFocusChild(), field);
  ASSERT_EQ(field->IsFocused(), 1);
  // Empties the dirty region, so that the bounds checked below come from the deletion alone: 10 +
  // 5 = 15 for left and top, 10 + 50 = 60 and 10 + 20 = 30 for right and bottom.
  backdrop.Refresh();

  ASSERT_EQ(panel->DeleteChild(field, 0), 0);
  EXPECT_EQ(backdrop.GetFocusedWidget(), nullptr);
  EXPECT_EQ(panel->GetFocusChild(), nullptr);
  // Where it was is repainted.
  EXPECT_EQ(backdrop.GetDirtyRegion().GetBounds(), CRect(15, 15, 60, 30));
}

TEST_F(WidgetChildListTest, DetachingTheFocusChildClearsThePointerAndKeepsTheChild) {
  Panel* panel = AddPanel(&backdrop, {10, 10, 100, 100});
  Panel* field = AddPanel(panel, {5, 5, 50, 20});
  field->TakeFocus(1);
  ASSERT_EQ(panel->DetachChild(field, 0), 0);
  EXPECT_EQ(panel->GetFocusChild(), nullptr);
  EXPECT_EQ(field->GetParent(), panel);  // kept until it is added elsewhere
  EXPECT_EQ(panel->GetChildCount(), 0);
  // Detaching hands the child to the caller; the panel no longer lists it and will not delete it.
  delete field;
}

TEST_F(WidgetChildListTest, BadIndicesAndMissingChildrenChangeNothing) {
  Panel* panel = AddPanel(&backdrop, {10, 10, 100, 100});
  Panel* other = AddPanel(nullptr, {0, 0, 5, 5});
  backdrop.Refresh();
  const int32_t draws = backdrop.GetDrawCount();
  // An index out of range is an error, here one past the single child and one before the first. A
  // child, id or name that is not there counts as success.
  EXPECT_EQ(backdrop.DeleteChildAt(1, 0), kResultBadParameter);
  EXPECT_EQ(backdrop.DetachChildAt(-1, 0), kResultBadParameter);
  EXPECT_EQ(backdrop.DetachChild(other, 0), 0);
  EXPECT_EQ(backdrop.DeleteChildById(12345, 0), 0);
  EXPECT_EQ(backdrop.GetChildCount(), 1);
  EXPECT_EQ(backdrop.GetDrawCount(), draws);
  // Absent, with refresh: only the refresh runs.
  EXPECT_EQ(backdrop.DeleteChildById(12345, 1), 0);
  EXPECT_EQ(backdrop.DeleteChildByName(Name(u"nobody"), 1), 0);
  EXPECT_EQ(backdrop.GetDrawCount(), draws + 2);
  EXPECT_EQ(backdrop.GetChild(0), panel);
  delete other;
}

TEST_F(WidgetChildListTest, DeleteAllChildrenGoesFromTheBack) {
  std::string log;
  struct Noting : Panel {
    using Panel::Panel;
    // Writes through `out`, which must therefore be set before the widget is deleted.
    ~Noting() override { *out += name; }
    std::string* out = nullptr;
    char name = 0;
  };
  for (char c : std::string("abc")) {
    auto* w = new Noting;
    w->out = &log;
    w->name = c;
    backdrop.AddChild(w, 0);
  }
  // c is in front (index 0): deletion starts at the back.
  ASSERT_EQ(backdrop.DeleteAllChildren(1), 0);
  EXPECT_EQ(log, "abc");
  EXPECT_EQ(backdrop.GetChildCount(), 0);
}

}  // namespace
