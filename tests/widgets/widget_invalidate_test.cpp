#include <gtest/gtest.h>

#include <vector>

#include "widgets/backdrop.h"
#include "widgets/widget.h"
#include "widgets/widget_probes.h"

namespace {

using lmtest::AddPanel;
using lmtest::Panel;

std::vector<CRect> Rects(const CRegion& region) {
  std::vector<CRect> rects;
  for (int32_t i = 0; i < region.GetRectCount(); ++i) rects.push_back(region.GetRect(i));
  return rects;
}

int64_t Area(const CRegion& region) {
  int64_t area = 0;
  for (const CRect& r : Rects(region)) area += int64_t{r.Width()} * r.Height();
  return area;
}

class InvalidateTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(backdrop.SetSize(400, 300, 0), 0);
    backdrop.EnableRefresh();
    Settle();
  }
  // Draws what is pending, so that the next steps start clean.
  void Settle() {
    backdrop.Refresh();
    ASSERT_TRUE(backdrop.GetDirtyRegion().IsEmpty());
  }
  CRegion& Dirty() { return backdrop.GetDirtyRegion(); }
  std::vector<CBackdrop::CScrollBlit> Blits() {
    std::vector<CBackdrop::CScrollBlit> blits;
    for (int32_t i = 0; i < backdrop.GetScrollBlitCount(); ++i) blits.push_back(backdrop.GetScrollBlit(i));
    return blits;
  }
  CBackdrop backdrop;
};

TEST_F(InvalidateTest, RectanglesAreClippedOnTheWayUp) {
  Panel* panel = AddPanel(&backdrop, {100, 100, 200, 200});
  Panel* child = AddPanel(panel, {80, 80, 150, 150});  // reaches past the panel
  Settle();
  child->Invalidate({0, 0, 70, 70}, 0);
  EXPECT_EQ(Rects(Dirty()), (std::vector<CRect>{{180, 180, 200, 200}}));

  // Hidden widgets and rectangles outside only refresh.
  Settle();
  const int32_t draws = backdrop.GetDrawCount();
  panel->SetVisible(0, 0);
  Settle();
  child->Invalidate({0, 0, 10, 10}, 1);
  EXPECT_TRUE(Dirty().IsEmpty());
  EXPECT_EQ(backdrop.GetDrawCount(), draws + 2);
  panel->SetVisible(1, 0);
  Settle();
  panel->Invalidate({200, 200, 300, 300}, 0);
  EXPECT_TRUE(Dirty().IsEmpty());

  // A parentless widget that is not a backdrop does nothing, refresh or not.
  Panel* loose = AddPanel(nullptr, {0, 0, 10, 10});
  loose->Invalidate({0, 0, 10, 10}, 1);
  loose->InvalidateInFrame({0, 0, 10, 10}, 1);
  EXPECT_EQ(backdrop.GetDrawCount(), draws + 3);
  delete loose;
}

TEST_F(InvalidateTest, APlainContainerPushesTheRequestDownToItsChildren) {
  auto* container = new CWidget;
  container->SetPosition(50, 50, 0);
  container->SetSize(200, 200, 0);
  container->SetVisible(1, 0);
  ASSERT_EQ(backdrop.AddChild(container, 0), 0);
  AddPanel(container, {0, 0, 40, 40});
  AddPanel(container, {100, 100, 150, 150});
  auto* inner = new CWidget;  // a container inside, with its own child
  inner->SetPosition(120, 0, 0);
  inner->SetSize(80, 80, 0);
  inner->SetVisible(1, 0);
  ASSERT_EQ(container->AddChild(inner, 0), 0);
  AddPanel(inner, {10, 30, 20, 40});
  Settle();

  container->RedrawRect({20, 20, 140, 140}, 0);
  CRegion expected;
  expected.AddRect({70, 70, 90, 90});
  expected.AddRect({150, 150, 190, 190});
  expected.AddRect({180, 80, 190, 90});
  EXPECT_EQ(Area(Dirty()), Area(expected));
  expected.SubtractRegion(Dirty());
  EXPECT_TRUE(expected.IsEmpty());

  // Marked opaque, the container is repainted as a whole instead.
  Settle();
  container->SetOpaqueBlit(1);
  container->Redraw(0);
  EXPECT_EQ(Rects(Dirty()), (std::vector<CRect>{{50, 50, 250, 250}}));
}

TEST_F(InvalidateTest, ScrollingMovesWhatStaysVisibleAndRepaintsTheStrip) {
  Panel* pane = AddPanel(&backdrop, {20, 30, 380, 290});
  Panel* list = AddPanel(pane, {0, 0, 300, 200});
  Settle();
  ASSERT_EQ(list->ScrollRect({0, 0, 100, 100}, {0, 10}), 0);
  ASSERT_EQ(backdrop.GetScrollBlitCount(), 1);
  EXPECT_EQ(backdrop.GetScrollBlit(0).rect, CRect(20, 30, 120, 130));  // in the backdrop's coordinates
  EXPECT_EQ(backdrop.GetScrollBlit(0).offset, CPoint(0, 10));
  EXPECT_EQ(Rects(Dirty()), (std::vector<CRect>{{20, 30, 120, 40}}));
  // Refresh performs them and empties the queue.
  backdrop.Refresh();
  EXPECT_EQ(backdrop.GetScrollBlitCount(), 0);
}

