// The canvas cursor: the choice of cursor, the update sequences on a recording backdrop, the head's
// pose, and the outline's pixels and redraw marks.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "foundation/command_messages.h"
#include "foundation/math_tables.h"
#include "imaging/image.h"
#include "paint/canvas/canvas_tool.h"
#include "paint/compose/renderer.h"
#include "stroke_harness.h"
#include "support/test_host.h"
#include "tools/cursor_manager.h"
#include "tools/head_outline.h"
#include "tools/tool_host.h"
#include "widgets/backdrop.h"
#include "widgets/widget.h"

namespace {

constexpr float kPi = 3.14159265f;

// A tool of any id whose head size and tap aspect are set, recording the pressure and the head
// travel it is asked at.
class ProbeTool : public harness::RecordingTool {
 public:
  explicit ProbeTool(int32_t id) : RecordingTool(id) {}
  float GetHeadSize(float pressure) override {
    asked_pressure = pressure;
    asked_travel = GetHeadTravel();
    return head_size;
  }
  float GetTapAspect() const override { return aspect; }
  float GetProperty(int32_t id) override { return id == static_cast<int32_t>(3000000160u) ? spray : 0.0f; }
  void SetDirection(float x, float y) { b_.dir = CPointF{x, y}; }
  void SetSample(const CPenSample& s) { b_.sample.Assign(s); }
  float head_size = 40.0f;
  float aspect = 1.0f;
  float spray = 0.0f;
  float asked_pressure = -1.0f;
  float asked_travel = -1.0f;
};

// The canvas widget: records what is marked for redraw, and runs `on_refresh` at each repaint.
class MarkWidget : public CWidget {
 public:
  void InvalidateInFrame(const CRect& rect, int32_t refresh) override {
    marks.push_back(rect);
    if (log) log->push_back("mark");
    CWidget::InvalidateInFrame(rect, refresh);
  }
  void Refresh() override {
    if (on_refresh) on_refresh();
    CWidget::Refresh();
  }
  std::vector<CRect> marks;
  std::vector<std::string>* log = nullptr;
  std::function<void()> on_refresh;
};

// The view: the widget at the root's origin, canvas point x zoom = view point.
class FakeView : public CCanvasView {
 public:
  float Zoom() const override { return zoom; }
  float Turns() const override { return turns; }
  int32_t FlipsH() const override { return 0; }
  int32_t FlipsV() const override { return 0; }
  CPointF CanvasToWindow(CPointF p) const override { return CPointF{p.x * zoom, p.y * zoom}; }
  CPointF WindowToCanvas(CPointF p) const override { return CPointF{p.x / zoom, p.y / zoom}; }
  int32_t LightCount() const override { return lit ? 1 : 0; }
  const CLightRecord* Light(int32_t i) const override { return lit && i == 0 ? &light : nullptr; }
  int32_t ReliefLit() const override { return 1; }
  CWidget* ViewWidget() const override { return widget; }
  CCanvasTool* PointerTool() const override { return tool; }
  int32_t IsViewDragging() const override { return dragging; }
  float zoom = 1.0f;
  float turns = 0.0f;
  bool lit = true;
  CLightRecord light;
  CWidget* widget = nullptr;
  CCanvasTool* tool = nullptr;
  int32_t dragging = 0;
};

// The backdrop: logs the cursor calls and passes the cursor query to the manager, as the main
// window's does; its stencil manager holds no stencils, only the place they would lie in.
class RecordingRoot : public CBackdrop, public CToolHost {
 public:
  CStencilConstraint* GetStencilConstraint() override { return nullptr; }
  CLM3FrisketManager* GetStencilManager() override { return &stencils; }
  CLM2CursorManager* GetCursorManager() override { return nullptr; }
  gResult SelectCursorById(int32_t id) override {
    log.push_back("select " + std::to_string(id));
    return kResultSuccess;
  }
  void SetCursor(CWidget* widget, CPoint) override { log.push_back(widget ? "widget" : "system"); }
  void HideCursor() override {
    log.push_back("hide");
    shown = 0;
  }
  void ShowCursor() override {
    log.push_back("show");
    shown = 1;
  }
  int32_t IsCursorShown() override { return shown; }
  CWidget* GetModalTop() override { return modal; }
  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override {
    if (id == MsgQueryCursor && answer) *MessageDataToPointer<int32_t>(data) = answer;
    return CBackdrop::HandleMessage(id, sender, data, set);
  }
  // The calls since the last take, a run of marks as one.
  std::string Take() {
    std::string s, last;
    for (const std::string& e : log) {
      if (e == "mark" && last == "mark") continue;
      s += (s.empty() ? "" : ", ") + e;
      last = e;
    }
    log.clear();
    return s;
  }
  std::vector<std::string> log;
  int32_t shown = 1;
  CWidget* modal = nullptr;
  int32_t answer = 0;  // a pane's answer, 0 for none
  CLM3FrisketManager stencils;
};

class ScriptedManager : public CLM2CursorManager {
 public:
  CCursorInputs inputs;
  bool has_pointer = false;
  CPoint pointer;

