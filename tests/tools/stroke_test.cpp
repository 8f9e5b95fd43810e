// The stroke machinery driven through the harness: taps, pressure, the gate, dwell, corners, turns,
// spacing at zoom, dirty rows, the dab path's scan and the time budgets.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "stroke_harness.h"
#include "support/test_host.h"

namespace {

using harness::RecordingTool;
using harness::RunStroke;
using harness::ScriptSample;
using harness::StrokeCanvas;
using harness::StrokeScript;

class StrokeTest : public lmtest::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    clock().SetMs(1000);
  }
  harness::ScopedCore core_;
};

ScriptSample At(uint32_t t, float x, float y, float p = 0.5f, int32_t tablet = 1, float tilt = 1.0f, float angle = 0.0f) {
  ScriptSample s;
  s.t_ms = t;
  s.pen.Set(x, y, p, tilt, angle, tablet);
  return s;
}

TEST_F(StrokeTest, TapLaysOneTapDabAtThePeakPressureOnThePenDownPoint) {
  StrokeCanvas canvas;
  RecordingTool tool;
  StrokeScript script = {At(1000, 50, 60, 0.2f), At(1010, 50, 60, 0.8f), At(1020, 50, 60, 0.4f)};
  ASSERT_EQ(RunStroke(&tool, &canvas, script, &clock()), kResultSuccess);
  ASSERT_EQ(tool.steps.size(), 1u);
  EXPECT_EQ(tool.steps[0].kind, CToolBase::kStepTap);
  EXPECT_FLOAT_EQ(tool.GetHeadB().sample.pressure, 0.8f);
  // The tap dab is centred on the pen-down point.
  const harness::StepRecord& t = tool.steps[0];
  const float cx = (t.a_left.x + t.a_right.x + t.b_left.x + t.b_right.x) / 4;
  const float cy = (t.a_left.y + t.a_right.y + t.b_left.y + t.b_right.y) / 4;
  EXPECT_NEAR(cx, 50.0f, 1e-3f);
  EXPECT_NEAR(cy, 60.0f, 1e-3f);
  EXPECT_FALSE(tool.dabs.empty());
  EXPECT_EQ(canvas.surface->marks.size(), 1u);
}

TEST_F(StrokeTest, TapOrientationFollowsHoverWithTheMouseAndRotationWithATiltedPen) {
  // Mouse (tilt 1): the hover direction, here along +x, sets the dab's length along x.
  {
    StrokeCanvas canvas;
    RecordingTool tool;
    for (int i = 0; i < 10; ++i) {
      CPenSample hover;
      hover.Set(30.0f + i * 2.0f, 80.0f, 0.0f, 1.0f, 0.0f, 0);
      tool.TrackHover(canvas.canvas.GetZoom(), hover);
    }
    StrokeScript tap = {At(1000, 50, 80, 0.5f, 0), At(1030, 50, 80, 0.5f, 0)};
    ASSERT_EQ(RunStroke(&tool, &canvas, tap, &clock()), kResultSuccess);
    const CToolHead& b = tool.GetHeadB();
    // The edge points lie across the direction of motion: same x, different y.
    EXPECT_NEAR(b.left.x, b.right.x, 1e-3f);
    EXPECT_GT(std::fabs(b.left.y - b.right.y), 1.0f);
  }
  // A tilted pen: the pen's rotation (a quarter turn) orients it, whatever the hover did.
  {
    StrokeCanvas canvas;
    RecordingTool tool;
    StrokeScript tap = {At(1000, 50, 80, 0.5f, 1, 0.5f, 0.25f), At(1030, 50, 80, 0.5f, 1, 0.5f, 0.25f)};
    ASSERT_EQ(RunStroke(&tool, &canvas, tap, &clock()), kResultSuccess);
    const CToolHead& b = tool.GetHeadB();
    const float a = (1.5f - 0.25f) * 6.2831853f;
    const CPointF n(std::cos(a), -std::sin(a));
    const CPointF edge = b.right.Subtract(b.left);
    const float len = std::sqrt(edge.x * edge.x + edge.y * edge.y);
    EXPECT_NEAR(edge.x / len, n.x, 1e-4f);
    EXPECT_NEAR(edge.y / len, n.y, 1e-4f);
  }
}

