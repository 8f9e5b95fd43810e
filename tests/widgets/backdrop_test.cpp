/*
 * Checks the basic duties of a CBackdrop: creating and resizing its off-screen image, collecting
 * dirty rectangles, and drawing them when refreshed. The fixture sizes the backdrop but does not
 * enable refresh, so changes gather in the dirty region, where the tests read them back as plain
 * rectangles. Other tests cover a failing render, who deletes a background image, and coordinates
 * without a window.
 */
#include "widgets/backdrop.h"

#include <gtest/gtest.h>

#include <vector>

#include "imaging/image.h"
#include "support/test_host.h"

namespace {

// Copies the region into a vector so that it can be compared in one go. The comparison depends on
// the order in which the region stores its rectangles.
std::vector<CRect> DirtyRects(CBackdrop& backdrop) {
  std::vector<CRect> rects;
  for (int32_t i = 0; i < backdrop.GetDirtyRegion().GetRectCount(); ++i) {
    rects.push_back(backdrop.GetDirtyRegion().GetRect(i));
  }
  return rects;
}

class BackdropTest : public lmtest::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // The 1 asks for a refresh, but since none is enabled yet the whole area stays dirty.
    ASSERT_EQ(backdrop.SetSize(64, 48, 1), 0);
  }
  CBackdrop backdrop;
};

TEST_F(BackdropTest, TheFirstSizeMakesTheImageAndShowsTheBackdrop) {
  CImage* image = backdrop.GetOffscreenImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), 64);
  EXPECT_EQ(image->GetHeight(), 48);
  EXPECT_EQ(image->GetBitsPerPixel(), 32);
  EXPECT_EQ(image->IsDIB(), 1);
  EXPECT_EQ(backdrop.IsVisible(), 1);
  EXPECT_EQ(backdrop.GetEventMask(), eAllEvents);
  EXPECT_EQ(backdrop.GetType(), CBackdrop::kTypeBackdrop);
  // The whole new area waits to be drawn; refresh is not enabled yet.
  EXPECT_EQ(DirtyRects(backdrop), (std::vector<CRect>{{0, 0, 64, 48}}));

  ASSERT_EQ(backdrop.SetSize(20, 10, 0), 0);
  // Resizing keeps the same image object, so a pointer to it stays good. The dirty region is cut
  // down to the new size as well.
  EXPECT_EQ(backdrop.GetOffscreenImage(), image);
  EXPECT_EQ(image->GetWidth(), 20);
  EXPECT_EQ(DirtyRects(backdrop), (std::vector<CRect>{{0, 0, 20, 10}}));
}

TEST_F(BackdropTest, InvalidationsAreClippedToTheBackdrop) {
  backdrop.GetDirtyRegion().Clear();
  backdrop.Invalidate({60, 40, 100, 100}, 0);
  // Right and bottom edges are exclusive: this rectangle ends at x = 0 and so holds no pixel of
  // the backdrop.
  backdrop.Invalidate({-10, -10, 0, 5}, 0);   // wholly outside
  backdrop.Invalidate({5, 5, 5, 20}, 0);      // empty
  EXPECT_EQ(DirtyRects(backdrop), (std::vector<CRect>{{60, 40, 64, 48}}));
}

TEST_F(BackdropTest, RefreshDrawsOnlyOnceEnabled) {
  backdrop.Refresh();
  EXPECT_EQ(backdrop.GetDrawCount(), 0);
  EXPECT_EQ(backdrop.GetDirtyRegion().GetRectCount(), 1);

  backdrop.EnableRefresh();
  backdrop.Refresh();
  EXPECT_EQ(backdrop.GetDrawCount(), 1);
  EXPECT_TRUE(backdrop.GetDirtyRegion().IsEmpty());
  // Nothing dirty still counts as a draw.
  backdrop.Refresh();
  EXPECT_EQ(backdrop.GetDrawCount(), 2);
}

TEST_F(BackdropTest, ADrawingFailureIsReportedAndKeepsItsRectangleDirty) {
  // Replaces the drawing step with one that fails and counts its calls.
  struct Failing : CBackdrop {
    gResult RenderRect(const CRect&, CImage*, int32_t) override {
      ++renders;
      return kResultOutOfMemory;
    }
    int renders = 0;
  } failing;
  failing.SetSize(30, 30, 0);
  // This lies beyond the 30 by 30 area and is clipped away, so there is one rectangle to render
  // and one failure to report.
  failing.Invalidate({40, 0, 50, 10}, 0);
  failing.EnableRefresh();
  failing.Refresh();
  EXPECT_EQ(failing.renders, 1);
  ASSERT_EQ(headless().message_boxes().size(), 1u);
  EXPECT_EQ(headless().message_boxes()[0].text, u"Not enough memory to perform action.");
  // Still to be drawn by the next refresh.
  EXPECT_EQ(failing.GetDirtyRegion().GetBounds(), CRect(0, 0, 30, 30));
  // The failed attempt still counts as a draw.
  EXPECT_EQ(failing.GetDrawCount(), 1);
}

TEST_F(BackdropTest, APooledBackgroundImageIsNotDeleted) {
  // The flag lives outside the image, so it can be read after the image has gone.
  struct Watched : CImage {
    explicit Watched(bool* flag) : CImage(4, 4), deleted(flag) {}
    ~Watched() override { *deleted = true; }
    bool* deleted;
  };
  bool pooled_deleted = false;
  bool own_deleted = false;
  auto* pooled = new Watched(&pooled_deleted);
  pooled->SetPooled(1);
  {
    CBackdrop holder;
    holder.SetBackgroundImage(pooled, 0);
    holder.SetBackgroundImage(pooled, 0);  // the same image again stays
    // This image is not pooled, so the backdrop owns it and deletes it when the pooled one
    // replaces it below.
    holder.SetBackgroundImage(new Watched(&own_deleted), 0);
    EXPECT_FALSE(pooled_deleted);
    holder.SetBackgroundImage(pooled, 0);
    EXPECT_TRUE(own_deleted);
  }
  EXPECT_FALSE(pooled_deleted);
  // The pooled image outlives the holder and remains the test's to delete.
  delete pooled;
}

TEST_F(BackdropTest, WithoutAWindowTheScreenIsTheBackdrop) {
  CPoint point(7, 9);
  EXPECT_EQ(backdrop.ScreenToLocal(point), CPoint(7, 9));
  EXPECT_EQ(backdrop.LocalToScreen(CPoint(3, 4)), CPoint(3, 4));
  EXPECT_EQ(backdrop.GetFrameFlag(), 1);
  EXPECT_EQ(backdrop.GetFullScreenFlag(), 0);
  EXPECT_EQ(backdrop.GetLayeredFlag(), 0);
  EXPECT_EQ(backdrop.DisablesPenGestures(), 0);
}

TEST_F(BackdropTest, AChildShownInsideIsMarkedForRedraw) {
  // A plain container has no pixels of its own; a widget of another kind does.
  struct Panel : CWidget {
    // A type of its own sets this widget apart from the plain container, so adding it marks its
    // frame dirty.
    int32_t GetType() const override { return 0x706E656C; }  // 'pnel'
  };
  backdrop.GetDirtyRegion().Clear();
  auto* child = new Panel;
  child->SetSize(10, 10, 0);
  child->SetVisible(1, 0);
  ASSERT_EQ(backdrop.AddChild(child, 0), 0);
  EXPECT_EQ(DirtyRects(backdrop), (std::vector<CRect>{{0, 0, 10, 10}}));
}

}  // namespace
