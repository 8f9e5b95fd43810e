/*
 * Drives the canvas's view gestures (pan, zoom, turn, wheel and the view tools) and colour
 * sampling with scripted pointer input on the headless window system. A test selects a tool or
 * holds a key, then scripts a drag; the press travels through the message queue to the canvas,
 * whose gesture loop consumes the moves. What happened is read from the canvas's view rectangle,
 * zoom and rotation, from the renderer's view record, and from the messages the core and backdrop
 * recorded. Those records accumulate, so a test that counts messages from several gestures clears
 * them in between or counts them together.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "canvas_input_support.h"
#include "foundation/math_tables.h"
#include "host/headless/headless_backend.h"
#include "imaging/image_nav.h"
#include "paint/canvas/canvas_input.h"
#include "paint/layers/layer.h"
#include "paint/cells/paint_cell_nav.h"
#include "paint/compose/renderer.h"

namespace {

using inputtest::PointerTest;
using inputtest::RecordingTool;

// The id is above the int32_t maximum and wraps to -1294966942, the form in which the tool's
// int32_t property map has to hold it.
constexpr int32_t kViewTarget = static_cast<int32_t>(3000000354u);

// Adds a 400 x 300 canvas and a renderer to the pointer fixture, with helpers that play a whole
// gesture and check that it left nothing behind.
class GestureTest : public PointerTest {
 protected:
  // The base comes first because it installs the core that NewCanvas sends its message to. The
  // core's record is cleared last, so that counts start without the messages of the set-up.
  void SetUp() override {
    PointerTest::SetUp();
    ASSERT_EQ(NewCanvas(400, 300), kResultSuccess);
    core.renderer = &renderer;
    core.sent.clear();
  }
  void TearDown() override {
    // The renderer is a member of this class and is destroyed before the base's core, so the core
    // must let go of it here.
    core.renderer = nullptr;
    PointerTest::TearDown();
  }
  // The press goes through the window, the backdrop and the canvas widget's callback; the loop it
  // starts runs until the scripted release.
  void Drag(const std::vector<CPoint>& points, uint32_t button) {
    ScriptDrag(points, button);
    // The press is handled in this call, and a gesture loop it starts runs nested inside it. A
    // press that starts no loop leaves moves and the release in the script: Drain advances the
    // clock until they arrive, and the second Dispatch handles them.
    Dispatch();
    Drain();
    Dispatch();
  }
  // In these tests a target of -2 makes a view tool change the view itself, and 0 makes it change
  // the renderer's view record.
  void UseTool(int32_t id, float target) {
    tool.id = id;
    tool.properties[kViewTarget] = target;
    SelectTool();
  }
  int32_t ViewChanges(int32_t data) {
    int32_t n = 0;
    for (const canvastest::SentMessage& m : core.sent) n += m.id == MsgViewChanging && m.data == data ? 1 : 0;
    return n;
  }
  void ExpectGestureOver() {
    EXPECT_EQ(canvas.GetViewGesture(), 0);
    EXPECT_EQ(backdrop->GetModalCount(), 0);
    EXPECT_EQ(canvas.IsIdle(), 1);
  }

  CLM3Renderer renderer;
};

TEST_F(GestureTest, RightDragPansTheView) {
  const CRect before = canvas.GetViewRect();
  int32_t gesture_seen = 0;
  // The gesture is back to 0 by the time Drag returns, so it has to be caught from inside the
  // loop; the OR keeps whatever a tick saw.
  app.on_tick = [&] { gesture_seen |= canvas.GetViewGesture(); };
  Drag({{300, 200}, {310, 205}, {330, 215}, {350, 230}}, host::kVkRButton);
  const CRect after = canvas.GetViewRect();
  // The view moves by the last point less the press: 350 - 300 = 50 across and 230 - 200 = 30
  // down.
  EXPECT_EQ(after.left - before.left, 50);
  EXPECT_EQ(after.top - before.top, 30);
  EXPECT_EQ(gesture_seen, 1);
  EXPECT_EQ(ViewChanges(0), 1);
  EXPECT_EQ(ViewChanges(1), 1);
  EXPECT_EQ(backdrop->Count(MsgTogglePanes), 0);
  EXPECT_TRUE(tool.calls.empty() || tool.calls.front().kind == inputtest::Call::kHover);
  ExpectGestureOver();
}

TEST_F(GestureTest, ARightClickTogglesThePanesAndThreePixelsAreStillAClick) {
  backdrop->SetRolloverEnabled(1);
  // Both moves of the second path stay within 3 pixels of the press on each axis, though they lie
  // 6 apart from each other and about 4.2 from the press in a straight line. The slack is thus
  // measured per axis and from the press point.
  for (const std::vector<CPoint>& path :
       {std::vector<CPoint>{{300, 200}}, std::vector<CPoint>{{300, 200}, {303, 197}, {297, 203}}}) {
    backdrop->sent.clear();
    core.sent.clear();
    const CRect before = canvas.GetViewRect();
    Drag(path, host::kVkRButton);
    EXPECT_EQ(canvas.GetViewRect(), before);
    EXPECT_EQ(ViewChanges(0), 0);
    EXPECT_EQ(backdrop->Count(MsgTogglePanes), 1) << path.size();
    ExpectGestureOver();
  }
  // Four pixels is a drag.
  backdrop->sent.clear();
  Drag({{300, 200}, {304, 200}}, host::kVkRButton);
  EXPECT_EQ(backdrop->Count(MsgTogglePanes), 0);
  // The core's record still holds the last click, so a count of 1 also shows that the click sent
  // no such message.
  EXPECT_EQ(ViewChanges(1), 1);
}

TEST_F(GestureTest, ShiftRightDragZoomsAndAltTurns) {
  HoldKey(host::kVkShift, true);
  // Only the movement across counts: 10 and then 5 pixels, while the 60 down add nothing. The
  // steps multiply to 1.0608, which the tolerance tells apart from the 1.06 of a single 15-pixel
  // step.
  Drag({{300, 200}, {310, 200}, {315, 260}}, host::kVkRButton);
  HoldKey(host::kVkShift, false);
  // 0.4 % of the zoom per pixel across: 1.04, then 1.04 x 1.02.
  EXPECT_NEAR(canvas.GetZoom(), 1.04f * 1.02f, 1e-5);

  float one = 1.0f;
  canvas.HandleMessage(MsgCanvasZoom, nullptr, PointerToMessageData(&one), 1);
  const CPoint pivot = canvas.GetViewRect().Centre();
  HoldKey(host::kVkMenu, true);
  // From right of the pivot to below it is a quarter turn clockwise on the screen, where y grows
  // downwards, hence +0.25 of a turn.
  Drag({{pivot.x + 100, pivot.y}, {pivot.x + 71, pivot.y + 71}, {pivot.x, pivot.y + 100}}, host::kVkRButton);
  HoldKey(host::kVkMenu, false);
  EXPECT_NEAR(canvas.GetRotation(), 0.25f, 1e-4);
  ExpectGestureOver();
}

TEST_F(GestureTest, ADragDoesNotStartWhileTheCanvasIsBusy) {
  // A right press arriving during a stroke (the idle flag is 0) is left alone.
  tool.on_call = [&](CCanvas* c, const CPenSample&) {
    // The tool records a call before it runs this hook, so a size of 1 means the first call, while
    // the stroke is still in progress.
    if (tool.calls.size() == 1) {
      intptr_t taken = 0;
      EXPECT_EQ(CCanvas::DragView(c, widget, &taken, nullptr), kResultSuccess);
      EXPECT_EQ(taken, 0);
    }
  };
  SelectTool();
  ScriptDrag({{300, 200}});
  EXPECT_EQ(Press(CPoint(300, 200)), kResultSuccess);
  EXPECT_EQ(ViewChanges(0), 0);
}

TEST_F(GestureTest, SpaceWithTheLeftButtonPansWhateverTheTool) {
  SelectTool();
  HoldKey(host::kVkSpace, true);
  const CRect before = canvas.GetViewRect();
  Drag({{300, 200}, {290, 190}, {280, 170}}, host::kVkLButton);
  HoldKey(host::kVkSpace, false);
  EXPECT_EQ(canvas.GetViewRect().left - before.left, -20);
  EXPECT_EQ(canvas.GetViewRect().top - before.top, -30);
  EXPECT_EQ(tool.Count(inputtest::Call::kBegin), 0);
  ExpectGestureOver();
}

TEST_F(GestureTest, TheWheelZoomsWithinTheLimits) {
  windows().QueueWheel(window->GetNative(), 1.0, host::Point{400, 300});
  Dispatch();
  const float after_one = canvas.GetZoom();
  // Either direction is accepted for the window system's notch; the direct call with a delta of
  // 120 at the end of the test fixes the sign.
  EXPECT_TRUE(std::fabs(after_one - 0.88f) < 1e-5 || std::fabs(after_one - 1.12f) < 1e-5) << after_one;
  EXPECT_EQ(ViewChanges(0), 1);
  EXPECT_EQ(ViewChanges(1), 1);
  // At either limit a turn that would pass it stops there; another turn sends nothing.
  for (float limit : {8.0f, 0.05f}) {
    float z = limit;
    canvas.HandleMessage(MsgCanvasZoom, nullptr, PointerToMessageData(&z), 1);
    for (int32_t i = 0; i < 2; ++i) {
      core.sent.clear();
      intptr_t taken = 0;
      CPoint at(400, 300);
      // At 0.1 % per unit, -1200 asks for 2.2 times the upper limit and 12000 takes off more than
      // the whole zoom, so both overshoot. The widget still takes the wheel although the zoom
      // stays put.
      EXPECT_EQ(CCanvas::OnWheel(&canvas, widget, &taken, &at, 0, limit > 1.0f ? -1200 : 12000), kResultSuccess);
      EXPECT_EQ(taken, reinterpret_cast<intptr_t>(widget));
      EXPECT_FLOAT_EQ(canvas.GetZoom(), limit);
      EXPECT_EQ(ViewChanges(0), 0);
    }
  }
  // A positive delta zooms out by 0.1 % per unit.
  float z = 1.0f;
  canvas.HandleMessage(MsgCanvasZoom, nullptr, PointerToMessageData(&z), 1);
  intptr_t taken = 0;
  CPoint at(400, 300);
  CCanvas::OnWheel(&canvas, widget, &taken, &at, 0, 120);
  EXPECT_NEAR(canvas.GetZoom(), 0.88f, 1e-6);
}

TEST_F(GestureTest, ViewToolsActOnTheView) {
  UseTool(4910, -2.0f);
  const CRect before = canvas.GetViewRect();
  Drag({{300, 200}, {320, 210}, {340, 250}}, host::kVkLButton);
  EXPECT_EQ(canvas.GetViewRect().left - before.left, 40);
  EXPECT_EQ(canvas.GetViewRect().top - before.top, 50);
  EXPECT_EQ(ViewChanges(0), 1);
  EXPECT_EQ(ViewChanges(1), 1);
  EXPECT_EQ(CanvasPenInput()->IsStrokeActive(), 0);
  ExpectGestureOver();

  UseTool(4912, -2.0f);
  Drag({{300, 200}, {325, 200}}, host::kVkLButton);
  // 25 pixels across at 0.4 % each make 1.1, the same rate as the Shift right-drag.
  EXPECT_NEAR(canvas.GetZoom(), 1.1f, 1e-5);

  float one = 1.0f;
  canvas.HandleMessage(MsgCanvasZoom, nullptr, PointerToMessageData(&one), 1);
  UseTool(4911, -2.0f);
  const CPoint pivot = canvas.GetViewRect().Centre();
  Drag({{pivot.x, pivot.y - 100}, {pivot.x + 100, pivot.y}}, host::kVkLButton);
  EXPECT_NEAR(canvas.GetRotation(), 0.25f, 1e-4);
  EXPECT_EQ(tool.Count(inputtest::Call::kBegin), 0);
  ExpectGestureOver();
}

TEST_F(GestureTest, ViewToolsActOnTheTransformRecordInTheirSecondMode) {
  renderer.ViewRecord().offset_x = 10.0f;
  renderer.ViewRecord().offset_y = 20.0f;
  UseTool(4910, 0.0f);
  const CRect view = canvas.GetViewRect();
  Drag({{300, 200}, {330, 210}}, host::kVkLButton);
  EXPECT_EQ(canvas.GetViewRect(), view);
  // The drag of (30, 10) is added to the record's (10, 20), while the view rectangle stays as it
  // was.
  EXPECT_FLOAT_EQ(renderer.ViewRecord().offset_x, 40.0f);
  EXPECT_FLOAT_EQ(renderer.ViewRecord().offset_y, 30.0f);
  // With Shift only the larger component moves it.
  HoldKey(host::kVkShift, true);
  Drag({{300, 200}, {305, 240}}, host::kVkLButton);
  HoldKey(host::kVkShift, false);
  // The drag is (5, 40): the 5 across is dropped and y goes from 30 to 70.
  EXPECT_FLOAT_EQ(renderer.ViewRecord().offset_x, 40.0f);
  EXPECT_FLOAT_EQ(renderer.ViewRecord().offset_y, 70.0f);

  // The rotate tool turns about the record's offset placed on the view; Shift keeps the angle on
  // 24ths of a turn.
  renderer.ViewRecord().offset_x = 0.0f;
  renderer.ViewRecord().offset_y = 0.0f;
  renderer.ViewRecord().angle = 0.0f;
  UseTool(4911, 0.0f);
  const CPoint pivot = canvas.GetViewRect().Centre();
  HoldKey(host::kVkShift, true);
  Drag({{pivot.x + 100, pivot.y}, {pivot.x + 100, pivot.y + 30}}, host::kVkLButton);
  HoldKey(host::kVkShift, false);
  const float swept = std::atan2(30.0f, 100.0f) / 6.2831855f;
  // The sweep is about 0.0464 of a turn, or 1.11 steps of 1/24, and rounds to one step. The sign
  // is the reverse of the view's own rotation, where the same direction of drag counts as
  // positive.
  EXPECT_FLOAT_EQ(renderer.ViewRecord().angle, std::round(-swept * 24.0f) / 24.0f);
  EXPECT_FLOAT_EQ(renderer.ViewRecord().angle, -1.0f / 24.0f);
  EXPECT_FLOAT_EQ(canvas.GetRotation(), 0.0f);
  ExpectGestureOver();
}

// Sets up two recording tools with the sampler's id: the selected one, and one in the core's tool
// list that carries the sampling properties. With the second in place, sampling can still be
// tested while another tool is selected.
class SamplerTest : public GestureTest {
 protected:
  void SetUp() override {
    GestureTest::SetUp();
    sampler.properties[static_cast<int32_t>(3000000171u)] = 1.0f;  // the current layer's cell
    sampler.properties[static_cast<int32_t>(3000000172u)] = 0.0f;  // as stored, with its value
    core.tools.push_back(&sampler);
    tool.id = 4909;
    SelectTool();
    // One cell of paint under view point (300, 200).
    const CPointF at = Mapped(CPoint(300, 200));
    cell_x = static_cast<int32_t>(at.x);
    cell_y = static_cast<int32_t>(at.y);
    auto* layer = dynamic_cast<CLayer*>(canvas.GetLayer(0));
    CPaintCellNav nav(layer->GetCellMap(), nullptr);
    CPaintCell paint;
    paint.colour = 0x80336699;
    paint.attr2 = 51;
    int32_t count = 0;
    CPaintCell* row = nav.Span(cell_y, cell_x, true, &count);
    ASSERT_NE(row, nullptr);
    // The span was asked for from cell_x on, so its first entry is the wanted cell, not the start
    // of the row.
    row[0] = paint;
  }
  std::vector<uint32_t> Colours() const {
    std::vector<uint32_t> out;
    for (const canvastest::SentMessage& m : core.sent) {
      // The cast keeps the low 32 bits, so a colour with its top bit set compares equal to an
      // unsigned literal.
      if (m.id == MsgColourChanged) out.push_back(static_cast<uint32_t>(m.data));
    }
    return out;
  }

  RecordingTool sampler{4909};
  int32_t cell_x = 0, cell_y = 0;
};

TEST_F(SamplerTest, OverTheCanvasTheCellGivesColourAndValue) {
  Drag({{300, 200}}, host::kVkLButton);
  const std::vector<uint32_t> colours = Colours();
  ASSERT_EQ(colours.size(), 1u);
  // The cell was painted with alpha 0x80; the sampled colour is sent with full alpha.
  EXPECT_EQ(colours[0], 0xFF336699u);
  ASSERT_EQ(core.Count(MsgPaintValue), 1);
  EXPECT_EQ(backdrop->GetModalCount(), 0);
  EXPECT_EQ(CanvasPenInput()->IsStrokeActive(), 0);
}

TEST_F(SamplerTest, AltSamplesWhateverTheTool) {
  tool.id = 4902;
  SelectTool();
  HoldKey(host::kVkMenu, true);
  Drag({{300, 200}}, host::kVkLButton);
  HoldKey(host::kVkMenu, false);
  EXPECT_EQ(Colours().size(), 1u);
  EXPECT_EQ(tool.Count(inputtest::Call::kBegin), 0);
}

TEST_F(SamplerTest, OverAPaneTheWindowPixelIsTaken) {
  // A pane over the canvas: the window's own pixel, alpha included.
  CWidget* pane = new CWidget();
  ASSERT_EQ(backdrop->AddChild(pane, 1), kResultSuccess);
  // The pane covers x from 340 to 399 and y from 190 to 259, so the drag starts on the canvas and
  // its second point falls on the pane.
  ASSERT_EQ(pane->SetPosition(340, 190, 0), kResultSuccess);
  ASSERT_EQ(pane->SetSize(60, 70, 0), kResultSuccess);
  pane->SetVisible(1, 0);
  pane->SetOpaqueThreshold(1);
  Drag({{300, 200}, {350, 200}}, host::kVkLButton);
  const std::vector<uint32_t> colours = Colours();
  // One colour for the press and one for the move; the release at the same point adds none.
  ASSERT_EQ(colours.size(), 2u);
  EXPECT_EQ(colours[0], 0xFF336699u);
  EXPECT_EQ(colours[1], backdrop->GetPixel(CPoint(350, 200)));
}

TEST_F(SamplerTest, OutsideThePictureTheColourBecomesTheBackground) {
  core.colour = 0x40123456;
  // A point this close to the widget's corner lies outside the picture, so the core's current
  // colour goes to the backdrop and no colour message is sent.
  Drag({{5, 5}}, host::kVkLButton);
  EXPECT_EQ(backdrop->GetBackgroundColour(), 0x40123456u);
  EXPECT_TRUE(Colours().empty());
  EXPECT_TRUE(headless().message_boxes().empty());
  // This colour is refused with error 26 after it was used (any alpha).
  core.colour = 0x00FF07FE;
  Drag({{5, 5}}, host::kVkLButton);
  EXPECT_EQ(backdrop->GetBackgroundColour(), 0x00FF07FEu);
  ASSERT_EQ(headless().message_boxes().size(), 1u);
}

}  // namespace