TEST_F(StrokeTest, EarlySamplesCarryTheRunningPeak) {
  StrokeCanvas canvas;
  RecordingTool tool;
  tool.paint = false;
  StrokeScript script;
  const float pressures[] = {0.1f, 0.3f, 0.6f, 0.2f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
  for (int i = 0; i < 12; ++i) script.push_back(At(1000 + 20 * i, 20.0f + 8 * i, 50, pressures[i]));
  ASSERT_EQ(RunStroke(&tool, &canvas, script, &clock()), kResultSuccess);
  ASSERT_GT(tool.steps.size(), 1u);
  // The first step's samples all hold the peak reached before it.
  EXPECT_FLOAT_EQ(tool.steps[0].b.pressure, 0.6f);
  EXPECT_FLOAT_EQ(tool.GetPeakPressure(), 0.6f);
}

TEST_F(StrokeTest, MouseGateAndTabletDistanceRule) {
  StrokeCanvas canvas;
  RecordingTool tool;
  CPenSample down;
  down.Set(50, 50, 0.5f, 1, 0, 0);
  ASSERT_EQ(tool.StrokeBegin(canvas.surface.get(), down), kResultSuccess);
  // A mouse sample 10 ms after the last queued one is dropped; at 18 ms it passes.
  clock().AdvanceMs(10);
  CPenSample move;
  move.Set(60, 50, 0.5f, 1, 0, 0);
  ASSERT_EQ(tool.StrokeContinue(canvas.surface.get(), move, 1), kResultSuccess);
  EXPECT_EQ(tool.GetQueue().GetCount(), 1);
  clock().AdvanceMs(8);
  ASSERT_EQ(tool.StrokeContinue(canvas.surface.get(), move, 1), kResultSuccess);
  EXPECT_EQ(tool.GetQueue().GetCount(), 2);
  // Mouse samples are averaged with the last one.
  EXPECT_FLOAT_EQ(tool.GetQueue()[1].x, 55.0f);

  // Tablet: more than 5 pixels passes at once, 5 or less waits for the 18 ms.
  RecordingTool pen;
  CPenSample pdown;
  pdown.Set(50, 50, 0.5f, 1, 0, 1);
  ASSERT_EQ(pen.StrokeBegin(canvas.surface.get(), pdown), kResultSuccess);
  CPenSample near;
  near.Set(54, 53, 0.5f, 1, 0, 1);  // exactly 5 px
  ASSERT_EQ(pen.StrokeContinue(canvas.surface.get(), near, 1), kResultSuccess);
  EXPECT_EQ(pen.GetQueue().GetCount(), 1);
  CPenSample far;
  far.Set(56, 50, 0.5f, 1, 0, 1);
  ASSERT_EQ(pen.StrokeContinue(canvas.surface.get(), far, 1), kResultSuccess);
  EXPECT_EQ(pen.GetQueue().GetCount(), 2);
  // A paced move yields the rest of its time slice.
  EXPECT_GE(clock().GetYieldCount(), 4);
}

TEST_F(StrokeTest, RestingFineStepperDabsEveryGatePlusDwell) {
  StrokeCanvas canvas;
  RecordingTool tool(kToolAirbrush);
  tool.fine = 1;
  tool.spacing = 2.0f;
  tool.paint = false;
  CPenSample s;
  s.Set(80, 80, 0.5f, 1, 0, 1);
  ASSERT_EQ(tool.StrokeBegin(canvas.surface.get(), s), kResultSuccess);
  // The pen rests: every 21 ms a sample passes the gate and is queued; once the curve runs, each
  // resting segment ends in one dab position.
  size_t steps_before = 0;
  int32_t dabs_after_start = 0;
  for (int i = 0; i < 30; ++i) {
    clock().AdvanceMs(21);
    ASSERT_EQ(tool.StrokeContinue(canvas.surface.get(), s, 1), kResultSuccess);
    if (i >= 10) dabs_after_start += tool.steps.size() > steps_before ? 1 : 0;
    steps_before = tool.steps.size();
  }
  EXPECT_EQ(dabs_after_start, 20);
  EXPECT_EQ(tool.GetQueue().GetCount() <= CToolBase::kMaxQueued, true);

  // With dwell ignored nothing is queued from a resting pen.
  RecordingTool still(kToolAirbrush);
  still.fine = 1;
  still.ignores_dwell = 1;
  ASSERT_EQ(still.StrokeBegin(canvas.surface.get(), s), kResultSuccess);
  for (int i = 0; i < 10; ++i) {
    clock().AdvanceMs(21);
    ASSERT_EQ(still.StrokeContinue(canvas.surface.get(), s, 1), kResultSuccess);
  }
  EXPECT_EQ(still.GetQueue().GetCount(), 1);
  EXPECT_TRUE(still.steps.empty());
}

TEST_F(StrokeTest, ZigZagCornersFlipTheSideOnceAndOvershoot) {
  StrokeCanvas canvas;
  RecordingTool tool;
  tool.paint = false;
  StrokeScript script;
  const CPointF path[] = {{20, 100}, {40, 100}, {60, 100}, {80, 100}, {100, 100}, {80, 110}, {60, 120},
                          {40, 130}, {20, 140}, {40, 150}, {60, 160}, {80, 170}, {100, 180}};
  uint32_t t = 1000;
  for (const CPointF& p : path) {
    script.push_back(At(t, p.x, p.y));
    t += 20;
  }
  ASSERT_EQ(RunStroke(&tool, &canvas, script, &clock()), kResultSuccess);
  int32_t in = 0, out = 0;
  for (size_t i = 0; i < tool.steps.size(); ++i) {
    if (tool.steps[i].kind == CToolBase::kStepCornerIn) ++in;
    if (tool.steps[i].kind == CToolBase::kStepCornerOut) {
      ++out;
      ASSERT_GT(i, 0u);
      EXPECT_EQ(tool.steps[i - 1].kind, CToolBase::kStepCornerIn);
    }
  }
  EXPECT_EQ(in, 2);
  EXPECT_EQ(out, 2);
  // Two corners flip the side twice: back where it started.
  EXPECT_EQ(tool.GetSide(), 0);

  // The curve into the first corner is straight (its far end point mirrored), not bent toward
  // the next leg; the first corner half reaches on along the old direction by r (reach 1).
  const float r = 0.5f * tool.GetHeadSize(0.5f);
  size_t first_corner = 0;
  while (tool.steps[first_corner].kind != CToolBase::kStepCornerIn) ++first_corner;
  for (size_t i = 0; i < first_corner; ++i) EXPECT_NEAR(tool.steps[i].b.y, 100.0f, 1e-3f) << i;
  const harness::StepRecord& half = tool.steps[first_corner];
  const CPointF a_mid((half.a_left.x + half.a_right.x) / 2, (half.a_left.y + half.a_right.y) / 2);
  const CPointF b_mid((half.b_left.x + half.b_right.x) / 2, (half.b_left.y + half.b_right.y) / 2);
  EXPECT_NEAR(b_mid.x - a_mid.x, r, 1e-3f);
  EXPECT_NEAR(b_mid.y - a_mid.y, 0.0f, 1e-3f);
  // The second half starts behind the corner along the new direction, by r as well.
  const harness::StepRecord& second = tool.steps[first_corner + 1];
  const float back = std::hypot((second.b_left.x + second.b_right.x) / 2 - (second.a_left.x + second.a_right.x) / 2,
                                (second.b_left.y + second.b_right.y) / 2 - (second.a_left.y + second.a_right.y) / 2);
  EXPECT_NEAR(back, r, 1e-3f);
}

// A tool whose records are placed by hand, for the step geometry.
class StepTest : public StrokeTest {
 protected:
  // Sets A and B for a step from (50, 100) to (60, 100) turning by `degrees`.
  void Place(RecordingTool* tool, float degrees) {
    const float rad = degrees * 3.14159265f / 180.0f;
    CToolHead& a = tool->HeadA();
    CToolHead& b = tool->HeadB();
    a.sample.Set(50, 100, 0.5f, 1, 0, 1);
    b.sample.Set(60, 100, 0.5f, 1, 0, 1);
    a.dir = CPointF(1, 0);
    b.dir = CPointF(std::cos(rad), std::sin(rad));
    a.normal = CPointF(-a.dir.y, a.dir.x);
    b.normal = CPointF(-b.dir.y, b.dir.x);
    a.left = CPointF(50, 95);
    a.right = CPointF(50, 105);
  }
};

TEST_F(StepTest, TurnsSplitIntoFourTwoOrOneSubSteps) {
  const struct {
    float degrees;
    size_t sub_steps;
  } rows[] = {{45, 4}, {25, 2}, {10, 1}};
  for (const auto& row : rows) {
    StrokeCanvas canvas;
    RecordingTool tool;
    tool.max_size = 11.0f;  // head 6 at size 0.5
    Place(&tool, row.degrees);
    CRect rect;
    ASSERT_EQ(tool.StepNext(canvas.surface.get(), &rect), kResultSuccess);
    EXPECT_EQ(tool.steps.size(), row.sub_steps) << row.degrees;
    // The last sub-step's edge lies along B's normal.
    const CPointF e = tool.steps.back().b_right.Subtract(tool.steps.back().b_left);
    const CPointF n = tool.GetHeadB().normal;
    EXPECT_NEAR(e.x * n.y - e.y * n.x, 0.0f, 1e-3f) << row.degrees;
  }
}

TEST_F(StepTest, HalfWidthRoundingToNothingPaintsNothing) {
  StrokeCanvas canvas;
  RecordingTool tool;
  tool.min_size = 0.0f;
  tool.max_size = 0.0f;
  Place(&tool, 0);
  CRect rect(1, 2, 3, 4);
  ASSERT_EQ(tool.LayDabs(canvas.surface.get(), &rect), kResultSuccess);
  EXPECT_EQ(rect, CRect());
  EXPECT_TRUE(tool.dabs.empty());
}

TEST_F(StepTest, CellsUnderAFullStencilNeverReachTheDab) {
  harness::CanvasOptions options;
  options.stencil_mask = true;
  StrokeCanvas canvas(options);
  for (int y = 0; y < 200; ++y)
    for (int x = 54; x < 57; ++x) canvas.SetMask(x, y, 255);
  canvas.SetMask(57, 100, 254);
  RecordingTool tool;
  Place(&tool, 0);
  CRect rect;
  ASSERT_EQ(tool.StepNext(canvas.surface.get(), &rect), kResultSuccess);
  ASSERT_FALSE(tool.dabs.empty());
  bool saw_254 = false;
  for (const harness::DabCall& d : tool.dabs) {
    EXPECT_TRUE(d.x < 54 || d.x >= 57) << d.x;
    saw_254 |= d.x == 57 && d.y == 100;
  }
  EXPECT_TRUE(saw_254);
}

TEST_F(StepTest, CrossingEdgesPaintOneTriangle) {
  // A's edge and B's edge cross at (55, 100): with B's edge turned the other way round the
  // area is two triangles, and only the one the sign rule picks is painted.
  for (int flip = 0; flip < 2; ++flip) {
    StrokeCanvas canvas;
    RecordingTool tool;
    CToolHead& a = tool.HeadA();
    CToolHead& b = tool.HeadB();
    tool.max_size = 11.0f;
    a.sample.Set(55, 100, 0.5f, 1, 0, 1);
    b.sample = a.sample;
    a.left = CPointF(50, 90);
    a.right = CPointF(60, 110);
    b.left = flip ? CPointF(50, 110) : CPointF(60, 90);
    b.right = flip ? CPointF(60, 90) : CPointF(50, 110);
    const CPointF x = IntersectSegments(a.left, a.right, b.left, b.right);
    const float cross = (a.right.x - b.right.x) * (x.y - b.right.y) - (a.right.y - b.right.y) * (x.x - b.right.x);
    const int32_t kind = cross < 0 ? 6 : 5;
    ASSERT_EQ(tool.WriteDabsToLayer(canvas.surface.get(), kind, x), kResultSuccess);
    ASSERT_FALSE(tool.dabs.empty());
    // Kind 5 paints the triangle (crossing, A.right, B.right), kind 6 (A.left, B.left, crossing).
    const CPointF p = kind == 5 ? a.right.Add(b.right).Scale(0.5f) : a.left.Add(b.left).Scale(0.5f);
    const CPointF q = kind == 5 ? a.left.Add(b.left).Scale(0.5f) : a.right.Add(b.right).Scale(0.5f);
    bool hit_p = false, hit_q = false;
    for (const harness::DabCall& d : tool.dabs) {
      const float dx = d.x + 0.5f, dy = d.y + 0.5f;
      if (std::fabs(dx - (p.x + x.x) / 2) < 1.5f && std::fabs(dy - (p.y + x.y) / 2) < 1.5f) hit_p = true;
      if (std::fabs(dx - (q.x + x.x) / 2) < 1.0f && std::fabs(dy - (q.y + x.y) / 2) < 1.0f) hit_q = true;
    }
    EXPECT_TRUE(hit_p) << flip;
    EXPECT_FALSE(hit_q) << flip;
  }
}

TEST_F(StrokeTest, SpacingAtZoomFourNeverBelowTheMinimum) {
  const struct {
    int32_t id;
    float zoom;
    float min_spacing;
  } rows[] = {{kToolOilPaint, 4.0f, 1.1f}, {kToolPaletteKnife, 4.0f, 1.1f}, {kToolPencil, 4.0f, 0.5f}};
  for (const auto& row : rows) {
    harness::CanvasOptions options;
    options.zoom = row.zoom;
    StrokeCanvas canvas(options);
    RecordingTool tool(row.id);
    tool.spacing = 0.2f;
    tool.paint = false;
    ASSERT_EQ(RunStroke(&tool, &canvas, harness::LineScript(20, 50, 120, 50, 40, 20, 0.5f, 1), &clock()),
              kResultSuccess);
    ASSERT_GT(tool.steps.size(), 10u);
    float smallest = 1e9f;
    // The head follows the curve through a running average, so the first steps are shorter.
    for (size_t i = 12; i + 6 < tool.steps.size(); ++i) {
      if (tool.steps[i].kind != CToolBase::kStepOrdinary) continue;
      smallest = std::min(smallest, tool.steps[i].b.x - tool.steps[i].a.x);
    }
    EXPECT_GE(smallest, row.min_spacing - 0.02f) << row.id;
    EXPECT_LT(smallest, row.min_spacing + 0.3f) << row.id;
  }
}

TEST_F(StrokeTest, DirtyRowsAreClampedToTheCanvas) {
  StrokeCanvas canvas;
  RecordingTool tool;
  canvas.canvas.ClearDirtyRows();
  canvas.surface->MarkDirty(CRect(-5, -10, 300, 400));
  EXPECT_EQ(canvas.canvas.GetDirtyFirstRow(), 0);
  EXPECT_EQ(canvas.canvas.GetDirtyLastRow(), 199);
  EXPECT_EQ(canvas.canvas.GetDirtyFirstColumn(), 0);
  EXPECT_EQ(canvas.canvas.GetDirtyLastColumn(), 199);
  EXPECT_EQ(canvas.canvas.GetRowMinX(0), 0);
  EXPECT_EQ(canvas.canvas.GetRowMaxX(199), 199);
  canvas.surface->MarkDirty(CRect(10, 20, 30, 20));
  EXPECT_EQ(canvas.canvas.GetRowMaxX(20), 199);
}

TEST_F(StrokeTest, DabBudgetLeavesTheQueueForTheNextMove) {
  StrokeCanvas canvas;
  RecordingTool tool;
  tool.spacing = 0.5f;
  tool.clock = &clock();
  tool.us_per_dab = 200;  // a slow dab: the 30 ms run out within one move
  CPenSample s;
  s.Set(20, 50, 0.5f, 1, 0, 1);
  ASSERT_EQ(tool.StrokeBegin(canvas.surface.get(), s), kResultSuccess);
  for (int i = 1; i <= 6; ++i) {
    clock().AdvanceMs(20);
    s.x = 20.0f + 30.0f * i;
    ASSERT_EQ(tool.StrokeContinue(canvas.surface.get(), s, 1), kResultSuccess);
  }
  const size_t after_moves = tool.steps.size();
  const int32_t queued = tool.GetQueue().GetCount();
  EXPECT_GE(queued, 4);
  // The curve still has positions left: the next move (even without a new sample) lays more.
  clock().AdvanceMs(1);
  ASSERT_EQ(tool.StrokeContinue(canvas.surface.get(), s, 1), kResultSuccess);
  EXPECT_GT(tool.steps.size(), after_moves);
}

TEST_F(StrokeTest, PenUpFlushRedrawsEveryHundredMilliseconds) {
  StrokeCanvas canvas;
  RecordingTool tool;
  tool.spacing = 0.5f;
  tool.clock = &clock();
  tool.us_per_dab = 8000;
  tool.max_size = 3.0f;  // a few cells per step, so each step takes a few ms
  StrokeScript script = harness::LineScript(10, 60, 190, 60, 30, 20, 0.5f, 1);
  CPenSample s = script[0].pen;
  ASSERT_EQ(tool.StrokeBegin(canvas.surface.get(), s), kResultSuccess);
  for (size_t i = 1; i + 1 < script.size(); ++i) {
    clock().AdvanceMs(20);
    ASSERT_EQ(tool.StrokeContinue(canvas.surface.get(), script[i].pen, 1), kResultSuccess);
  }
  const int32_t before = canvas.canvas.GetInvalidateCount();
  const uint32_t start = clock().Milliseconds();
  ASSERT_EQ(tool.StrokeEnd(canvas.surface.get(), script.back().pen), kResultSuccess);
  // The flush redraws whenever 100 ms have passed, then once at its end and once after the last
  // step.
  const uint32_t spent = clock().Milliseconds() - start;
  ASSERT_GT(spent, 400u);
  EXPECT_GE(canvas.canvas.GetInvalidateCount() - before, static_cast<int32_t>(spent / 130));
  EXPECT_LE(canvas.canvas.GetInvalidateCount() - before, static_cast<int32_t>(spent / 100) + 2);
  EXPECT_EQ(tool.GetQueue().GetCount(), 0);
  EXPECT_EQ(tool.GetStrokeCount(), 1);
  EXPECT_EQ(tool.GetRandomLow(), 1u);
}

TEST_F(StrokeTest, StrokeGoldenHash) {
  harness::CanvasOptions options;
  options.grain_seed = 7;
  StrokeCanvas canvas(options);
  RecordingTool tool;
  ASSERT_EQ(RunStroke(&tool, &canvas, harness::SineScript(20, 100, 160, 30, 80, 60, 20, 0.7f, 1), &clock()),
            kResultSuccess);
  const uint64_t first = harness::HashPlanes(canvas.layer->GetCellMap());
  StrokeCanvas again(options);
  RecordingTool tool2;
  clock().SetMs(1000);
  ASSERT_EQ(RunStroke(&tool2, &again, harness::SineScript(20, 100, 160, 30, 80, 60, 20, 0.7f, 1), &clock()),
            kResultSuccess);
  EXPECT_EQ(harness::HashPlanes(again.layer->GetCellMap()), first);
  // Pinned: the recording tool marks each cell with its coverage and step, so this holds the dab
  // path's scan conversion.
  EXPECT_EQ(first, 8878844272380107274ull);
  EXPECT_GT(tool.dabs.size(), 1000u);
}

TEST(StrokeScriptTest, ParsesLinesAndRejectsBadOnes) {
  harness::StrokeScript script;
  ASSERT_TRUE(harness::ParseScript("# tap\n0 10 20 0.5 1 0 1\n18 11.5 20 0.6 0.9 0.25 0\n\n", &script));
  ASSERT_EQ(script.size(), 2u);
  EXPECT_EQ(script[1].t_ms, 18u);
  EXPECT_FLOAT_EQ(script[1].pen.x, 11.5f);
  EXPECT_EQ(script[1].pen.from_tablet, 0);
  harness::StrokeScript bad;
  EXPECT_FALSE(harness::ParseScript("0 10 20 0.5\n", &bad));
}

}  // namespace

