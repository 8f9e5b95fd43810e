/*
 * Checks how the canvas places its picture in an 800 x 600 window: zoom, turn, flips, dragging,
 * dirty areas and the drop shadow. Tests change the view by message or by direct call, then
 * compare mapped points or the view rectangle with values worked out by hand. A new picture starts
 * centred at zoom 1, and many of the expected numbers rest on that. The random tests use fixed
 * seeds, so a failing trial can be repeated.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "canvas_test_support.h"
#include "widgets/region.h"

namespace {

using canvastest::CanvasTest;

CPenSample Sample(float x, float y) {
  CPenSample s;
  s.x = x;
  s.y = y;
  return s;
}

TEST_F(CanvasTest, ViewAndCanvasPointsRoundTrip) {
  ASSERT_EQ(NewCanvas(640, 480), kResultSuccess);
  std::mt19937 rng(26);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int32_t trial = 0; trial < 200; ++trial) {
    // Zooms run from 0.05 to 8, and the turn below from 0 to 1, where 1 is a full circle.
    ASSERT_EQ(Set<float>(MsgCanvasZoom, 0.05f + unit(rng) * 7.95f), kResultSuccess);
    ASSERT_EQ(Set<float>(MsgCanvasRotation, unit(rng)), kResultSuccess);
    ASSERT_EQ(Set<int32_t>(MsgFlipHorizontal, static_cast<int32_t>(rng() & 1)), kResultSuccess);
    ASSERT_EQ(Set<int32_t>(MsgFlipVertical, static_cast<int32_t>(rng() & 1)), kResultSuccess);
    const CPointF p(unit(rng) * 640.0f, unit(rng) * 480.0f);
    const CPointF v = canvas.CanvasToView(p);
    const CPointF back = canvas.ViewToCanvas(Sample(v.x, v.y));
    EXPECT_NEAR(back.x, p.x, 0.01f) << trial;
    EXPECT_NEAR(back.y, p.y, 0.01f) << trial;
  }
}

// The view as the overlay reads it: the canvas's own values, window points that map back, and the
// renderer's lights only while there is a renderer.
TEST_F(CanvasTest, TheViewInterfaceAnswersTheCanvasView) {
  ASSERT_EQ(NewCanvas(640, 480), kResultSuccess);
  ASSERT_EQ(Set<float>(MsgCanvasZoom, 2.0f), kResultSuccess);
  ASSERT_EQ(Set<float>(MsgCanvasRotation, 0.125f), kResultSuccess);
  ASSERT_EQ(Set<int32_t>(MsgFlipVertical, 1), kResultSuccess);
  const CCanvasView& view = canvas;
  EXPECT_FLOAT_EQ(view.Zoom(), canvas.GetZoom());
  EXPECT_FLOAT_EQ(view.Turns(), 0.125f);
  EXPECT_EQ(view.FlipsH(), 0);
  EXPECT_EQ(view.FlipsV(), 1);
  const CPointF p(100.0f, 200.0f);
  const CPointF w = view.CanvasToWindow(p);
  const CPointF v = canvas.CanvasToView(p);
  EXPECT_FLOAT_EQ(w.x, v.x);  // the canvas widget lies at the root's origin
  const CPointF back = view.WindowToCanvas(w);
  EXPECT_NEAR(back.x, p.x, 0.01f);
  EXPECT_NEAR(back.y, p.y, 0.01f);

  // The view asks the core for the renderer at each call, so swapping the pointer here changes its
  // answers at once. Without a renderer the count is 0 and the light is null.
  core.renderer = nullptr;
  EXPECT_EQ(view.LightCount(), 0);
  EXPECT_EQ(view.Light(0), nullptr);
  EXPECT_EQ(view.ReliefLit(), 0);
  CLM3Renderer renderer;
  ASSERT_EQ(renderer.SetupLights(), kResultSuccess);
  core.renderer = &renderer;
  ASSERT_GT(view.LightCount(), 0);
  EXPECT_EQ(view.Light(0), &renderer.GetLight(0));
  // An index equal to the count is one past the last light and must give null.
  EXPECT_EQ(view.Light(view.LightCount()), nullptr);
  EXPECT_EQ(view.ReliefLit(), renderer.relief_on);
}

TEST_F(CanvasTest, BothFlipsPutTheOriginAtTheBottomRight) {
  ASSERT_EQ(NewCanvas(400, 300), kResultSuccess);
  ASSERT_EQ(Set<int32_t>(MsgFlipHorizontal, 1), kResultSuccess);
  ASSERT_EQ(Set<int32_t>(MsgFlipVertical, 1), kResultSuccess);
  // The 400 x 300 picture sits centred at (200, 150) to (600, 450). With both flips its origin
  // moves from the top left corner to the bottom right one.
  const CPointF v = canvas.CanvasToView(CPointF(0.0f, 0.0f));
  EXPECT_FLOAT_EQ(v.x, 600.0f);
  EXPECT_FLOAT_EQ(v.y, 450.0f);
  // The message answers the canvas point in place.
  float pair[2] = {600.0f, 450.0f};
  EXPECT_EQ(canvas.HandleMessage(MsgViewToCanvas, nullptr, PointerToMessageData(pair), 0), kResultSuccess);
  EXPECT_NEAR(pair[0], 0.0f, 1e-4f);
  EXPECT_NEAR(pair[1], 0.0f, 1e-4f);
}

TEST_F(CanvasTest, ZoomKeepsTheCanvasPointUnderTheWindowCentre) {
  ASSERT_EQ(NewCanvas(4000, 3000), kResultSuccess);
  ASSERT_EQ(Set<float>(MsgCanvasZoom, 0.05f), kResultSuccess);
  // 4000 x 0.05 is 200 and 3000 x 0.05 is 150.
  EXPECT_EQ(canvas.GetViewRect().Width(), 200);
  EXPECT_EQ(canvas.GetViewRect().Height(), 150);
  // The small picture now spans (330, 260) to (530, 410), off centre but still under the window
  // centre (400, 300). A centred picture would pass even if zooming ignored the window centre.
  ASSERT_EQ(Set<CPoint>(MsgCanvasOffset, CPoint(330, 260)), kResultSuccess);
  const CPointF before = canvas.ViewToCanvas(Sample(400.0f, 300.0f));
  for (float zoom : {0.2f, 1.0f, 4.0f}) {
    ASSERT_EQ(Set<float>(MsgCanvasZoom, zoom), kResultSuccess);
    const CPointF after = canvas.ViewToCanvas(Sample(400.0f, 300.0f));
    // Within the rounding of the view rectangle's corner.
    EXPECT_NEAR(after.x, before.x, 1.0f / zoom + 1.0f) << zoom;
    EXPECT_NEAR(after.y, before.y, 1.0f / zoom + 1.0f) << zoom;
  }
}

TEST_F(CanvasTest, DraggingStopsWithEnoughOfThePictureInSight) {
  ASSERT_EQ(NewCanvas(400, 300), kResultSuccess);
  canvas.PanView(5000, 150);
  // 400 wide in an 800 window: at most half the window width may stay covered.
  EXPECT_EQ(canvas.GetViewRect().left, 400);
  // The limit on the other side leaves the picture at 0 to 400 across and 0 to 300 down, half the
  // window each way.
  canvas.PanView(-5000, -5000);
  EXPECT_EQ(canvas.GetViewRect().right, 400);
  EXPECT_EQ(canvas.GetViewRect().bottom, 300);

  ASSERT_EQ(NewCanvas(200, 150), kResultSuccess);
  canvas.PanView(5000, 5000);
  // A picture narrower than half the window stays whole on screen.
  EXPECT_EQ(canvas.GetViewRect(), CRect(600, 450, 800, 600));
}

TEST_F(CanvasTest, AQuarterTurnMakesARowAVerticalStrip) {
  ASSERT_EQ(NewCanvas(400, 300), kResultSuccess);
  ASSERT_EQ(Set<float>(MsgCanvasRotation, 0.25f), kResultSuccess);
  // Drops whatever the setup marked dirty, so that the bounds below come from the one invalidated
  // row.
  root.GetDirtyRegion().Clear();
  canvas.InvalidateCanvasRect(CRect(0, 100, 400, 101), 0);
  const CRect dirty = root.GetDirtyRegion().GetBounds();
  // The row is 400 x 1, so turned it is 1 wide and 400 high. The limit of 4 leaves room for growth
  // at the edges.
  EXPECT_LE(dirty.Width(), 4);
  EXPECT_GE(dirty.Height(), 400);
}

TEST_F(CanvasTest, RotateGesturesSwingLargePicturesAboutTheWindowCentre) {
  ASSERT_EQ(NewCanvas(780, 580), kResultSuccess);
  ASSERT_EQ(Set<CPoint>(MsgCanvasOffset, CPoint(0, 0)), kResultSuccess);
  // With its corner at (0, 0) the 780 x 580 picture has its centre at (390, 290), 10 pixels off
  // the window centre both ways, so a swing about the window centre shows.
  const CPoint centre = canvas.GetViewRect().Centre();
  canvas.SetViewGesture(1);
  canvas.SetRotation(0.5f, 0);
  // Turned half about (400, 300): the centre (390, 290) goes to (410, 310).
  EXPECT_EQ(canvas.GetViewRect().Centre(), CPoint(800 - centre.x, 600 - centre.y));

  ASSERT_EQ(NewCanvas(200, 150), kResultSuccess);
  const CRect small = canvas.GetViewRect();
  // The small picture keeps its rectangle: only the angle changes, although the gesture was begun
  // above.
  canvas.SetRotation(0.3f, 0);
  EXPECT_EQ(canvas.GetViewRect(), small);
  canvas.SetViewGesture(0);
  canvas.SetRotation(-0.25f, 0);
  // Turns wrap into one circle, so -0.25 reads back as 0.75.
  EXPECT_FLOAT_EQ(canvas.GetRotation(), 0.75f);
}

// Compares both kinds of screen region with a pixel by pixel model. The region asked for with 1
// must cover each pixel whose centre lies in the turned rectangle; the one asked for with 0 may
// hold only pixels that lie wholly inside it.
TEST_F(CanvasTest, ScreenRegionsCoverAndLieInsideTheTurnedRectangle) {
  ASSERT_EQ(NewCanvas(300, 200), kResultSuccess);
  std::mt19937 rng(5);
  for (int32_t trial = 0; trial < 30; ++trial) {
    const float turns = static_cast<float>(rng() % 1000) / 1000.0f;
    ASSERT_EQ(Set<float>(MsgCanvasRotation, turns), kResultSuccess);
    const int32_t l = 150 + static_cast<int32_t>(rng() % 200);
    const int32_t t = 150 + static_cast<int32_t>(rng() % 150);
    // The rectangle ends at 558 across and 458 down at the most, so before the turn it lies inside
    // the window.
    const CRect rect(l, t, l + 10 + static_cast<int32_t>(rng() % 200), t + 10 + static_cast<int32_t>(rng() % 150));
    CRegion outer;
    CRegion inner;
    ASSERT_EQ(canvas.GetScreenRegion(rect, &outer, 1), kResultSuccess);
    ASSERT_EQ(canvas.GetScreenRegion(rect, &inner, 0), kResultSuccess);
    const CPoint c = canvas.GetViewRect().Centre();
    // The minus sign undoes the canvas's turn, so a screen point can be tested against the upright
    // rectangle.
    const double a = -2.0 * std::numbers::pi * canvas.GetRotation();
    auto inside_rect = [&](double x, double y) {
      // Back through the turn: inside the unturned rectangle?
      const double ux = c.x + (x - c.x) * std::cos(a) - (y - c.y) * std::sin(a);
      const double uy = c.y + (y - c.y) * std::cos(a) + (x - c.x) * std::sin(a);
      return ux >= rect.left && ux <= rect.right && uy >= rect.top && uy <= rect.bottom;
    };
    auto in_region = [](const CRegion& region, int32_t x, int32_t y) {
      for (int32_t i = 0; i < region.GetRectCount(); ++i) {
        const CRect r = region.GetRect(i);
        // Region rectangles leave out their right and bottom edges, so neighbours never claim the
        // same pixel.
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
      }
      return false;
    };
    // Every pixel the turned rectangle or the regions could touch.
    const double r = std::hypot(rect.Width(), rect.Height()) / 2 + 4;
    const CPoint m = rect.Centre();
    const double d = std::hypot(m.x - c.x, m.y - c.y);
    const int32_t y0 = std::max(0, static_cast<int32_t>(c.y - d - r)), y1 = std::min(599, static_cast<int32_t>(c.y + d + r));
    const int32_t x0 = std::max(0, static_cast<int32_t>(c.x - d - r)), x1 = std::min(800, static_cast<int32_t>(c.x + d + r));
    EXPECT_TRUE(RectInside(outer.GetBounds(), CRect(x0 - 2, y0 - 2, x1 + 2, y1 + 2)));
    for (int32_t y = y0; y < y1; ++y) {
      for (int32_t x = x0; x < x1; ++x) {
        if (inside_rect(x + 0.5, y + 0.5)) {
          ASSERT_TRUE(in_region(outer, x, y)) << trial << " " << x << "," << y;
        }
        if (in_region(inner, x, y)) {
          // All four corners are tested because a pixel whose centre is inside can still stick out
          // over a slanted edge.
          ASSERT_TRUE(inside_rect(x, y) && inside_rect(x + 1, y) && inside_rect(x, y + 1) && inside_rect(x + 1, y + 1))
              << trial << " " << x << "," << y;
        }
      }
    }
  }
}

TEST_F(CanvasTest, ShadowProfilesOfSizeFour) {
  ASSERT_EQ(NewCanvas(100, 60), kResultSuccess);
  const CRect s = canvas.GetShadowRect();
  // Moved by the offset (2, 2) and grown by 9 on every side.
  EXPECT_EQ(s, CRect(350 - 9 + 2, 270 - 9 + 2, 450 + 9 + 2, 330 + 9 + 2));
  EXPECT_EQ(canvas.GetInvalidationArea(), canvas.GetViewRect().Union(s));
  const CMemBlockT<uint32_t>& columns = canvas.GetShadowColumns();
  const CMemBlockT<uint32_t>& rows = canvas.GetShadowRows();
  // The shadow is 100 + 2 x 9 = 118 wide and 60 + 2 x 9 = 78 high, with one profile entry for each
  // column and row.
  ASSERT_EQ(columns.GetCount(), 118);
  ASSERT_EQ(rows.GetCount(), 78);
  for (int32_t i = 0; i < 14; ++i) {
    // The ramp is a bell curve sampled every quarter: 14 entries at each end, mirrored, falling
    // outwards from the full value at i = 0 to t = 3.25 at the very edge.
    const double t = i * 0.25;
    const uint32_t expected = static_cast<uint32_t>(std::nearbyint(std::exp(-t * t / 2.0) * 65536.0));
    EXPECT_EQ(columns[13 - i], expected) << i;
    EXPECT_EQ(columns[118 - 14 + i], expected) << i;
    EXPECT_EQ(rows[13 - i], static_cast<uint32_t>(std::nearbyint(std::exp(-t * t / 2.0) * 0x60 * 257.0))) << i;
  }
  // Entries 14 to 103 lie between the two ramps and hold the full value. Columns peak at 65536 and
  // rows at 0x60 x 257 = 24672, so the rows carry the shadow's strength.
  EXPECT_EQ(columns[14], 65536u);
  EXPECT_EQ(columns[103], 65536u);
  EXPECT_EQ(rows[40], 24672u);
  // The outermost entry is exp(-3.25 x 3.25 / 2) x 65536, about 333.
  EXPECT_LT(columns[0], 400u);
}

}  // namespace