TEST_F(InvalidateTest, ADestinationCoveredByAWidgetInFrontIsRepaintedNotCopied) {
  Panel* pane = AddPanel(&backdrop, {0, 0, 400, 300});
  Panel* list = AddPanel(pane, {0, 0, 300, 200});
  AddPanel(pane, {0, 50, 100, 80});  // in front of the list
  Settle();
  ASSERT_EQ(list->ScrollRegion(CRegion(CRect(0, 0, 100, 100)), {0, 10}), 0);
  // Copied: sources that are uncovered both where they are and where they go.
  CRegion copied;
  for (const auto& blit : Blits()) {
    EXPECT_EQ(blit.offset, CPoint(0, 10));
    copied.AddRect(blit.rect);
  }
  CRegion expected_copy;
  expected_copy.AddRect({0, 0, 100, 40});
  expected_copy.AddRect({0, 80, 100, 100});
  EXPECT_EQ(Area(copied), Area(expected_copy));
  expected_copy.SubtractRegion(copied);
  EXPECT_TRUE(expected_copy.IsEmpty());
  // Repainted: the rest of the old and the new place.
  CRegion expected_dirty(CRect(0, 0, 100, 110));
  copied.Offset({0, 10});
  expected_dirty.SubtractRegion(copied);
  EXPECT_EQ(Area(Dirty()), Area(expected_dirty));
  expected_dirty.SubtractRegion(Dirty());
  EXPECT_TRUE(expected_dirty.IsEmpty());
}

TEST_F(InvalidateTest, OverlappingMovesAreQueuedSoThatApplyingThemInOrderGivesTheMovedPicture) {
  Panel* pane = AddPanel(&backdrop, {0, 0, 60, 60});
  Panel* list = AddPanel(pane, {0, 0, 60, 60});
  Settle();
  // Four touching blocks moved by one offset: each one's destination covers another's source.
  CRegion region;
  for (const CRect& r : {CRect(0, 0, 10, 10), CRect(10, 0, 20, 10), CRect(0, 10, 10, 20), CRect(10, 10, 20, 20),
                         CRect(20, 0, 30, 20)}) {
    region.AddRect(r);
  }
  const CPoint offset(7, 4);
  ASSERT_EQ(list->ScrollRegion(region, offset), 0);

  constexpr int32_t kSize = 60;
  std::vector<int32_t> picture(kSize * kSize);
  for (int32_t i = 0; i < kSize * kSize; ++i) picture[i] = i;
  const std::vector<int32_t> before = picture;
  for (const auto& blit : Blits()) {
    // One move copies its whole rectangle at once, as a window blit does.
    const CRect& r = blit.rect;
    std::vector<int32_t> block;
    for (int32_t y = r.top; y < r.bottom; ++y) {
      for (int32_t x = r.left; x < r.right; ++x) block.push_back(picture[y * kSize + x]);
    }
    size_t k = 0;
    for (int32_t y = r.top; y < r.bottom; ++y) {
      for (int32_t x = r.left; x < r.right; ++x) picture[(y + blit.offset.y) * kSize + x + blit.offset.x] = block[k++];
    }
  }
  // In another order a block would land on a source still to be moved.
  for (int32_t y = 0; y < 20; ++y) {
    for (int32_t x = 0; x < 30; ++x) {
      ASSERT_EQ(picture[(y + 4) * kSize + x + 7], before[y * kSize + x]) << x << "," << y;
    }
  }
  EXPECT_GE(backdrop.GetScrollBlitCount(), 5);
}

TEST_F(InvalidateTest, ShowingAndHidingRepaintTheArea) {
  Panel* panel = AddPanel(&backdrop, {10, 10, 50, 50});
  ASSERT_EQ(panel->SetBehindEffect(new lmtest::ProbeEffect({-5, -5, 45, 45}, "s", nullptr), 0, 0), 0);
  Settle();
  panel->SetVisible(0, 0);
  EXPECT_EQ(Rects(Dirty()), (std::vector<CRect>{{5, 5, 55, 55}}));
  Settle();
  panel->SetVisible(1, 0);
  EXPECT_EQ(Rects(Dirty()), (std::vector<CRect>{{5, 5, 55, 55}}));
  Settle();
  panel->SetOpacity(128, 0);
  EXPECT_EQ(Rects(Dirty()), (std::vector<CRect>{{5, 5, 55, 55}}));
  Settle();
  panel->SetOpacity(128, 0);  // unchanged: nothing
  EXPECT_TRUE(Dirty().IsEmpty());
}

}  // namespace