 protected:
  CCursorInputs ReadInputs() const override { return inputs; }
  bool ReadPointer(CPoint* point) const override {
    *point = pointer;
    return has_pointer;
  }
};

class CursorManagerTest : public lmtest::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    BuildSinCosTable();
    gPressureBias = 0.5f;
    root.SetSize(400, 300, 0);
    widget = new MarkWidget();
    widget->SetSize(400, 300, 0);
    root.AddChild(widget, 0);
    widget->log = &root.log;
    view.widget = widget;
    view.tool = &tool;
    manager.SetRoot(&root);
    manager.SetCanvasView(&view);
  }
  static CPenSample Sample(float x, float y, float tilt = 1.0f, float angle = 0.0f) {
    CPenSample s;
    s.Set(x, y, 0.5f, tilt, angle, 0);
    return s;
  }
  RecordingRoot root;
  MarkWidget* widget = nullptr;
  FakeView view;
  ProbeTool tool{kToolPen};
  ScriptedManager manager;
};

struct QueryCase {
  int32_t tool, pen, secondary, alt, head_option, alt_option, covered, incoming, expected;
};

TEST(CanvasCursorChoice, FollowsTheToolTheButtonsAndTheOptions) {
  const int32_t H = kCursorHead;
  const QueryCase cases[] = {
      // tool        P  S  Alt ho ao cov in  -> id
      {kToolOilPaint, 0, 0, 0, 0, 0, 0, -1, H},   {kToolOilPaint, 1, 0, 0, 0, 0, 0, -1, H},
      {kToolOilPaint, 0, 0, 0, 1, 0, 0, -1, 34},  {kToolOilPaint, 0, 0, 0, 1, 1, 0, -1, 41},
      {kToolPen, 0, 1, 0, 0, 0, 0, -1, 0},        {kToolPen, 0, 1, 1, 0, 0, 0, -1, 37},
      {kToolPen, 0, 0, 1, 0, 0, 0, -1, 34},       {kToolPen, 0, 0, 1, 0, 1, 0, -1, 41},
      {kToolMove, 0, 0, 0, 0, 0, 0, -1, 36},      {kToolMove, 1, 0, 0, 0, 0, 0, -1, 0},
      {kToolMove, 0, 1, 0, 0, 0, 0, -1, 0},       {kToolMove, 0, 1, 1, 0, 0, 0, -1, 37},
      {kToolRotate, 1, 0, 0, 1, 0, 0, -1, 37},    {kToolZoom, 0, 0, 0, 0, 0, 0, -1, 38},
      {kToolZoom, 0, 0, 1, 0, 0, 0, -1, 34},      {kToolAirbrush, 0, 0, 0, 0, 0, 0, -1, H},
      {kToolAirbrush, 1, 0, 0, 0, 0, 0, -1, 34},  {kToolGlitter, 1, 0, 0, 0, 1, 0, -1, 41},
      {kToolGlitter, 0, 0, 0, 0, 0, 0, -1, H},    {kToolPencil, 0, 0, 0, 0, 0, 0, -1, 34},
      {kToolSampler, 1, 0, 0, 0, 1, 0, -1, 41},   {kToolRoller, 1, 0, 0, 0, 0, 0, -1, H},
      {kToolSmudge, 0, 0, 0, 0, 0, 0, -1, H},     {kToolPaletteKnife, 0, 0, 0, 0, 0, 0, -1, H},
      // Covered by a modal pane or the animation: a requested head becomes the paint cursor.
      {kToolOilPaint, 0, 0, 0, 0, 0, 1, H, 34},   {kToolOilPaint, 0, 0, 0, 0, 1, 1, H, 41},
      {kToolMove, 0, 0, 0, 0, 0, 1, -1, -1},      {kToolMove, 0, 0, 0, 0, 0, 1, 36, 36},
  };
  for (const QueryCase& c : cases) {
    CCursorQuery q;
    q.tool_id = c.tool;
    q.pen_down = c.pen;
    q.secondary = c.secondary;
    q.alt = c.alt;
    q.head_option = c.head_option;
    q.alt_option = c.alt_option;
    q.covered = c.covered;
    q.incoming = c.incoming;
    EXPECT_EQ(ChooseCanvasCursor(q), c.expected) << c.tool << " P" << c.pen << " S" << c.secondary << " Alt" << c.alt
                                                  << " ho" << c.head_option << " ao" << c.alt_option << " cov" << c.covered;
  }
}

