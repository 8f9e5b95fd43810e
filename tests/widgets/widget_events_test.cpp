#include <gtest/gtest.h>

#include <string>

#include "platform/app_base.h"
#include "widgets/widget.h"
#include "widgets/widget_probes.h"

namespace {

using lmtest::AddPanel;
using lmtest::Panel;

gResult CountClick(void* user, CWidget*, intptr_t*, CPoint*) {
  ++*static_cast<int32_t*>(user);
  return kResultSuccess;
}

class WidgetEventsTest : public testing::Test {
 protected:
  WidgetEventsTest() {
    root = AddPanel(nullptr, {0, 0, 200, 200}, "r", &log);
    panel = AddPanel(root, {10, 10, 110, 110}, "p", &log);
    back = AddPanel(panel, {0, 0, 50, 50}, "b", &log);
    front = AddPanel(panel, {20, 20, 60, 60}, "f", &log);
  }
  ~WidgetEventsTest() override { delete root; }

  gResult Click(CPoint point) {
    taken = 0;
    return root->DispatchLButtonDown(&taken, &point);
  }

  std::string log;
  intptr_t taken = 0;
  Panel* root;
  Panel* panel;
  Panel* back;
  Panel* front;
};

TEST_F(WidgetEventsTest, EdgesCountAndTheFrontChildTakesTheClick) {
  // (60, 60) in the panel is the front child's right and bottom edge.
  ASSERT_EQ(Click({70, 70}), 0);
  EXPECT_EQ(log, "Lf ");
  ASSERT_EQ(front->points.size(), 1u);
  EXPECT_EQ(front->points[0], CPoint(40, 40));
  // It took the focus before its handler ran, and the click although its handler left the word.
  EXPECT_EQ(taken, reinterpret_cast<intptr_t>(front));
  EXPECT_EQ(panel->GetFocusChild(), front);
  EXPECT_EQ(front->GetFocusChild(), front);

  log.clear();
  ASSERT_EQ(Click({71, 70}), 0);  // just outside the front child: behind it only the panel
  EXPECT_EQ(log, "Lp ");
}

TEST_F(WidgetEventsTest, AFailedHitTestPassesTheClickOnWithTheFocusUnchanged) {
  front->hit = 0;
  ASSERT_EQ(Click({40, 40}), 0);  // over both children
  EXPECT_EQ(log, "Lb ");
  EXPECT_EQ(front->GetFocusChild(), nullptr);
  EXPECT_EQ(panel->GetFocusChild(), back);

  // Without the focus flag nothing takes the word: the walk goes on to the parents.
  log.clear();
  back->hit = 0;
  panel->SetCanGetFocus(0);
  root->SetCanGetFocus(0);
  ASSERT_EQ(Click({40, 40}), 0);
  EXPECT_EQ(log, "Lp Lr ");
  EXPECT_EQ(taken, 0);
}

TEST_F(WidgetEventsTest, AnErrorStopsSiblingsAndParents) {
  front->answer = kResultReadWrite;
  EXPECT_EQ(Click({40, 40}), kResultReadWrite);
  EXPECT_EQ(log, "Lf ");
  // A handler that takes the event stops the walk with 0.
  front->answer = kResultSuccess;
  front->SetCanGetFocus(0);
  front->takes = true;
  log.clear();
  EXPECT_EQ(Click({40, 40}), 0);
  EXPECT_EQ(log, "Lf ");
  EXPECT_EQ(taken, reinterpret_cast<intptr_t>(front));
}

TEST_F(WidgetEventsTest, AMaskWithoutTheBitBlocksEveryDescendant) {
  panel->DisableEvents(eLButtonEvent);
  ASSERT_EQ(Click({40, 40}), 0);
  EXPECT_EQ(log, "Lr ");
  // Hidden or inactive widgets take no part either.
  panel->EnableEvents(eLButtonEvent, 0);
  front->SetActive(0);
  back->SetVisible(0, 0);
  log.clear();
  ASSERT_EQ(Click({40, 40}), 0);
  EXPECT_EQ(log, "Lp ");
}

TEST_F(WidgetEventsTest, TreeSettersStopAtAWidgetThatDoesNotListen) {
  int32_t clicks = 0;
  panel->DisableEvents(eLButtonEvent);
  panel->SetLButtonDownCallbackTree(CountClick, &clicks, 0);
  EXPECT_EQ(panel->GetCallback(kCallbackLButtonDown), nullptr);
  EXPECT_EQ(front->GetCallback(kCallbackLButtonDown), nullptr);

  panel->EnableEvents(eLButtonEvent, 0);
  back->DisableEvents(eLButtonEvent);
  panel->SetLButtonDownCallbackTree(CountClick, &clicks, 1);
  EXPECT_EQ(panel->GetCallback(kCallbackLButtonDown), nullptr);  // skipped itself
  EXPECT_NE(front->GetCallback(kCallbackLButtonDown), nullptr);
  EXPECT_EQ(back->GetCallback(kCallbackLButtonDown), nullptr);
  EXPECT_EQ(front->GetCallback(14), nullptr);
  EXPECT_EQ(front->GetCallback(-1), nullptr);

  // The callback runs in place of the handler.
  ASSERT_EQ(Click({40, 40}), 0);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(log, "");
}

TEST_F(WidgetEventsTest, SettersEnableTheirEventOnTheWidgetOnly) {
  CWidget widget;
  EXPECT_EQ(widget.GetEventMask(), eMessageEvent);
  widget.SetWheelCallback(nullptr, nullptr);
  widget.SetRButtonUpCallback(nullptr, nullptr);
  widget.SetRenderCallback(nullptr, nullptr);
  EXPECT_EQ(widget.GetEventMask(), eMessageEvent | eMouseWheelEvent | eRButtonEvent);
  // EnableEvents with propagation reaches every ancestor.
  CWidget parent;
  Panel* child = AddPanel(&parent, {0, 0, 1, 1});
  Panel* grandchild = AddPanel(child, {0, 0, 1, 1});
  child->DisableEvents(eAllEvents);
  grandchild->EnableEvents(eTimerEvent, 1);
  EXPECT_EQ(child->GetEventMask(), eTimerEvent);
  EXPECT_EQ(parent.GetEventMask(), eMessageEvent | eTimerEvent);
}

TEST_F(WidgetEventsTest, WheelAndMovesCarryTheirValues) {
  CPoint point(40, 40);
  ASSERT_EQ(root->DispatchWheel(&taken, 0, -120, &point), 0);
  EXPECT_EQ(log, "Wf Wb Wp Wr ");  // nobody takes it
  EXPECT_EQ(front->wheel, -120);
  EXPECT_EQ(point, CPoint(40, 40));  // the caller's point is left alone
  log.clear();
  ASSERT_EQ(root->DispatchMouseMove(&taken, &point), 0);
  EXPECT_EQ(log, "Mf Mb Mp Mr ");
}

TEST_F(WidgetEventsTest, KeysGoDownTheFocusChainThenClimbThroughTheHandlers) {
  Panel* inner = AddPanel(front, {0, 0, 10, 10}, "i", &log);
  inner->TakeFocus(1);
  EXPECT_EQ(inner->IsFocused(), 1);
  EXPECT_EQ(panel->IsFocused(), 1);
  EXPECT_EQ(back->IsFocused(), 0);
  ASSERT_EQ(root->DispatchKeyDown(&taken, 65), 0);
  EXPECT_EQ(log, "Ki Kf Kp Kr ");

  // The branch that loses the focus keeps its own pointers but is off the chain.
  back->TakeFocus(1);
  EXPECT_EQ(inner->GetFocusChild(), inner);
  EXPECT_EQ(inner->IsFocused(), 0);
  EXPECT_EQ(front->IsFocused(), 0);
  log.clear();
  front->takes = true;  // off the chain now: never asked
  back->takes = true;
  ASSERT_EQ(root->DispatchKeyDown(&taken, 65), 0);
  EXPECT_EQ(log, "Kb ");
}

TEST_F(WidgetEventsTest, AHiddenWidgetEndsTheFocusClimb) {
  panel->SetVisible(0, 0);
  front->SetFocus(front, front, 1);  // a hidden parent takes nothing
  EXPECT_EQ(front->GetFocusChild(), front);
  EXPECT_EQ(panel->GetFocusChild(), nullptr);
  EXPECT_EQ(root->GetFocusChild(), nullptr);
}

TEST_F(WidgetEventsTest, TimersReachChildrenFirstAndMessagesTheWidgetFirst) {
  ASSERT_EQ(root->DispatchTimer(&taken, 3), 0);
  EXPECT_EQ(log, "Tf Tb Tp Tr ");
  log.clear();
  back->takes = true;
  ASSERT_EQ(root->DispatchTimer(&taken, 3), 0);
  EXPECT_EQ(log, "Tf Tb ");

  log.clear();
  const int64_t pointer_data = int64_t{1} << 40;
  ASSERT_EQ(root->DispatchMessageEvent(0xF0000005, nullptr, pointer_data), 0);
  EXPECT_EQ(log, "Nr Np Nf Nb ");
  EXPECT_EQ(back->last_data, pointer_data);  // 64 bits arrive whole
  log.clear();
  panel->SetVisible(0, 0);
  ASSERT_EQ(root->DispatchMessageEvent(1, nullptr, 0), 0);
  EXPECT_EQ(log, "Nr ");
}

TEST_F(WidgetEventsTest, TheHeartbeatGoesBackToFrontAndStopsWithoutAMainWindow) {
  // Without a main window the walk ends after the first child's subtree.
  ASSERT_EQ(root->DispatchHeartbeat(), 0);
  EXPECT_EQ(log, "Hb ");

  CAppBase app;
  // Only its presence is asked for; nothing is called on it.
  alignas(16) static char window_stand_in[1];
  app.SetMainWindow(reinterpret_cast<CWindowBase*>(window_stand_in));
  log.clear();
  ASSERT_EQ(root->DispatchHeartbeat(), 0);
  EXPECT_EQ(log, "Hb Hf Hp Hr ");
  log.clear();
  back->answer = kResultBadParameter;
  EXPECT_EQ(root->DispatchHeartbeat(), kResultBadParameter);
  EXPECT_EQ(log, "Hb ");
  app.SetMainWindow(nullptr);
}

TEST_F(WidgetEventsTest, HitWidgetAtTakesLocalPointsAndFindWidgetAtIgnoresMasks) {
  EXPECT_EQ(root->HitWidgetAt({70, 70}), front);
  EXPECT_EQ(root->HitWidgetAt({200, 200}), root);
  EXPECT_EQ(root->HitWidgetAt({201, 0}), nullptr);
  front->hit = 0;
  EXPECT_EQ(root->HitWidgetAt({70, 70}), panel);
  front->hit = 1;

  panel->DisableEvents(eAllEvents);
  CWidget* found = nullptr;
  root->FindWidgetAt(&found, {70, 70});
  EXPECT_EQ(found, front);
  panel->SetActive(0);
  found = nullptr;
  root->FindWidgetAt(&found, {70, 70});
  EXPECT_EQ(found, root);
  // The base widget is hit only with an opaque threshold.
  CWidget plain;
  EXPECT_EQ(plain.HitTest({0, 0}), 0);
  plain.SetOpaqueThreshold(1);
  EXPECT_EQ(plain.HitTest({0, 0}), 1);
}

}  // namespace
