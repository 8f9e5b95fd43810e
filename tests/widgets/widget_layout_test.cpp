/*
 * Checks how a widget's layout values become its frame, and what a later move makes the backdrop
 * repaint. Most tests fill in GetLayout() first and then call AddChild, which computes the frame
 * that is compared, so that order matters. MoveBy is shown to write back into the same layout
 * values before the frame is computed again. The repaint tests refresh their backdrop once
 * beforehand, so its dirty region then holds what the move added.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "widgets/backdrop.h"
#include "widgets/widget.h"
#include "widgets/widget_probes.h"

namespace {

using lmtest::AddPanel;
using lmtest::Panel;

// Counts its layouts and size changes.
class Counting : public Panel {
 public:
  gResult Layout(int32_t refresh) override {
    ++layouts;
    return Panel::Layout(refresh);
  }
  // Counts and answers success without calling the base handler, unlike Layout above, which still
  // does the real work.
  gResult OnResized() override {
    ++resizes;
    return kResultSuccess;
  }
  int32_t layouts = 0;
  int32_t resizes = 0;
};

// Halves go to the even neighbour: 201 * 0.5 = 100.5 gives 100, while (100 - 93) / 2 = 3.5 gives
// 4. With xpsd the left edge is measured from the right, 300 - 10 = 290; xgrd takes off the
// widget's own width as well, 300 - 10 - 50 = 240. Subtracting 20 from a parent of 15 gives width
// 0, not -5.
TEST(WidgetLayoutTest, RoundingAndAnchoring) {
  struct Case {
    const char* what;
    int32_t parent_width;
    std::function<void(CWidgetLayout&)> set;
    int32_t left, width;
  } const kCases[] = {
      {"relative width, 100.5 to even", 201, [](CWidgetLayout& l) { l.xsiz = 0.5f, l.relative_width = 1; }, 0, 100},
      {"centred 95 in 100, 2.5 to even", 100, [](CWidgetLayout& l) { l.xsiz = 95, l.xcnt = 1; }, 2, 95},
      {"centred 93 in 100, 3.5 to even", 100, [](CWidgetLayout& l) { l.xsiz = 93, l.xcnt = 1; }, 4, 93},
      {"centred ignores the far edge", 100, [](CWidgetLayout& l) { l.xsiz = 93, l.xcnt = 1, l.xpsd = 1, l.xgrd = 1; }, 4, 93},
      {"from the far edge", 300, [](CWidgetLayout& l) { l.xpos = 10, l.xsiz = 50, l.xpsd = 1; }, 290, 50},
      {"far edge, growing leftwards", 300, [](CWidgetLayout& l) { l.xpos = 10, l.xsiz = 50, l.xpsd = 1, l.xgrd = 1; }, 240, 50},
      {"parent minus", 300, [](CWidgetLayout& l) { l.xsiz = 20, l.parent_minus_width = 1; }, 0, 280},
      {"parent minus, narrow parent", 15, [](CWidgetLayout& l) { l.xsiz = 20, l.parent_minus_width = 1; }, 0, 0},
      {"parent minus before relative", 300, [](CWidgetLayout& l) { l.xsiz = 20, l.parent_minus_width = 1, l.relative_width = 1; }, 0, 280},
      {"relative position", 200, [](CWidgetLayout& l) { l.xpos = 0.25f, l.xpsr = 1, l.xsiz = 10; }, 50, 10},
      {"absolute, halves to even", 100, [](CWidgetLayout& l) { l.xpos = 2.5f, l.xsiz = 3.5f; }, 2, 4},
      // 13/6 as a float times 3 is 6.50000024, which a float holds as 6.5: to even, 6.
      {"float product first", 3, [](CWidgetLayout& l) { l.xpos = 13.0f / 6.0f, l.xpsr = 1, l.xsiz = 1; }, 6, 1},
      {"far-out sizes are held", 100, [](CWidgetLayout& l) { l.xsiz = 1e30f; }, 0, 1000000000},
  };
  for (const Case& c : kCases) {
    CWidget parent;
    parent.SetSize(c.parent_width, 50, 0);
    auto* child = new CWidget;
    c.set(*child->GetLayout());
    child->GetLayout()->ysiz = 5;
    // Lays the child out against the parent's width, so its values must be set by now. The child
    // is not deleted afterwards: these tests delete only widgets that have no parent.
    ASSERT_EQ(parent.AddChild(child, 0), 0);
    EXPECT_EQ(child->GetFrame().left, c.left) << c.what;
    EXPECT_EQ(child->GetWidth(), c.width) << c.what;
  }
}

// One correction is made, and the starting place decides which. From 80 a width of 50 would end at
// 130, so it moves to 100 - 50 = 50. A width of 150 cannot fit: from 0 its right edge is pulled
// in, giving -50, but from -20 its left edge is brought to 0.
TEST(WidgetLayoutTest, StayInParentMovesNeverResizes) {
  struct Case {
    int32_t x, width, left;
  } const kCases[] = {{80, 50, 50}, {-10, 50, 0}, {0, 150, -50}, {-20, 150, 0}, {30, 20, 30}};
  for (const Case& c : kCases) {
    CWidget parent;
    parent.SetSize(100, 100, 0);
    auto* child = new CWidget;
    child->SetStayInParent(1);
    child->GetLayout()->xpos = static_cast<float>(c.x);
    child->GetLayout()->xsiz = static_cast<float>(c.width);
    ASSERT_EQ(parent.AddChild(child, 0), 0);
    EXPECT_EQ(child->GetFrame().left, c.left) << c.x << " " << c.width;
    EXPECT_EQ(child->GetWidth(), c.width);
  }
}

// Centring needs a parent's width, so without one Layout succeeds and leaves the frame empty.
// Absolute values need no parent: 3.5 rounds to 4 and -1.5 to -2, and the far edges are 4 + 40 =
// 44 and -2 + 7 = 5.
TEST(WidgetLayoutTest, AParentlessWidgetWithRelativeValuesIsLeftAlone) {
  CWidget widget;
  widget.GetLayout()->xcnt = 1;
  widget.GetLayout()->xsiz = 40;
  EXPECT_EQ(widget.Layout(0), 0);
  EXPECT_EQ(widget.GetFrame(), CRect());
  widget.GetLayout()->xcnt = 0;
  widget.GetLayout()->xpos = 3.5f;
  widget.GetLayout()->ypos = -1.5f;
  widget.GetLayout()->ysiz = 7;
  EXPECT_EQ(widget.Layout(0), 0);
  EXPECT_EQ(widget.GetFrame(), CRect(4, -2, 44, 5));
}

TEST(WidgetLayoutTest, ChildrenAreLaidOutWhenTheParentIsResizedOnly) {
  CWidget root;
  root.SetSize(400, 400, 0);
  auto* parent = new Counting;
  parent->SetSize(100, 100, 0);
  ASSERT_EQ(root.AddChild(parent, 0), 0);
  auto* child = new Counting;
  child->GetLayout()->xsiz = 0.5f;
  child->GetLayout()->relative_width = 1;
  child->GetLayout()->ysiz = 10;
  ASSERT_EQ(parent->AddChild(child, 0), 0);
  EXPECT_EQ(child->GetWidth(), 50);
  // Taken after adding, so the checks below do not depend on how many layouts AddChild itself
  // runs.
  const int32_t layouts = child->layouts;

  ASSERT_EQ(parent->SetPosition(30, 40, 0), 0);
  EXPECT_EQ(child->layouts, layouts);
  // One size change in all so far, though the parent has been sized, added and moved.
  EXPECT_EQ(parent->resizes, 1);
  ASSERT_EQ(parent->SetSize(200, 100, 0), 0);
  EXPECT_EQ(child->layouts, layouts + 1);
  EXPECT_EQ(child->GetWidth(), 100);
  EXPECT_EQ(parent->resizes, 2);
  EXPECT_EQ(parent->GetFrame(), CRect(30, 40, 230, 140));
}

TEST(WidgetLayoutTest, PositionSettersKeepTheFarEdgeRule) {
  CWidget parent;
  parent.SetSize(300, 100, 0);
  auto* child = new CWidget;
  child->GetLayout()->xpsd = 1;
  child->GetLayout()->xpos = 10;
  child->GetLayout()->xsiz = 50;
  ASSERT_EQ(parent.AddChild(child, 0), 0);
  ASSERT_EQ(child->GetFrame().left, 290);
  ASSERT_EQ(child->SetX(20, 0), 0);
  EXPECT_EQ(child->GetFrame().left, 280);
  // MoveBy writes the frame's left edge plus the delta, which the far-edge rule then measures
  // from the right, as it always has.
  ASSERT_EQ(child->MoveBy(5, 0, 0), 0);
  // The frame's left edge 280 plus 5 is stored as xpos, and 300 - 285 puts the child at 15.
  EXPECT_EQ(child->GetLayout()->xpos, 285.0f);
  EXPECT_EQ(child->GetFrame().left, 15);
}

// A 50 by 50 panel whose effect widens its area to 60 by 60, so frame and area can be told apart
// in the results.
class LayoutRepaintTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(backdrop.SetSize(400, 300, 0), 0);
    backdrop.EnableRefresh();
    panel = AddPanel(&backdrop, {100, 100, 150, 150});
    // A margin of 5 pixels all round.
    ASSERT_EQ(panel->SetBehindEffect(new lmtest::ProbeEffect({-5, -5, 55, 55}, "s", nullptr), 0, 0), 0);
    // Empties the dirty region of what the set-up left in it; without this the areas measured
    // below would be too large.
    backdrop.Refresh();
  }
  // Adds up the rectangles one by one, which equals the covered area as long as they do not
  // overlap.
  int64_t DirtyArea() {
    int64_t area = 0;
    for (int32_t i = 0; i < backdrop.GetDirtyRegion().GetRectCount(); ++i) {
      const CRect r = backdrop.GetDirtyRegion().GetRect(i);
      area += int64_t{r.Width()} * r.Height();
    }
    return area;
  }
  CBackdrop backdrop;
  Panel* panel = nullptr;
};

TEST_F(LayoutRepaintTest, AMoveRepaintsTheOldAndTheNewArea) {
  ASSERT_EQ(panel->MoveBy(100, 0, 0), 0);
  // The margin travels with the frame: 100 + 100 - 5 = 195. The old area ends at 155, so the two
  // are disjoint and both count in full.
  EXPECT_EQ(panel->GetArea(), CRect(195, 95, 255, 155));
  EXPECT_EQ(backdrop.GetScrollBlitCount(), 0);
  EXPECT_EQ(DirtyArea(), 2 * 60 * 60);
}

TEST_F(LayoutRepaintTest, ADirectBlitMoveCopiesThePixelsAndRepaintsTheMarginsOnly) {
  panel->SetDirectBlit(1);
  ASSERT_EQ(panel->MoveBy(100, 0, 0), 0);
  ASSERT_EQ(backdrop.GetScrollBlitCount(), 1);
  EXPECT_EQ(backdrop.GetScrollBlit(0).rect, CRect(100, 100, 150, 150));
  EXPECT_EQ(backdrop.GetScrollBlit(0).offset, CPoint(100, 0));
  // The copied pixels are not repainted: the two areas less the new frame (the old frame is
  // uncovered by the move and shows what lies behind).
  EXPECT_EQ(DirtyArea(), 2 * 60 * 60 - 50 * 50);
  // The total could be right with the wrong rectangles, so each one is also held against the new
  // frame.
  for (int32_t i = 0; i < backdrop.GetDirtyRegion().GetRectCount(); ++i) {
    EXPECT_FALSE(RectsOverlap(backdrop.GetDirtyRegion().GetRect(i), {200, 100, 250, 150}));
  }
}

}  // namespace

namespace {

TEST(WidgetLayoutTest, ALayoutFailureIsAnsweredWithTheChildKept) {
  struct Failing : CWidget {
    gResult OnResized() override { return kResultOutOfMemory; }
  };
  CWidget parent;
  parent.SetSize(100, 100, 0);
  auto* child = new Failing;
  child->GetLayout()->xsiz = 10;
  // The error does not mean the child was turned away. It stays in the parent's list, so a caller
  // that deleted it on this answer would leave the parent with a dangling pointer.
  EXPECT_EQ(parent.AddChild(child, 0), kResultOutOfMemory);
  EXPECT_EQ(parent.GetChild(0), child);
  EXPECT_EQ(child->GetWidth(), 10);  // the frame was stored before the failing step
}

}  // namespace