TEST_F(CursorManagerTest, QueryAnswersOnlyForTheCanvasWidgetWhileNotSuspended) {
  auto ask = [&](gCCmdTarget* sender) {
    int32_t id = -1;
    manager.HandleMessage(MsgQueryCursor, sender, PointerToMessageData(&id), 0);
    return id;
  };
  EXPECT_EQ(ask(widget), kCursorHead);
  CWidget other;
  EXPECT_EQ(ask(&other), -1);
  manager.SetSuspended(1);
  EXPECT_EQ(ask(widget), -1);
  manager.SetSuspended(0);
  // A modal pane on top that is not the canvas turns the head into the paint cursor.
  root.modal = &other;
  int32_t id = kCursorHead;
  manager.HandleMessage(MsgQueryCursor, widget, PointerToMessageData(&id), 0);
  EXPECT_EQ(id, kCursorPaint);
  root.modal = widget;
  EXPECT_EQ(ask(widget), kCursorHead);
  // Without a canvas nobody answers.
  manager.HandleMessage(MsgSetCanvas, nullptr, 0, 1);
  EXPECT_EQ(ask(widget), -1);
}

TEST_F(CursorManagerTest, OptionsTravelByPointerBothWays) {
  for (uint32_t msg : {MsgToolHeadOption, MsgAltCursorOption}) {
    int32_t on = 1, read = 7;
    manager.HandleMessage(msg, nullptr, PointerToMessageData(&on), 1);
    manager.HandleMessage(msg, nullptr, PointerToMessageData(&read), 0);
    EXPECT_EQ(read, 1);
    manager.HandleMessage(msg, nullptr, 0, 1);  // null changes nothing
    manager.HandleMessage(msg, nullptr, PointerToMessageData(&read), 0);
    EXPECT_EQ(read, 1);
  }
  EXPECT_EQ(manager.GetToolHeadOption(), 1);
  EXPECT_EQ(manager.GetAltCursorOption(), 1);
}

TEST_F(CursorManagerTest, HeadShowsMovesAndGoesWhenThePointerLeaves) {
  tool.SetSample(Sample(100, 100));
  manager.UpdateCursor(widget);
  EXPECT_EQ(manager.GetCursorId(), kCursorHead);
  EXPECT_EQ(root.Take(), "mark, hide");
  EXPECT_FLOAT_EQ(manager.GetPose().half_size, 20.0f);
  // The same pose marks nothing; a move marks the old head and the new one.
  manager.UpdateCursor(widget);
  EXPECT_EQ(root.Take(), "");
  widget->marks.clear();
  tool.SetSample(Sample(200, 150));
  manager.UpdateCursor(widget);
  EXPECT_EQ(root.Take(), "mark");
  EXPECT_EQ(widget->marks.size(), 24u);  // two rings of twelve
  EXPECT_EQ(manager.GetCursorId(), kCursorHead);
  // A press shows the paint cursor (the canvas selects it): the head hides it again.
  root.shown = 1;
  manager.UpdateCursor(widget);
  EXPECT_EQ(root.Take(), "hide");
  // Leaving erases it and brings the system pointer back.
  manager.UpdateCursor(nullptr);
  EXPECT_EQ(root.Take(), "mark, system");
  EXPECT_EQ(manager.GetCursorId(), kCursorNone);
  EXPECT_EQ(manager.GetPose().tool_id, -1);
}

