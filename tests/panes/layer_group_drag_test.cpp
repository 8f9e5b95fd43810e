// The layer stack's group drag over the real core: a short press opens or closes the group, a
// drag moves the whole group with one MsgMoveLayer, a drop on the group itself moves nothing, and
// the auto-scroll speeds up the longer the ghost stays past an end. Also the pane's height and
// placement.

#include "layer_stack_fixture.h"

namespace lmtest {
namespace {

using Stack = CLM2LayerStack;

class LayerGroupDragTest : public LayerPanesTest {
 protected:
  // The centre of group 4's bar, and a point at the vertical centre of another row's half.
  CPoint BarCentre(int32_t head) const { return CentreOf(RowChild(head, Stack::kGroupBarId)); }
  CPoint InRow(int32_t index, bool lower) const {
    const CRect frame = FrameInBackdrop(Row(index));
    const int32_t quarter = frame.Height() / 4;
    return {BarCentre(4).x, lower ? frame.bottom - quarter : frame.top + quarter};
  }
  // No ghost or marker is left in the pane.
  void ExpectNoDragWidgets() const {
    EXPECT_EQ(stack_->GetWidget()->FindChildById(Stack::kGhostId), nullptr);
    EXPECT_EQ(stack_->GetWidget()->FindChildById(Stack::kDropMarkerId), nullptr);
  }
};

TEST_F(LayerGroupDragTest, TheAutoScrollStartsAtFourAndGainsTwoEveryFifthStepUpToForty) {
  const int32_t expected[] = {4, 4, 4, 4, 4, 6, 6, 6, 6, 6, 8};
  for (int32_t i = 0; i < 11; ++i) EXPECT_EQ(Stack::ScrollSpeedAfter(i), expected[i]) << i;
  EXPECT_EQ(Stack::ScrollSpeedAfter(90), 40);
  EXPECT_EQ(Stack::ScrollSpeedAfter(1000), 40);
}

TEST_F(LayerGroupDragTest, AMoveWithinTheSlopIsAClick) {
  StartWithCanvas();
  BuildGroups();
  const size_t mark = Mark();
  const CPoint from = BarCentre(4);
  Drag(from, {from.x, from.y + Stack::kDragSlop - 1}, 3);
  Run();
  Advance(30);
  EXPECT_TRUE(Sets(MsgMoveLayer, mark).empty());
  EXPECT_EQ(Sets(MsgGroupOpen, mark), std::vector<std::string>{"4 2"});
  ExpectNoDragWidgets();
}

TEST_F(LayerGroupDragTest, DroppingAGroupLowerMovesItsHeadBelowTheTarget) {
  StartWithCanvas();
  BuildGroups();
  const size_t mark = Mark();
  // Onto the lower half of layer 0: the group (4, 3, 2) goes to the bottom, its head at 2.
  Drag(BarCentre(4), InRow(0, true), 8);
  Run();
  Advance(30);
  EXPECT_EQ(Sets(MsgMoveLayer, mark), std::vector<std::string>{"4 2"});
  EXPECT_TRUE(Sets(MsgGroupOpen, mark).empty());
  ExpectNoDragWidgets();
  ASSERT_EQ(Count(), 8);
  EXPECT_EQ(Info(2).kind, kLayerKindOpenGroup);
  EXPECT_EQ(Info(0).kind, kLayerKindGroupEnd);
  EXPECT_EQ(Info(4).kind, kLayerKindPaint);
  // The rows follow the new stack.
  EXPECT_FALSE(stack_->RebuildPending());
  EXPECT_EQ(Row(2)->GetId(), Stack::kGroupRowId);
  EXPECT_EQ(Row(0)->GetId(), Stack::kGroupEndRowId);
}

TEST_F(LayerGroupDragTest, DroppingAGroupHigherMovesItsHeadUnderTheTarget) {
  StartWithCanvas();
  BuildGroups();
  const size_t mark = Mark();
  // Onto the upper half of the closed group's bar (7): the group lands on top, its head at 7.
  Drag(BarCentre(4), InRow(7, false), 8);
  Run();
  Advance(30);
  EXPECT_EQ(Sets(MsgMoveLayer, mark), std::vector<std::string>{"4 7"});
  ExpectNoDragWidgets();
  ASSERT_EQ(Count(), 8);
  EXPECT_EQ(Info(7).kind, kLayerKindOpenGroup);
  EXPECT_EQ(Info(5).kind, kLayerKindGroupEnd);
  EXPECT_EQ(Info(4).kind, kLayerKindClosedGroup);
  EXPECT_FALSE(stack_->RebuildPending());
  EXPECT_EQ(Row(7)->GetId(), Stack::kGroupRowId);
  EXPECT_EQ(Row(5)->GetId(), Stack::kGroupEndRowId);
}

TEST_F(LayerGroupDragTest, DroppingAGroupOnItselfMovesNothing) {
  StartWithCanvas();
  BuildGroups();
  for (const CPoint to : {InRow(3, true), InRow(4, false)}) {
    const size_t mark = Mark();
    Drag(BarCentre(4), to, 6);
    Run();
    Advance(30);
    EXPECT_TRUE(Sets(MsgMoveLayer, mark).empty()) << to.y;
    EXPECT_TRUE(Sets(MsgGroupOpen, mark).empty()) << to.y;
    ExpectNoDragWidgets();
    EXPECT_EQ(VisibleRows(), (std::vector<int32_t>{7, 5, 4, 3, 2, 1, 0}));
  }
}

TEST_F(LayerGroupDragTest, ThePaneIsAtLeastItsMinimumHighAndGrowsWithItsRows) {
  StartWithCanvas();
  const int32_t one = stack_->GetWidget()->GetHeight();
  EXPECT_GE(one, Stack::kMinHeight);
  const int32_t bottom = stack_->GetBottom();
  AddLayer();
  Advance(30);
  const int32_t two = stack_->GetWidget()->GetHeight();
  EXPECT_EQ(two - one, Row(1)->GetHeight());
  // It grows upwards: the bottom stays.
  EXPECT_EQ(stack_->GetBottom(), bottom);
  // Every row fits: no scroll thumb.
  CWidget* thumb = stack_->GetWidget()->FindChildById(Stack::kThumbId);
  ASSERT_NE(thumb, nullptr);
  EXPECT_FALSE(thumb->IsVisible());
}

TEST_F(LayerGroupDragTest, SetBottomKeepsThePaneInsideTheBackdrop) {
  StartWithCanvas();
  CWidget* pane = stack_->GetWidget();
  const int32_t height = pane->GetHeight();
  const int32_t backdrop_height = pane->GetParent()->GetHeight();
  ASSERT_EQ(stack_->SetBottom(500), kResultSuccess);
  EXPECT_EQ(stack_->GetBottom(), 500);
  ASSERT_EQ(stack_->SetBottom(backdrop_height + 300), kResultSuccess);
  EXPECT_EQ(stack_->GetBottom(), backdrop_height);
  ASSERT_EQ(stack_->SetBottom(10), kResultSuccess);
  EXPECT_EQ(pane->GetFrame().top, 0);
  EXPECT_EQ(pane->GetHeight(), height);
}

TEST_F(LayerGroupDragTest, ManyLayersScrollAndShowTheCurrentOne) {
  StartWithCanvas(1000, 500, PaneHarnessOptions{1024, 600});
  for (int32_t i = 0; i < 11; ++i) AddLayer();
  Advance(30);
  CWidget* pane = stack_->GetWidget();
  EXPECT_LE(pane->GetHeight(), pane->GetParent()->GetHeight());
  CWidget* thumb = pane->FindChildById(Stack::kThumbId);
  ASSERT_NE(thumb, nullptr);
  EXPECT_TRUE(thumb->IsVisible());
  EXPECT_GE(thumb->GetHeight(), 20);
  // The current layer (the newest, on top) is in view; making the bottom one current scrolls to it.
  CWidget* viewport = pane->FindChildById(Stack::kViewportId);
  auto in_view = [&](int32_t index) {
    const CRect row = FrameInBackdrop(Row(index));
    const CRect view = FrameInBackdrop(viewport);
    return row.top >= view.top && row.bottom <= view.bottom;
  };
  int32_t current = -1;
  Ask(MsgCurrentLayer, PointerToMessageData(&current));
  EXPECT_TRUE(in_view(current)) << current;
  EXPECT_FALSE(in_view(0));
  MakeCurrent(0);
  Advance(30);
  ASSERT_EQ(stack_->ScrollToLayer(0, 1), kResultSuccess);
  EXPECT_TRUE(in_view(0));
}

}  // namespace
}  // namespace lmtest
