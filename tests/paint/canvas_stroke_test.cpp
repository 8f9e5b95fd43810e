/*
 * Drives whole pen strokes through a canvas by scripted mouse input and checks what a recording
 * tool receives. A test queues a drag and then presses; the press runs the stroke to its end,
 * sending the tool a begin, continues and an end with mapped positions, pressure and paint target.
 * The tests also cover refused presses, tool errors and hovering. Whatever the outcome, the canvas
 * should come back idle, without the mouse capture and with its undo record closed, which the
 * fixture checks in one place.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "canvas_input_support.h"
#include "foundation/math_tables.h"
#include "imaging/image_nav.h"
#include "paint/canvas/canvas_input.h"
#include "paint/layers/layer_manager.h"
#include "paint/cells/paint_cell_nav.h"

namespace {

using inputtest::Call;
using inputtest::PointerTest;
using inputtest::RecordingTool;

// Gives each test a 400 x 300 canvas with a matching layer size, a selected recording tool and a
// shared pen pressure of 0.5. The canvas must exist before the tool and the layer size are set on
// it.
class StrokeTest : public PointerTest {
 protected:
  void SetUp() override {
    PointerTest::SetUp();
    ASSERT_EQ(NewCanvas(400, 300), kResultSuccess);
    SelectTool();
    SetPenPressure(0.5f);
    canvas.GetLayerManager().SetLayerSize(400, 300);
  }
  // Drags along the points and answers the press's result.
  gResult Stroke(const std::vector<CPoint>& points) {
    // The drag has to be queued before the press, because the press does not return until the
    // stroke is over and reads the moves while it runs. At least one point is needed, as the first
    // is the press itself.
    ScriptDrag(points);
    return Press(points[0]);
  }
  // Gives null for an entry that is not a CLayer, so tests use it only for indices they know to be
  // paint layers.
  CLayer* Layer(int32_t index) { return dynamic_cast<CLayer*>(canvas.GetLayer(index)); }
  // The state that has to hold after each press, successful or refused. Begun and ended are
  // compared with each other and not with 1, so the check also fits presses that never opened an
  // undo record.
  void ExpectRestored() {
    EXPECT_EQ(canvas.IsIdle(), 1);
    EXPECT_EQ(canvas.IsStrokeActive(), 0);
    EXPECT_EQ(host::GetWindowSystem().GetCapture(), nullptr);
    EXPECT_EQ(canvas.begun, canvas.ended);
  }
};

TEST_F(StrokeTest, OneStrokeReachesTheToolInOrderAndEndsCleanly) {
  const std::vector<CPoint> path = {{300, 200}, {310, 204}, {320, 208}, {330, 212}, {340, 216}};
  ASSERT_EQ(Stroke(path), kResultSuccess);
  EXPECT_EQ(last_taken, reinterpret_cast<intptr_t>(widget));

  // Five points give six calls: a begin for the first, four continues and an end.
  ASSERT_EQ(tool.calls.size(), path.size() + 1);
  EXPECT_EQ(tool.calls.front().kind, Call::kBegin);
  for (size_t i = 1; i < path.size(); ++i) {
    EXPECT_EQ(tool.calls[i].kind, Call::kContinue);
    EXPECT_EQ(tool.calls[i].paced, 1);
  }
  EXPECT_EQ(tool.calls.back().kind, Call::kEnd);
  // Each sample is the scripted point mapped to the canvas; the end repeats the last point.
  for (size_t i = 0; i < path.size(); ++i) {
    const CPointF expected = Mapped(path[i]);
    EXPECT_FLOAT_EQ(tool.calls[i].sample.x, expected.x) << i;
    EXPECT_FLOAT_EQ(tool.calls[i].sample.y, expected.y) << i;
  }
  EXPECT_FLOAT_EQ(tool.calls.back().sample.x, Mapped(path.back()).x);
  // During the calls the canvas is busy, stroking and holds the capture.
  for (const inputtest::ToolCall& c : tool.calls) {
    // These values were noted by the tool while it was being called. After the stroke they are
    // back to normal, so they could not be checked from here otherwise.
    EXPECT_EQ(c.stroke_active, 1);
    EXPECT_EQ(c.idle, 0);
    EXPECT_TRUE(c.captured);
  }
  // The panes are collected once and hidden under every moved sample (in widget coordinates).
  EXPECT_EQ(backdrop->Count(MsgCollectPaneRects), 1);
  // The press itself hides nothing, so there is one hide point fewer than path points and the
  // first belongs to path[1]. It stays at 310, 204, unlike the tool's samples, which are mapped to
  // the canvas.
  ASSERT_EQ(backdrop->hide_points.size(), path.size() - 1);
  EXPECT_FLOAT_EQ(backdrop->hide_points[0].x, 310.0f);
  EXPECT_FLOAT_EQ(backdrop->hide_points[0].y, 204.0f);
  // One undo record, then the core hears of the end with every bit set.
  EXPECT_EQ(canvas.begun, 1);
  EXPECT_EQ(core.Count(MsgStrokeDone), 1);
  for (const canvastest::SentMessage& m : core.sent) {
    if (m.id == MsgStrokeDone) {
      EXPECT_EQ(m.data, -1);
    }
  }
  // The shared pen input keeps its own stroke flag apart from the canvas, and it has to be cleared
  // as well.
  EXPECT_EQ(CanvasPenInput()->IsStrokeActive(), 0);
  ExpectRestored();
}

TEST_F(StrokeTest, AClickIsABeginOneMoveAndAnEnd) {
  ASSERT_EQ(Stroke({{200, 150}}), kResultSuccess);
  // A single point still gives a continue between begin and end, so a tool that paints only on
  // continue leaves a mark on a click.
  ASSERT_EQ(tool.calls.size(), 3u);
  EXPECT_EQ(tool.calls[1].kind, Call::kContinue);
  EXPECT_EQ(tool.calls[2].kind, Call::kEnd);
}

TEST_F(StrokeTest, PositionsAreMappedUnderZoomRotationAndFlips) {
  struct Case {
    float zoom;
    float turns;
    int32_t flip_h, flip_v;
  };
  const Case cases[] = {{2.0f, 0.0f, 0, 0}, {0.5f, 0.25f, 0, 0}, {1.0f, 0.125f, 1, 0}, {1.5f, 0.6f, 1, 1}};
  for (const Case& c : cases) {
    tool.calls.clear();
    float zoom = c.zoom;
    // The canvas is kept from case to case, so zoom, rotation and both flips are sent each time.
    // Otherwise a case would inherit the settings of the one before.
    ASSERT_EQ(canvas.HandleMessage(MsgCanvasZoom, nullptr, PointerToMessageData(&zoom), 1), kResultSuccess);
    float turns = c.turns;
    ASSERT_EQ(canvas.HandleMessage(MsgCanvasRotation, nullptr, PointerToMessageData(&turns), 1), kResultSuccess);
    int32_t h = c.flip_h, v = c.flip_v;
    canvas.HandleMessage(MsgFlipHorizontal, nullptr, PointerToMessageData(&h), 1);
    canvas.HandleMessage(MsgFlipVertical, nullptr, PointerToMessageData(&v), 1);
    const std::vector<CPoint> path = {{400, 300}, {420, 290}};
    ASSERT_EQ(Stroke(path), kResultSuccess);
    ASSERT_EQ(tool.calls.size(), 3u);
    for (size_t i = 0; i < path.size(); ++i) {
      const CPointF expected = Mapped(path[i]);
      // The tolerance is for the rounding of the sine and cosine in the turned cases. The last
      // part of this test uses numbers that can be worked out by hand.
      EXPECT_NEAR(tool.calls[i].sample.x, expected.x, 1e-3) << c.zoom;
      EXPECT_NEAR(tool.calls[i].sample.y, expected.y, 1e-3) << c.zoom;
    }
    // Mouse samples carry no angle of their own: the view's turn is taken off.
    EXPECT_FLOAT_EQ(tool.calls[0].sample.angle, -canvas.GetRotation());
  }
  // At zoom 2 without a turn the mapping is plain: (view - top-left) / 2.
  float zoom = 2.0f, turns = 0.0f;
  int32_t off = 0;
  canvas.HandleMessage(MsgFlipHorizontal, nullptr, PointerToMessageData(&off), 1);
  canvas.HandleMessage(MsgFlipVertical, nullptr, PointerToMessageData(&off), 1);
  canvas.HandleMessage(MsgCanvasRotation, nullptr, PointerToMessageData(&turns), 1);
  canvas.HandleMessage(MsgCanvasZoom, nullptr, PointerToMessageData(&zoom), 1);
  tool.calls.clear();
  const CRect view = canvas.GetViewRect();
  // Shows the mapping without the helper: 40 / 2 = 20 and 30 / 2 = 15. The cases above would not
  // notice an error that Mapped shares with the canvas.
  ASSERT_EQ(Stroke({{view.left + 40, view.top + 30}}), kResultSuccess);
  EXPECT_FLOAT_EQ(tool.calls[0].sample.x, 20.0f);
  EXPECT_FLOAT_EQ(tool.calls[0].sample.y, 15.0f);
}

TEST(MousePressureResponse, FollowsTheTable) {
  struct Row {
    int32_t tool;
    float p;
    bool first;
    float expected;
  };
  // The curve depends on the tool number and on whether this is the first sample of the stroke: at
  // pressure 0, tool 4902 answers 0.05 for the first and 0.02 afterwards. Answers may exceed 1.
  // Tool 4901 goes from 1.112 at 0.75 to 1.224 at full pressure, and 4906 is already at 1.224 at
  // 0.6, so callers cannot assume a range of 0 to 1.
  const Row rows[] = {
      {4900, 0.0f, true, 0.05f},   {4900, 0.25f, false, 0.40f},  {4900, 0.75f, true, 0.875f}, {4900, 1.0f, false, 1.0f},
      {4901, 0.0f, true, 0.075f},  {4901, 0.25f, false, 0.525f}, {4901, 0.75f, true, 1.112f}, {4901, 1.0f, false, 1.224f},
      {4902, 0.0f, true, 0.05f},   {4902, 0.0f, false, 0.02f},   {4902, 0.25f, true, 0.525f}, {4902, 0.25f, false, 0.51f},
      {4906, 0.5f, true, 1.0f},    {4906, 0.6f, false, 1.224f},  {4906, 0.52f, true, 1.1096f},
  };
  for (const Row& r : rows) {
    EXPECT_NEAR(MousePressureResponse(r.tool, r.p, r.first), r.expected, 1e-5) << r.tool << " " << r.p;
  }
}

TEST_F(StrokeTest, MousePressureFollowsTheToolsCurve) {
  // The tool's pressure value becomes the shared pressure at pen down.
  tool.id = 4902;
  // Replaces the 0.5 set by the fixture. At pressure 0 the first sample and the later ones of this
  // tool differ, which makes the switch visible.
  tool.bias = 0.0f;
  ASSERT_EQ(Stroke({{300, 200}, {310, 200}, {320, 200}}), kResultSuccess);
  EXPECT_FLOAT_EQ(tool.calls[0].sample.pressure, 0.05f);
  EXPECT_FLOAT_EQ(tool.calls[1].sample.pressure, 0.02f);
  EXPECT_FLOAT_EQ(tool.calls[2].sample.pressure, 0.02f);
  // The canvas keeps the last answer of the curve after the stroke, not the raw pressure.
  EXPECT_FLOAT_EQ(canvas.GetStrokePressure(), 0.02f);

  tool.calls.clear();
  tool.id = 4900;
  ASSERT_EQ(Stroke({{300, 200}, {310, 200}}), kResultSuccess);
  // Tool 4900 has no special first sample at pressure 0, so the begin, the continue and the end
  // agree.
  for (const inputtest::ToolCall& c : tool.calls) EXPECT_FLOAT_EQ(c.sample.pressure, 0.05f);
}

TEST_F(StrokeTest, PencilClearsItsFlagAndEndsWithThePreviousPressure) {
  tool.id = 4901;
  tool.bias = 0.75f;
  ASSERT_EQ(Stroke({{300, 200}, {310, 200}}), kResultSuccess);
  ASSERT_EQ(tool.flag_sets.size(), 1u);
  EXPECT_EQ(tool.flag_sets[0], 0);
  // The entry before the last is the final continue; the last one is the end.
  const float previous = tool.calls[tool.calls.size() - 2].sample.pressure;
  EXPECT_FLOAT_EQ(previous, MousePressureResponse(4901, 0.75f, false));
  EXPECT_FLOAT_EQ(tool.calls.back().sample.pressure, previous);
  // Other tools keep their flag.
  tool.id = 4902;
  tool.flag_sets.clear();
  ASSERT_EQ(Stroke({{300, 200}}), kResultSuccess);
  EXPECT_TRUE(tool.flag_sets.empty());
}

TEST_F(StrokeTest, GrainStepAndDepthFollowTheLayer) {
  struct Row {
    float scale;
    float depth;
    int32_t step;
    int32_t depth_units;
  };
  // As multiples of 65536 the steps are 2, 1 and 0.25 for scales 0, 0.5 and 1, and about 1.6 for
  // 0.25, where a straight line would give 1.5. The depth is the layer's value times 512, rounded:
  // 0.3 * 512 = 153.6 becomes 154.
  const Row rows[] = {{0.0f, 0.0f, 131072, 0}, {0.5f, 0.5f, 65536, 256}, {1.0f, 1.0f, 16384, 512},
                      {0.25f, 0.3f, 104858, 154}};
  for (const Row& r : rows) {
    Layer(0)->SetGrainScale(r.scale);
    Layer(0)->SetGrainDepth(r.depth);
    tool.calls.clear();
    ASSERT_EQ(Stroke({{300, 200}}), kResultSuccess);
    EXPECT_EQ(tool.calls[0].target.grain_step, r.step) << r.scale;
    EXPECT_EQ(tool.calls[0].target.grain_depth, r.depth_units) << r.depth;
    // The helper must give the same step as the stroke, so that code using it stays in line with
    // what is painted.
    EXPECT_EQ(GrainStepForScale(r.scale), r.step);
  }
}

TEST_F(StrokeTest, TheTargetReadsTheGrainOfTheLayersBelowOrTheFlatGrain) {
  // No layer has a texture: the flat 4 x 4 grain.
  ASSERT_EQ(Stroke({{300, 200}}), kResultSuccess);
  // The tool always has a grain to read, even without any paper texture. The scratch cells and the
  // mask, by contrast, are null while stencils are off, and a tool has to allow for that.
  ASSERT_NE(tool.calls[0].target.grain, nullptr);
  EXPECT_EQ(tool.calls[0].grain_width, 4);
  EXPECT_EQ(tool.calls[0].cells_width, 400);
  EXPECT_EQ(tool.calls[0].target.aux, nullptr);
  EXPECT_EQ(tool.calls[0].target.stencil_mask, nullptr);

  // A texture on the bottom layer serves a paint layer above that has none.
  ASSERT_EQ(canvas.GetLayerManager().AddLayerAt(1, 0, 1), kResultSuccess);
  // The added layer is the current one, so the next stroke paints on index 1 while the texture
  // sits on index 0.
  ASSERT_EQ(canvas.ClampCurrentLayerIndex(), 1);
  ASSERT_EQ(Layer(1)->GetPaperTexture(), nullptr);
  Layer(0)->SetPaperTexture(new CImage8(32, 16));
  tool.calls.clear();
  ASSERT_EQ(Stroke({{300, 200}}), kResultSuccess);
  EXPECT_EQ(tool.calls[0].grain_width, 32);
  EXPECT_EQ(tool.calls[0].grain_height, 16);
}

TEST_F(StrokeTest, MaskingStencilsAddTheScratchCellsAndTheMask) {
  canvas.SetStencilsOn(1);
  ASSERT_EQ(Stroke({{300, 200}}), kResultSuccess);
  EXPECT_NE(tool.calls[0].target.aux, nullptr);
  ASSERT_NE(tool.calls[0].target.stencil_mask, nullptr);
  // The mask is as wide as the canvas, so it can be read at the same positions as the cells.
  EXPECT_EQ(tool.calls[0].mask_width, 400);
}

TEST_F(StrokeTest, APressOnAGroupPaintsTheNearestPaintLayerBelow) {
  // Stack: 0 paint, 1 paint, 2 group end, 3 group head (current).
  ASSERT_EQ(canvas.GetLayerManager().AddLayerAt(0, 0, 1), kResultSuccess);
  ASSERT_EQ(canvas.GetLayerManager().AddLayerAt(0, 3, 2), kResultSuccess);
  ASSERT_EQ(canvas.GetLayerManager().AddLayerAt(1, 1, 3), kResultSuccess);
  canvas.SetCurrentLayerIndex(3);
  // Kind 0 is a paint layer. The press starts on an entry that cannot be painted on.
  ASSERT_NE(canvas.GetCurrentLayer()->GetKind(), 0);
  ASSERT_EQ(Stroke({{300, 200}}), kResultSuccess);

  // The search goes down past the group end at 2 and stops at 1, not at 0. The press also leaves
  // that layer selected, so the change outlasts the stroke.
  EXPECT_EQ(canvas.ClampCurrentLayerIndex(), 1);
  ASSERT_FALSE(tool.calls.empty());
}

TEST_F(StrokeTest, WithoutAPaintLayerThePressIsReportedAndPaintsNothing) {
  ASSERT_EQ(canvas.GetLayerManager().AddLayerAt(0, 3, 1), kResultSuccess);
  ASSERT_EQ(canvas.GetLayerManager().AddLayerAt(1, 1, 2), kResultSuccess);
  // The paint layer goes last, once the group entries are there, so the list does not become
  // empty. The loop then makes sure that only group entries are left.
  canvas.GetLayerManager().DeleteLayerAt(0);
  for (int32_t i = 0; i < canvas.GetLayerManager().GetCount(); ++i) ASSERT_NE(canvas.GetLayer(i)->GetKind(), 0);
  // The error is shown in a message box and not returned: the press itself answers success.
  EXPECT_EQ(Stroke({{300, 200}}), kResultSuccess);
  ASSERT_EQ(headless().message_boxes().size(), 1u);
  EXPECT_NE(headless().message_boxes()[0].text.find(u"Bad parameter"), std::u16string::npos);
  EXPECT_TRUE(tool.calls.empty());
  ExpectRestored();
}

TEST_F(StrokeTest, AnInvisibleLayerShowsTheNoticeAndPaintsNothing) {
  Layer(0)->SetVisible(0);
  // A layer's inherited visibility is stored, not worked out on reading. Without this update the
  // press would still see the layer as visible.
  canvas.GetLayerManager().UpdateGroups();
  ASSERT_EQ(canvas.GetCurrentLayer()->GetInheritedVisible(), 0);
  // The press passes on the answer to the overlay message, so a distinct code shows where its
  // result comes from.
  backdrop->answers[MsgShowTimedOverlay] = kResultHandled;
  EXPECT_EQ(Stroke({{300, 200}}), kResultHandled);
  EXPECT_EQ(backdrop->Count(MsgShowTimedOverlay), 1);
  EXPECT_TRUE(tool.calls.empty());
  ExpectRestored();
}

TEST_F(StrokeTest, WithoutAToolOnlyTheChecksRun) {
  ASSERT_EQ(canvas.HandleMessage(MsgDropTool, nullptr, 0, 1), kResultSuccess);
  // A press without a tool is not an error. It opens no undo record and sends no MsgStrokeDone, so
  // the document does not count as changed.
  EXPECT_EQ(Stroke({{300, 200}, {310, 200}}), kResultSuccess);
  EXPECT_EQ(canvas.begun, 0);
  EXPECT_EQ(core.Count(MsgStrokeDone), 0);
  EXPECT_EQ(CanvasPenInput()->IsStrokeActive(), 0);
  ExpectRestored();
  // The hidden-layer notice still comes.
  Layer(0)->SetVisible(0);
  canvas.GetLayerManager().UpdateGroups();
  EXPECT_EQ(Stroke({{300, 200}}), kResultSuccess);
  EXPECT_EQ(backdrop->Count(MsgShowTimedOverlay), 1);
}

TEST(CanvasWithoutLayers, APressAnswersOutOfMemory) {
  lmtest::ResetTestHost();
  // This canvas is never set up, so it has no layers. The press still has to claim the widget and
  // leave the canvas idle before it answers with the error.
  CCanvas canvas;
  CWidget widget;
  intptr_t taken = 0;
  CPoint point(10, 10);
  EXPECT_EQ(CCanvas::OnPointerDown(&canvas, &widget, &taken, &point), kResultOutOfMemory);
  EXPECT_EQ(canvas.IsIdle(), 1);
  EXPECT_EQ(taken, reinterpret_cast<intptr_t>(&widget));
}

TEST_F(StrokeTest, APressDuringTheAnimationOnlyEndsIt) {
  backdrop->animating = 1;
  EXPECT_EQ(Stroke({{300, 200}}), kResultSuccess);
  EXPECT_EQ(backdrop->animation_ends, 1);
  // The press counts as taken even though it paints nothing, so it is not offered elsewhere.
  EXPECT_EQ(last_taken, reinterpret_cast<intptr_t>(widget));
  EXPECT_TRUE(tool.calls.empty());
}

TEST_F(StrokeTest, TheOtherEndToolPaintsWhileThePenIsInverted) {
  RecordingTool eraser(4906);
  canvas.SetOtherEndTool(&eraser);
  // The flag is a global. It is set before the press because the tool is chosen at the start of
  // the stroke, and it is put back at the end for the tests that follow.
  gPenInverted = 1;
  // The mouse read of the first sample clears the flag again, after the tool was chosen.
  ASSERT_EQ(Stroke({{300, 200}}), kResultSuccess);
  EXPECT_TRUE(tool.calls.empty());
  EXPECT_EQ(eraser.Count(Call::kBegin), 1);
  gPenInverted = 0;
}

// Every failure of the tool ends the stroke at once with its code; the capture, the flags, the
// pen input and the undo record are put back, and once the stroke had begun the core hears that
// it is done (the panes come back and the document counts as changed).
TEST_F(StrokeTest, AToolErrorAtEachStepEndsTheStrokeCleanly) {
  const std::vector<CPoint> path = {{300, 200}, {310, 200}, {320, 200}, {330, 200}};
  // One begin, three continues and one end, so the loop fails each of the five calls once.
  const int32_t calls = static_cast<int32_t>(path.size()) + 1;
  for (int32_t fail = 0; fail < calls; ++fail) {
    tool.calls.clear();
    tool.fail_at = fail;
    core.sent.clear();
    canvas.begun = canvas.ended = 0;
    EXPECT_EQ(Stroke(path), kResultReadWrite) << fail;
    // The failing call is the last one the tool gets. In particular, a failed begin or continue is
    // not followed by an end.
    EXPECT_EQ(static_cast<int32_t>(tool.calls.size()), fail + 1);
    ExpectRestored();
    EXPECT_EQ(canvas.begun, 1);
    // If the begin itself fails, the stroke never started and the core is not told. From the first
    // continue on it is, even though the stroke ended in an error.
    EXPECT_EQ(core.Count(MsgStrokeDone), fail == 0 ? 0 : 1) << fail;
    EXPECT_EQ(CanvasPenInput()->IsStrokeActive(), 0);
    // A stroke that stops early leaves moves and the release in the queue, and the next round
    // would read them as its own.
    Drain();  // the rest of the script lifts the button
  }
}

TEST_F(StrokeTest, RefusalsBeforeTheToolLeaveNothingOpen) {
  // The panes are collected before the undo record is opened, so a refusal here leaves begun at 0.
  // The second half lets the panes through and has the undo record refuse instead.
  backdrop->answers[MsgCollectPaneRects] = kResultOutOfMemory;
  EXPECT_EQ(Stroke({{300, 200}}), kResultOutOfMemory);
  EXPECT_EQ(canvas.begun, 0);
  EXPECT_TRUE(tool.calls.empty());
  ExpectRestored();
  backdrop->answers.erase(MsgCollectPaneRects);
  canvas.begin_answer = kResultReadWrite;
  EXPECT_EQ(Stroke({{300, 200}}), kResultReadWrite);
  EXPECT_TRUE(tool.calls.empty());
  EXPECT_EQ(core.Count(MsgStrokeDone), 0);
}

TEST_F(StrokeTest, TheCursorFollowsTheOption) {
  CWidget* paint = new CWidget();
  paint->SetId(34);
  CWidget* alt = new CWidget();
  alt->SetId(41);
  ASSERT_EQ(backdrop->AddCursor(paint, CPoint()), kResultSuccess);
  ASSERT_EQ(backdrop->AddCursor(alt, CPoint()), kResultSuccess);
  // With the option off, the stroke picks the cursor widget by its id 34; with alt_cursor set it
  // takes the one with id 41.
  ASSERT_EQ(Stroke({{300, 200}}), kResultSuccess);
  EXPECT_EQ(backdrop->GetCursor(), paint);
  backdrop->alt_cursor = 1;
  ASSERT_EQ(Stroke({{300, 200}}), kResultSuccess);
  EXPECT_EQ(backdrop->GetCursor(), alt);
}

TEST_F(StrokeTest, HoverReachesTheToolOnlyOutsideAStroke) {
  // The position has to be in the window system before the call, since hovering reads the mouse as
  // well as being given a point.
  windows().QueueMouseMove(window->GetNative(), host::Point{250, 120});
  windows().Pump();
  intptr_t taken = 0;
  CPoint point(250, 120);
  ASSERT_EQ(CCanvas::OnPointerMove(&canvas, widget, &taken, &point), kResultSuccess);
  ASSERT_EQ(tool.calls.size(), 1u);
  EXPECT_EQ(tool.calls[0].kind, Call::kHover);
  EXPECT_FLOAT_EQ(tool.calls[0].sample.x, Mapped(point).x);
  // A hover reports no pressure, although the fixture set the shared pressure to 0.5.
  EXPECT_FLOAT_EQ(tool.calls[0].sample.pressure, 0.0f);
  // During a stroke a move is no hover.
  int32_t hovers = -1;
  // Sends a pointer move from inside a tool call, when the stroke is certainly running. The check
  // on hovers limits this to the first call of the stroke.
  tool.on_call = [&](CCanvas* c, const CPenSample&) {
    if (hovers < 0) {
      intptr_t t = 0;
      CPoint p(1, 1);
      CCanvas::OnPointerMove(c, widget, &t, &p);
      hovers = tool.Count(Call::kHover);
    }
  };
  ASSERT_EQ(Stroke({{300, 200}}), kResultSuccess);
  // The calls were not cleared, so this 1 is the hover from the first part of the test. A hover
  // during the stroke would have made it 2.
  EXPECT_EQ(hovers, 1);
}

TEST_F(StrokeTest, RefreshCursorHoversAtTheMouse) {
  CPenInput pen;
  // The pen input is a local, so the pointer is taken back right after the message, before the
  // checks can leave the test.
  SetPenInput(&pen);
  windows().QueueMouseMove(window->GetNative(), host::Point{222, 111});
  windows().Pump();
  EXPECT_EQ(canvas.HandleMessage(MsgRefreshCursor, nullptr, 0, 1), kResultSuccess);
  SetPenInput(nullptr);
  // The message carries no position, so the sample below can only come from the mouse at (222,
  // 111).
  ASSERT_EQ(tool.Count(Call::kHover), 1);
  EXPECT_FLOAT_EQ(tool.calls[0].sample.x, Mapped(CPoint(222, 111)).x);
}

}  // namespace