TEST_F(CursorManagerTest, HeadGivesWayToCursorImagesAndComesBack) {
  ProbeTool pencil(kToolPencil);
  tool.SetSample(Sample(100, 100));
  manager.UpdateCursor(widget);
  root.Take();
  view.tool = &pencil;
  manager.UpdateCursor(widget);
  // The head goes before the image shows.
  EXPECT_EQ(root.Take(), "mark, select 34, show");
  EXPECT_EQ(manager.GetCursorId(), kCursorPaint);
  manager.UpdateCursor(widget);
  EXPECT_EQ(root.Take(), "");
  view.tool = &tool;
  manager.UpdateCursor(widget);
  EXPECT_EQ(root.Take(), "mark, hide");
  // A pane's answer for a widget that is not the canvas.
  root.answer = 31;
  CWidget* preview = new CWidget();
  root.AddChild(preview, 0);
  manager.UpdateCursor(preview);
  EXPECT_EQ(root.Take(), "mark, select 31, show");
}

TEST_F(CursorManagerTest, TheRepaintThatErasesTheHeadDrawsNoHead) {
  // Each repaint of the canvas draws what the overlay shows at that moment.
  CImage picture(400, 300);
  int32_t repaint_drew = -1;
  widget->on_refresh = [&] {
    manager.DrawToolHead(view, &picture, CRect(0, 0, 400, 300));
    repaint_drew = manager.GetDrawn();
  };
  ProbeTool pencil(kToolPencil);
  CWidget* pane = new CWidget();
  root.AddChild(pane, 0);
  const struct {
    const char* how;
    std::function<void()> erase;
  } cases[] = {
      {"the pointer leaves", [&] { manager.UpdateCursor(nullptr); }},
      {"another widget is under it", [&] { manager.UpdateCursor(pane); }},
      {"a cursor image takes over", [&] { view.tool = &pencil; manager.UpdateCursor(widget); }},
  };
  float x = 100.0f;
  for (const auto& c : cases) {
    view.tool = &tool;
    tool.SetSample(Sample(x += 10.0f, 100));
    manager.UpdateCursor(widget);
    ASSERT_EQ(repaint_drew, 1) << c.how;
    c.erase();
    EXPECT_EQ(repaint_drew, 0) << c.how;
    EXPECT_EQ(manager.GetPose().tool_id, -1) << c.how;
  }
}

TEST_F(CursorManagerTest, AHoverTheCanvasHearsOverAPaneShowsNoHead) {
  // Back to front: the canvas, the stencil place with a stencil, a pane that lets moves through.
  auto* place = new CWidget();
  place->SetSize(400, 300, 0);
  root.AddChild(place, 0);
  root.stencils.SetParentWidget(place);
  auto* stencil = new CWidget();
  stencil->SetSize(100, 100, 0);
  stencil->SetPositionPoint({200, 0}, 0);
  place->AddChild(stencil, 0);
  auto* pane = new CWidget();
  pane->SetSize(100, 100, 0);
  root.AddChild(pane, 0);
  for (CWidget* w : {static_cast<CWidget*>(widget), place, stencil, pane}) {
    w->SetOpaqueThreshold(w == place ? 0 : 1);
    w->SetVisible(1, 0);
  }
  manager.has_pointer = true;
  const struct {
    CPoint pointer;
    int32_t cursor;
  } cases[] = {
      {{50, 50}, kCursorNone},     // over the pane
      {{150, 150}, kCursorHead},   // over the canvas
      {{60, 40}, kCursorNone},     // over the pane again: the head goes
      {{250, 50}, kCursorHead},    // over the stencil: the root chooses for stencils
      {{99, 99}, kCursorNone},     // the pane's edge
  };
  for (const auto& c : cases) {
    widget->marks.clear();
    manager.pointer = c.pointer;
    tool.SetSample(Sample(static_cast<float>(c.pointer.x), static_cast<float>(c.pointer.y)));
    // The canvas's own move.
    manager.UpdateCursor(widget);
    EXPECT_EQ(manager.GetCursorId(), c.cursor) << c.pointer.x << "," << c.pointer.y;
    EXPECT_EQ(manager.GetPose().tool_id, c.cursor == kCursorHead ? kToolPen : -1) << c.pointer.x << "," << c.pointer.y;
  }
  // Nothing was ever drawn over the pane: the first hover there marked nothing.
  manager.UpdateCursor(nullptr);
  widget->marks.clear();
  manager.pointer = {50, 50};
  manager.UpdateCursor(widget);
  EXPECT_TRUE(widget->marks.empty());
}

