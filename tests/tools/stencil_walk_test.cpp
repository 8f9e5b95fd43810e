// The edge walk on the edge mask, and strokes through the stroke harness meeting real stencils:
// masked paint, a stroke that slides along a ruler's edge, and a guiding-only stencil.

#include <cmath>

#include "stencil_fixture.h"
#include "tools/stencil_walk.h"

namespace stencil_test {
namespace {

using WalkTest = StencilTest;

CPenSample Pen(float x, float y) {
  CPenSample s;
  s.Set(x, y, 0.6f, 1, 0, 1);
  return s;
}

TEST(RefineEdgePointTest, NeighboursMoveThePointInsideItsPixel) {
  // Rows of three pixels: the middle one is refined along x; the rows above and below are free.
  struct Case {
    uint8_t left, v, right;
    float fx;
  };
  const Case cases[] = {
      {0, 0, 0, 0.5f},                                   // open space: the centre
      {0, 100, 20, 0.5f + (0 - 20) / 128.0f},            // R < v: towards the lower side
      {0, 40, 250, (1 - 40 / 128.0f) * (1 - (250 - 40 - 128) / 256.0f)},  // a blocked right neighbour
      {250, 40, 0, (250 - 40 - 128) / 256.0f + (1 - (250 - 40 - 128) / 256.0f) * 40 / 128.0f},
      {0, 200, 0, 0.0f},                                 // a blocked pixel stays put
  };
  for (const Case& c : cases) {
    CImage8 image(3, 3);
    CImNav8 nav(&image);
    nav.Fill(0);
    nav.Row(1)[0] = c.left;
    nav.Row(1)[1] = c.v;
    nav.Row(1)[2] = c.right;
    const CPointF p = RefineEdgePoint(CPoint(1, 1), nav);
    if (c.v >= 128) {
      EXPECT_FLOAT_EQ(p.x, 1.0f);
      continue;
    }
    EXPECT_NEAR(p.x, 1.0f + c.fx, 1e-5) << int(c.left) << " " << int(c.v) << " " << int(c.right);
  }
}

TEST_F(WalkTest, OpenSpaceGivesThePenItself) {
  Build();
  CPenSample pen = Pen(20, 20);
  manager().SnapOutOfStencil(&pen);
  for (float x : {25.0f, 40.0f, 41.5f}) {
    CArrayT<CPointF> points;
    ASSERT_EQ(manager().ConstrainStroke(&canvas->canvas, &points, Pen(x, 30)), kResultSuccess);
    ASSERT_EQ(points.GetCount(), 1);
    EXPECT_FLOAT_EQ(points[0].x, x);
    EXPECT_FLOAT_EQ(points[0].y, 30);
  }
}

TEST_F(WalkTest, MaskValues127And128AreFreeAndBlocked) {
  Build();
  canvas->canvas.SetEdgeMaskHasContent(1);
  CImNav8 mask(&root->edge_mask);
  const CPoint view = canvas->canvas.GetViewRect().TopLeft();
  // A wall of 128 at view column 150; a column of 127 before it.
  for (int32_t y = 0; y < 300; ++y) {
    mask.Row(y)[view.x + 100] = 128;
    mask.Row(y)[view.x + 99] = 127;
  }
  CPenSample pen = Pen(90, 50);
  manager().SnapOutOfStencil(&pen);
  CArrayT<CPointF> points;
  manager().ConstrainStroke(&canvas->canvas, &points, Pen(120, 50));
  ASSERT_GT(points.GetCount(), 0);
  const CPointF last = points[points.GetCount() - 1];
  EXPECT_GT(last.x, 97.0f);
  EXPECT_LT(last.x, 100.0f);
  // Put down on the wall, the pen is moved off it to the nearest free pixel.
  CPenSample on = Pen(100.0f, 70);
  manager().SnapOutOfStencil(&on);
  EXPECT_TRUE(on.x < 100.0f || on.x >= 100.5f) << on.x;
  EXPECT_NEAR(on.y, 70.0f, 1.0f);
}

TEST_F(WalkTest, PenDownInARulerLeavesAcrossALongEdge) {
  Build();
  CFrisketWidget* s = Ruler(CPointF(0, 0));
  // Near the right end, a little above the middle line: the nearer long edge is the top one.
  const float half_length = s->GetLength() * s->GetScale() / 2;
  CPenSample pen = Pen(150 + half_length - 4, 100 - 3);
  manager().SnapOutOfStencil(&pen);
  EXPECT_LT(pen.y, 100 - 32.0f);
  EXPECT_GT(pen.x, 150 + half_length - 12);
  EXPECT_LE(pen.x, 150 + half_length + 1);
}

TEST_F(WalkTest, StrokeAcrossAMaskingRulerLeavesNoPaintUnderItAndFollowsItsEdge) {
  Build();
  CFrisketWidget* s = Ruler(CPointF(0, 0));
  const CPoint view = canvas->canvas.GetViewRect().TopLeft();
  harness::RecordingTool tool;
  tool.max_size = 7.0f;
  // Down above the ruler (its top edge at cell row 67.5), pulled down and across into it.
  const harness::StrokeScript script = harness::LineScript(110, 40, 190, 130, 40, 8, 0.6f, 1);
  ASSERT_EQ(harness::RunStroke(&tool, canvas.get(), script, &clock()), kResultSuccess);
  ASSERT_FALSE(tool.dabs.empty());
  for (const harness::DabCall& d : tool.dabs) {
    if (d.x < 0) continue;
    ASSERT_LT(PaintMask(d.x, d.y), 255) << d.x << "," << d.y;
  }
  // The stroke's samples stay out of the ruler and slide along its edge to the right.
  float right_most = 0;
  for (const harness::StepRecord& step : tool.steps) {
    EXPECT_LT(step.b.y, 69.0f) << step.b.x;
    right_most = std::max(right_most, step.b.x);
  }
  EXPECT_GT(right_most, 160.0f);
  (void)s;
  (void)view;
}

TEST_F(WalkTest, GuidingStencilGuidesWithoutMasking) {
  Build();
  Ruler(CPointF(0, 0), 2);
  EXPECT_FALSE(canvas->canvas.GetStencilsOn());
  EXPECT_TRUE(canvas->canvas.GetEdgeMaskHasContent());
  harness::RecordingTool tool;
  const harness::StrokeScript script = harness::LineScript(150, 40, 150, 130, 30, 8, 0.6f, 1);
  ASSERT_EQ(harness::RunStroke(&tool, canvas.get(), script, &clock()), kResultSuccess);
  for (const harness::StepRecord& step : tool.steps) EXPECT_LT(step.b.y, 69.0f);
}

}  // namespace
}  // namespace stencil_test
