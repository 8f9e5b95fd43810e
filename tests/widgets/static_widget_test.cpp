/*
 * Checks that a static widget keeps showing the pixels that lay beneath it when it was captured.
 * The fixture stacks the snapshot over a solid ground on a small backdrop; the test recolours the
 * ground, paints, and reads a pixel under the snapshot to tell the old colour from the new.
 */
#include "widgets/static_widget.h"

#include <gtest/gtest.h>

#include "support/test_host.h"
#include "widgets/backdrop.h"
#include "widgets/colour_widget.h"

namespace {

class StaticWidgetTest : public lmtest::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    ASSERT_EQ(backdrop.SetSize(40, 30, 0), 0);
    ground = new CCoWidget;
    ground->SetSize(40, 30, 0);
    ground->SetColour(0xFFFF0000u, 0);
    ground->SetVisible(1, 0);
    ASSERT_EQ(backdrop.AddChild(ground, 0), 0);
    snapshot = new CStaticWidget;
    snapshot->SetPosition(5, 5, 0);
    snapshot->SetVisible(1, 0);
    ASSERT_EQ(backdrop.AddChild(snapshot, 0), 0);
    ASSERT_EQ(snapshot->SetSize(10, 10, 0), 0);
  }
  // Rendering into the offscreen image comes before composing; the tests read GetPixel only after
  // both.
  void Paint() {
    const CRect all(0, 0, 40, 30);
    ASSERT_EQ(backdrop.RenderRect(all, backdrop.GetOffscreenImage(), 255), 0);
    ASSERT_EQ(backdrop.ComposeRect(all), 0);
  }
  CBackdrop backdrop;
  CCoWidget* ground = nullptr;
  CStaticWidget* snapshot = nullptr;
};

TEST_F(StaticWidgetTest, ACaptureFreezesWhatLayBeneathUntilTheNextCaptureOrResize) {
  // Before any capture it shows nothing: the ground stays visible through it.
  Paint();
  EXPECT_EQ(backdrop.GetPixel(CPoint(7, 7)), 0xFFFF0000u);
  ASSERT_EQ(snapshot->Capture(), 0);
  EXPECT_EQ(snapshot->IsCaptured(), 1);
  EXPECT_EQ(snapshot->GetOpaqueBlit(), 1);
  ground->SetColour(0xFF0000FFu, 0);
  Paint();
  EXPECT_EQ(backdrop.GetPixel(CPoint(7, 7)), 0xFFFF0000u);
  // This point lies outside the snapshot, which covers 5 to 14 both ways, so the new ground shows.
  EXPECT_EQ(backdrop.GetPixel(CPoint(20, 20)), 0xFF0000FFu);
  // Every capture takes a new snapshot.
  ASSERT_EQ(snapshot->Capture(), 0);
  Paint();
  // Blue, not the earlier red: the capture took the ground beneath and not the widget's own
  // picture.
  EXPECT_EQ(backdrop.GetPixel(CPoint(7, 7)), 0xFF0000FFu);
  // A resize drops it and its opaque blit.
  ground->SetColour(0xFF00FF00u, 0);
  ASSERT_EQ(snapshot->SetSize(12, 12, 0), 0);
  EXPECT_EQ(snapshot->IsCaptured(), 0);
  EXPECT_EQ(snapshot->GetOpaqueBlit(), 0);
  Paint();
  EXPECT_EQ(backdrop.GetPixel(CPoint(7, 7)), 0xFF00FF00u);
  // Without a parent there is nothing to capture.
  CStaticWidget alone;
  alone.SetSize(4, 4, 0);
  EXPECT_EQ(alone.Capture(), 0);
  // Capture still returned 0, so only IsCaptured tells that nothing was taken.
  EXPECT_EQ(alone.IsCaptured(), 0);
}

}  // namespace