TEST_F(CursorManagerTest, TooSmallAHeadFallsBackToThePaintCursor) {
  tool.head_size = 15.0f;  // half size 7.5 view pixels
  tool.SetSample(Sample(100, 100));
  manager.UpdateCursor(widget);
  EXPECT_EQ(root.Take(), "select 34, show");
  EXPECT_EQ(manager.GetCursorId(), kCursorPaint);
  // Zoomed in, the head is big enough again.
  view.zoom = 2.0f;
  manager.UpdateCursor(widget);
  EXPECT_EQ(root.Take(), "mark, hide");
  view.zoom = 1.0f;
  manager.SetAltCursorOption(1);
  manager.UpdateCursor(widget);
  EXPECT_EQ(root.Take(), "mark, select 41, show");
  // With the head-on-request option the paint cursor serves and nothing is marked.
  tool.head_size = 40.0f;
  manager.SetAltCursorOption(0);
  manager.SetToolHeadOption(1);
  manager.UpdateCursor(widget);
  EXPECT_EQ(root.Take(), "select 34, show");
}

TEST_F(CursorManagerTest, MoveToolHidesThePointerWhilePressed) {
  ProbeTool move(kToolMove);
  view.tool = &move;
  manager.UpdateCursor(widget);
  EXPECT_EQ(root.Take(), "select 36, show");
  manager.inputs.pen_down = 1;
  manager.UpdateCursor(widget);
  EXPECT_EQ(root.Take(), "hide");
  EXPECT_EQ(manager.GetCursorId(), kCursorHidden);
  manager.inputs.pen_down = 0;
  manager.UpdateCursor(widget);
  EXPECT_EQ(root.Take(), "select 36, show");
  // Alt with the secondary button: the rotate cursor, whatever the tool.
  manager.inputs.alt = manager.inputs.secondary = 1;
  manager.UpdateCursor(widget);
  EXPECT_EQ(root.Take(), "select 37, show");
}

TEST_F(CursorManagerTest, StrokeMovesPoseTheHeadWithThePenDown) {
  ProbeTool roller(kToolRoller);
  roller.aspect = 0.2f;
  view.tool = &roller;
  roller.SetHeadTravel(20.0f);
  roller.SetDirection(1.0f, 0.0f);
  manager.UpdateCursor(view, Sample(50, 60, 0.3f, 0.1f), 1);
  const CHeadPose& pose = manager.GetPose();
  EXPECT_EQ(pose.pen_down, 1);
  EXPECT_EQ(pose.tool_id, kToolRoller);
  // The roller paints upright: the angle follows the stroke, not the pen.
  EXPECT_FLOAT_EQ(pose.sample.tilt, 1.0f);
  EXPECT_NEAR(pose.angle, HeadAngle(0.75f, 0.0f), 1e-5f);
  EXPECT_FLOAT_EQ(pose.half_length, 0.2f * pose.half_size);
  EXPECT_FLOAT_EQ(pose.sample.x, 50.0f);
}

// The stroke code's per-move call: a root that is the tools' host, over a harness canvas whose
// core answers the tool.
class ToolCore : public harness::FakeCore {
 public:
  CCanvasTool* GetCurrentTool() override { return tool; }
  CCanvasTool* tool = nullptr;
};

class StrokeRoot : public CBackdrop, public CToolHost {
 public:
  CStencilConstraint* GetStencilConstraint() override { return nullptr; }
  CLM3FrisketManager* GetStencilManager() override { return nullptr; }
  CLM2CursorManager* GetCursorManager() override { return &manager; }
  ScriptedManager manager;
};

TEST_F(CursorManagerTest, StrokeMovesHandTheCanvasViewToTheHead) {
  ToolCore core;
  gCCmdTarget::SetCoreTarget(&core);
  harness::RecordingTool pen(kToolPen);
  pen.min_size = pen.max_size = 30.0f;
  core.tool = &pen;
  StrokeRoot stroke_root;
  stroke_root.SetSize(300, 300, 0);
  auto* canvas_widget = new MarkWidget();
  canvas_widget->SetSize(300, 300, 0);
  stroke_root.AddChild(canvas_widget, 0);
  stroke_root.manager.SetRoot(&stroke_root);
  harness::StrokeCanvas canvas;
  canvas.canvas.SetWidget(canvas_widget);
  canvas.canvas.HandleMessage(MsgSelectTool, nullptr, 0, 1);
  canvas.NewSurface();
  harness::StrokeScript script;
  for (int32_t i = 0; i < 8; ++i) {
    harness::ScriptSample s;
    s.t_ms = 1000 + 20 * static_cast<uint32_t>(i);
    s.pen.Set(40.0f + 10.0f * static_cast<float>(i), 60.0f, 0.5f, 1.0f, 0.0f, 1);
    script.push_back(s);
  }
  ASSERT_EQ(harness::RunStroke(&pen, &canvas, script, &clock()), kResultSuccess);
  // Without renderer lights nothing is drawn, but the head is posed and marked at the pen.
  EXPECT_EQ(stroke_root.manager.GetCursorId(), kCursorHead);
  EXPECT_EQ(stroke_root.manager.GetPose().pen_down, 1);
  EXPECT_FLOAT_EQ(stroke_root.manager.GetPose().half_size, 15.0f);
  EXPECT_FALSE(canvas_widget->marks.empty());
  gCCmdTarget::SetCoreTarget(nullptr);
}

