#include "widgets/widget.h"

#include <gtest/gtest.h>

#include <string>

#include "widgets/backdrop.h"

namespace {

// A widget that writes its name into a shared log when it hears a message or a heartbeat.
class LoggingWidget : public CWidget {
 public:
  LoggingWidget(std::string* log, char name, int32_t width = 10, int32_t height = 10) : log_(log), name_(name) {
    SetSize(width, height, 0);
    SetVisible(1, 0);
    event_mask_ |= eHeartbeatEvent;
  }
  gResult HandleNotification(uint32_t, gCCmdTarget*, int64_t) override {
    *log_ += name_;
    return answer;
  }
  gResult DispatchHeartbeat() override {
    *log_ += static_cast<char>(name_ - 'a' + 'A');
    return CWidget::DispatchHeartbeat();
  }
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
    EXPECT_EQ(parent->AddChild(child, 0), 0);
    return child;
  }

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
  EXPECT_EQ(log, "rbac");

  // A hidden widget and its subtree hear nothing.
  log.clear();
  a->SetVisible(0, 0);
  root.DispatchMessageEvent(1, nullptr, 0);
  EXPECT_EQ(log, "rb");

  // The first non-zero answer ends the walk.
  log.clear();
  a->SetVisible(1, 0);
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
  for (const CPoint& p : {CPoint(5, 5), CPoint(10, 10), CPoint(0, 0)}) {
    found = nullptr;
    root.FindWidgetAt(&found, p);
    EXPECT_EQ(found, child) << p.x << "," << p.y;  // right and bottom edges count
  }
  root.hit = 1;
  found = nullptr;
  root.FindWidgetAt(&found, CPoint(11, 5));
  EXPECT_EQ(found, &root);
  found = nullptr;
  root.FindWidgetAt(&found, CPoint(101, 5));
  EXPECT_EQ(found, nullptr);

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