namespace {

TEST_F(StrokeTest, ATapWithoutMovesLaysItsDabAtThePenDownPressure) {
  StrokeCanvas canvas;
  RecordingTool tool;
  StrokeScript script = {At(1000, 50, 60, 0.6f), At(1020, 50, 60, 0.0f)};
  ASSERT_EQ(RunStroke(&tool, &canvas, script, &clock()), kResultSuccess);
  ASSERT_EQ(tool.steps.size(), 1u);
  EXPECT_EQ(tool.steps[0].kind, CToolBase::kStepTap);
  EXPECT_FLOAT_EQ(tool.GetHeadB().sample.pressure, 0.6f);
  EXPECT_FLOAT_EQ(tool.GetHeadA().sample.pressure, 0.6f);
}

TEST_F(StrokeTest, AHoveringAirbrushSmoothsTheMiddleCurveSample) {
  StrokeCanvas canvas;
  RecordingTool airbrush(kToolAirbrush);
  // Unevenly spaced points along a line: the middle sample is moved to its neighbours' midpoint.
  for (float x : {10.0f, 12.0f, 17.0f, 25.0f}) {
    CPenSample hover;
    hover.Set(x, 50.0f, 0.3f, 1.0f, 0.0f, 1);
    ASSERT_EQ(airbrush.TrackHover(canvas.canvas.GetZoom(), hover), kResultSuccess);
  }
  // S1 after 12: (12 + 10) / 2 = 11; after 17: (17 + 11) / 2 = 14; after 25: (25 + 14) / 2.
  EXPECT_FLOAT_EQ(airbrush.GetCurveSample(0).x, 25.0f);
  EXPECT_FLOAT_EQ(airbrush.GetCurveSample(2).x, 14.0f);
  EXPECT_FLOAT_EQ(airbrush.GetCurveSample(1).x, 19.5f);
  EXPECT_FLOAT_EQ(airbrush.GetCurveSample(1).y, 50.0f);
  EXPECT_EQ(airbrush.GetCurveSample(1).corner, 0);
}

}  // namespace