struct PressureCase {
  int32_t tool;
  float t, expected;
};

TEST(HeadPressureMapping, OilAndTheOthers) {
  const PressureCase cases[] = {
      {kToolOilPaint, 0.0f, 0.05f}, {kToolOilPaint, 0.25f, 0.4f},  {kToolOilPaint, 0.5f, 0.75f},
      {kToolOilPaint, 1.0f, 1.0f},  {kToolPen, 0.0f, 0.05f},       {kToolPen, 0.25f, 0.525f},
      {kToolPen, 0.5f, 1.0f},       {kToolPen, 0.52f, 1.1096f},    {kToolPen, 0.6f, 1.224f},
      {kToolAirbrush, 1.0f, 1.224f},
  };
  for (const PressureCase& c : cases) EXPECT_NEAR(HeadPressure(c.tool, c.t), c.expected, 1e-5f) << c.tool << " " << c.t;
}

TEST_F(CursorManagerTest, PoseReadsTheLevelClampedAndTheFreshOilHead) {
  tool.SetPressureLevel(0.9f);
  tool.SetSample(Sample(100, 100));
  manager.UpdateCursor(widget);
  EXPECT_FLOAT_EQ(tool.asked_pressure, 1.0f);  // 1.224 clamped for the size
  tool.SetPressureLevel(0.25f);
  manager.UpdateCursor(widget);
  EXPECT_NEAR(tool.asked_pressure, 0.525f, 1e-5f);

  ProbeTool oil(kToolOilPaint);
  oil.aspect = 0.5f;
  view.tool = &oil;
  oil.SetHeadTravel(30.0f);
  struct Case {
    int32_t pen_down;
    float travel;
    float asked;
  };
  // Up, or down and not yet travelled: the fresh head.
  for (const Case c : {Case{0, 30.0f, 10000.0f}, Case{1, 1.0f, 10000.0f}, Case{1, 30.0f, 30.0f}}) {
    manager.inputs.pen_down = c.pen_down;
    oil.SetHeadTravel(c.travel);
    oil.SetSample(Sample(100, 100 + c.travel));
    manager.UpdateCursor(widget);
    EXPECT_FLOAT_EQ(oil.asked_travel, c.asked) << c.pen_down << " " << c.travel;
    EXPECT_FLOAT_EQ(oil.GetHeadTravel(), c.travel);
  }
}

TEST_F(CursorManagerTest, TiltAndAngleOfThePose) {
  ProbeTool air(kToolAirbrush);
  view.tool = &air;
  view.turns = 0.25f;
  air.spray = 0.8f;
  air.SetSample(Sample(100, 100, 0.9f, 0.1f));
  manager.UpdateCursor(widget);
  // The spray setting limits the tilt to 1 - 0.8 / 1.6.
  EXPECT_FLOAT_EQ(manager.GetPose().sample.tilt, 0.5f);
  EXPECT_NEAR(manager.GetPose().angle, HeadAngle(0.1f, 0.25f), 1e-5f);
  // The pen's own tilt and angle for a ring tool; the stroke direction when it stands upright.
  view.turns = 0.0f;
  view.tool = &tool;
  tool.SetDirection(0.0f, 1.0f);
  tool.SetSample(Sample(100, 100, 0.6f, 0.3f));
  manager.UpdateCursor(widget);
  EXPECT_NEAR(manager.GetPose().angle, HeadAngle(0.3f, 0.0f), 1e-5f);
  tool.SetSample(Sample(100, 100, 0.97f, 0.3f));
  manager.UpdateCursor(widget);
  EXPECT_NEAR(manager.GetPose().angle, HeadAngle(0.0f, 0.0f), 1e-4f);
}

}  // namespace
